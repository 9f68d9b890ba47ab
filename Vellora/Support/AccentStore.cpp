/*
 * Keeps one ball colour and derives the light and dark accent pair from it on request. A settings
 * change runs through the connected lambda to setBall, which stores the colour and emits
 * ballChanged; color() works from the stored ball on each call, so no derived colour is cached.
 */
#include "Support/AccentStore.h"

namespace vellora {

QColor toQColor(const BallColor &colour, double alpha)
{
    return QColor::fromRgbF(float(colour.r), float(colour.g), float(colour.b), float(alpha));
}

AccentStore &AccentStore::shared()
{
    static AccentStore *store = new AccentStore(SettingsStore::shared());
    return *store;
}

AccentStore::AccentStore(SettingsStore &settings, QObject *parent)
    : QObject(parent), m_ball(settings.ballColor())
{
    // Only real changes reach the views: assigning the same colour again
    // redraws nothing.
    auto last = std::make_shared<BallColor>(m_ball);
    // The comparison is with the last colour the settings gave, not with m_ball: after a direct
    // setBall, a signal without a new settings colour leaves that directly set colour in place.
    connect(&settings, &SettingsStore::ballColorChanged, this, [this, &settings, last] {
        const BallColor next = settings.ballColor();
        if (next == *last)
            return;
        *last = next;
        setBall(next);
    });
}

void AccentStore::setBall(const BallColor &ball)
{
    m_ball = ball;
    emit ballChanged();
}

DynamicColor AccentStore::color(double alpha) const
{
    return {toQColor(m_ball.accent(false), alpha), toQColor(m_ball.accent(true), alpha)};
}

DynamicColor AccentStore::color(const QString &mixingHex, double fraction, double alpha) const
{
    const BallColor base = BallColor::fromHex(mixingHex).value_or(BallColor::white());
    return {toQColor(m_ball.accent(false).mix(base, fraction), alpha),
            toQColor(m_ball.accent(true).mix(base, fraction), alpha)};
}

} // namespace vellora
