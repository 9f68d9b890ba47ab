/*
 * Draws a capsule button that sets its own width from its label. setState and setPadding store
 * their values, fix the width from sizeHint and ask for a repaint; paintEvent then draws through
 * paintLook, directly or by way of the kept picture when the style is cached. sizeHint and
 * paintLook add up the same fonts, gaps and padding, so a measure changed in one has to change in
 * the other. The constructor fixes only the height; the width is not fixed until one of the two
 * setters has run.
 */
#include "Support/FilterChip.h"

#include "Support/Appearance.h"
#include "Support/ContinuousCorners.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace vellora {

FilterChip::FilterChip(const QString &title, QWidget *parent) : FilterChip(title, Style{}, std::nullopt, parent) {}

FilterChip::FilterChip(const QString &title, const Style &style, std::optional<QColor> dot, QWidget *parent)
    : QAbstractButton(parent), m_style(style), m_dot(dot)
{
    setText(title);
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(int(style.height));
    connect(&Appearance::shared(), &Appearance::changed, this, qOverload<>(&QWidget::update));
}

void FilterChip::setPadding(double padding)
{
    if (padding == m_style.padding)
        return;
    m_style.padding = padding;
    // The key made in paintEvent does not name the padding, so a picture drawn with the old one
    // has to be dropped here.
    m_look.clear();
    setFixedWidth(sizeHint().width());
    update();
}

void FilterChip::setState(bool selected, int count)
{
    m_selected = selected;
    m_count = count;
    setFixedWidth(sizeHint().width());
    update();
}

QSize FilterChip::sizeHint() const
{
    // Measured in the selected weight whatever the state. With the default style, a title 30.2
    // wide and no dot or count gives 30.2 + 20 = 50.2, rounded up to 51 so that the last glyph
    // keeps its fraction of a pixel.
    double width = QFontMetricsF(Theme::font(12, m_style.selectedWeight)).horizontalAdvance(text());
    if (m_dot)
        width += m_style.dotSize + m_style.dotGap;
    if (showsCount())
        width += m_style.countGap
                 + QFontMetricsF(Theme::monospacedDigits(m_style.countSize)).horizontalAdvance(QString::number(m_count));
    return QSize(int(std::ceil(width + 2 * m_style.padding)), int(m_style.height));
}

void FilterChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (!m_style.cached) {
        paintLook(painter);
        return;
    }
    // The title goes in last: a title that itself holds "%1" would otherwise be filled in by a
    // later arg().
    const QString key = QStringLiteral("%1|%2|%3|%4").arg(m_selected).arg(m_count).arg(Appearance::isDark(this)).arg(text());
    m_look.draw(painter, *this, key, [this](QPainter &p) { paintLook(p); });
}

void FilterChip::paintLook(QPainter &painter) const
{
    painter.setRenderHint(QPainter::Antialiasing);
    // A pen one pixel wide reaches half a pixel to each side of its path, so an inset of 0.5 keeps
    // the outline inside the widget.
    const QRectF bounds = QRectF(rect()).adjusted(m_style.inset, m_style.inset, -m_style.inset, -m_style.inset);
    const QPainterPath capsule = continuousRoundedRect(bounds, bounds.height() / 2);
    if (m_selected)
        painter.fillPath(capsule, m_style.selectedFill.color(this));
    else if (m_style.outline)
        painter.strokePath(capsule, QPen(m_style.outline->color(this), 1));

    double x = m_style.padding;
    if (m_dot) {
        QColor dot = *m_dot;
        // Dimming scales the alpha the colour already has: 0.8 at a dimDotAlpha of 0.5 is drawn at
        // 0.4.
        if (!m_selected)
            dot.setAlphaF(dot.alphaF() * float(m_style.dimDotAlpha));
        painter.setPen(Qt::NoPen);
        painter.setBrush(dot);
        painter.drawEllipse(QRectF(x, (height() - m_style.dotSize) / 2, m_style.dotSize, m_style.dotSize));
        x += m_style.dotSize + m_style.dotGap;
    }

    const QFont::Weight weight = m_selected ? m_style.selectedWeight : QFont::Normal;
    const QFont font = Theme::font(12, weight);
    const QColor ink = (m_selected ? m_style.selectedInk : m_style.ink).color(this);
    painter.setFont(font);
    painter.setPen(ink);
    painter.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    if (!showsCount())
        return;

    const std::optional<DynamicColor> &countInk = m_selected ? m_style.selectedCountInk : m_style.countInk;
    QColor countColour = ink;
    if (countInk)
        countColour = countInk->color(this);
    else
        countColour.setAlphaF(float(m_style.countOpacity));
    painter.setFont(Theme::monospacedDigits(m_style.countSize, m_style.countFollowsWeight ? weight : QFont::Normal));
    painter.setPen(countColour);
    const QString count = QString::number(m_count);
    if (m_style.countAtEnd) {
        painter.drawText(QRectF(x, 0, width() - m_style.padding - x, height()), Qt::AlignVCenter | Qt::AlignRight,
                         count);
    } else {
        // Measured in the weight really drawn, so the count follows the title at countGap in
        // either state; the room sizeHint left for the selected weight stays empty on the right.
        const double after = x + QFontMetricsF(font).horizontalAdvance(text()) + m_style.countGap;
        painter.drawText(QRectF(after, 0, width() - after, height()), Qt::AlignVCenter | Qt::AlignLeft, count);
    }
}

} // namespace vellora
