#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>

class QSocketNotifier;

namespace vellora {

// Whether this process may read the remote's key reports.
enum class RemoteAccess { granted, denied, unknown };

// The remotes attached to the machine, found by their HID identity, opened
// for reading and kept away from the desktop while they are. Main thread.
class RemoteDevices : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    ~RemoteDevices() override = default;

    // Follows remotes from now on and reports those already attached.
    // False when the device monitor could not be set up.
    virtual bool start() = 0;
    // Closes every device; no signals follow.
    virtual void stop() = 0;
    virtual RemoteAccess access() = 0;
    // Whether every input node of the device is held exclusively.
    virtual bool seized(const QString &identity) const = 0;
    // A device could not be opened for reading since start().
    virtual bool openFailed() const = 0;

signals:
    void matched(const QString &identity, const QString &name);
    void removed(const QString &identity);
    void report(quint32 reportID, const QByteArray &bytes);
    // Device permissions may have changed: read access again.
    void accessChanged();
};

// Whether a HID device's kernel name ("0005:2717:32B8.0003") is the remote's.
bool isRemoteHidName(const QString &sysname);

// Reads input reports from a hidraw node: the first byte is the report id.
// A read error or hang-up ends the device.
class HidrawReader : public QObject {
    Q_OBJECT

public:
    // Takes ownership of fd (non-blocking).
    explicit HidrawReader(int fd, QObject *parent = nullptr);
    ~HidrawReader() override;

signals:
    void report(quint32 reportID, const QByteArray &bytes);
    void closed();

private:
    void readAvailable();
    void close();

    int m_fd;
    QSocketNotifier *m_notifier;
};

// Over libudev, hidraw and libevdev.
std::unique_ptr<RemoteDevices> makeSystemRemoteDevices(QObject *parent = nullptr);

} // namespace vellora
