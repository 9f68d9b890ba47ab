/*
 * Checks AudioPlayer against a fake platform player, along with the chips, wave bars and scrubber
 * that go with it. A test toggles or seeks the player, then plays the platform's part through
 * fakes.last(): load() sets the length, advance() moves the position, reachEnd() and fail() end
 * playback. After advance() the tests call publishPosition() before they read the time. The fake
 * factory is declared before the player in each test, so it is destroyed after it.
 */
#include "Writing/AudioChip.h"
#include "Writing/AudioPlayer.h"
#include "Writing/Scrubber.h"
#include "Writing/WaveGlyph.h"
#include "Platform/FakeMediaPlayback.h"

#include <QSignalSpy>
#include <QTest>

#include <cmath>

using namespace vellora;
using namespace Qt::StringLiterals;

namespace {
const QUrl first = QUrl::fromLocalFile(u"/tmp/notes/a/assets/一.m4a"_s);
const QUrl second = QUrl::fromLocalFile(u"/tmp/notes/a/assets/二.m4a"_s);
} // namespace

class AudioPlayerTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs each private slot as a test, except that a slot ending in _data fills the table
    // for the slot of the same name, which then runs once per row.
    void startingAnotherFileStopsTheFirst();
    void toggleResumesWhereItPaused();
    void endLeavesTheFileCurrentAtZero();
    void seekClampsTheFraction_data();
    void seekClampsTheFraction();
    void seekOnAnotherFileStartsItFromZero();
    void seekWhilePausedStaysPaused();
    void stopWhenIdlePublishesAgain();
    void unplayableFileStopsPlayingAndRetries();
    void chipTexts();
    void waveBars_data();
    void waveBars();
    void scrubberReportsUnclampedFractions();
};

void AudioPlayerTest::startingAnotherFileStopsTheFirst()
{
    FakeMediaPlaybackFactory fakes;
    AudioPlayer player(fakes.factory());
    player.toggle(first);
    fakes.last()->load(90);
    fakes.last()->advance(12);
    player.publishPosition();
    QCOMPARE(player.time(), 12.0);

    player.toggle(second);
    QCOMPARE(fakes.made.size(), 2);
    // The list keeps an entry for the first playback, but its pointer has gone null: the object
    // was destroyed when the second file started.
    QVERIFY(fakes.made[0].isNull()); // at most one platform player at a time
    QVERIFY(fakes.last()->playing);
    QCOMPARE(player.url(), second);
    QVERIFY(player.playing());
    // Neither the 12 seconds nor the length of 90 carries over from the first file; the new length
    // stays 0 until the second playback loads.
    QCOMPARE(player.time(), 0.0);
    QCOMPARE(player.duration(), 0.0);
    QVERIFY(!player.isCurrent(first));
}

void AudioPlayerTest::toggleResumesWhereItPaused()
{
    FakeMediaPlaybackFactory fakes;
    AudioPlayer player(fakes.factory());
    player.toggle(first);
    fakes.last()->advance(3);
    player.publishPosition();
    player.toggle(first);
    QVERIFY(!player.playing());
    QVERIFY(!fakes.last()->playing);
    player.toggle(first);
    QVERIFY(player.playing());
    QVERIFY(fakes.last()->playing);
    QCOMPARE(player.time(), 3.0);
    // Still one playback: pausing keeps the platform player, and the third toggle resumes it at 3
    // seconds instead of making a new one.
    QCOMPARE(fakes.made.size(), 1);
}

void AudioPlayerTest::endLeavesTheFileCurrentAtZero()
{
    FakeMediaPlaybackFactory fakes;
    AudioPlayer player(fakes.factory());
    player.toggle(first);
    fakes.last()->load(60);
    fakes.last()->reachEnd();
    QVERIFY(!player.playing());
    QCOMPARE(player.time(), 0.0);
    // Exactly one seek, back to 0, so the next play starts at the beginning while the file and its
    // length stay in place.
    QCOMPARE(fakes.last()->seeks, QList<double>{0});
    QVERIFY(player.isCurrent(first));
    QCOMPARE(player.duration(), 60.0);

    // The stored length is 61 and the loaded one 60, so the text shows that an idle chip uses its
    // stored length: 61 is 1 minute and 1 second.
    AudioChip chip(first, 61, nullptr, &player);
    QCOMPARE(chip.symbol(), u"play.fill"_s);
    QCOMPARE(chip.timeText(), u"1分1秒"_s);
    QCOMPARE(WaveGlyph::litBars(chip.progress()), 0);
}

