/*
 * Binds each developer switch on the command line to the routine it runs, by filling the table the
 * caller passes in. Nothing runs here: the table only receives callables, and the SwitchTable
 * adapters render, bench and selfTest wrap them according to the kind of routine.
 */
#include "App/Developer/PreviewRenderer.h"
#include "App/ProcessEntry.h"
#include "App/Developer/BalloonSelfTest.h"
#include "App/Developer/FanSelfTest.h"
#include "App/Developer/BubbleSelfTest.h"
#include "App/Developer/RudeveruSnapshot.h"
#include "App/Developer/ManagerSnapshot.h"
#include "App/Developer/EditorSelfTest.h"
#include "App/Developer/NotePDFSample.h"
#include "App/Developer/RemoteNavSelfTest.h"
#include "App/Developer/RemoteSelfTest.h"

namespace vellora {

void registerDeveloperRoutines(SwitchTable &table)
{
    // Each developer mode adds its routine here when it exists; until then
    // its switch is ignored and the assistant starts normally.
    table.setRoutine(QStringLiteral("--render-previews"), SwitchTable::render(PreviewRenderer::run));
    // ManagerSnapshot serves two switches: this one goes through the render adapter and the next
    // through the bench adapter, so both entry points have to stay in step with their own adapter.
    table.setRoutine(QStringLiteral("--render-manager"), SwitchTable::render(ManagerSnapshot::run));
    table.setRoutine(QStringLiteral("--bench-universe"), SwitchTable::bench(ManagerSnapshot::benchUniverse));
    table.setRoutine(QStringLiteral("--render-fan"), SwitchTable::render(FanSnapshot::run));
    table.setRoutine(QStringLiteral("--selftest-fan"), SwitchTable::selfTest(FanSelfTest::run));
    table.setRoutine(QStringLiteral("--selftest-balloon"), SwitchTable::selfTest(BalloonSelfTest::run));
    table.setRoutine(QStringLiteral("--render-balloon"), SwitchTable::render(BalloonSnapshot::run));
    table.setRoutine(QStringLiteral("--selftest-bubble"), SwitchTable::selfTest(BubbleSelfTest::run));
    // Handed over without an adapter, unlike its neighbours, so its signature must itself fit what
    // setRoutine accepts.
    table.setRoutine(QStringLiteral("--render-note-pdf"), NotePDFSample::run);
    table.setRoutine(QStringLiteral("--render-rudeveru"), SwitchTable::render(RudeveruSnapshot::run));
    // notesHighlighter returns true when no edit differed, which is the result the selfTest
    // adapter receives here.
    table.setRoutine(QStringLiteral("--selftest-editor"), SwitchTable::selfTest(EditorSelfTest::notesHighlighter));
    table.setRoutine(QStringLiteral("--selftest-remote-nav"), SwitchTable::selfTest(RemoteNavSelfTest::run));
    table.setRoutine(QStringLiteral("--selftest-remote"), SwitchTable::selfTest(RemoteSelfTest::run));
}

} // namespace vellora
