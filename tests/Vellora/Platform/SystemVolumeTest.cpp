/*
 * Checks how a volume step is computed and what happens when a device refuses it, mostly against
 * an in-memory device that records what is written. Results stay between 0 and 1 and land on a
 * grid of sixteenths, and a level that cannot be read or written gives nullopt with no side
 * effect. Only the last test uses the real output lookup, with the sound server's address set to a
 * path that does not exist.
 */
#include "Platform/SystemVolume.h"

#include <QElapsedTimer>
#include <QtTest>

using namespace vellora;

namespace {

struct FakeDevice : VolumeDevice {
    std::optional<float> level = 0.5f;
    bool writable = true;
    bool muted = false;
    QList<float> written;

    std::optional<float> volume() override { return level; }
    bool setVolume(float volume) override
    {
        if (!writable)
            return false;
        written.append(volume);
        level = volume;
        return true;
    }
    bool hasMute() override { return true; }
    void setMuted(bool value) override { muted = value; }
};

} // namespace

class SystemVolumeTest : public QObject {
    Q_OBJECT

private slots:
    void stepped_data();
    void stepped();
    void muteFollowsDirection_data();
    void muteFollowsDirection();
    void failedStepsGiveNone();
    void noSoundServer();
};

void SystemVolumeTest::stepped_data()
{
    QTest::addColumn<float>("current");
    QTest::addColumn<float>("change");
    QTest::addColumn<float>("expected");
    QTest::newRow("one step up") << 0.5f << 0.0625f << 0.5625f;
    QTest::newRow("capped at 1") << 0.97f << 0.0625f << 1.0f;
    QTest::newRow("floored at 0") << 0.03f << -0.0625f << 0.0f;
    // 0.52 + 0.0625 = 0.5825 is 9.32 sixteenths, which rounds to 9, or 0.5625.
    QTest::newRow("back onto the grid") << 0.52f << 0.0625f << 0.5625f;
    // 0.53125 is exactly 8.5 sixteenths; rounding to even would give 8, or 0.5.
    QTest::newRow("half step rounds away from zero") << 0.5f << 0.03125f << 0.5625f;
}

void SystemVolumeTest::stepped()
{
    QFETCH(float, current);
    QFETCH(float, change);
    QFETCH(float, expected);
    QCOMPARE(SystemVolume::stepped(current, change), expected);
}

void SystemVolumeTest::muteFollowsDirection_data()
{
    QTest::addColumn<float>("change");
    QTest::addColumn<bool>("mutedAfter");
    QTest::newRow("raising unmutes") << 0.0625f << false;
    QTest::newRow("lowering keeps mute") << -0.0625f << true;
}

void SystemVolumeTest::muteFollowsDirection()
{
    QFETCH(float, change);
    QFETCH(bool, mutedAfter);
    FakeDevice device;
    device.muted = true;
    // The sums 0.5625 and 0.4375 are exact in float, so they compare equal inside the optional
    // with no tolerance.
    QCOMPARE(SystemVolume::adjust(change, device), std::optional<float>(0.5f + change));
    QCOMPARE(device.muted, mutedAfter);
}

void SystemVolumeTest::failedStepsGiveNone()
{
    FakeDevice noVolume;
    noVolume.level.reset();
    QCOMPARE(SystemVolume::adjust(0.0625f, noVolume), std::nullopt);
    QVERIFY(noVolume.written.isEmpty());

    FakeDevice readOnly;
    readOnly.writable = false;
    readOnly.muted = true;
    QCOMPARE(SystemVolume::adjust(0.0625f, readOnly), std::nullopt);
    // A refused raise must not unmute, so the device starts out muted.
    QVERIFY(readOnly.muted);
}

void SystemVolumeTest::noSoundServer()
{
    qputenv("PULSE_SERVER", "unix:/nonexistent/pulse/native");
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!SystemVolume::defaultOutput());
    QCOMPARE(SystemVolume::adjust(0.0625f), std::nullopt);
    SystemVolume::postMediaKey(SystemVolume::soundUpKey);
    // Bounds both lookups and the key post together, so a missing server cannot hang the app.
    QVERIFY(clock.elapsed() < 5000);
}

QTEST_APPLESS_MAIN(SystemVolumeTest)
#include "SystemVolumeTest.moc"
