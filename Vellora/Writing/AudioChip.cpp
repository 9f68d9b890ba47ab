/*
 * A small capsule button that plays one recording and shows its state. Clicks go to the player,
 * and the player's signals lead back to refresh(), so the chip keeps no playing state of its own.
 * Symbol, progress and text are derived from the player at each paint, and only when the player's
 * current recording is this chip's.
 */
#include "Writing/AudioChip.h"

#include "Writing/AudioPlayer.h"
#include "Writing/WaveGlyph.h"
#include "Support/Appearance.h"
#include "Support/ContinuousCorners.h"
#include "Support/Fmt.h"
#include "Support/Symbols.h"
#include "Support/Theme.h"

#include <QFontMetricsF>
#include <QPainter>

namespace vellora {

namespace {
constexpr double symbolWidth = 10;
constexpr double symbolPoints = 9;
constexpr double textSize = 11;
} // namespace

// Without a player the shared one is used. It is held by reference, so a player passed in must
// outlive the chip.
AudioChip::AudioChip(const QUrl &url, std::optional<double> duration, QWidget *parent, AudioPlayer *player)
    : QAbstractButton(parent), m_url(url), m_duration(duration), m_player(player ? *player : AudioPlayer::shared())
{
    setToolTip(QStringLiteral("播放录音"));
    setAccessibleName(QStringLiteral("播放录音"));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [this] { m_player.toggle(m_url); });
    // The loop works because these signals share one signature. Each can change the text and so
    // the width, which is why they go to refresh() and not just update().
    for (auto signal : {&AudioPlayer::urlChanged, &AudioPlayer::playingChanged, &AudioPlayer::timeChanged,
                        &AudioPlayer::durationChanged, &AudioPlayer::failureChanged})
        connect(&m_player, signal, this, &AudioChip::refresh);
    connect(&Appearance::shared(), &Appearance::changed, this, qOverload<>(&QWidget::update));
}

void AudioChip::setDuration(std::optional<double> duration)
{
    m_duration = duration;
    refresh();
}

QString AudioChip::symbol() const
{
    // Pause appears only while this very recording plays; chips of other recordings on the same
    // player keep the play symbol.
    return m_player.isCurrent(m_url) && m_player.playing() ? QStringLiteral("pause.fill")
                                                          : QStringLiteral("play.fill");
}

double AudioChip::progress() const
{
    // The length can still be 0, and the check avoids dividing by it. 15 seconds of 60 give 0.25.
    if (m_player.isCurrent(m_url) && m_player.duration() > 0)
        return m_player.time() / m_player.duration();
    return 0;
}

QString AudioChip::timeText() const
{
    // A failure comes first, then the running time, then the stored length. A paused recording
    // therefore shows its full length again, while progress() keeps its position.
    if (m_player.isCurrent(m_url) && !m_player.failure().isEmpty())
        return m_player.failure();
    if (m_player.isCurrent(m_url) && m_player.playing())
        return Fmt::timecode(m_player.time());
    return m_duration ? Fmt::clock(*m_duration) : QStringLiteral("录音");
}

QSize AudioChip::sizeHint() const
{
    // Wide enough for the longer of the stored length and a running time
    // code, so the chip does not jump when playback starts.
    const QFontMetricsF metrics(Theme::monospacedDigits(textSize));
    const double text = std::max({metrics.horizontalAdvance(timeText()),
                                  metrics.horizontalAdvance(QStringLiteral("00:00")),
                                  m_duration ? metrics.horizontalAdvance(Fmt::clock(*m_duration)) : 0.0});
    // The same steps that paintEvent() takes from left to right; a change to one needs the other.
    const double width = paddingX * 2 + symbolWidth + spacing + WaveGlyph::width + spacing + text;
    return QSize(int(std::ceil(width)), int(height));
}

void AudioChip::refresh()
{
    // The size policy is fixed, so the layout gives a longer text more room only after it is told
    // to ask for the size hint again.
    updateGeometry();
    update();
}

void AudioChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in on each side, so the outline, one pixel wide, falls inside the widget and is
    // not cut off.
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath capsule = continuousRoundedRect(bounds, bounds.height() / 2);
    painter.fillPath(capsule, Theme::surface().color());
    painter.setPen(QPen(Theme::cardBorder().color(), 1));
    painter.drawPath(capsule);

    double x = paddingX;
    const double midY = height / 2;
    // 9 * 1.15 = 10.35, slightly more than the slot of 10, so the symbol is centred on the slot
    // and overhangs it evenly.
    const double side = symbolPoints * 1.15;
    Symbols::paint(painter, QRectF(x + (symbolWidth - side) / 2, midY - side / 2, side, side), symbol(),
                   Theme::text().color());
    x += symbolWidth + spacing;
    WaveGlyph::paint(painter, QPointF(x, midY - WaveGlyph::height / 2), progress());
    x += WaveGlyph::width + spacing;
    painter.setFont(Theme::monospacedDigits(textSize));
    painter.setPen(Theme::text3().color());
    painter.drawText(QRectF(x, 0, width() - x - paddingX + 1, height), Qt::AlignLeft | Qt::AlignVCenter,
                     timeText());
}

} // namespace vellora
