/*
 * Tests how raw key reports from a remote become actions, and how the service copes with devices
 * coming and going, failed starts, its log and its reset helper. Most tests build a Rig, feed byte
 * reports in, move a manual timer forward and compare the strings that the callbacks appended;
 * take() returns and empties that list, so a comparison covers what happened since the last
 * take(). Voice targets go through a router shared by the whole process, so a test that pushes one
 * must unregister it before its rig goes.
 */
#include "Platform/FakeRemoteDevices.h"
#include "Services/RemoteControl.h"
#include "Services/RemoteLog.h"
#include "Support/SettingsStore.h"
#include "Support/TimerSource.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

using namespace vellora;
using Key = RemoteControl::Key;

namespace {

// A report holds the complete set of held keys, with zero bytes as empty slots. A key missing from
// the next report has been let go, so six zero bytes release everything.
const QByteArray voice = QByteArray::fromHex("3e0000000000");
const QByteArray power = QByteArray::fromHex("660000000000");
const QByteArray up = QByteArray::fromHex("520000000000");
const QByteArray left = QByteArray::fromHex("500000000000");
const QByteArray volumeUp = QByteArray::fromHex("800000000000");
const QByteArray release = QByteArray::fromHex("000000000000");

// One service over fakes, with hand-driven time, and a log of what reached
// its handlers.
struct Rig {
    QTemporaryDir dir;
    SettingsStore settings{std::make_unique<QSettings>(dir.filePath(u"p.conf"_s), QSettings::IniFormat)};
    // Raw pointers into objects that remote takes over on the next lines. They must be declared
    // before remote, whose initializers use them, and they are valid only while remote lives.
    FakeRemoteDevices *devices = new FakeRemoteDevices;
    ManualTimerSource *timers = new ManualTimerSource;
    RemoteControl remote{std::unique_ptr<RemoteDevices>(devices), std::unique_ptr<TimerSource>(timers),
                         [this] { return timers->now(); }, settings};
    QStringList log;
    bool ballListening = false;
    bool pageListening = false;
    bool front = false;

    Rig()
    {
        // Sends the log into the temporary directory. The variable is process-wide, so a new rig
        // points it at its own directory.
        qputenv("XDG_STATE_HOME", dir.filePath(u"state"_s).toUtf8());
        remote.ballVoice = VoiceRouter::Target{[this] { ballListening = true, log << u"ball.begin"_s; },
                                               [this] { ballListening = false, log << u"ball.end"_s; },
                                               [this] { return ballListening; }};
        remote.onPower = [this] { log << u"power"_s; };
        remote.onKey = [this](Key k) { log << halvero::XiaomiRemote::rawValue(k); };
        remote.onKeyUp = [this](Key k) { log << u"up:"_s + halvero::XiaomiRemote::rawValue(k); };
        remote.onConnect = [this](const QString &name) { log << u"connect:"_s + name; };
        remote.managerIsFront = [this] { return front; };
    }
    VoiceRouter::Target page()
    {
        return {[this] { pageListening = true, log << u"page.begin"_s; },
                [this] { pageListening = false, log << u"page.end"_s; }, [this] { return pageListening; }};
    }
    void press(const QByteArray &key, double seconds)
    {
        // The 1 is the report id, which hidrawReader() shows being split off the raw bytes. Time
        // moves between press and release because the length of the hold decides what a voice
        // release does.
        remote.report(1, key);
        timers->advance(seconds);
        remote.report(1, release);
    }
    QStringList take() { return std::exchange(log, {}); }
};

} // namespace

class RemoteControlTest : public QObject {
    Q_OBJECT
private slots:
    void voiceRouting();
    void voiceTargetChangesWhileHeld();
    void powerAndArrows();
    void repeatCadence();
    void devices();
    void removalReleasesHeldKeys();
    void startAndStop();
    void logLines();
    void resetAccess();
    void nameMatch_data();
    void nameMatch();
    void hidrawReader();
};

