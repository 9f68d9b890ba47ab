#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>

namespace vellora {

// Reports every mouse-button press anywhere on the X display, in any
// application, without grabbing the pointer: the press still goes where it
// was meant to. Wheel "buttons" are not presses.
class GlobalClickMonitor : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    explicit GlobalClickMonitor(QObject *parent = nullptr);
    ~GlobalClickMonitor() override;

    // False where there is no X display with XInput 2.
    bool start();
    void stop();
    bool isActive() const { return m_active; }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

signals:
    void pressed(int button);

private:
    bool m_active = false;
};

} // namespace vellora
