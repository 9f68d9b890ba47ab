/*
 * Runs InspirationRecorder from start to delivered result with no real microphone, recogniser or
 * waiting. Rig hands the recorder scripted backends and keeps pointers to them, so a test decides
 * when sound arrives, when words are heard and how far the clock moves. Results come back through
 * the callback given to start and pile up in a list, while the recording itself lands in a
 * temporary folder whose contents and modes are checked. Level updates travel through the event
 * queue, so they show only after events are processed.
 */
#include "Services/InspirationRecorder.h"
#include "Platform/MediaInfo.h"
#include "Platform/SyntheticAudioCapture.h"
#include "ScriptedRecognizer.h"

#include <QTemporaryDir>
#include <QtTest>

#include <sys/resource.h>
#include <sys/stat.h>

#include <cmath>
#include <csignal>

using namespace Qt::StringLiterals;
using namespace vellora;
using namespace vellora::test;
using Recording = InspirationRecorder::Recording;

namespace {

// A 440 Hz sine at 48 kHz; the default 1024 frames last about 21.3 ms. frames must not be
// negative, because it is converted to an unsigned size.
std::vector<float> tone(int frames = 1024, float amplitude = 0.5f)
{
    std::vector<float> samples(size_t(frames), 0.0f);
    for (int i = 0; i < frames; ++i)
        samples[size_t(i)] = amplitude * float(std::sin(2 * M_PI * 440 * i / 48000.0));
    return samples;
}

// Keeps only the permission bits, so file type bits do not disturb a comparison with 0600 or 0700.
// A path that cannot be read gives -1, which equals no real mode.
int mode(const QString &path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 0777) : -1;
}

// One recorder on a synthetic microphone fed by hand, a recogniser the test
// speaks through and timers that move only when told to.
struct Rig {
    // Declared first and so destroyed last: the recorder is gone before its folder is removed.
    QTemporaryDir dir;
    // The three raw pointers are borrowed. Ownership moves into the recorder with the backends, so
    // they dangle once the recorder is reset, and idle() must not be called after that.
    SyntheticAudioCapture *mic = nullptr;
    ScriptedRecognizer *recognizer = nullptr;
    ManualTimerSource *timers = nullptr;
    // Read through a callback, so a change counts from the recorder's next query without
    // rebuilding the rig.
    bool online = true;
    std::unique_ptr<InspirationRecorder> recorder;
    QList<InspirationRecorder::Result> results;

    explicit Rig(double maxDuration = 180, std::optional<AudioFormat> format = AudioFormat{48000, 1})
    {
        // Each backend's address is taken before its unique_ptr is moved away; afterwards the
        // local pointer is null.
        auto synthetic = std::make_unique<SyntheticAudioCapture>(format);
        mic = synthetic.get();
        auto scripted = std::make_unique<ScriptedRecognizer>();
        recognizer = scripted.get();
        auto manual = std::make_unique<ManualTimerSource>();
        timers = manual.get();
        // The clock and network callbacks capture this, so a Rig has to stay where it was built.
        InspirationRecorder::Backends backends{std::move(scripted), std::move(synthetic), std::move(manual),
                                               [this] { return timers->now(); }, [this] { return online; },
                                               folder()};
        recorder = std::make_unique<InspirationRecorder>(maxDuration, std::move(backends));
    }

    // Nothing here creates this subfolder, so the mode a test finds on it was set by the recorder.
    QString folder() const { return dir.filePath(u"recordings"_s); }
    // A folder that does not exist lists as empty too, so this also works before the first
    // recording.
    QStringList files() const { return QDir(folder()).entryList(QDir::Files); }
    void start()
    {
        // Results are appended rather than overwritten, so a second callback for one recording
        // shows up in the count.
        recorder->start([this](const InspirationRecorder::Result &result) { results.append(result); });
    }
    void feed(int buffers)
    {
        // The buffers go in back to back, and events are processed once at the end to let the
        // queued level updates through.
        for (int i = 0; i < buffers; ++i)
            mic->deliver(tone());
        QCoreApplication::processEvents();
    }
    // Needs a result that is a Recording: an empty list must not be asked for its first entry, and
    // a VoiceError makes std::get throw.
    const Recording &recording() const { return std::get<Recording>(results.first()); }
    bool idle() const
    {
        // Idle also means a level history of full length and all zeros; an empty history, as
        // debugFill can leave, does not count.
        return !recorder->isRecording() && !mic->isRunning()
            && recorder->levels() == QList<float>(InspirationRecorder::historyLength, 0.0f);
    }
};

} // namespace

