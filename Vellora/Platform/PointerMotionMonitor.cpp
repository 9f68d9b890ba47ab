#include "PointerMotionMonitor.h"

#include "Platform/RootInputEvents.h"

#include <QCoreApplication>

#include <X11/extensions/XInput2.h>

namespace vellora {

PointerMotionMonitor::PointerMotionMonitor(QObject *parent)
    : QObject(parent)
{
}

PointerMotionMonitor::~PointerMotionMonitor()
{
    disarm();
    if (m_filtering && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool PointerMotionMonitor::arm()
{
    if (m_armed)
        return true;
    if (RootInputEvents::opcode() < 0)
        return false;
    // The filter stays installed between arms: taking it out and putting it
    // back each time would cost more than looking at the few events that
    // pass while nothing is selected.
    if (!m_filtering) {
        QCoreApplication::instance()->installNativeEventFilter(this);
        m_filtering = true;
    }
    RootInputEvents::add(XI_RawMotion);
    m_armed = true;
    return true;
}

void PointerMotionMonitor::disarm()
{
    if (!m_armed)
        return;
    RootInputEvents::remove(XI_RawMotion);
    m_armed = false;
}

bool PointerMotionMonitor::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (!RootInputEvents::isEvent(eventType, message, XI_RawMotion))
        return false;
    // Events already on their way when the selection was dropped still come.
    if (m_armed) {
        disarm();
        emit moved();
    }
    return true;
}

} // namespace vellora
