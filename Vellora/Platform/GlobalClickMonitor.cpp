/*
 * Listens for raw XInput 2 button presses through a Qt native event filter and turns them into a
 * signal, from a successful start until stop or destruction.
 */
#include "GlobalClickMonitor.h"

#include "Platform/RootInputEvents.h"

#include <QCoreApplication>

#include <X11/extensions/XInput2.h>

#include <cstring>

namespace vellora {

GlobalClickMonitor::GlobalClickMonitor(QObject *parent)
    : QObject(parent)
{
}

GlobalClickMonitor::~GlobalClickMonitor() { stop(); }

bool GlobalClickMonitor::start()
{
    if (m_active)
        return true;
    if (RootInputEvents::opcode() < 0)
        return false;
    QCoreApplication::instance()->installNativeEventFilter(this);
    RootInputEvents::add(XI_RawButtonPress);
    m_active = true;
    return true;
}

void GlobalClickMonitor::stop()
{
    if (!m_active)
        return;
    RootInputEvents::remove(XI_RawButtonPress);
    // The application object may already be gone when the destructor stops a monitor.
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
    m_active = false;
}

bool GlobalClickMonitor::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (!m_active || !RootInputEvents::isEvent(eventType, message, XI_RawButtonPress))
        return false;
    // The raw event's detail (the button) follows the device id and time.
    uint32_t button = 0;
    // 8 bytes of generic header, 2 of event type, 2 of device id and 4 of time make the 16.
    std::memcpy(&button, reinterpret_cast<const char *>(message) + 16, sizeof(button));
    // Buttons 3 and 8 are reported, 4 to 7 (the wheel) are not.
    if (button < 4 || button > 7)
        emit pressed(int(button));
    return true;
}

} // namespace vellora
