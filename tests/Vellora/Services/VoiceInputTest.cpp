/*
 * Runs VoiceInput against a scripted recogniser program, a synthetic microphone and, in most
 * session tests, a clock moved by hand, so that limits of many seconds are checked in moments. Rig
 * wires these together and collects the results, which describe() flattens into strings the data
 * tables can hold. The recogniser answers in real time while the timers do not, so tests first
 * wait for the transcript they need and only then advance the clock. The level arithmetic is
 * checked separately, by calling rawLevel() on small buffers.
 */
#include "Platform/CommandRecognizer.h"
#include "Platform/SyntheticAudioCapture.h"
#include "Services/VoiceInput.h"
#include "Support/TimerSource.h"

#include <QSignalSpy>
#include <QtTest>

#include <cmath>

using namespace vellora;
using namespace Qt::StringLiterals;

using Result = VoiceInput::Result;
Q_DECLARE_METATYPE(Result)

namespace {

// Begins with the closing bracket because it follows the failure number: "（1" plus this text makes
// the whole message.
const QString offlineHint = u"）。离线使用请用环境变量 VELLORA_ASR_COMMAND 指定本机的普通话识别程序。"_s;

// Whatever is not text must be a VoiceError, since std::get throws otherwise. The kind is printed
// as its integer, so the "error 1" to "error 3" strings below depend on the enum's numeric values.
QString describe(const Result &result)
{
    if (const auto *text = std::get_if<QString>(&result))
        return u"text "_s + *text;
    const auto &error = std::get<VoiceError>(result);
    return u"error %1: %2"_s.arg(int(error.kind())).arg(error.message());
}

QString scriptPath()
{
    // From the tests folder: the shared compiler cache may record this
    // file's path relative to the build folder, where QFINDTESTDATA would
    // then look.
    const QString path = QStringLiteral(QT_TESTCASE_SOURCEDIR "/Vellora/Services/scripted-recognizer");
    // Empty when the script is missing, which initTestCase() turns into a failure.
    return QFileInfo::exists(path) ? path : QString();
}

// A tone of the given RMS on every channel.
std::vector<float> tone(const AudioFormat &format, int frames, float rms, qint64 index = 0)
{
    // Samples are interleaved: frame f of channel c sits at f * channels + c.
    std::vector<float> samples(size_t(frames) * size_t(format.channels));
    // A sine's peak is √2 times its RMS, so an RMS of 0.05 needs an amplitude of about 0.071.
    const double amplitude = rms * std::sqrt(2.0);
    for (int f = 0; f < frames; ++f) {
        // index counts whole buffers, which keeps the wave continuous from one to the next: buffer
        // 1 of 1024 frames at 48 kHz starts at 1024 / 48000 s, where buffer 0 ended.
        const double t = double(index * frames + f) / format.sampleRate;
        for (int c = 0; c < format.channels; ++c)
            samples[size_t(f * format.channels + c)] = float(amplitude * std::sin(2 * M_PI * 440 * t));
    }
    return samples;
}

// One voice input on the scripted recogniser, the synthetic microphone and a
// clock that only moves when the test says so.
struct Rig {
    // This pointer and the next are borrowed; voice owns both objects, so neither may be used once
    // it is gone.
    SyntheticAudioCapture *capture = nullptr;
    ManualTimerSource *timers = nullptr;
    std::unique_ptr<VoiceInput> voice;
    QList<Result> results;

    // A format of nullopt stands for a machine without an input device.
    explicit Rig(const QStringList &command, std::optional<AudioFormat> format = AudioFormat{48000, 1},
                 std::chrono::milliseconds interval = std::chrono::milliseconds(5))
    {
        auto synthetic = std::make_unique<SyntheticAudioCapture>(format);
        synthetic->setInterval(interval);
        capture = synthetic.get();
        auto manual = std::make_unique<ManualTimerSource>();
        timers = manual.get();
        voice = std::make_unique<VoiceInput>(VoiceInput::Backends{std::make_unique<CommandRecognizer>(command),
                                                                  std::move(synthetic), std::move(manual), nullptr});
    }

