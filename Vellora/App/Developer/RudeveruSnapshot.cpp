/*
 * Draws the article writer's sheet once per working phase and saves each as a PNG in the given
 * folder. All phases share one set of services over a temporary demo library, while the sheet and
 * its recorder are made anew for each, so no picture carries over state from the one before.
 */
#include "App/Developer/RudeveruSnapshot.h"

#include "App/Developer/DemoNotes.h"
#include "Duo/DuoStore.h"
#include "Duo/RudeveruSheet.h"
#include "Manager/AppServices.h"
#include "Platform/FakeCalendarStore.h"
#include "Services/CalendarService.h"
#include "Services/InspirationRecorder.h"
#include "Services/IntentEngine.h"
#include "Services/VoiceInput.h"
#include "Support/NetworkMonitor.h"
#include "Support/SettingsStore.h"

#include <QDir>
#include <QEventLoop>
#include <QImage>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace vellora::RudeveruSnapshot {

namespace {

// Runs a nested event loop until the timer quits it, so painting and animations go on while the
// caller waits.
void spin(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

void run(const QString &path)
{
    QDir().mkpath(path);
    // A private folder: the demo library is nobody else's to see or remove.
    if (QTemporaryDir demo; demo.isValid()) {
        std::unique_ptr<NoteStore> notes = DemoNotes::seed(demo.path());
        // The user's calendars are not part of the picture.
        FakeCalendarStore calendarStore;
        CalendarService calendar(calendarStore);
        IntentEngine engine(SettingsStore::shared(), NetworkMonitor::shared());
        VoiceInput voice;
        DuoStore duo(demo.filePath(u"duo"_s), false);
        AppServices services(calendar, SettingsStore::shared(), NetworkMonitor::shared(), engine, voice, notes.get(),
                             &duo);

        using Kind = RudeveruSheet::Phase::Kind;
        for (const Kind kind :
             {Kind::idle, Kind::starting, Kind::listening, Kind::review, Kind::generating, Kind::reveal}) {
            // Declared before the sheet that uses it, so it outlives the sheet on every pass.
            InspirationRecorder recorder(RudeveruSheet::recordingLimit);
            auto sheet = std::make_unique<RudeveruSheet>(
                services.ai(), [&services] { return services.articleSources(); }, duo, recorder,
                RudeveruSheet::Phase{kind}, false, nullptr);
            sheet->move(0, 0);
            sheet->show();
            sheet->raise();
            // Gives the sheet 1.2 s to lay out and settle before it is grabbed; six phases take a
            // little over seven seconds.
            spin(1200);
            const QImage picture = sheet->grab().toImage();
            // An empty grab is skipped and the loop goes on, so one phase without a picture does
            // not cost the others.
            if (!picture.isNull())
                picture.save(QDir(path).filePath(u"rudeveru-"_s + RudeveruSheet::Phase{kind}.name() + u".png"_s),
                             "PNG");
            sheet.reset();
        }
    }
    // Names the target folder only; it is printed also when the temporary folder could not be made
    // and nothing was drawn.
    QTextStream(stdout) << "rudeveru -> " << path << Qt::endl;
}

} // namespace vellora::RudeveruSnapshot
