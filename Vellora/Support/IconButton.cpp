/*
 * Draws one tinted symbol in the middle of a square button, over a raised background while the
 * pointer is inside. The enter and leave handlers keep the flag that paintEvent reads. The setters
 * and a change of appearance only ask for a repaint, because the size is fixed once in the
 * constructor.
 */
#include "Support/ContinuousCorners.h"
#include "Support/IconButton.h"

#include "Support/Appearance.h"
#include "Support/Symbols.h"

#include <QPainter>
#include <QPainterPath>

namespace vellora {

double symbolSide(double pointSize)
{
    return pointSize * 1.15;
}

IconButton::IconButton(const QString &icon, const QString &help, DynamicColor tint, double size, QWidget *parent)
    : QAbstractButton(parent), m_icon(icon), m_tint(tint), m_size(size)
{
    setToolTip(help);
    // The button shows no text, so the help also serves as the name a screen reader speaks.
    setAccessibleName(help);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFixedSize(sizeHint());
    connect(&Appearance::shared(), &Appearance::changed, this, qOverload<>(&QWidget::update));
}

void IconButton::setIcon(const QString &icon)
{
    m_icon = icon;
    update();
}

void IconButton::setTint(DynamicColor tint)
{
    m_tint = tint;
    update();
}

QSize IconButton::sizeHint() const
{
    return QSize(qRound(m_size), qRound(m_size));
}

void IconButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF square(rect());
    if (m_hover) {
        const QPainterPath path = continuousRoundedRect(square, cornerRadius);
        painter.fillPath(path, Theme::raised().color(this));
    }
    const double side = symbolSide(symbolSize);
    // In the default square of 28 the symbol's side is 13 * 1.15 = 14.95, so it starts at 14 -
    // 7.475 = 6.525.
    const QRectF symbol(square.center().x() - side / 2, square.center().y() - side / 2, side, side);
    Symbols::paint(painter, symbol, m_icon, m_tint.color(this));
}

void IconButton::enterEvent(QEnterEvent *event)
{
    m_hover = true;
    update();
    QAbstractButton::enterEvent(event);
}

void IconButton::leaveEvent(QEvent *event)
{
    m_hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}

} // namespace vellora
