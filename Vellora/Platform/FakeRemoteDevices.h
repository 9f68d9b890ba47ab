/*
 * Lets a test play the part of the hardware: public fields fix what the queries answer, and
 * attach(), detach() and send() emit the base class's signals at once, whether or not start() was
 * called.
 */
#pragma once

#include "Platform/RemoteDevices.h"

#include <QSet>

namespace vellora {

// Attaches and detaches remotes and sends reports by hand, for tests.
class FakeRemoteDevices final : public RemoteDevices {
public:
    using RemoteDevices::RemoteDevices;

    RemoteAccess accessValue = RemoteAccess::granted;
    bool monitorWorks = true;
    bool openFails = false;
    QSet<QString> shared; // identities that could not be grabbed
    int starts = 0;
    int stops = 0;
    bool running = false;

    bool start() override
    {
        ++starts;
        // A start that fails is still counted but leaves running false.
        running = monitorWorks;
        return monitorWorks;
    }
    void stop() override
    {
        ++stops;
        running = false;
    }
    RemoteAccess access() override { return accessValue; }
    // An identity counts as seized unless the test listed it in shared.
    bool seized(const QString &identity) const override { return !shared.contains(identity); }
    bool openFailed() const override { return openFails; }

    void attach(const QString &identity, const QString &name) { emit matched(identity, name); }
    void detach(const QString &identity) { emit removed(identity); }
    void send(quint32 id, const QByteArray &bytes) { emit report(id, bytes); }
};

} // namespace vellora