void RemoteControlTest::voiceRouting()
{
    Rig rig;
    // Held for 0.6 s the key is push-to-talk: listening ends on release. Held for 0.05 s it is a
    // toggle, and listening goes on after the release.
    rig.press(voice, 0.6);
    QCOMPARE(rig.take(), (QStringList{u"ball.begin"_s, u"ball.end"_s}));
    rig.press(voice, 0.05);
    QCOMPARE(rig.take(), QStringList{u"ball.begin"_s});
    rig.press(voice, 0.05); // listening: the press stops, the release does nothing
    QCOMPARE(rig.take(), QStringList{u"ball.end"_s});
    rig.remote.report(1, QByteArray::fromHex("3e000c000000")); // both voice usages: one press
    rig.remote.report(1, QByteArray::fromHex("3e000c000000")); // the same set again: nothing
    QCOMPARE(rig.take(), QStringList{u"ball.begin"_s});
    rig.remote.report(1, release);
    // No time passed before the release above, so it was a tap and listening went on. This press
    // stops it, and take() discards the entry, leaving a quiet state for the next part.
    rig.press(voice, 0.05);
    rig.take();

    rig.front = true;
    const QUuid id = VoiceRouter::shared().push(rig.page());
    rig.press(voice, 0.45);
    QCOMPARE(rig.take(), (QStringList{u"page.begin"_s, u"page.end"_s}));
    VoiceRouter::shared().unregister(id);
    // With the page unregistered, voice falls back to the ball although front is still true.
    rig.press(voice, 0.6);
    QCOMPARE(rig.take(), (QStringList{u"ball.begin"_s, u"ball.end"_s}));

    rig.remote.ballVoice.reset();
    rig.press(voice, 0.6);
    QCOMPARE(rig.take(), QStringList{});
}

void RemoteControlTest::voiceTargetChangesWhileHeld()
{
    Rig rig;
    rig.front = true;
    const QUuid first = VoiceRouter::shared().push(rig.page());
    rig.remote.report(1, voice);
    VoiceRouter::shared().unregister(first);
    bool otherListening = true;
    QStringList other;
    const QUuid second = VoiceRouter::shared().push(
        {[&] { other << u"begin"_s; }, [&] { other << u"end"_s; }, [&] { return otherListening; }});
    rig.timers->advance(0.5);
    // The target is looked up again on release: the page that got the begin is gone, so the end
    // goes to the target pushed meanwhile.
    rig.remote.report(1, release);
    QCOMPARE(rig.take(), QStringList{u"page.begin"_s});
    QCOMPARE(other, QStringList{u"end"_s});
    // The second target's lambdas refer to locals of this function, so it must leave the shared
    // router before they go out of scope.
    VoiceRouter::shared().unregister(second);
}

void RemoteControlTest::powerAndArrows()
{
    Rig rig;
    // Two seconds is far beyond the arrow repeat delay, yet power is reported once, with no
    // repeats and no key-up.
    rig.press(power, 2);
    QCOMPARE(rig.take(), QStringList{u"power"_s});
    rig.press(up, 0.05);
    QCOMPARE(rig.take(), (QStringList{u"up"_s, u"up:up"_s}));
    QCOMPARE(rig.remote.lastKey(), Key::up);
    QVERIFY(rig.remote.lastKeyAt().has_value());

    // A remote read alongside the desktop still has its power key, also
    // after the service was stopped and started again.
    rig.remote.start();
    rig.devices->shared.insert(u"/sys/a"_s);
    rig.devices->attach(u"/sys/a"_s, u"Remote"_s);
    QVERIFY(rig.remote.openedShared());
    rig.take();
    rig.press(power, 0.05);
    QCOMPARE(rig.take(), QStringList{u"power"_s});
    rig.remote.stop();
    rig.remote.start();
    rig.press(power, 0.05);
    QCOMPARE(rig.take(), QStringList{u"power"_s});
}

void RemoteControlTest::repeatCadence()
{
    Rig rig;
    rig.remote.report(1, up);
    rig.timers->advance(0.419);
    QCOMPARE(rig.take(), QStringList{u"up"_s});
    rig.timers->advance(0.001);
    QCOMPARE(rig.take(), QStringList{u"up"_s});
    // The first repeat came at 0.42 s; 0.33 s more holds three at 0.11 s apart. The extra
    // microsecond keeps floating-point rounding from losing the last one.
    rig.timers->advance(0.33 + 1e-6);
    QCOMPARE(rig.take(), (QStringList{u"up"_s, u"up"_s, u"up"_s}));

    // Another arrow takes the repeat over; letting go of the first keeps it.
    rig.remote.report(1, QByteArray::fromHex("52005000"));
    rig.remote.report(1, QByteArray::fromHex("50000000"));
    rig.timers->advance(0.42);
    // Left starts its own 0.42 s delay when pressed, so one repeat follows. The key-up of the
    // first arrow lies between the two.
    QCOMPARE(rig.take(), (QStringList{u"left"_s, u"up:up"_s, u"left"_s}));
    rig.remote.report(1, release);
    rig.timers->advance(2);
    QCOMPARE(rig.take(), QStringList{u"up:left"_s});

    rig.remote.report(1, volumeUp);
    // Volume has its own cadence: the press, a repeat at 0.40 s and another 0.14 s later make
    // three entries.
    rig.timers->advance(0.40 + 0.14 + 1e-6);
    QCOMPARE(rig.take(), (QStringList{u"volumeUp"_s, u"volumeUp"_s, u"volumeUp"_s}));
    rig.remote.stop();
    rig.timers->advance(2);
    QCOMPARE(rig.take(), QStringList{});
    // Stopping with the key still held cancels the repeat, leaves no timer waiting and sends no
    // key-up.
    QCOMPARE(rig.timers->pendingCount(), 0);
}

