#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>

namespace vellora {

// Tells when the pointer next moves anywhere on the X display, so that a
// still pointer need not be asked where it is. Raw motion comes at the
// mouse's own rate, hundreds of events a second: armed, the monitor reports
// the first one and stops listening; the caller arms it again once it has
// caught up with the pointer.
class PointerMotionMonitor : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    explicit PointerMotionMonitor(QObject *parent = nullptr);
    ~PointerMotionMonitor() override;

    // Listens for the next move. False where there is no X display with
    // XInput 2: the caller then has to keep asking.
    bool arm();
    void disarm();
    bool isArmed() const { return m_armed; }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

signals:
    void moved();

private:
    bool m_armed = false;
    bool m_filtering = false;
};

} // namespace vellora
