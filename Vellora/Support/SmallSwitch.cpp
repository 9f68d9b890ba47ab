/*
 * Paints a two-state button by hand, with the checked state held by QAbstractButton. Colours are
 * looked up on each paint, so a theme or accent change only needs the repaint connected in the
 * constructor.
 */
#include "Support/SmallSwitch.h"

#include "Support/AccentStore.h"
#include "Support/Appearance.h"
#include "Support/Theme.h"

#include <QPainter>

namespace vellora {

SmallSwitch::SmallSwitch(bool on, QWidget *parent) : QAbstractButton(parent)
{
    setCheckable(true);
    setChecked(on);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Tab reaches the switch, but a click leaves the focus where it was.
    setFocusPolicy(Qt::TabFocus);
    connect(&Appearance::shared(), &Appearance::changed, this, qOverload<>(&QWidget::update));
    connect(&AccentStore::shared(), &AccentStore::ballChanged, this, qOverload<>(&QWidget::update));
}

void SmallSwitch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(0.45);
    const QRectF track(0, (height() - trackHeight) / 2.0, trackWidth, trackHeight);
    const double radius = trackHeight / 2.0;
    painter.setPen(Qt::NoPen);
    painter.setBrush(isChecked() ? AccentStore::shared().color(1).color() : Theme::hairline().color());
    painter.drawRoundedRect(track, radius, radius);
    if (!isChecked()) {
        // A hairline track alone nearly vanishes on a light card.
        painter.setPen(QPen(Theme::cardBorder().color(), 1));
        // The half-pixel inset keeps the one-pixel pen inside the track; centred on the edge, its
        // outer half would be clipped at the sides.
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(track.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
        painter.setPen(Qt::NoPen);
    }
    // The knob is 18 - 2 * 2 = 14 wide, so x is 2 when off and 32 - 2 - 14 = 16 when on.
    const double knob = trackHeight - 2 * knobInset;
    const double x = isChecked() ? track.right() - knobInset - knob : track.left() + knobInset;
    // The shadow goes first, half a pixel lower, so that the knob leaves only its lower rim
    // showing.
    painter.setBrush(QColor(0, 0, 0, 30));
    painter.drawEllipse(QRectF(x, track.top() + knobInset + 0.5, knob, knob));
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(x, track.top() + knobInset, knob, knob));
}

} // namespace vellora
