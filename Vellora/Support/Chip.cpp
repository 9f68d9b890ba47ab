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

QSize Chip::sizeHint() const
{
    double width = 2 * padding + QFontMetricsF(font()).horizontalAdvance(m_text);
    if (m_icon)
        width += symbolSide(iconPointSize) + spacing;
    return QSize(int(std::ceil(width)), int(fixedHeight));
}

QSize Chip::minimumSizeHint() const
{
    const double icon = m_icon ? symbolSide(iconPointSize) + spacing : 0;
    return QSize(int(std::ceil(2 * padding + icon + QFontMetricsF(font()).horizontalAdvance(u'…'))), int(fixedHeight));
}

void Chip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    const QPainterPath path = continuousRoundedRect(bounds, cornerRadius);
    painter.fillPath(path, Theme::raised().color());

    const QColor tint = m_tint.color();
    double x = padding;
    if (m_icon) {
        const double side = symbolSide(iconPointSize);
        Symbols::paint(painter, QRectF(x, (bounds.height() - side) / 2, side, side), *m_icon, tint);
        x += side + spacing;
    }
    const QRectF textRect(x, 0, bounds.width() - x - padding, bounds.height());
    const QString shown = QFontMetricsF(font()).elidedText(m_text, Qt::ElideRight, textRect.width());
    painter.setPen(tint);
    painter.setFont(font());
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, shown);
}

} // namespace vellora