    // Returns a temporary that is built directly in the caller's variable, so the Rig never
    // changes address.
    static Rig scripted(const QString &script, std::optional<AudioFormat> format = AudioFormat{48000, 1},
                        std::chrono::milliseconds interval = std::chrono::milliseconds(5))
    {
        return Rig({scriptPath(), script}, format, interval);
    }

    void start()
    {
        // The callback holds this Rig's address, so the Rig must stay in place while a session can
        // still report.
        voice->start([this](const Result &result) { results.append(result); });
    }

    // At rest the history is still full length and all zeros, not empty.
    bool idle() const
    {
        return !voice->isListening() && voice->level() == 0
            && voice->levelHistory() == QList<float>(VoiceInput::historyLength, 0.0f);
    }
};

} // namespace

class VoiceInputTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void wholeSessionThroughTheEnvironment();
    void silenceLimits_data();
    void silenceLimits();
    void capEndsContinuousListening();
    void drainEndsWithoutFinalLine();
    void stopIsIdempotent();
    void cancelDropsTheResult();
    void secondStartReplacesTheFirst();
    void recognizerEndings_data();
    void recognizerEndings();
    void startFailures_data();
    void startFailures();
    void rawLevel_data();
    void rawLevel();
    void levelSmoothingAndHistory();
    void audioReachesTheRecognizerResampled_data();
    void audioReachesTheRecognizerResampled();
};

// Qt Test runs this first and skips the other tests if it fails, so a missing script gives one
// clear message instead of many odd ones.
void VoiceInputTest::initTestCase()
{
    QVERIFY2(!scriptPath().isEmpty(), "scripted-recognizer not found beside the test");
}

void VoiceInputTest::wholeSessionThroughTheEnvironment()
{
    // The quotes keep a path with spaces together as one argument.
    qputenv("VELLORA_ASR_COMMAND", (u"\""_s + scriptPath() + u"\" words"_s).toUtf8());
    auto capture = std::make_unique<SyntheticAudioCapture>(AudioFormat{44100, 2});
    // 1024 frames at 44.1 kHz last 23.2 ms, so this interval feeds audio at about real speed.
    capture->setInterval(std::chrono::milliseconds(23));
    capture->setGenerator([](qint64 index, const AudioFormat &format, int frames) {
        return tone(format, frames, 0.05f, index);
    });
    VoiceInput voice(VoiceInput::Backends{std::make_unique<CommandRecognizer>(), std::move(capture),
                                          std::make_unique<QtTimerSource>(), [] { return true; }});
    // Unset before start(), so the session works only if the command was already read during
    // construction. It also keeps the variable away from later tests.
    qunsetenv("VELLORA_ASR_COMMAND");

    QStringList transcripts;
    // Connected before start() so that the initial empty transcript is recorded too.
    connect(&voice, &VoiceInput::transcriptChanged, this, [&] { transcripts.append(voice.transcript()); });
    float loudest = 0;
    connect(&voice, &VoiceInput::levelChanged, this, [&] { loudest = std::max(loudest, voice.level()); });
    QList<Result> results;
    QElapsedTimer clock;
    clock.start();
    voice.start([&](const Result &result) { results.append(result); });
    QVERIFY(voice.isListening());

    QTRY_COMPARE_WITH_TIMEOUT(results.size(), 1, 10000);
    // Words, then 1.6 s of silence, then the recogniser's last line.
    QVERIFY2(clock.elapsed() >= 1600, qPrintable(QString::number(clock.elapsed())));
    // The result lacks the final full stop that the transcript keeps.
    QCOMPARE(describe(results.first()), u"text 下周五下午两点开会"_s);
    QCOMPARE(transcripts, (QStringList{u""_s, u"下周五"_s, u"下周五下午两点开会"_s, u"下周五下午两点开会。"_s}));
    QCOMPARE(voice.transcript(), u"下周五下午两点开会。"_s);
    // An RMS of 0.05 is -26 dBFS, a raw level of (55 - 26) / 45 = 0.64. Smoothing moves halfway
    // there with each buffer, so the first one already gives about 0.32.
    QVERIFY(loudest > 0.3f);
    QVERIFY(!voice.isListening());
    QCOMPARE(voice.level(), 0.0f);
    QCOMPARE(voice.levelHistory(), QList<float>(VoiceInput::historyLength, 0.0f));
    QTest::qWait(200);
    QCOMPARE(results.size(), 1);
}

