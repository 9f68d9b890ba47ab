/*
 * Finds the remotes attached to the machine, reads their raw key reports and grabs their input
 * nodes so that the same keys do not also reach the desktop. start() listens to udev first and
 * then scans what is already there; both ways lead to addHidraw() and addEvent(), which gather a
 * remote's nodes in m_remotes under the syspath of its HID parent. Reports go from a HidrawReader
 * to the report signal, while events from the input nodes are read and thrown away. A remote ends
 * through drop(), called when its hidraw node is removed, when its reader closes, or by stop().
 */
#include "Platform/RemoteDevices.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QPointer>
#include <QRegularExpression>
#include <QSocketNotifier>

#include <libevdev/libevdev.h>
#include <libudev.h>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace vellora {

bool isRemoteHidName(const QString &sysname)
{
    // The bus in front and the instance after the dot may be any hex digits; only the two middle
    // fields are fixed. "0005:2717:32B8.0003" matches, "0005:2717:32B9.0003" does not.
    static const QRegularExpression pattern(QStringLiteral("^[0-9A-F]{4}:2717:32B8\\.[0-9A-F]+$"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern.match(sysname).hasMatch();
}

HidrawReader::HidrawReader(int fd, QObject *parent)
    : QObject(parent), m_fd(fd), m_notifier(new QSocketNotifier(fd, QSocketNotifier::Read, this))
{
    connect(m_notifier, &QSocketNotifier::activated, this, &HidrawReader::readAvailable);
}

HidrawReader::~HidrawReader()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

// Empties the node on each wake-up until read() gives EAGAIN. This needs a non-blocking
// descriptor, or the last read would hold the main thread.
void HidrawReader::readAvailable()
{
    // One read gives one whole report on hidraw.
    unsigned char buffer[256];
    for (;;) {
        const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        if (n > 0) {
            // A read of the 3 bytes 01 28 00 gives report id 1 and the bytes 28 00; a read of 1
            // byte gives an empty array.
            emit report(buffer[0], QByteArray(reinterpret_cast<const char *>(buffer) + 1, int(n - 1)));
            if (m_fd < 0)
                return; // a receiver stopped us
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        // End of file (n == 0) ends up here too, like a real error. The descriptor is closed
        // before receivers hear of it.
        close();
        emit closed();
        return;
    }
}

void HidrawReader::close()
{
    // The notifier goes quiet before its descriptor is closed, since the system may soon give the
    // same number to another file.
    m_notifier->setEnabled(false);
    if (m_fd >= 0)
        ::close(m_fd);
    // Keeps the destructor from closing the descriptor a second time.
    m_fd = -1;
}

namespace {

constexpr char ruleName[] = "70-vellora-remote.rules";

bool ruleInstalled()
{
    for (const char *folder : {"/etc/udev/rules.d/", "/run/udev/rules.d/", "/usr/lib/udev/rules.d/",
                               "/lib/udev/rules.d/", "/usr/local/lib/udev/rules.d/"}) {
        if (QFile::exists(QString::fromLatin1(folder) + QLatin1String(ruleName)))
            return true;
    }
    return false;
}

// libudev gives null for a value the device lacks; callers get a null QString, which matches no
// name or action.
QString text(const char *value)
{
    return value ? QString::fromUtf8(value) : QString();
}

// The remote's HID device above a hidraw or input node; null when there is
// none or it is not the remote. Owned by the child.
udev_device *remoteParent(udev_device *device)
{
    udev_device *hid = udev_device_get_parent_with_subsystem_devtype(device, "hid", nullptr);
    if (!hid || !isRemoteHidName(text(udev_device_get_sysname(hid))))
        return nullptr;
    return hid;
}

class SystemRemoteDevices final : public RemoteDevices {
public:
    using RemoteDevices::RemoteDevices;
    ~SystemRemoteDevices() override { stop(); }

    bool start() override;
    void stop() override;
    RemoteAccess access() override;
    bool seized(const QString &identity) const override;
    bool openFailed() const override { return m_openFailed; }

private:
    // One input node. It can be open without being grabbed, when the grab itself failed; grab()
    // then tries again on the same descriptor.
    struct EventNode {
        int fd = -1;
        libevdev *dev = nullptr;
        bool grabbed = false;
        QSocketNotifier *notifier = nullptr;
    };
    // What is held for one remote. reader turns null by itself once the HidrawReader is deleted.
    struct Remote {
        QString name;
        QString hidraw;  // syspath of the hidraw node
        QString devnode; // /dev/hidrawN
        QPointer<HidrawReader> reader;
        QHash<QString, EventNode> events; // by syspath
    };

    void received();
    void addHidraw(udev_device *device);
    void addEvent(udev_device *device);
    bool openHidraw(const QString &identity);
    void grab(EventNode &node, const QString &devnode);
    void closeEvent(EventNode &node);
    void drop(const QString &identity, bool announce);
    QString identityOfNode(const QString &syspath) const;

    udev *m_udev = nullptr;
    udev_monitor *m_monitor = nullptr;
    QSocketNotifier *m_monitorNotifier = nullptr;
    QHash<QString, Remote> m_remotes; // by the HID device's syspath
    bool m_openFailed = false;
};

bool SystemRemoteDevices::start()
{
    stop();
    m_openFailed = false;
    m_udev = udev_new();
    if (!m_udev)
        return false;
    // "udev" picks the events sent after the udev daemon has run its rules, so permissions set by
    // those rules are in place when a node is opened.
    m_monitor = udev_monitor_new_from_netlink(m_udev, "udev");
    bool monitoring = m_monitor && udev_monitor_filter_add_match_subsystem_devtype(m_monitor, "hidraw", nullptr) >= 0
        && udev_monitor_filter_add_match_subsystem_devtype(m_monitor, "input", nullptr) >= 0
        && udev_monitor_enable_receiving(m_monitor) >= 0;
    // Listening begins before the scan, so a device plugged in meanwhile is not missed. If it is
    // seen twice, the second pass finds its entry by syspath and keeps the open reader and grabbed
    // nodes.
    if (monitoring) {
        m_monitorNotifier = new QSocketNotifier(udev_monitor_get_fd(m_monitor), QSocketNotifier::Read, this);
        connect(m_monitorNotifier, &QSocketNotifier::activated, this, [this] { received(); });
    }

    // The scan runs even when the monitor could not be set up. hidraw comes first, so a remote
    // already attached has its name and paths filled in by addHidraw() before its input nodes join
    // it.
    for (const char *subsystem : {"hidraw", "input"}) {
        udev_enumerate *scan = udev_enumerate_new(m_udev);
        if (!scan)
            continue;
        udev_enumerate_add_match_subsystem(scan, subsystem);
        udev_enumerate_scan_devices(scan);
        udev_list_entry *entry;
        udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(scan))
        {
            // Null when the device went away after the scan listed it.
            udev_device *device = udev_device_new_from_syspath(m_udev, udev_list_entry_get_name(entry));
            if (!device)
                continue;
            if (qstrcmp(subsystem, "hidraw") == 0)
                addHidraw(device);
            else
                addEvent(device);
            udev_device_unref(device);
        }
        udev_enumerate_unref(scan);
    }
    return monitoring;
}

void SystemRemoteDevices::stop()
{
    // A copy of the keys, because drop() erases from the hash.
    const QStringList identities = m_remotes.keys();
    for (const QString &identity : identities)
        drop(identity, false);
    // The notifier goes before the monitor, whose release closes the descriptor it watches.
    delete m_monitorNotifier;
    m_monitorNotifier = nullptr;
    if (m_monitor)
        udev_monitor_unref(m_monitor);
    m_monitor = nullptr;
    if (m_udev)
        udev_unref(m_udev);
    m_udev = nullptr;
}

RemoteAccess SystemRemoteDevices::access()
{
    for (const Remote &remote : std::as_const(m_remotes)) {
        if (!remote.devnode.isEmpty())
            return ::access(QFile::encodeName(remote.devnode).constData(), R_OK) == 0 ? RemoteAccess::granted
                                                                                      : RemoteAccess::denied;
    }
    // With no device to test, this is a forecast: root, or an installed rule file, counts as
    // access.
    if (geteuid() == 0 || ruleInstalled())
        return RemoteAccess::granted;
    return RemoteAccess::unknown;
}

bool SystemRemoteDevices::seized(const QString &identity) const
{
    // constFind() rather than operator[], which would add an entry for an unknown identity.
    const auto remote = m_remotes.constFind(identity);
    if (remote == m_remotes.constEnd())
        return false;
    // Also true for a known remote without input nodes, as all_of() holds for an empty range.
    return std::all_of(remote->events.begin(), remote->events.end(), [](const EventNode &n) { return n.grabbed; });
}

// Takes one udev event per activation; while more are queued, the notifier fires again.
void SystemRemoteDevices::received()
{
    udev_device *device = udev_monitor_receive_device(m_monitor);
    if (!device)
        return;
    const QString action = text(udev_device_get_action(device));
    const QString subsystem = text(udev_device_get_subsystem(device));
    const QString syspath = text(udev_device_get_syspath(device));
    if (action == u"remove") {
        // Looked up in the recorded syspaths, not through the HID parent, which may already be
        // gone from sysfs.
        const QString identity = identityOfNode(syspath);
        if (!identity.isEmpty()) {
            Remote &remote = m_remotes[identity];
            if (remote.hidraw == syspath) {
                // drop() erases the entry, so the remote reference must not be used after this
                // call.
                drop(identity, true);
            } else if (remote.events.contains(syspath)) {
                // EventNode has no destructor, so removing it without this would leak the
                // descriptor, the libevdev handle and the notifier.
                closeEvent(remote.events[syspath]);
                remote.events.remove(syspath);
            }
        }
    } else if (action == u"add" || action == u"change" || action == u"bind") {
        if (subsystem == u"hidraw")
            addHidraw(device);
        else
            addEvent(device);
        // Sent for a change on any hidraw or input device, not just the remote's; receivers have
        // to ask access() what really holds.
        if (action == u"change")
            emit accessChanged();
    }
    udev_device_unref(device);
}

void SystemRemoteDevices::addHidraw(udev_device *device)
{
    udev_device *hid = remoteParent(device);
    const char *devnode = udev_device_get_devnode(device);
    if (!hid || !devnode)
        return;
    const QString identity = text(udev_device_get_syspath(hid));
    const bool known = m_remotes.contains(identity);
    Remote &remote = m_remotes[identity];
    if (!known) {
        remote.name = text(udev_device_get_property_value(hid, "HID_NAME"));
        remote.hidraw = text(udev_device_get_syspath(device));
        remote.devnode = QFile::decodeName(devnode);
    }
    // A change after new permissions opens what could not be opened before.
    if (!remote.reader)
        openHidraw(identity);
    // The empty path means no opening here: only nodes already open get another try at the grab.
    for (auto node = remote.events.begin(); node != remote.events.end(); ++node) {
        if (!node->grabbed)
            grab(*node, QString());
    }
    if (!known)
        emit matched(identity, remote.name);
}

bool SystemRemoteDevices::openHidraw(const QString &identity)
{
    Remote &remote = m_remotes[identity];
    const int fd = ::open(QFile::encodeName(remote.devnode).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // Stays set until the next start(), even if a later try opens the node.
        m_openFailed = true;
        return false;
    }
    auto *reader = new HidrawReader(fd, this);
    remote.reader = reader;
    connect(reader, &HidrawReader::report, this, &RemoteDevices::report);
    // An unplugged remote can show up here and as a udev removal. Whichever comes second finds no
    // entry, so removed is sent once.
    connect(reader, &HidrawReader::closed, this, [this, identity] { drop(identity, true); });
    return true;
}

void SystemRemoteDevices::addEvent(udev_device *device)
{
    const char *devnode = udev_device_get_devnode(device);
    // The input subsystem also has nodes such as "mouse0"; only the "event" ones speak the
    // protocol libevdev reads.
    if (!devnode || !text(udev_device_get_sysname(device)).startsWith(u"event"))
        return;
    udev_device *hid = remoteParent(device);
    if (!hid)
        return;
    const QString identity = text(udev_device_get_syspath(hid));
    // Nodes seen before their hidraw wait under the same remote.
    Remote &remote = m_remotes[identity];
    const QString syspath = text(udev_device_get_syspath(device));
    EventNode &node = remote.events[syspath];
    if (!node.grabbed)
        grab(node, QFile::decodeName(devnode));
}

void SystemRemoteDevices::grab(EventNode &node, const QString &devnode)
{
    // A descriptor left from an earlier try is used again, so repeated calls do not leak one each
    // time.
    if (node.fd < 0 && !devnode.isEmpty())
        node.fd = ::open(QFile::encodeName(devnode).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (node.fd < 0)
        return;
    if (!node.dev && libevdev_new_from_fd(node.fd, &node.dev) < 0) {
        node.dev = nullptr;
        return;
    }
    // Fails while another process holds the grab. The node then stays open and drained, and the
    // next add, change or bind event for it tries again.
    node.grabbed = libevdev_grab(node.dev, LIBEVDEV_GRAB) == 0;
    if (!node.notifier) {
        // Grabbed keys must still be drained, or the node's buffer fills.
        node.notifier = new QSocketNotifier(node.fd, QSocketNotifier::Read, this);
        // The lambda keeps this pointer and not the node, which the hash may move when it grows.
        // closeEvent() deletes the notifier before freeing dev.
        libevdev *dev = node.dev;
        connect(node.notifier, &QSocketNotifier::activated, this, [dev] {
            input_event event;
            int status = libevdev_next_event(dev, LIBEVDEV_READ_FLAG_NORMAL, &event);
            while (status == LIBEVDEV_READ_STATUS_SUCCESS || status == LIBEVDEV_READ_STATUS_SYNC) {
                // After an overrun libevdev answers SYNC and wants the sync flag until it has
                // handed out the changes; a negative status, such as -EAGAIN, ends the loop.
                const unsigned flag = status == LIBEVDEV_READ_STATUS_SYNC ? LIBEVDEV_READ_FLAG_SYNC
                                                                          : LIBEVDEV_READ_FLAG_NORMAL;
                status = libevdev_next_event(dev, flag, &event);
            }
        });
    }
}

// Order matters: first the notifier that uses dev and fd, then the grab, then dev, and the
// descriptor last, as libevdev_free() does not close it.
void SystemRemoteDevices::closeEvent(EventNode &node)
{
    delete node.notifier;
    node.notifier = nullptr;
    if (node.dev) {
        if (node.grabbed)
            libevdev_grab(node.dev, LIBEVDEV_UNGRAB);
        libevdev_free(node.dev);
    }
    node.dev = nullptr;
    if (node.fd >= 0)
        ::close(node.fd);
    node.fd = -1;
    node.grabbed = false;
}

void SystemRemoteDevices::drop(const QString &identity, bool announce)
{
    auto remote = m_remotes.find(identity);
    if (remote == m_remotes.end())
        return;
    for (EventNode &node : remote->events)
        closeEvent(node);
    // Not deleted at once, because drop() may be running inside this reader's own closed signal.
    if (remote->reader)
        remote->reader->deleteLater();
    // Read before the entry is erased. An entry made by input nodes alone has no devnode and goes
    // without a removed signal.
    const bool wasMatched = !remote->devnode.isEmpty();
    m_remotes.erase(remote);
    if (announce && wasMatched)
        emit removed(identity);
}

QString SystemRemoteDevices::identityOfNode(const QString &syspath) const
{
    for (auto remote = m_remotes.begin(); remote != m_remotes.end(); ++remote) {
        if (remote->hidraw == syspath || remote->events.contains(syspath))
            return remote.key();
    }
    return {};
}

} // namespace

std::unique_ptr<RemoteDevices> makeSystemRemoteDevices(QObject *parent)
{
    return std::make_unique<SystemRemoteDevices>(parent);
}

} // namespace vellora