void RemoteControlTest::devices()
{
    Rig rig;
    rig.remote.start();
    rig.devices->attach(u"/sys/a"_s, QString());
    QCOMPARE(rig.take(), QStringList{u"connect:小米蓝牙遥控器"_s});
    QVERIFY(rig.remote.connected());
    rig.devices->attach(u"/sys/a"_s, u"Again"_s); // the same device twice
    rig.devices->attach(u"/sys/b"_s, u"Second"_s);
    // onConnect marks the change from no device to one, so neither the duplicate nor the second
    // device calls it. The name does follow the second device.
    QCOMPARE(rig.take(), QStringList{});
    QCOMPARE(rig.remote.deviceName(), u"Second"_s);
    QVERIFY(rig.remote.anySeized());
    rig.devices->detach(u"/sys/a"_s);
    QVERIFY(rig.remote.connected());
    rig.devices->detach(u"/sys/b"_s);
    QVERIFY(!rig.remote.connected());
    QCOMPARE(rig.remote.deviceName(), std::nullopt);
    QVERIFY(!rig.remote.anySeized());

    rig.devices->send(1, voice); // reports from the device go the same way
    rig.devices->send(1, release);
    QCOMPARE(rig.take(), QStringList{u"ball.begin"_s});
}

void RemoteControlTest::removalReleasesHeldKeys()
{
    Rig rig;
    rig.remote.start();
    rig.devices->attach(u"/sys/a"_s, u"R"_s);
    rig.take();
    rig.remote.report(1, QByteArray::fromHex("3e0052000000"));
    // Half a second covers the arrow's repeat at 0.42 s but not the next at 0.53 s, hence two ups
    // in the expected list.
    rig.timers->advance(0.5);
    rig.devices->detach(u"/sys/a"_s);
    rig.timers->advance(2);
    // Push-to-talk ends; the arrow stops repeating and gets no key-up.
    QCOMPARE(rig.take(), (QStringList{u"ball.begin"_s, u"up"_s, u"up"_s, u"ball.end"_s}));
}

void RemoteControlTest::startAndStop()
{
    Rig rig;
    rig.settings.setRemoteEnabled(false);
    rig.devices->accessValue = RemoteAccess::denied;
    rig.remote.start();
    QCOMPARE(rig.devices->starts, 0);
    // Access is read even when the setting is off and the devices are not started.
    QCOMPARE(rig.remote.access(), RemoteAccess::denied);

    rig.settings.setRemoteEnabled(true);
    rig.devices->monitorWorks = false;
    rig.remote.start();
    rig.remote.start(); // running: nothing more
    QCOMPARE(rig.devices->starts, 1);
    QVERIFY(rig.remote.blocked());
    rig.remote.stop();
    QVERIFY(!rig.remote.blocked());
    QCOMPARE(rig.devices->stops, 1);

    rig.devices->monitorWorks = true;
    rig.devices->openFails = true;
    rig.remote.start();
    QVERIFY(rig.remote.blocked());
    rig.remote.stop();
    rig.devices->openFails = false;
    rig.remote.start();
    // The fake's access value is still denied here, so blocked() reflects whether starting and
    // opening worked, not that value.
    QVERIFY(!rig.remote.blocked());
}