// silenceTimeout is what the caller sets and limit is when listening must end. They differ in the
// first row because the caller's value counts only once words have been heard.
void VoiceInputTest::silenceLimits_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<double>("silenceTimeout");
    QTest::addColumn<double>("limit");
    QTest::addColumn<QString>("expected");

    QTest::newRow("no words: 5 s") << u"silent"_s << 1.6 << 5.0 << u"error 3: 没听清，再说一次"_s;
    QTest::newRow("after words: 1.6 s") << u"words"_s << 1.6 << 1.6 << u"text 下周五下午两点开会"_s;
    QTest::newRow("after words: caller's 2.6 s") << u"words"_s << 2.6 << 2.6 << u"text 下周五下午两点开会"_s;
}

void VoiceInputTest::silenceLimits()
{
    QFETCH(QString, script);
    QFETCH(double, silenceTimeout);
    QFETCH(double, limit);
    QFETCH(QString, expected);

    Rig rig = Rig::scripted(script);
    rig.voice->setSilenceTimeout(silenceTimeout);
    rig.start();
    // The words must be in before the clock moves, because they decide which limit applies. A
    // silent script has nothing to wait for, so it just gets a moment to start.
    if (script == u"words"_s)
        QTRY_COMPARE(rig.voice->transcript(), u"下周五下午两点开会"_s);
    else
        QTest::qWait(100);

    // Brackets the limit from both sides: for 1.6 s, still listening at 1.55 s and finished at 1.6
    // s.
    rig.timers->advance(limit - 0.05);
    QVERIFY(rig.voice->isListening());
    rig.timers->advance(0.05);
    QVERIFY(!rig.voice->isListening());
    // Draining: the recogniser answers once its audio has ended.
    QTRY_COMPARE(rig.results.size(), 1);
    QCOMPARE(describe(rig.results.first()), expected);
    QVERIFY(rig.idle());
}

void VoiceInputTest::capEndsContinuousListening()
{
    Rig rig = Rig::scripted(u"words"_s);
    // A silence timeout of 100 s is out of reach, which leaves the cap of 25 s as the only thing
    // that can end the session.
    rig.voice->setSilenceTimeout(100);
    rig.start();
    QTRY_COMPARE(rig.voice->transcript(), u"下周五下午两点开会"_s);
    rig.timers->advance(24.9);
    QVERIFY(rig.voice->isListening());
    rig.timers->advance(0.1);
    QVERIFY(!rig.voice->isListening());
    QTRY_COMPARE(rig.results.size(), 1);
    QCOMPARE(describe(rig.results.first()), u"text 下周五下午两点开会"_s);
}

void VoiceInputTest::drainEndsWithoutFinalLine()
{
    // This script gives words but no last line after stop(), so only the drain limit of 1 s can
    // end the session, and the latest transcript becomes the result.
    Rig rig = Rig::scripted(u"linger"_s);
    rig.start();
    QTRY_COMPARE(rig.voice->transcript(), u"明天上午十点"_s);
    rig.voice->stop();
    QVERIFY(!rig.voice->isListening());
    // Real time passes but the manual clock stands still, so the result must still be absent
    // afterwards.
    QTest::qWait(200);
    rig.timers->advance(0.95);
    QVERIFY(rig.results.isEmpty());
    rig.timers->advance(0.05);
    QCOMPARE(rig.results.size(), 1);
    QCOMPARE(describe(rig.results.first()), u"text 明天上午十点"_s);
    QVERIFY(rig.idle());
}

