// The article writer's two busiest phases, frame by frame: the listening
// record area (orb, ripples, voiceprint, live text) and the generating area
// (keywords, records, particles, core, stage bar), each frame posed for its
// own time and painted whole at 680 × 600 on a 2× backing store; then the
// frames as the sheet's own timer makes them, where only what moved is
// painted again into the window's 2× backing store. Prints the median and
// 95th percentile per phase, of the wall time and of the CPU time
// of the whole process (Qt hands large fills to its own threads; on a busy
// machine the CPU time is the steadier figure). An optional argument sets the
// number of frames, e.g. a few dozen under callgrind; a second one names
// the only phase to run ("listening" or "generating").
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

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <ctime>
#include <functional>

using namespace vellora;
using namespace Qt::StringLiterals;

namespace {

double processSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    const int frameCount = argc > 1 ? std::max(40, QString::fromLocal8Bit(argv[1]).toInt()) : 400;
    QTemporaryDir demo;
    std::unique_ptr<NoteStore> notes = DemoNotes::seed(demo.path());
    SettingsStore settings(
        std::make_unique<QSettings>(demo.filePath(QStringLiteral("prefs.ini")), QSettings::IniFormat));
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
    const QString only = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    for (const Kind kind : {Kind::listening, Kind::generating}) {
        if (!only.isEmpty() && RudeveruSheet::Phase{kind}.name() != only)
            continue;
        InspirationRecorder recorder(RudeveruSheet::recordingLimit);
        RudeveruSheet::Environment env;
        env.frames = false;
        env.clock = [&now] { return now; };
        RudeveruSheet sheet(
            services.ai(), [&services] { return services.articleSources(); }, duo, recorder, RudeveruSheet::Phase{kind},
            false, nullptr, env);
        sheet.show();
        QCoreApplication::processEvents();
        const auto summary = [](QList<double> values) {
            values.remove(0, 20); // caches and fonts warm up
            std::sort(values.begin(), values.end());
            const auto at = [&](double q) { return values.at(qsizetype(q * double(values.size() - 1))); };
            return u"median %1 ms, p95 %2 ms"_s.arg(at(0.5), 0, 'f', 2).arg(at(0.95), 0, 'f', 2);
        };
        const auto measure = [&](const QString &what, const std::function<void()> &frame) {
            QList<double> frames;
            QList<double> cpu;
            for (int i = 0; i < frameCount; ++i) {
                now = now.addMSecs(16);
                QElapsedTimer timer;
                const double cpuStart = processSeconds();
                timer.start();
                sheet.tick();
                frame();
                frames.append(double(timer.nsecsElapsed()) / 1e6);
                cpu.append((processSeconds() - cpuStart) * 1e3);
            }
            out << RudeveruSheet::Phase{kind}.name() << " (" << what << "): wall " << summary(frames) << "; CPU "
                << summary(cpu) << " per frame (" << frames.size() - 20 << " frames)" << Qt::endl;
        };
        measure(u"whole sheet"_s, [&] { sheet.render(&image); });
        // What the frame timer costs on screen: the widgets that moved are
        // repainted into the backing store, over the background they cover.
        measure(u"frame"_s, [&] { QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest); });
    }
    return 0;
}