void RemoteControlTest::logLines()
{
    Rig rig;
    const QString path = RemoteLog::path();
    QVERIFY(path.startsWith(rig.dir.path()));
    rig.remote.start();
    rig.devices->attach(u"/sys/a"_s, u"R"_s);
    rig.press(voice, 0.05);
    for (int i = 0; i < 25; ++i)
        rig.press(up, 0.01);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    // There were 26 presses, one voice and 25 up, but key lines stop at 20, so the last six leave
    // no trace.
    QCOMPARE(lines.size(), 22); // start, device, 20 keys
    QVERIFY(lines[0].contains(u" start access=granted open=0x00000000 app="_s));
    QVERIFY(lines[1].endsWith(u" device matched seize=0x00000000 access=granted"_s));
    QVERIFY(lines[2].endsWith(u" key voice bytes=3e0000000000"_s));
    QVERIFY(lines[3].endsWith(u" key up bytes=520000000000"_s));
    QVERIFY(QRegularExpression(u"^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d "_s).match(lines[0]).hasMatch());
    file.close();

    // Past 200000 bytes the log starts over.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QByteArray(200001, 'x'));
    // Closing flushes the buffered bytes, so the log sees a file of 200001 bytes, one past the
    // limit, when it writes next.
    file.close();
    RemoteLog::write(u"fresh"_s);
    QVERIFY(QFileInfo(path).size() < 100);
}

void RemoteControlTest::resetAccess()
{
    Rig rig;
    rig.remote.resetCommand = {u"/bin/sh"_s, u"-c"_s, u"exit 3"_s};
    rig.remote.start();
    rig.remote.resetAccess();
    rig.remote.resetAccess(); // ignored while one runs
    QVERIFY(rig.remote.resetRunning());
    // The end of the helper arrives through the event loop, which QTRY_VERIFY keeps running while
    // it waits.
    QTRY_VERIFY(!rig.remote.resetRunning());
    QCOMPARE(rig.devices->starts, 2); // restarted afterwards
    QFile file(RemoteLog::path());
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The label stays the same although the command was replaced; 3 is the shell's exit code. The
    // newline in the pattern rules out a longer number such as 30.
    QVERIFY(file.readAll().contains("udevadm trigger status=3\n"));
    file.close();

    // A hanging helper is killed and counts as failed.
    rig.remote.resetCommand = {u"/bin/sleep"_s, u"30"_s};
    rig.remote.resetTimeoutMs = 100;
    rig.remote.resetAccess();
    QTRY_VERIFY(!rig.remote.resetRunning());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().contains("udevadm trigger status=-1\n"));
}

void RemoteControlTest::nameMatch_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("remote");
    // The name reads bus, vendor, product, then an instance after the dot. Vendor and product must
    // match in either letter case, while both bus numbers used here pass. The instance is required
    // and nothing may follow it.
    QTest::newRow("bluetooth") << u"0005:2717:32B8.0003"_s << true;
    QTest::newRow("lower case") << u"0005:2717:32b8.000A"_s << true;
    QTest::newRow("usb") << u"0003:2717:32B8.0010"_s << true;
    QTest::newRow("other product") << u"0005:2717:32B9.0003"_s << false;
    QTest::newRow("other vendor") << u"0005:046D:32B8.0003"_s << false;
    QTest::newRow("no instance") << u"0005:2717:32B8"_s << false;
    QTest::newRow("trailing") << u"0005:2717:32B8.0003/x"_s << false;
    QTest::newRow("empty") << QString() << false;
}

void RemoteControlTest::nameMatch()
{
    QFETCH(QString, name);
    QFETCH(bool, remote);
    QCOMPARE(isRemoteHidName(name), remote);
}

void RemoteControlTest::hidrawReader()
{
    int fds[2];
    QVERIFY(::pipe2(fds, O_NONBLOCK | O_CLOEXEC) == 0);
    // The reader gets the read end of the pipe; the test itself closes just the write end, which
    // the reader sees as end of file and reports as closed.
    HidrawReader reader(fds[0]);
    QList<QPair<quint32, QByteArray>> reports;
    bool closed = false;
    connect(&reader, &HidrawReader::report, this,
            [&](quint32 id, const QByteArray &bytes) { reports.append({id, bytes}); });
    connect(&reader, &HidrawReader::closed, this, [&] { closed = true; });
    const QByteArray bytes = QByteArray::fromHex("013e0000000000");
    QCOMPARE(::write(fds[1], bytes.constData(), bytes.size()), bytes.size());
    QTRY_COMPARE(reports.size(), 1);
    QCOMPARE(reports[0].first, 1u);
    // Seven bytes went in: the first becomes the id, the other six are the report.
    QCOMPARE(reports[0].second, QByteArray::fromHex("3e0000000000"));
    QVERIFY(!closed);
    ::close(fds[1]);
    QTRY_VERIFY(closed);
}

// The application object created here supplies the event loop that the QTRY macros and the reader
// depend on.
QTEST_GUILESS_MAIN(RemoteControlTest)
#include "RemoteControlTest.moc"