void VoiceInputTest::stopIsIdempotent()
{
    Rig rig = Rig::scripted(u"words"_s);
    // Stopping before any start must not produce a result.
    rig.voice->stop();
    QVERIFY(rig.results.isEmpty());

    rig.start();
    QTRY_COMPARE(rig.voice->transcript(), u"下周五下午两点开会"_s);
    rig.voice->stop();
    rig.voice->stop();
    QTRY_COMPARE(rig.results.size(), 1);
    // 30 s is beyond the drain, silence and cap limits, so a timer left behind would fire here and
    // add a second result.
    rig.timers->advance(30);
    rig.voice->stop();
    QTest::qWait(100);
    QCOMPARE(rig.results.size(), 1);
}

void VoiceInputTest::cancelDropsTheResult()
{
    Rig rig = Rig::scripted(u"words"_s);
    rig.start();
    QTRY_COMPARE(rig.voice->transcript(), u"下周五下午两点开会"_s);
    rig.voice->cancel();
    // Unlike stop(), cancel() has no drain phase: everything is at rest as soon as it returns.
    QVERIFY(rig.idle());
    rig.timers->advance(30);
    QTest::qWait(200);
    QVERIFY(rig.results.isEmpty());
    QCOMPARE(rig.timers->pendingCount(), 0);
}

void VoiceInputTest::secondStartReplacesTheFirst()
{
    Rig rig = Rig::scripted(u"words"_s);
    QList<Result> first;
    rig.voice->start([&](const Result &result) { first.append(result); });
    QTRY_COMPARE(rig.voice->transcript(), u"下周五下午两点开会"_s);

    rig.start();
    // Cleared within start() itself. Otherwise the wait below could be met by the first session's
    // identical words.
    QCOMPARE(rig.voice->transcript(), QString());
    QVERIFY(rig.voice->isListening());
    QTRY_COMPARE(rig.voice->transcript(), u"下周五下午两点开会"_s);
    rig.timers->advance(1.6);
    QTRY_COMPARE(rig.results.size(), 1);
    // Passes the remaining limits, so a timer surviving from either session would show up as an
    // extra result.
    rig.timers->advance(30);
    QTest::qWait(100);
    QVERIFY(first.isEmpty());
    QCOMPARE(rig.results.size(), 1);
}

// Words already heard outweigh a failure: a crash alone is an error, while a crash after words
// returns them as text. The number in the message tells the failures apart, 1 for a crash or
// non-zero exit and 2 for a malformed line.
void VoiceInputTest::recognizerEndings_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("expected");

    // Without its full stop the text is empty, so it is reported just like silence.
    QTest::newRow("only a full stop") << u"period"_s << u"error 3: 没听清，再说一次"_s;
    QTest::newRow("crash") << u"crash"_s << u"error 2: 语音识别出错（1"_s + offlineHint;
    QTest::newRow("non-zero exit") << u"exit-status"_s << u"error 2: 语音识别出错（1"_s + offlineHint;
    QTest::newRow("crash after words") << u"crash-after-words"_s << u"text 取消明天的会"_s;
    QTest::newRow("malformed line") << u"malformed"_s << u"error 2: 语音识别出错（2"_s + offlineHint;
    QTest::newRow("malformed after words") << u"malformed-after-words"_s << u"text 后天下午三点"_s;
}

void VoiceInputTest::recognizerEndings()
{
    QFETCH(QString, script);
    QFETCH(QString, expected);

    Rig rig = Rig::scripted(script);
    rig.start();
    // The other scripts end the session themselves; this one needs the silence limit. The real
    // wait lets the full stop arrive before the clock jumps.
    if (script == u"period"_s) {
        QTest::qWait(300);
        rig.timers->advance(5.0);
    }
    QTRY_COMPARE(rig.results.size(), 1);
    QCOMPARE(describe(rig.results.first()), expected);
    QVERIFY(rig.idle());
    // The app carries on: the next session works.
    Rig next = Rig::scripted(u"words"_s);
    next.start();
    QTRY_COMPARE(next.voice->transcript(), u"下周五下午两点开会"_s);
}

