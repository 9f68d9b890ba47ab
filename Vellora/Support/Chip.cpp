/*
 * Measures and paints a small label from one set of constants, so that a width from widthFor holds
 * what paint draws. The widget hands its rectangle, text, icon and current tint to the static
 * paint, which other views can call directly for the same look. Text that lacks room is shortened
 * only while painting; the stored text stays whole.
 */
#include "Support/ContinuousCorners.h"
#include "Support/Chip.h"

#include "Support/Appearance.h"
#include "Support/IconButton.h"
#include "Support/Symbols.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace vellora {

namespace {
const double iconPointSize = 10;
}

Chip::Chip(const QString &text, std::optional<QString> icon, DynamicColor tint, QWidget *parent)
    : QWidget(parent), m_text(text), m_icon(std::move(icon)), m_tint(tint)
{
    setFont(Theme::font(11));
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    setFixedHeight(int(fixedHeight));
    connect(&Appearance::shared(), &Appearance::changed, this, qOverload<>(&QWidget::update));
}

QFont Chip::chipFont()
{
    return Theme::font(11);
}

double Chip::widthFor(const QString &text, const std::optional<QString> &icon)
{
    double width = 2 * padding + QFontMetricsF(chipFont()).horizontalAdvance(text);
    if (icon)
        width += symbolSide(iconPointSize) + spacing;
    // Rounded up so that a lost fraction does not force an ellipsis: text 40.3 wide without an
    // icon gives 16 + 40.3 = 56.3, hence 57.
    return std::ceil(width);
}

QSize Chip::sizeHint() const
{
    return QSize(int(widthFor(m_text, m_icon)), int(fixedHeight));
}

QSize Chip::minimumSizeHint() const
{
    // Room for both paddings, the icon and a lone ellipsis; the Maximum size policy lets a layout
    // shrink the chip this far.
    const double icon = m_icon ? symbolSide(iconPointSize) + spacing : 0;
    return QSize(int(std::ceil(2 * padding + icon + QFontMetricsF(font()).horizontalAdvance(u'…'))), int(fixedHeight));
}

void Chip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paint(painter, QRectF(rect()), m_text, m_icon, m_tint.color());
}

void Chip::paint(QPainter &painter, const QRectF &bounds, const QString &text, const std::optional<QString> &icon,
                 const QColor &tint)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath path = continuousRoundedRect(bounds, cornerRadius);
    painter.fillPath(path, Theme::raised().color());

    const QFont font = chipFont();
    double x = bounds.left() + padding;
    if (icon) {
        const double side = symbolSide(iconPointSize);
        Symbols::paint(painter, QRectF(x, bounds.top() + (bounds.height() - side) / 2, side, side), *icon, tint);
        x += side + spacing;
    }
    // The text gets what the icon and the right padding leave: 57 - 8 - 8 = 41 in a chip 57 wide
    // without an icon.
    const QRectF textRect(x, bounds.top(), bounds.right() - x - padding, bounds.height());
    const QString shown = QFontMetricsF(font).elidedText(text, Qt::ElideRight, textRect.width());
    painter.setPen(tint);
    painter.setFont(font);
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, shown);
    painter.restore();
}

} // namespace vellora
