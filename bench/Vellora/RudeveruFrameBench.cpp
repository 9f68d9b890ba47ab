// The article writer's two busiest phases, frame by frame: the listening
// record area (orb, ripples, voiceprint, live text) and the generating area
// (keywords, records, particles, core, stage bar), each frame posed for its
// own time and painted whole at 680 × 600 on a 2× backing store. Prints the
// median and 95th percentile per phase.
#include "Duo/DuoStore.h"
#include "Duo/RudeveruSheet.h"
#include "Inspirations/InspirationRecorder.h"
#include "Manager/AppServices.h"
#include "Platform/FakeCalendarStore.h"
#include "Services/CalendarService.h"
#include "Services/IntentEngine.h"
#include "Services/VoiceInput.h"
#include "Support/DemoNotes.h"
#include "Support/NetworkMonitor.h"
#include "Support/SettingsStore.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>

using namespace vellora;

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir demo;
    std::unique_ptr<NoteStore> notes = DemoNotes::seed(demo.path());
    SettingsStore settings(std::make_unique<QSettings>(demo.filePath(QStringLiteral("prefs.ini")), QSettings::IniFormat));
    NetworkMonitor network(false);
    FakeCalendarStore calendarStore;
    CalendarService calendar(calendarStore);
    IntentEngine engine(settings, network);
    VoiceInput voice(VoiceInput::Backends{});
    DuoStore duo(demo.filePath(QStringLiteral("duo")), false);
    AppServices services(calendar, settings, network, engine, voice, notes.get(), &duo);

    QDateTime now = QDateTime::currentDateTime();
    QImage image(QSize(680, 600) * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    QTextStream out(stdout);
    using Kind = RudeveruSheet::Phase::Kind;
    for (const Kind kind : {Kind::listening, Kind::generating}) {
        InspirationRecorder recorder(RudeveruSheet::recordingLimit);
        RudeveruSheet::Environment env;
        env.frames = false;
        env.clock = [&now] { return now; };
        RudeveruSheet sheet(services, duo, recorder, RudeveruSheet::Phase{kind}, false, nullptr, env);
        sheet.show();
        QCoreApplication::processEvents();
        QList<double> frames;
        for (int i = 0; i < 400; ++i) {
            now = now.addMSecs(16);
            QElapsedTimer timer;
            timer.start();
            sheet.tick();
            sheet.render(&image);
            frames.append(double(timer.nsecsElapsed()) / 1e6);
        }
        frames.remove(0, 20); // caches and fonts warm up
        std::sort(frames.begin(), frames.end());
        const auto at = [&](double q) { return frames.at(qsizetype(q * double(frames.size() - 1))); };
        out << RudeveruSheet::Phase{kind}.name() << ": median " << QString::number(at(0.5), 'f', 2) << " ms, p95 "
            << QString::number(at(0.95), 'f', 2) << " ms per frame (" << frames.size() << " frames)" << Qt::endl;
    }
    return 0;
}