void AudioPlayerTest::seekClampsTheFraction_data()
{
    QTest::addColumn<double>("fraction");
    QTest::addColumn<double>("expected");
    QTest::newRow("below 0") << -0.2 << 0.0;
    QTest::newRow("half") << 0.5 << 50.0;
    QTest::newRow("beyond 1") << 1.5 << 100.0;
    // A fraction that is not a number must not reach the platform as a position; it ends up at the
    // end of the file.
    QTest::newRow("not a number") << std::nan("") << 100.0;
}

void AudioPlayerTest::seekClampsTheFraction()
{
    QFETCH(double, fraction);
    QFETCH(double, expected);
    FakeMediaPlaybackFactory fakes;
    AudioPlayer player(fakes.factory());
    player.toggle(first);
    // With a length of 100 the expected seconds are the clamped fraction times 100, so 0.5 gives
    // 50 and -0.2 gives 0.
    fakes.last()->load(100);
    player.seek(first, fraction);
    QCOMPARE(player.time(), expected);
    // The platform gets the clamped position, and only one seek.
    QCOMPARE(fakes.last()->seeks, QList<double>{expected});
    QVERIFY(player.playing());
}

void AudioPlayerTest::seekOnAnotherFileStartsItFromZero()
{
    FakeMediaPlaybackFactory fakes;
    AudioPlayer player(fakes.factory());
    player.toggle(first);
    fakes.last()->load(100);
    player.seek(second, 0.5);
    QCOMPARE(player.url(), second);
    QVERIFY(player.playing());
    QCOMPARE(player.time(), 0.0);
    // The fraction is dropped, not kept for later: the second file has no known length yet, so
    // half of it can't be worked out.
    QVERIFY(fakes.last()->seeks.isEmpty());
}

void AudioPlayerTest::seekWhilePausedStaysPaused()
{
    FakeMediaPlaybackFactory fakes;
    AudioPlayer player(fakes.factory());
    player.toggle(first);
    fakes.last()->load(80);
    player.toggle(first);
    player.seek(first, 0.25);
    // A quarter of 80 seconds. The position moves at once, though nothing is playing.
    QCOMPARE(player.time(), 20.0);
    QVERIFY(!player.playing());
    QVERIFY(!fakes.last()->playing);
}

void AudioPlayerTest::stopWhenIdlePublishesAgain()
{
    FakeMediaPlaybackFactory fakes;
    AudioPlayer player(fakes.factory());
    QSignalSpy url(&player, &AudioPlayer::urlChanged), playing(&player, &AudioPlayer::playingChanged),
        time(&player, &AudioPlayer::timeChanged), duration(&player, &AudioPlayer::durationChanged);
    player.stop();
    // Stopping an idle player still announces its state, with four signals in total over the four
    // properties.
    QCOMPARE(url.size() + playing.size() + time.size() + duration.size(), 4);
    QVERIFY(player.url().isEmpty());
    QVERIFY(!player.playing());
    // The player's url is empty here, and yet an empty url doesn't count as the current file.
    QVERIFY(!player.isCurrent(QUrl()));
}

