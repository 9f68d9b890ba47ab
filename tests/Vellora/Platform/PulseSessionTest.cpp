/*
 * Runs PulseAudioCapture and PulseAudioPlayback against a sound server that is missing, killed and
 * restarted, short of devices, or hanging. PULSE_SERVER selects the server for the whole process,
 * so each test sets it before making its first call, directly or by constructing a SoundServer.
 * Failures are read from return values and error texts, working streams from Counter and the
 * finished signal. The two tests that start a real server are skipped where pulseaudio is not
 * installed.
 */
#include "Platform/AudioCapture.h"
#include "Platform/AudioPlayback.h"
#include "Platform/PulseSession.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <cstring>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace vellora;
using namespace Qt::StringLiterals;

namespace {

// A private PulseAudio server on a socket in a temporary folder, which the
// process reaches through PULSE_SERVER; it can be killed and started again
// on the same socket, as a desktop's server is when it crashes and returns.
class SoundServer {
public:
    // The variable stays set after this object is gone; the next test has to overwrite it.
    SoundServer() { qputenv("PULSE_SERVER", "unix:" + socket().toLocal8Bit()); }
    ~SoundServer() { kill(); }

    static bool installed() { return !QStandardPaths::findExecutable(u"pulseaudio"_s).isEmpty(); }

    // withSink: a null sink, whose monitor is then the default source.
    bool start(bool withSink)
    {
        // With -n the server loads only the modules named here. Staying in the foreground keeps it
        // the direct child that kill() ends, and the idle time of -1 stops it from exiting while
        // no client is connected.
        QStringList arguments{u"-n"_s, u"--daemonize=no"_s, u"--exit-idle-time=-1"_s, u"--log-level=error"_s,
                              u"--load=module-native-protocol-unix socket="_s + socket()};
        if (withSink)
            arguments << u"--load=module-null-sink sink_name=speakers"_s;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Keeps the server's runtime and state files in the temporary folder, apart from those of
        // the user's own server.
        environment.insert(u"XDG_RUNTIME_DIR"_s, m_folder.path());
        environment.insert(u"HOME"_s, m_folder.path());
        m_process.setProcessEnvironment(environment);
        m_process.start(u"pulseaudio"_s, arguments);
        if (!m_process.waitForStarted())
            return false;
        // A started process may not be listening yet, so whole sessions are tried until one
        // connects, with up to 50 pauses of 100 ms, about 5 s.
        for (int tries = 0; tries < 50; ++tries) {
            if (!PulseSession().error())
                return true;
            QTest::qWait(100);
        }
        return false;
    }

    void kill()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.kill();
        m_process.waitForFinished();
        // A killed process cannot remove its own socket file, and the next start() uses the same
        // path.
        QFile::remove(socket());
    }

    // pactl inherits PULSE_SERVER and so reaches this server. False means it could not start, did
    // not finish in time or reported an error.
    bool load(const QString &module)
    {
        QProcess pactl;
        pactl.start(u"pactl"_s, {u"load-module"_s, module});
        return pactl.waitForFinished() && pactl.exitCode() == 0;
    }

private:
    QString socket() const { return m_folder.filePath(u"native"_s); }

    QTemporaryDir m_folder;
    QProcess m_process;
};

// Silence, in mono s16 at 16 kHz.
QByteArray pcm(double seconds)
{
    // Samples are cut to a whole number before doubling, so the byte count stays even: 0.1 s gives
    // 1600 samples, 3200 bytes.
    return QByteArray(qsizetype(seconds * 16000) * 2, '\0');
}

// Counts only buffers of 256 frames, the size the tests ask start() for; with any other size the
// count stays at 0 and the waiting test times out. The count is atomic so that the tap may run on
// another thread.
struct Counter {
    std::atomic<int> buffers = 0;
    AudioCapture::Tap tap()
    {
        return [this](const AudioBuffer &buffer) {
            if (buffer.frameCount() == 256)
                ++buffers;
        };
    }
};

} // namespace

class PulseSessionTest : public QObject {
    Q_OBJECT

private slots:
    void noServerFailsAtOnce();
    void serverKilledMidStreamThenBack();
    void sourceAddedWhileRunning();
    // Last: the pause it tests holds for the whole process.
    void hangingServerHoldsTheCallerOnce();
};

void PulseSessionTest::noServerFailsAtOnce()
{
    qputenv("PULSE_SERVER", "unix:/nonexistent/pulse/native");
    QElapsedTimer clock;
    clock.start();
    PulseAudioPlayback playback;
    QVERIFY(!playback.play(pcm(0.5), 16000));
    PulseAudioCapture capture;
    QCOMPARE(capture.inputFormat(), std::nullopt);
    const std::optional<QString> error = capture.start(256, [](const AudioBuffer &) {});
    QCOMPARE(error, std::optional<QString>(u"找不到声音服务"_s));
    QVERIFY(!capture.isRunning());
    // The limit covers all three calls together: play(), inputFormat() and start().
    QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
}

