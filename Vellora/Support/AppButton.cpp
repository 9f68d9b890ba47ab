#include "Support/ContinuousCorners.h"
#include "Support/AppButton.h"

#include "Support/Appearance.h"
#include "Support/IconButton.h"
#include "Support/Symbols.h"
#include "Support/Theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace vellora {

QFont AppButtonStyle::font() const
{
    return Theme::font(compact() ? 12 : 13, QFont::Medium);
}

QSize AppButtonStyle::sizeFor(const QString &label) const
{
    double width = QFontMetricsF(font()).horizontalAdvance(label) + 2 * horizontalPadding();
    if (!symbol.isEmpty())
        width += symbolSide(font().pixelSize()) + symbolSpacing;
    return QSize(int(std::ceil(width)), int(height()));
}

void AppButtonStyle::paint(QPainter &painter, const QRectF &rect, const QString &label, bool enabled,
                           bool pressed) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(opacity(enabled, pressed));
    const QPainterPath outline = continuousRoundedRect(rect, cornerRadius);
    painter.fillPath(outline, prominent ? Theme::text().color() : Theme::surface().color());
    if (!prominent) {
        // Stroked along the inside of the edge: half a pixel in.
        const QPainterPath inner = continuousRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius - 0.5);
        painter.setPen(QPen(Theme::cardBorder().color(), 1));
        painter.drawPath(inner);
    }
    painter.setFont(font());
    const QColor ink = prominent ? Theme::canvas().color() : Theme::text().color();
    painter.setPen(ink);
    if (symbol.isEmpty()) {
        painter.drawText(rect, Qt::AlignCenter, label);
    } else {
        const double side = symbolSide(font().pixelSize());
        const double textWidth = QFontMetricsF(font()).horizontalAdvance(label);
        const double left = rect.center().x() - (side + symbolSpacing + textWidth) / 2;
        Symbols::paint(painter, QRectF(left, rect.center().y() - side / 2, side, side), symbol, ink);
        painter.drawText(QRectF(left + side + symbolSpacing, rect.top(), textWidth + 1, rect.height()),
                         Qt::AlignVCenter | Qt::AlignLeft, label);
    }
    painter.restore();
}

AppButton::AppButton(const QString &text, bool prominent, QWidget *parent) : QAbstractButton(parent)
{
    m_style.prominent = prominent;
    setText(text);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(&Appearance::shared(), &Appearance::changed, this, qOverload<>(&QWidget::update));
}

void AppButton::setProminent(bool prominent)
{
    m_style.prominent = prominent;
    update();
}

void AppButton::setControlSize(ControlSize size)
{
    m_style.controlSize = size;
    updateGeometry();
    update();
}

void AppButton::setSymbol(const QString &symbol)
{
    m_style.symbol = symbol;
    updateGeometry();
    update();
}

QSize AppButton::sizeHint() const
{
    return m_style.sizeFor(text());
}

void AppButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    m_style.paint(painter, QRectF(rect()), text(), isEnabled(), isDown());
}

} // namespace vellora