void AudioPlayerTest::unplayableFileStopsPlayingAndRetries()
{
    FakeMediaPlaybackFactory fakes;
    AudioPlayer player(fakes.factory());
    // Both chips exist before playback starts, so their later texts show that they follow the
    // player's changes.
    AudioChip chip(first, 6, nullptr, &player);
    AudioChip other(second, 9, nullptr, &player);
    QSignalSpy failure(&player, &AudioPlayer::failureChanged);
    player.toggle(first);
    fakes.last()->fail(u"找不到声音输出"_s);
    QVERIFY(!player.playing());
    QCOMPARE(player.time(), 0.0);
    QVERIFY(player.isCurrent(first));
    // The chip that was clicked says why; the others keep their lengths.
    QCOMPARE(player.failure(), u"找不到声音输出"_s);
    QCOMPARE(failure.size(), 1);
    QCOMPARE(chip.symbol(), u"play.fill"_s);
    QCOMPARE(chip.timeText(), u"找不到声音输出"_s);
    QCOMPARE(other.timeText(), u"9秒"_s);

    player.toggle(first); // tries the file again instead of "resuming" nothing
    QCOMPARE(fakes.made.size(), 2);
    QVERIFY(player.playing());
    QVERIFY(fakes.last()->playing);
    QCOMPARE(player.failure(), QString());
    // A playing chip shows the elapsed time, which starts again from zero on the retry.
    QCOMPARE(chip.timeText(), u"00:00"_s);
    fakes.last()->fail();
    // The file failed again, and stop() must clear the failure so that the chip goes back to its
    // stored length.
    player.stop();
    QCOMPARE(player.failure(), QString());
    QCOMPARE(chip.timeText(), u"6秒"_s);
}

void AudioPlayerTest::chipTexts()
{
    FakeMediaPlaybackFactory fakes;
    AudioPlayer player(fakes.factory());
    AudioChip stored(first, 75, nullptr, &player);
    AudioChip unknown(second, std::nullopt, nullptr, &player);
    QCOMPARE(stored.timeText(), u"1分15秒"_s);
    QCOMPARE(unknown.timeText(), u"录音"_s);
    QCOMPARE(stored.toolTip(), u"播放录音"_s);

    QTest::mouseClick(&stored, Qt::LeftButton);
    fakes.last()->load(75);
    fakes.last()->advance(30);
    player.publishPosition();
    QCOMPARE(stored.symbol(), u"pause.fill"_s);
    QCOMPARE(stored.timeText(), u"00:30"_s);
    // 30 of 75 seconds is 0.4 of the file; times 12 bars that is 4.8, rounded up to 5.
    QCOMPARE(WaveGlyph::litBars(stored.progress()), 5);
    QCOMPARE(unknown.symbol(), u"play.fill"_s);

    QTest::mouseClick(&stored, Qt::LeftButton); // paused: stored length, position kept
    QCOMPARE(stored.timeText(), u"1分15秒"_s);
    QCOMPARE(WaveGlyph::litBars(stored.progress()), 5);
}

void AudioPlayerTest::waveBars_data()
{
    QTest::addColumn<double>("progress");
    QTest::addColumn<int>("lit");
    QTest::newRow("none") << 0.0 << 0;
    QTest::newRow("a little") << 0.001 << 1;
    // Exactly one bar's worth must light one bar; rounding up must not tip it over to two.
    QTest::newRow("one twelfth exactly") << 1.0 / 12 << 1;
    QTest::newRow("all") << 1.0 << 12;
}

void AudioPlayerTest::waveBars()
{
    QFETCH(double, progress);
    QFETCH(int, lit);
    QCOMPARE(WaveGlyph::litBars(progress), lit);
}

void AudioPlayerTest::scrubberReportsUnclampedFractions()
{
    QList<double> seen;
    Scrubber scrubber([&](double fraction) { seen.append(fraction); });
    scrubber.resize(200, int(Scrubber::barHeight));
    QTest::mousePress(&scrubber, Qt::LeftButton, {}, QPoint(100, 6));
    QTest::mouseRelease(&scrubber, Qt::LeftButton, {}, QPoint(100, 6));
    // One entry only: the release at the same place adds no second report.
    QCOMPARE(seen, QList<double>{0.5});
    // Fractions outside 0 to 1 pass through here, as -20 / 200 = -0.1 does; AudioPlayer::seek()
    // does the clamping.
    QCOMPARE(Scrubber::fraction(-20, 200), -0.1);
    QCOMPARE(Scrubber::fraction(300, 200), 1.5);
    QCOMPARE(Scrubber::fraction(3, 0), 3.0); // a bar narrower than 1 counts as 1
    // The percentage is cut off, not rounded: 42.6 shows as 42.
    QCOMPARE(Scrubber::valueText(0.426), u"42%"_s);
}

// Makes the application object that the chip and scrubber widgets need before they can be created.
QTEST_MAIN(AudioPlayerTest)
#include "AudioPlayerTest.moc"