// The same playback and capture objects are used before the kill and after the restart, so they
// have to recover without being rebuilt. The finished count runs on across both halves: 1 for the
// piece cut off, 2 once the later one ends.
void PulseSessionTest::serverKilledMidStreamThenBack()
{
    if (!SoundServer::installed())
        QSKIP("pulseaudio is not installed");
    SoundServer server;
    QVERIFY(server.start(true));

    PulseAudioPlayback playback;
    QSignalSpy finished(&playback, &AudioPlayback::finished);
    QVERIFY(playback.play(pcm(10), 16000));
    PulseAudioCapture capture;
    QVERIFY(capture.inputFormat());
    Counter counter;
    QCOMPARE(capture.start(256, counter.tap()), std::nullopt);
    QTRY_VERIFY(counter.buffers > 2);

    // The piece ends as given up on, long before its ten seconds; the
    // capture stops quietly.
    server.kill();
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 3000);
    capture.stop();
    QVERIFY(!capture.isRunning());
    QVERIFY(!playback.play(pcm(0.1), 16000));

    QVERIFY(server.start(true));
    QVERIFY(playback.play(pcm(0.1), 16000));
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 2, 3000);
    QVERIFY(capture.inputFormat());
    // Without the reset, buffers from before the kill would already satisfy the check below.
    counter.buffers = 0;
    QCOMPARE(capture.start(256, counter.tap()), std::nullopt);
    QTRY_VERIFY(counter.buffers > 2);
    capture.stop();
    // Nothing is delivered once stop() has returned.
    const int delivered = counter.buffers;
    // Time enough for a late buffer to show up: at 44.1 kHz, 256 frames last about 6 ms.
    QTest::qWait(100);
    QCOMPARE(int(counter.buffers), delivered);
}

void PulseSessionTest::sourceAddedWhileRunning()
{
    if (!SoundServer::installed())
        QSKIP("pulseaudio is not installed");
    SoundServer server;
    QVERIFY(server.start(false));

    PulseAudioCapture capture;
    QCOMPARE(capture.inputFormat(), std::nullopt);
    // The server answers but has no source, which must give a different error from an unreachable
    // server.
    QCOMPARE(capture.start(256, [](const AudioBuffer &) {}), std::optional<QString>(u"没有检测到麦克风"_s));
    PulseAudioPlayback playback;
    QVERIFY(!playback.play(pcm(0.1), 16000));

    // The null sink brings both missing halves, an output and its monitor as a source. The
    // existing objects must find them, so an earlier failure may not be remembered.
    QVERIFY(server.load(u"module-null-sink"_s));
    QVERIFY(capture.inputFormat());
    Counter counter;
    QCOMPARE(capture.start(256, counter.tap()), std::nullopt);
    QTRY_VERIFY(counter.buffers > 2);
    QSignalSpy finished(&playback, &AudioPlayback::finished);
    QVERIFY(playback.play(pcm(0.1), 16000));
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 3000);
}

// A sound server that hangs: its socket takes every connection and never
// answers. The first session waits out its time-out; for a while after it,
// every other one (each spoken piece, each dictation start) fails at once
// instead of holding the window again.
void PulseSessionTest::hangingServerHoldsTheCallerOnce()
{
    QTemporaryDir folder;
    const QByteArray path = QFile::encodeName(folder.filePath(u"native"_s));
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address starts zeroed and the last byte is never written, so the path stays
    // null-terminated.
    std::strncpy(address.sun_path, path.constData(), sizeof(address.sun_path) - 1);
    QVERIFY(::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0);
    // Nothing ever calls accept(): the kernel completes connections into the backlog, so clients
    // connect and then wait for a reply.
    QVERIFY(::listen(listener, 16) == 0);
    qputenv("PULSE_SERVER", "unix:" + path);

    QElapsedTimer clock;
    clock.start();
    QList<qint64> calls;
    // restart() returns the time since the previous lap, so each entry covers one step; the last
    // one holds inputFormat() and start() together.
    const auto lap = [&] { calls.append(clock.restart()); };
    PulseAudioPlayback playback;
    for (int piece = 0; piece < 3; ++piece) {
        QVERIFY(!playback.play(pcm(0.1), 16000));
        lap();
    }
    PulseAudioCapture capture;
    QCOMPARE(capture.inputFormat(), std::nullopt);
    QCOMPARE(capture.start(256, [](const AudioBuffer &) {}), std::optional<QString>(u"找不到声音服务"_s));
    lap();
    ::close(listener);
    qint64 total = 0;
    QStringList said;
    for (qint64 ms : std::as_const(calls)) {
        total += ms;
        said.append(QString::number(ms));
    }
    qInfo("ms per call (3 pieces, 1 dictation start): %s", qPrintable(said.join(u' ')));
    // The first call must really have waited, or the hang was not exercised. If it took 1000 ms,
    // the other three entries must fit into less than 1000 ms, which leaves no room for a second
    // full wait.
    QVERIFY2(calls.first() >= 900, qPrintable(said.join(u' ')));
    QVERIFY2(total < 2000, qPrintable(said.join(u' ')));
}

// QProcess, the timed waits and signal delivery need an application object with an event loop, but
// no display.
QTEST_GUILESS_MAIN(PulseSessionTest)
#include "PulseSessionTest.moc"