class InspirationRecorderTest : public QObject {
    Q_OBJECT

private slots:
    // Sends standard paths to test locations, away from the user's own data.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void recordsAPrivateFileWithLiveWords()
    {
        Rig rig;
        rig.start();
        QVERIFY(rig.recorder->isRecording());
        QCOMPARE(mode(rig.folder()), 0700);
        QCOMPARE(rig.files().size(), 1);
        const QString file = rig.folder() + u'/' + rig.files().first();
        // 36 characters are a UUID without braces: 32 upper-case hex digits and four hyphens.
        QVERIFY(QRegularExpression(u"^inspiration-[0-9A-F-]{36}\\.m4a$"_s).match(rig.files().first()).hasMatch());
        QCOMPARE(mode(file), 0600);

        // The level comes from every third buffer only.
        rig.feed(2);
        QCOMPARE(rig.recorder->levels(), QList<float>(InspirationRecorder::historyLength, 0.0f));
        rig.feed(1);
        // The tone peaks at 0.5 with an RMS near 0.35, so a level above 0.5 is a scaled value and
        // not either of those.
        QVERIFY(rig.recorder->levels().last() > 0.5f);
        QCOMPARE(rig.recorder->levels().size(), InspirationRecorder::historyLength);

        rig.recognizer->say(u"周末"_s);
        rig.recognizer->say(QString());
        // The empty partial must not wipe the words already heard.
        QCOMPARE(rig.recorder->transcript(), u"周末"_s);
        rig.timers->advance(0.35);
        // Elapsed time moves in steps and does not follow the clock continuously: after 0.35 s it
        // still shows 0.3.
        QCOMPARE(rig.recorder->elapsed(), 0.3);
        rig.feed(120);
        rig.timers->advance(2.5);
        rig.recorder->stop();
        // Stopping ends the recogniser session but holds the result back, since the final words
        // may still come; the final below releases it.
        QVERIFY(rig.recognizer->sessions.first()->ended);
        QVERIFY(rig.results.isEmpty());
        rig.recognizer->say(u"周末去海边。"_s, true);
        QCOMPARE(rig.results.size(), 1);
        // The clock moved 2.85 s, but 123 buffers of 1024 frames at 48 kHz
        // are what the file plays: its length is the one shown.
        const std::optional<double> length = MediaInfo::duration(file);
        QVERIFY(length);
        // 123 * 1024 / 48000 is 2.624 s. The clock's 2.85 s lies 0.226 s away, well outside the
        // tolerance, so a length taken from the clock would fail here.
        QVERIFY2(std::abs(*length - 123 * 1024 / 48000.0) < 0.05, qPrintable(QString::number(*length)));
        QCOMPARE(rig.recording(), (Recording{u"周末去海边。"_s, file, *length}));
        QVERIFY(QFileInfo(file).size() > 1000);
        QVERIFY(rig.idle());
        QCOMPARE(rig.recorder->transcript(), u"周末去海边。"_s);
    }