void VoiceInputTest::startFailures_data()
{
    QTest::addColumn<QStringList>("command");
    QTest::addColumn<bool>("hasMicrophone");
    QTest::addColumn<QString>("startError");
    QTest::addColumn<QString>("expected");

    // A missing command and a missing program are reported alike, as both leave no recogniser to
    // run.
    const QString unavailable =
        u"error 1: 语音识别暂不可用。离线使用请用环境变量 VELLORA_ASR_COMMAND 指定本机的普通话识别程序。"_s;
    QTest::newRow("no recogniser command") << QStringList() << true << QString() << unavailable;
    QTest::newRow("program missing") << QStringList{u"/nonexistent/recognizer"_s} << true << QString() << unavailable;
    QTest::newRow("no input device") << QStringList{scriptPath(), u"words"_s} << false << QString()
                                     << u"error 1: 没有检测到麦克风"_s;
    QTest::newRow("microphone fails") << QStringList{scriptPath(), u"words"_s} << true << u"无法打开输入设备"_s
                                      << u"error 2: 无法启动麦克风：无法打开输入设备"_s;
}

void VoiceInputTest::startFailures()
{
    QFETCH(QStringList, command);
    QFETCH(bool, hasMicrophone);
    QFETCH(QString, startError);
    QFETCH(QString, expected);

    Rig rig(command, hasMicrophone ? std::optional<AudioFormat>(AudioFormat{48000, 1}) : std::nullopt);
    if (!startError.isEmpty())
        rig.capture->setStartError(startError);
    rig.start();
    // Compared without waiting because a failed start must call back before start() returns.
    QCOMPARE(rig.results.size(), 1);
    QCOMPARE(describe(rig.results.first()), expected);
    QVERIFY(rig.idle());
    // A failed start must leave neither the microphone running nor a timer pending.
    QVERIFY(!rig.capture->isRunning());
    QCOMPARE(rig.timers->pendingCount(), 0);
}

// The expected values follow (dBFS + 55) / 45, held between 0 and 1, where the RMS comes from
// every fourth frame of the first channel. Thus -55 dBFS gives 0, -10 dBFS gives 1 and -32.5 dBFS
// gives 22.5 / 45 = 0.5.
void VoiceInputTest::rawLevel_data()
{
    QTest::addColumn<int>("channels");
    QTest::addColumn<QList<float>>("samples");
    QTest::addColumn<float>("expected");

    QTest::newRow("full scale") << 1 << QList<float>{1, 1, 1, 1, 1, 1, 1, 1} << 1.0f;
    // 0.3163 is about -9.998 dBFS, just over the point where the level reaches 1.
    QTest::newRow("-10 dBFS and above") << 1 << QList<float>(8, 0.3163f) << 1.0f;
    QTest::newRow("-32.5 dBFS is halfway") << 1 << QList<float>(8, float(std::pow(10.0, -32.5 / 20))) << 0.5f;
    QTest::newRow("floor at 0.00001") << 1 << QList<float>(8, 0.00001f) << 0.0f;
    QTest::newRow("silence") << 1 << QList<float>(8, 0.0f) << 0.0f;
    // Only samples 0 and 4 are read, and both are zero although the rest are at full scale.
    QTest::newRow("only every fourth sample") << 1 << QList<float>{0, 1, 1, 1, 0, 1, 1, 1} << 0.0f;
    QTest::newRow("sampled ones count") << 1 << QList<float>{1, 0, 0, 0, 1, 0, 0, 0} << 1.0f;
    // Five frames: samples 0 and 4 are summed, divided by 5 / 4 = 1.
    QTest::newRow("partial group") << 1 << QList<float>{0.1f, 0, 0, 0, 0.1f}
                                   << float((20 * std::log10(std::sqrt(0.02)) + 55) / 45);
    // Here 3 / 4 is 0 in whole numbers, so the divisor has to be raised to 1. Sample 0 alone then
    // gives -20 dBFS, or 35 / 45 = 0.78.
    QTest::newRow("fewer than four frames") << 1 << QList<float>{0.1f, 0.9f, 0.9f}
                                            << float((20 * std::log10(0.1) + 55) / 45);
    // The second channel is at full scale, so mixing the channels would give a level above 0.
    QTest::newRow("first channel only") << 2 << QList<float>{0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1}
                                        << 0.0f;
}

