#include "Platform/RemoteDevices.h"

#include <QSignalSpy>
#include <QtTest>

// GLib names a field "signals", which Qt defines as a keyword.
#undef signals
#include <umockdev.h>
#define signals Q_SIGNALS

#include <unistd.h>

using namespace vellora;
using namespace Qt::StringLiterals;

namespace {
bool preloaded()
{
    return qEnvironmentVariable("LD_PRELOAD").contains(u"libumockdev-preload"_s);
}
} // namespace

// The real device layer in a umockdev testbed: sysfs, device nodes and
// uevents are emulated in-process, so it runs without a remote or root.
class RemoteDevicesTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void enumeratesAndReads();
    void followsHotPlug();
    void grabsInputNodes();

private:
    // Gives the HID device's and the hidraw node's sysfs paths.
    QPair<QString, QString> addRemote(const QString &hid, const QString &hidraw, int minor);
    UMockdevTestbed *testbed = nullptr;
};

void RemoteDevicesTest::init()
{
    if (!preloaded())
        QSKIP("needs the umockdev preload: run under umockdev-wrapper");
    testbed = umockdev_testbed_new();
}

void RemoteDevicesTest::cleanup()
{
    if (testbed)
        g_object_unref(testbed);
    testbed = nullptr;
}

QPair<QString, QString> RemoteDevicesTest::addRemote(const QString &hid, const QString &hidraw, int minor)
{
    // The umockdev-record format: the node first, then its parent; "N:"
    // makes /dev/<node> a pty whose other end the test writes reports into.
    const QString parent = u"/devices/"_s + hid;
    const QString node = parent + u"/hidraw/"_s + hidraw;
    const QString text = u"P: %1\nN: %2\nE: SUBSYSTEM=hidraw\nE: DEVNAME=/dev/%2\nA: dev=241:%3\n\n"
                         "P: %4\nE: SUBSYSTEM=hid\nE: HID_NAME=Xiaomi RC\n"_s.arg(node, hidraw).arg(minor).arg(parent);
    GError *error = nullptr;
    if (!umockdev_testbed_add_from_string(testbed, text.toUtf8().constData(), &error)) {
        qWarning("testbed: %s", error ? error->message : "?");
        g_clear_error(&error);
    }
    return {u"/sys"_s + parent, u"/sys"_s + node};
}

void RemoteDevicesTest::enumeratesAndReads()
{
    const QString remote = addRemote(u"0005:2717:32B8.0001"_s, u"hidraw0"_s, 0).first;
    QVERIFY(umockdev_testbed_add_from_string(testbed,
                                             "P: /devices/0003:046D:C52B.0002/hidraw/hidraw1\nN: hidraw1\n"
                                             "E: SUBSYSTEM=hidraw\nE: DEVNAME=/dev/hidraw1\nA: dev=241:1\n\n"
                                             "P: /devices/0003:046D:C52B.0002\nE: SUBSYSTEM=hid\nE: HID_NAME=Mouse\n",
                                             nullptr));

    auto devices = makeSystemRemoteDevices();
    QSignalSpy matched(devices.get(), &RemoteDevices::matched);
    QSignalSpy reports(devices.get(), &RemoteDevices::report);
    QVERIFY(devices->start());
    QCOMPARE(matched.count(), 1);
    QCOMPARE(matched[0][0].toString(), remote);
    QCOMPARE(matched[0][1].toString(), u"Xiaomi RC"_s);
    QVERIFY(!devices->openFailed());

    const int fd = umockdev_testbed_get_dev_fd(testbed, "/dev/hidraw0");
    QVERIFY(fd >= 0);
    const QByteArray report = QByteArray::fromHex("013e0000000000");
    QCOMPARE(::write(fd, report.constData(), report.size()), report.size());
    QTRY_COMPARE(reports.count(), 1);
    QCOMPARE(reports[0][0].toUInt(), 1u);
    QCOMPARE(reports[0][1].toByteArray(), QByteArray::fromHex("3e0000000000"));
    devices->stop();
}

void RemoteDevicesTest::followsHotPlug()
{
    auto devices = makeSystemRemoteDevices();
    QSignalSpy matched(devices.get(), &RemoteDevices::matched);
    QSignalSpy removed(devices.get(), &RemoteDevices::removed);
    QVERIFY(devices->start());
    QCOMPARE(matched.count(), 0);

    const auto [remote, hidraw] = addRemote(u"0005:2717:32B8.0003"_s, u"hidraw3"_s, 3); // "add" uevents
    QTRY_COMPARE(matched.count(), 1);
    QCOMPARE(matched[0][0].toString(), remote);

    umockdev_testbed_uevent(testbed, hidraw.toUtf8().constData(), "remove");
    QTRY_COMPARE(removed.count(), 1);
    QCOMPARE(removed[0][0].toString(), remote);
    devices->stop();
}

void RemoteDevicesTest::grabsInputNodes()
{
    const QString remote = addRemote(u"0005:2717:32B8.0004"_s, u"hidraw4"_s, 4).first;
    QVERIFY(umockdev_testbed_add_from_string(testbed,
                                             "P: /devices/0005:2717:32B8.0004/input/input7/event7\nN: input/event7\n"
                                             "E: SUBSYSTEM=input\nE: DEVNAME=/dev/input/event7\nA: dev=13:71\n",
                                             nullptr));
    auto devices = makeSystemRemoteDevices();
    QVERIFY(devices->start());
    // umockdev answers none of evdev's ioctls without a recorded script, so
    // the node opens but cannot be grabbed: the remote counts as shared.
    QVERIFY(!devices->seized(remote));
    devices->stop();
}

int main(int argc, char **argv)
{
    // The preload must be there from the start; re-run under the wrapper.
    if (!preloaded() && qEnvironmentVariableIsEmpty("VELLORA_NO_UMOCKDEV_WRAP")) {
        const QByteArray wrapper = QStandardPaths::findExecutable(u"umockdev-wrapper"_s).toLocal8Bit();
        if (!wrapper.isEmpty()) {
            QList<char *> args{const_cast<char *>(wrapper.constData())};
            for (int i = 0; i < argc; ++i)
                args.append(argv[i]);
            args.append(nullptr);
            qputenv("VELLORA_NO_UMOCKDEV_WRAP", "1");
            execv(wrapper.constData(), args.data());
        }
    }
    QCoreApplication app(argc, argv);
    RemoteDevicesTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "RemoteDevicesTest.moc"
