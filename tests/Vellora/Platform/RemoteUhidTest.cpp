#include "Platform/RemoteDevices.h"
#include "Services/RemoteControl.h"
#include "Support/SettingsStore.h"
#include "Support/TimerSource.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

#include <linux/input.h>
#include <linux/uhid.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

using namespace vellora;
using namespace Qt::StringLiterals;

namespace {

// Report 1 holds up to three keyboard-page usages of 16 bits each, as the
// remote sends them: "01 3e 00 00 00 00 00" is the voice key held.
const unsigned char remoteDescriptor[] = {
    0x05, 0x01,       // usage page: generic desktop
    0x09, 0x06,       // usage: keyboard
    0xA1, 0x01,       // collection: application
    0x85, 0x01,       //   report id 1
    0x05, 0x07,       //   usage page: keyboard
    0x15, 0x00,       //   logical minimum 0
    0x26, 0xFF, 0x00, //   logical maximum 255
    0x19, 0x00,       //   usage minimum 0
    0x2A, 0xFF, 0x00, //   usage maximum 255
    0x75, 0x10,       //   report size 16
    0x95, 0x03,       //   report count 3
    0x81, 0x00,       //   input: data, array, absolute
    0xC0,             // end collection
};

// A remote made by the kernel's user-space HID driver: to everything above
// it (hidraw, evdev, udev) it is a Bluetooth HID device like the real one.
class UhidRemote {
public:
    ~UhidRemote()
    {
        destroy();
        if (m_fd >= 0)
            ::close(m_fd);
    }

    // Empty when created, else why not.
    QString create(const QString &name, const QString &uniq)
    {
        m_fd = ::open("/dev/uhid", O_RDWR | O_CLOEXEC | O_NONBLOCK);
        if (m_fd < 0)
            return u"/dev/uhid: "_s + QString::fromLocal8Bit(std::strerror(errno));
        uhid_event event{};
        event.type = UHID_CREATE2;
        auto &create = event.u.create2;
        const QByteArray nameBytes = name.toUtf8();
        const QByteArray uniqBytes = uniq.toUtf8();
        std::memcpy(create.name, nameBytes.constData(), qMin<size_t>(nameBytes.size(), sizeof create.name - 1));
        std::memcpy(create.uniq, uniqBytes.constData(), qMin<size_t>(uniqBytes.size(), sizeof create.uniq - 1));
        create.rd_size = sizeof remoteDescriptor;
        std::memcpy(create.rd_data, remoteDescriptor, sizeof remoteDescriptor);
        create.bus = BUS_BLUETOOTH;
        create.vendor = 0x2717;
        create.product = 0x32B8;
        if (!send(event))
            return u"UHID_CREATE2: "_s + QString::fromLocal8Bit(std::strerror(errno));
        m_created = true;
        return {};
    }

    bool input(const QByteArray &report)
    {
        uhid_event event{};
        event.type = UHID_INPUT2;
        event.u.input2.size = quint16(report.size());
        std::memcpy(event.u.input2.data, report.constData(), size_t(report.size()));
        return send(event);
    }

    bool destroy()
    {
        if (!m_created)
            return true;
        m_created = false;
        uhid_event event{};
        event.type = UHID_DESTROY;
        return send(event);
    }

    // Drains what the kernel tells the driver (start, open, close); none of
    // it needs an answer for an input-only device, but a full queue drops.
    void drain()
    {
        uhid_event event;
        while (m_fd >= 0 && ::read(m_fd, &event, sizeof event) > 0) {
        }
    }

private:
    bool send(const uhid_event &event) { return ::write(m_fd, &event, sizeof event) == ssize_t(sizeof event); }

    int m_fd = -1;
    bool m_created = false;
};

QString readLine(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed() : QString();
}

// The HID device the kernel made for our uniq, by its sysfs path.
QString hidDeviceWithUniq(const QString &uniq)
{
    const QDir devices(u"/sys/bus/hid/devices"_s);
    for (const QString &entry : devices.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (!isRemoteHidName(entry))
            continue;
        const QString uevent = readLine(devices.filePath(entry) + u"/uevent"_s);
        if (uevent.split(u'\n').contains(u"HID_UNIQ="_s + uniq))
            return QFileInfo(devices.filePath(entry)).canonicalFilePath();
    }
    return {};
}

// /dev/<name> of the first child node under folder (e.g. hidraw/hidraw3).
QString nodeUnder(const QString &folder, const QString &prefix)
{
    for (const QString &entry : QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (entry.startsWith(prefix))
            return entry;
    }
    return {};
}

QString eventNodeOf(const QString &hid)
{
    const QString input = nodeUnder(hid + u"/input"_s, u"input"_s);
    if (input.isEmpty())
        return {};
    const QString event = nodeUnder(hid + u"/input/"_s + input, u"event"_s);
    return event.isEmpty() ? QString() : u"/dev/input/"_s + event;
}

} // namespace