void VoiceInputTest::rawLevel()
{
    QFETCH(int, channels);
    QFETCH(QList<float>, samples);
    QFETCH(float, expected);

    const AudioBuffer buffer{AudioFormat{48000, channels}, std::vector<float>(samples.begin(), samples.end())};
    QVERIFY2(std::abs(VoiceInput::rawLevel(buffer) - expected) < 1e-3,
             qPrintable(QString::number(VoiceInput::rawLevel(buffer))));
}

void VoiceInputTest::levelSmoothingAndHistory()
{
    Rig rig = Rig::scripted(u"silent"_s, AudioFormat{48000, 1}, std::chrono::milliseconds(0));
    rig.start();
    // Created after start(), so a change made while starting is not counted.
    QSignalSpy history(rig.voice.get(), &VoiceInput::levelHistoryChanged);
    const std::vector<float> loud(VoiceInput::framesPerBuffer, 1.0f);
    const std::vector<float> quiet(VoiceInput::framesPerBuffer, 0.0f);

    // Each new level is the mean of the old level and the raw one: 0, 0.5, 0.75, 0.875 for loud
    // buffers, then half as much with each quiet one.
    const QList<std::pair<std::vector<float>, float>> steps{
        {loud, 0.5f}, {loud, 0.75f}, {loud, 0.875f}, {quiet, 0.4375f}, {quiet, 0.21875f}, {quiet, 0.109375f}};
    for (const auto &[samples, level] : steps) {
        rig.capture->deliver(samples);
        // The level arrives through the event loop, so each step is awaited before the next buffer
        // goes in.
        QTRY_COMPARE(rig.voice->level(), level);
    }
    QCOMPARE(rig.voice->levelHistory().size(), VoiceInput::historyLength);
    // Every third level enters the history at its end, so six buffers add the third and the sixth,
    // with one signal for each.
    QList<float> expected(VoiceInput::historyLength - 2, 0.0f);
    expected << 0.875f << 0.109375f;
    QCOMPARE(rig.voice->levelHistory(), expected);
    QCOMPARE(history.size(), 2);

    rig.voice->cancel();
    QVERIFY(rig.idle());
    // A level measured before the end but arriving after it is dropped.
    QTest::qWait(50);
    QCOMPARE(rig.voice->level(), 0.0f);
}

// At 48 kHz, 30720 frames become 10240 samples of two bytes, or 20480. At 44.1 kHz they become
// 11145.6, cut to 11145, or 22290 bytes. Rounding down in each buffer would give only 30 * 371
// samples, so the position has to carry over between buffers.
void VoiceInputTest::audioReachesTheRecognizerResampled_data()
{
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("channels");
    QTest::addColumn<QString>("bytes");

    // 30 buffers of 1024 frames become 16 kHz mono 16-bit samples.
    QTest::newRow("48 kHz mono") << 48000 << 1 << u"20480"_s;
    QTest::newRow("48 kHz stereo") << 48000 << 2 << u"20480"_s;
    QTest::newRow("44.1 kHz stereo") << 44100 << 2 << u"22290"_s;
    QTest::newRow("16 kHz mono") << 16000 << 1 << u"61440"_s;
}

void VoiceInputTest::audioReachesTheRecognizerResampled()
{
    QFETCH(int, rate);
    QFETCH(int, channels);
    QFETCH(QString, bytes);

    const AudioFormat format{rate, channels};
    Rig rig = Rig::scripted(u"count"_s, format, std::chrono::milliseconds(0));
    rig.start();
    for (int i = 0; i < 30; ++i)
        rig.capture->deliver(tone(format, VoiceInput::framesPerBuffer, 0.1f, i));
    // Buffers delivered before stop() must still reach the recogniser, or the count it returns as
    // text falls short.
    rig.voice->stop();
    QTRY_COMPARE(rig.results.size(), 1);
    QCOMPARE(describe(rig.results.first()), u"text "_s + bytes);
}

QTEST_MAIN(VoiceInputTest)
#include "VoiceInputTest.moc"