    void endings_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("keepsFile");
        // Script letters: p = partial words, f = final result, e = recogniser
        // error, s = stop, w = wait 1.5 s, b = blank final, l = late final.
        QTest::newRow("final before stop delivers at stop") << u"pfs"_s << u"海边骑车"_s << true;
        QTest::newRow("error before stop keeps the words") << u"pes"_s << u"海边"_s << true;
        QTest::newRow("no final: the partial after 1.5 s") << u"psw"_s << u"海边"_s << true;
        QTest::newRow("late final changes nothing") << u"pswl"_s << u"海边"_s << true;
        QTest::newRow("nothing heard") << u"sw"_s << u"没听清，再说一次"_s << false;
        // A final of only white space counts as nothing heard, so the file goes although sound was
        // recorded.
        QTest::newRow("only blanks heard") << u"bs"_s << u"没听清，再说一次"_s << false;
    }

    void endings()
    {
        QFETCH(QString, script);
        QFETCH(QString, expected);
        QFETCH(bool, keepsFile);
        Rig rig;
        rig.start();
        // 30 buffers put 0.64 s of sound in the file, so whether it is kept depends on the words
        // and not on missing audio.
        rig.feed(30);
        for (const QChar step : script) {
            switch (step.unicode()) {
            case 'p': rig.recognizer->say(u"海边"_s); break;
            case 'f': rig.recognizer->say(u"海边骑车"_s, true); break;
            case 'e': rig.recognizer->say(QString(), false, 216); break;
            case 'b': rig.recognizer->say(u" \n "_s, true); break;
            case 'l': rig.recognizer->say(u"迟到的字"_s, true); break;
            case 's': rig.recorder->stop(); break;
            // The two steps straddle the 1.5 s limit: nothing may arrive at 1.49 s, and the result
            // is due by 1.51 s.
            case 'w': rig.timers->advance(1.49); QVERIFY(rig.results.isEmpty()); rig.timers->advance(0.02); break;
            }
        }
        QCOMPARE(rig.results.size(), 1);
        const auto &result = rig.results.first();
        // Words and error message share one variable, so the table needs a single expected column
        // for both outcomes.
        const QString text = std::holds_alternative<Recording>(result) ? std::get<Recording>(result).text
                                                                       : std::get<VoiceError>(result).message();
        QCOMPARE(text, expected);
        QCOMPARE(rig.files().size(), keepsFile ? 1 : 0);
        QVERIFY(rig.idle());
    }

    void stopsItselfAtTheLimit()
    {
        Rig rig(180);
        rig.start();
        rig.recognizer->say(u"很长的一段话"_s);
        // Just short of the 180 s limit; the next 0.2 s brings the clock to 180.15 s and crosses
        // it.
        rig.timers->advance(179.95);
        QVERIFY(rig.recorder->isRecording());
        rig.timers->advance(0.2);
        QVERIFY(!rig.recorder->isRecording());
        // No final ever comes, so the automatic stop also waits 1.5 s before it delivers the
        // partial words.
        rig.timers->advance(1.5);
        QCOMPARE(rig.results.size(), 1);
        QVERIFY(rig.recorder->elapsed() >= 180);
        // No sound reached the file: the length that goes with it is still
        // the file's, not the clock's.
        const Recording &made = rig.recording();
        const std::optional<double> length = made.audio ? MediaInfo::duration(*made.audio) : std::nullopt;
        QCOMPARE(made.duration, length.value_or(rig.recorder->elapsed()));
    }

    void replacedAndCancelledRecordingsLeaveNothing()
    {
        Rig rig;
        rig.recorder->cancel(); // idle: nothing to do
        QVERIFY(rig.idle());
        rig.start();
        rig.feed(10);
        const QStringList first = rig.files();
        // Starting again while recording replaces the first recording: its file is deleted, its
        // session cancelled and a new file name chosen.
        rig.start();
        QCOMPARE(rig.files().size(), 1);
        QVERIFY(rig.files() != first);
        QVERIFY(rig.recognizer->sessions.first()->cancelled);
        // A final from the replaced session arrives late and must not reach the new recording or
        // the callback.
        rig.recognizer->sessions.first()->handler({u"旧的"_s, true, std::nullopt});
        rig.recorder->cancel();
        QVERIFY(rig.files().isEmpty());
        // Goes well past the 1.5 s wait for a final, so a timer left running after the cancel
        // would show itself.
        rig.timers->advance(5);
        QVERIFY(rig.results.isEmpty());
        QVERIFY(rig.idle());

        // Gone mid-recording: the file goes with it and nothing calls back.
        rig.start();
        rig.feed(3);
        // Fetched before the reset, because the recogniser is destroyed along with the recorder
        // that owns it.
        auto session = rig.recognizer->sessions.last();
        rig.recorder.reset();
        session->handler({u"太晚了"_s, true, std::nullopt});
        QCoreApplication::processEvents();
        QVERIFY(rig.files().isEmpty());
        QVERIFY(rig.results.isEmpty());
    }

    void startFailures_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("message");
        QTest::newRow("no recogniser") << u"unavailable"_s
                                       << u"语音识别暂不可用。离线使用请用环境变量 VELLORA_ASR_COMMAND 指定本机的普通话识别程序。"_s;
        QTest::newRow("offline, nothing on the device")
            << u"offline"_s
            << u"当前无网络，且未安装离线听写语言。请用环境变量 VELLORA_ASR_COMMAND 指定本机的普通话识别程序，或直接打字记录灵感。"_s;
        QTest::newRow("no microphone") << u"nomic"_s << u"没有检测到麦克风"_s;
        QTest::newRow("microphone does not start") << u"busy"_s << u"无法启动麦克风：设备忙"_s;
    }

    void startFailures()
    {
        QFETCH(QString, setup);
        QFETCH(QString, message);
        // A missing format is how the synthetic capture stands for a machine without a microphone.
        Rig rig(180, setup == u"nomic"_s ? std::nullopt : std::optional<AudioFormat>(AudioFormat{48000, 1}));
        rig.recognizer->available = setup != u"unavailable"_s;
        rig.online = setup != u"offline"_s;
        if (setup == u"busy"_s)
            rig.mic->setStartError(u"设备忙"_s);
        rig.start();
        // No events are processed and no timer moves after start, so the failure has to be
        // reported before start returns.
        QCOMPARE(rig.results.size(), 1);
        QCOMPARE(std::get<VoiceError>(rig.results.first()).message(), message);
        QVERIFY(rig.idle());
        QVERIFY(rig.files().isEmpty());
    }

    void recognisesOnTheDeviceOnlyWhenOffline()
    {
        Rig rig;
        rig.recognizer->onDevice = true;
        rig.start();
        // Being online wins even though the device could recognise on its own; only the loss of
        // the network makes it a requirement.
        QVERIFY(!rig.recognizer->sessions.last()->options.requiresOnDeviceRecognition);
        rig.online = false;
        rig.start();
        QVERIFY(rig.recognizer->sessions.last()->options.requiresOnDeviceRecognition);
        QVERIFY(rig.recognizer->sessions.last()->options.shouldReportPartialResults);
    }

    void debugFillAndAnEmptyHistory()
    {
        Rig rig;
        rig.recorder->debugFill({0.2f, 0.9f}, u"演示"_s, 65);
        QVERIFY(rig.recorder->isRecording());
        // The given levels are shown as they are, not padded to the usual history length.
        QCOMPARE(rig.recorder->levels(), (QList<float>{0.2f, 0.9f}));
        QVERIFY(!rig.mic->isRunning());
        QVERIFY(rig.recognizer->sessions.isEmpty());

        // Leaves the history empty, so the start that follows has to build the full row of zeros
        // again.
        rig.recorder->debugFill({}, QString(), 0);
        rig.start();
        QCOMPARE(rig.recorder->levels(), QList<float>(InspirationRecorder::historyLength, 0.0f));
        // A level on its way while the history is emptied is dropped.
        for (int i = 0; i < 3; ++i)
            rig.mic->deliver(tone());
        // The buffers above went to the microphone directly because feed would process events, and
        // the level must still be queued when the history is emptied.
        rig.recorder->debugFill({}, QString(), 0);
        QCoreApplication::processEvents();
        QVERIFY(rig.recorder->levels().isEmpty());
        rig.recorder->cancel();
    }

    void aFileThatCannotBeWrittenIsNotHandedOn()
    {
        Rig rig;
        rig.start();
        rig.feed(140);
        // This final comes before the stop, so the result is ready as soon as stop is called and
        // no timer has to move.
        rig.recognizer->say(u"写不下的录音"_s, true);
        rlimit saved{};
        getrlimit(RLIMIT_FSIZE, &saved);
        // Writing past the size limit raises SIGXFSZ, which by default kills the process. Ignored,
        // it lets the write fail with an error the recorder can handle.
        const auto previous = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved;
        // Only the soft limit, in bytes, is lowered; the hard limit stays, so the old value can be
        // set again.
        small.rlim_cur = 2000;
        setrlimit(RLIMIT_FSIZE, &small);
        rig.recorder->stop();
        // The limit holds for the whole process, so it is lifted before the first check, which
        // would leave the function on failure.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);
        QCOMPARE(rig.results.size(), 1);
        QCOMPARE(rig.recording().text, u"写不下的录音"_s);
        // A failed write costs only the sound: the words still arrive, without a file, and the
        // partial file is removed.
        QVERIFY(!rig.recording().audio);
        QVERIFY(rig.files().isEmpty());
    }
};

QTEST_MAIN(InspirationRecorderTest)
#include "InspirationRecorderTest.moc"
