/*
 * Paints a card in two layers, a fill below and a thin outline above, with the frame's children in
 * between. CardFrame paints the fill itself and keeps the outline in a child widget, which it
 * stretches over its own area and lifts to the top whenever an event may have changed the size or
 * the order of children. Colours are read from the theme at paint time, so an appearance change
 * needs only a repaint.
 */
#include "Support/CardSurface.h"
#include "Support/ContinuousCorners.h"

#include "Support/Appearance.h"
#include "Support/Theme.h"

#include <QChildEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace vellora {

namespace Card {

void paintBackground(QPainter &painter, const QRectF &rect, double radius, double hover)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath path = continuousRoundedRect(rect, radius);
    const double f = std::clamp(hover, 0.0, 1.0);
    const QColor plain = Theme::card().color();
    const QColor hovered = Theme::cardHover().color();
    const auto mix = [f](float a, float b) { return float(a + (b - a) * f); };
    painter.fillPath(path,
                     QColor::fromRgbF(mix(plain.redF(), hovered.redF()), mix(plain.greenF(), hovered.greenF()),
                                      mix(plain.blueF(), hovered.blueF()), mix(plain.alphaF(), hovered.alphaF())));
    painter.restore();
}

void paintBorder(QPainter &painter, const QRectF &rect, double radius)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // A one-pixel pen straddles its path, so the path moves in by half a pixel to keep the stroke
    // inside the rectangle. The radius shrinks by the same half, 12 to 11.5, to follow the fill's
    // edge.
    const QPainterPath path = continuousRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5);
    painter.setPen(QPen(Theme::cardBorder().color(), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
    painter.restore();
}

} // namespace Card

CardBorder::CardBorder(double radius, QWidget *parent) : QWidget(parent), m_radius(radius)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
}

void CardBorder::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    Card::paintBorder(painter, QRectF(rect()), m_radius);
}

CardFrame::CardFrame(double radius, QWidget *parent) : QWidget(parent), m_radius(radius)
{
    m_border = new CardBorder(radius, this);
    connect(&Appearance::shared(), &Appearance::changed, this, [this] {
        update();
        m_border->update();
    });
}

void CardFrame::setHover(bool hover)
{
    m_hover = hover;
    update();
}

void CardFrame::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    Card::paintBackground(painter, QRectF(rect()), m_radius, m_hover);
}

bool CardFrame::event(QEvent *event)
{
    const bool handled = QWidget::event(event);
    switch (event->type()) {
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::ChildAdded:
    case QEvent::LayoutRequest:
        placeBorder();
        break;
    default:
        break;
    }
    return handled;
}

void CardFrame::placeBorder()
{
    // Creating the border in the constructor already sends ChildAdded to this frame, before
    // m_border is assigned.
    if (!m_border)
        return;
    m_border->setGeometry(rect());
    m_border->raise();
}

} // namespace vellora
