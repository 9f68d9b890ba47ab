#pragma once

#include "Support/SettingsStore.h"
#include "Support/Theme.h"

#include <QObject>

namespace vellora {

// The accent colour: the ball colour made readable on the page background.
// Follows the ball colour setting; views ask for the colour when they draw.
class AccentStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(BallColor ball READ ball WRITE setBall NOTIFY ballChanged)

public:
    static AccentStore &shared();

    // Follows the given settings' ball colour from now on.
    explicit AccentStore(SettingsStore &settings, QObject *parent = nullptr);

    BallColor ball() const { return m_ball; }
    // Set directly by preview renders; the next ball colour of the settings
    // replaces it.
    void setBall(const BallColor &ball);

    // The accent for the light and the dark look, at the given opacity.
    DynamicColor color(double alpha = 1) const;
    // The accent mixed toward a base colour ("#RRGGBB", white when not a
    // colour); fraction is the base's share.
    DynamicColor color(const QString &mixingHex, double fraction, double alpha = 1) const;

signals:
    void ballChanged();

private:
    BallColor m_ball;
};

QColor toQColor(const BallColor &colour, double alpha = 1);

} // namespace vellora