// The real device layer and routing over a remote the kernel believes in.
// It needs root and /dev/uhid, which containers and CI machines often lack.
class RemoteUhidTest : public QObject {
    Q_OBJECT
private slots:
    void realRemote();
};

void RemoteUhidTest::realRemote()
{
    if (::geteuid() != 0)
        QSKIP("needs root to create a HID device through /dev/uhid");
    if (!QFile::exists(u"/dev/uhid"_s))
        QSKIP("no /dev/uhid on this machine (uhid module not loaded, or a container without the node)");

    QTemporaryDir dir;
    qputenv("XDG_STATE_HOME", dir.filePath(u"state"_s).toUtf8());
    const QString uniq = QUuid::createUuid().toString(QUuid::WithoutBraces);
    UhidRemote uhid;
    const QString failure = uhid.create(u"Xiaomi RC"_s, uniq);
    if (!failure.isEmpty())
        QSKIP(qPrintable(u"cannot create a HID device: "_s + failure));

    // The kernel adds the device and its nodes asynchronously.
    QString hid;
    QString hidraw;
    QString event;
    QTRY_VERIFY_WITH_TIMEOUT(!(hid = hidDeviceWithUniq(uniq)).isEmpty()
                                 && !(hidraw = nodeUnder(hid + u"/hidraw"_s, u"hidraw"_s)).isEmpty()
                                 && QFile::exists(u"/dev/"_s + hidraw)
                                 && !(event = eventNodeOf(hid)).isEmpty() && QFile::exists(event),
                             5000);

    SettingsStore settings{std::make_unique<QSettings>(dir.filePath(u"p.conf"_s), QSettings::IniFormat)};
    auto *timers = new ManualTimerSource;
    RemoteControl remote{makeSystemRemoteDevices(), std::unique_ptr<TimerSource>(timers),
                         [timers] { return timers->now(); }, settings};
    QStringList ball;
    bool listening = false;
    remote.ballVoice = VoiceRouter::Target{[&] { listening = true, ball << u"begin"_s; },
                                           [&] { listening = false, ball << u"end"_s; },
                                           [&] { return listening; }};
    QString connectedName;
    remote.onConnect = [&](const QString &name) { connectedName = name; };

    remote.start();
    QVERIFY(remote.connected());
    QCOMPARE(connectedName, u"Xiaomi RC"_s);
    QCOMPARE(remote.deviceName(), u"Xiaomi RC"_s);
    QVERIFY(!remote.blocked());
    QVERIFY(remote.devices().seized(hid));
    QVERIFY(!remote.openedShared());

    // The event node is held: nobody else, the desktop included, gets it.
    const int other = ::open(QFile::encodeName(event).constData(), O_RDONLY | O_CLOEXEC);
    QVERIFY2(other >= 0, std::strerror(errno));
    const int grabbed = ::ioctl(other, EVIOCGRAB, 1);
    const int grabError = errno;
    ::close(other);
    QCOMPARE(grabbed, -1);
    QCOMPARE(grabError, EBUSY);

    // A tap starts listening and leaves it on; the next press stops it,
    // which it only does once the tap's release got through.
    const QByteArray voice = QByteArray::fromHex("013e0000000000");
    const QByteArray release = QByteArray::fromHex("01000000000000");
    QVERIFY(uhid.input(voice));
    QTRY_COMPARE(ball, QStringList{u"begin"_s});
    QCOMPARE(remote.lastKey(), RemoteControl::Key::voice);
    timers->advance(0.05);
    QVERIFY(uhid.input(release));
    timers->advance(1);
    QVERIFY(uhid.input(voice));
    QTRY_COMPARE(ball, (QStringList{u"begin"_s, u"end"_s}));
    QVERIFY(uhid.input(release));
    uhid.drain();

    QVERIFY(uhid.destroy());
    QTRY_VERIFY(!remote.connected());
    QCOMPARE(remote.deviceName(), std::nullopt);
    remote.stop();
}

QTEST_GUILESS_MAIN(RemoteUhidTest)

#include "RemoteUhidTest.moc"
