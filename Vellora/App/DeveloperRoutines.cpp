#include "App/PreviewRenderer.h"
#include "App/ProcessEntry.h"
#include "Ball/BalloonSelfTest.h"
#include "Ball/FanSelfTest.h"
#include "Bubble/BubbleSelfTest.h"
#include "Notes/EditorSelfTest.h"
#include "Notes/NotePDFSample.h"

namespace vellora {

void registerDeveloperRoutines(SwitchTable &table)
{
    // Each developer mode adds its routine here when it exists; until then
    // its switch is ignored and the assistant starts normally.
    //   --render-manager       SwitchTable::render(ManagerSnapshot::run)
    //   --render-rudeveru      SwitchTable::render(RudeveruSnapshot::run)
    //   --bench-universe       SwitchTable::bench(ManagerSnapshot::benchUniverse)
    //   --selftest-remote-nav  SwitchTable::selfTest(RemoteNavSelfTest::run)
    //   --selftest-remote      SwitchTable::selfTest(RemoteSelfTest::run)
    table.setRoutine(QStringLiteral("--render-previews"), SwitchTable::render(PreviewRenderer::run));
    table.setRoutine(QStringLiteral("--render-fan"), SwitchTable::render(FanSnapshot::run));
    table.setRoutine(QStringLiteral("--selftest-fan"), SwitchTable::selfTest(FanSelfTest::run));
    table.setRoutine(QStringLiteral("--selftest-balloon"), SwitchTable::selfTest(BalloonSelfTest::run));
    table.setRoutine(QStringLiteral("--render-balloon"), SwitchTable::render(BalloonSnapshot::run));
    table.setRoutine(QStringLiteral("--selftest-bubble"), SwitchTable::selfTest(BubbleSelfTest::run));
    table.setRoutine(QStringLiteral("--render-note-pdf"), NotePDFSample::run);
    table.setRoutine(QStringLiteral("--selftest-editor"), SwitchTable::selfTest(EditorSelfTest::notesHighlighter));
}

} // namespace vellora
