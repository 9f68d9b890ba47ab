#pragma once

#include <QObject>

namespace vellora {

// Notices passed between parts of the process that do not hold each other.
class AppNotifications : public QObject {
    Q_OBJECT

public:
    static AppNotifications &shared();

signals:
    // The settings page's "put the ball back" action.
    void resetBallPosition();
    // The ball settings page's try-it button: the ball plays a fidget now.
    void previewFidget();
    // The remote's up or down key while the settings are shown: -1 or +1.
    void remoteSettingsStep(int step);
};

} // namespace vellora
