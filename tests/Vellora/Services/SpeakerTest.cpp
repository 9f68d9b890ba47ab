/*
 * Checks Speaker against a buffer-backed playback, above all when the callback given to speak()
 * runs and when it must stay silent. Each test builds a Rig and speaks a Mandarin phrase. Tests
 * that need sound poll played() until synthesis has handed a piece over, then end it by hand with
 * finishPlaying(). Synthesis runs in real time, hence the generous ten-second polling limits.
 */
#include "Platform/AudioPlayback.h"
#include "Services/Speaker.h"

#include <QSignalSpy>
#include <QtTest>

using namespace vellora;
using namespace Qt::StringLiterals;

namespace {

// A speaker whose sound goes into a buffer: espeak-ng synthesises for real,
// and a piece "plays" until the test lets it finish.
struct Rig {
    // Borrowed: the speaker owns the buffer, so this pointer is valid only as long as speaker is.
    BufferAudioPlayback *playback = nullptr;
    std::unique_ptr<Speaker> speaker;

    Rig()
    {
        auto buffer = std::make_unique<BufferAudioPlayback>();
        // Taken before the move, which leaves buffer null.
        playback = buffer.get();
        speaker = std::make_unique<Speaker>(std::move(buffer));
    }
};

} // namespace

class SpeakerTest : public QObject {
    Q_OBJECT

private slots:
    void finishedUtteranceCompletesOnce();
    void laterUtteranceReplacesEarlier();
    void stopCallsNothing_data();
    void stopCallsNothing();
    void withoutDeviceCompletesAtOnce();
};

void SpeakerTest::finishedUtteranceCompletesOnce()
{
    Rig rig;
    int done = 0;
    rig.speaker->speak(u"好的，已经为你创建明天下午两点的会议。"_s, [&] { ++done; });
    QVERIFY(rig.speaker->isSpeaking());
    QTRY_COMPARE_WITH_TIMEOUT(rig.playback->played().size(), 1, 10000);
    // About a second of Mandarin, not a click.
    QVERIFY(rig.playback->sampleRate() > 0);
    QVERIFY(rig.playback->played().first().size() > rig.playback->sampleRate() * 2);
    QCOMPARE(done, 0);
    QVERIFY(rig.speaker->isSpeaking());

    rig.playback->finishPlaying();
    QCOMPARE(done, 1);
    QVERIFY(!rig.speaker->isSpeaking());
    rig.playback->finishPlaying();
    // Runs the event loop so that a queued second completion would show up in the count.
    QTest::qWait(50);
    QCOMPARE(done, 1);
}

void SpeakerTest::laterUtteranceReplacesEarlier()
{
    Rig rig;
    int first = 0;
    int second = 0;
    rig.speaker->speak(u"第一句"_s, [&] { ++first; });
    rig.speaker->speak(u"第二句话要长一些"_s, [&] { ++second; });
    QTRY_COMPARE_WITH_TIMEOUT(rig.playback->played().size(), 1, 10000);
    // Leaves time for the replaced text to arrive late.
    QTest::qWait(200);
    // The first text never reached the output.
    QCOMPARE(rig.playback->played().size(), 1);
    rig.playback->finishPlaying();
    QCOMPARE(first, 0);
    QCOMPARE(second, 1);
}

void SpeakerTest::stopCallsNothing_data()
{
    QTest::addColumn<bool>("whilePlaying");
    QTest::newRow("while synthesising") << false;
    QTest::newRow("while playing") << true;
}

void SpeakerTest::stopCallsNothing()
{
    QFETCH(bool, whilePlaying);
    Rig rig;
    int done = 0;
    rig.speaker->speak(u"明天上午十点有产品评审会"_s, [&] { ++done; });
    if (whilePlaying)
        QTRY_COMPARE_WITH_TIMEOUT(rig.playback->played().size(), 1, 10000);
    // Attached after speak(), so the one expected signal is the change that stop() makes.
    QSignalSpy speaking(rig.speaker.get(), &Speaker::isSpeakingChanged);
    rig.speaker->stop();
    QVERIFY(!rig.speaker->isSpeaking());
    QCOMPARE(speaking.size(), 1);
    QVERIFY(!rig.playback->isPlaying());
    rig.playback->finishPlaying();
    // Long enough for a synthesis that was under way to deliver its piece or callback, if stop()
    // had not cut it off.
    QTest::qWait(300);
    QCOMPARE(done, 0);
    // A piece handed over before stop() stays on record; one stopped during synthesis never gets
    // there.
    QCOMPARE(rig.playback->played().size(), whilePlaying ? 1 : 0);
}

void SpeakerTest::withoutDeviceCompletesAtOnce()
{
    Rig rig;
    rig.playback->setHasDevice(false);
    int done = 0;
    rig.speaker->speak(u"会议提醒"_s, [&] { ++done; });
    // No finishPlaying() here: without a device, completion has to come by itself.
    QTRY_COMPARE_WITH_TIMEOUT(done, 1, 10000);
    QVERIFY(!rig.speaker->isSpeaking());
    QTest::qWait(50);
    QCOMPARE(done, 1);
}

QTEST_MAIN(SpeakerTest)
#include "SpeakerTest.moc"
