/*
 * Measures and draws text buttons from one style value, and wraps that style in a clickable
 * widget. The setters change the style and request a repaint, plus a new layout where the size
 * depends on the change. sizeFor and symbolRect use the same font, symbol side and spacing, so the
 * room reserved matches what paint fills. While busy, paint leaves the symbol's place empty and a
 * child spinner is moved over it.
 */
#include "Support/AppButton.h"
#include "Support/ContinuousCorners.h"

#include "Support/Appearance.h"
#include "Support/IconButton.h"
#include "Support/Spinner.h"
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
    // A regular label 40.3 wide gives 40.3 + 2 * 14 = 68.3, rounded up to 69 so the text keeps its
    // full width. Busy reserves the symbol's room even when no symbol is set.
    double width = QFontMetricsF(font()).horizontalAdvance(label) + 2 * horizontalPadding();
    if (!symbol.isEmpty() || busy)
        width += symbolSide(font().pixelSize()) + symbolSpacing;
    return QSize(int(std::ceil(width)), int(height()));
}

void AppButtonStyle::paint(QPainter &painter, const QRectF &rect, const QString &label, bool enabled,
                           bool pressed) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // One opacity covers fill, border, symbol and label, so a disabled button fades as a whole.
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
    if (symbol.isEmpty() && !busy) {
        painter.drawText(rect, Qt::AlignCenter, label);
    } else {
        const QRectF place = symbolRect(rect, label);
        if (!busy)
            Symbols::paint(painter, place, symbol, ink);
        const double textWidth = QFontMetricsF(font()).horizontalAdvance(label);
        // The extra pixel keeps a fractional text width from clipping the last letter.
        painter.drawText(QRectF(place.right() + symbolSpacing, rect.top(), textWidth + 1, rect.height()),
                         Qt::AlignVCenter | Qt::AlignLeft, label);
    }
    painter.restore();
}

QRectF AppButtonStyle::symbolRect(const QRectF &rect, const QString &label) const
{
    const double side = symbolSide(font().pixelSize());
    const double textWidth = QFontMetricsF(font()).horizontalAdvance(label);
    // Symbol, gap and label are centred as one group: with a side of 14 and a text width of 40,
    // the group is 59 wide and starts 29.5 left of the centre.
    const double left = rect.center().x() - (side + symbolSpacing + textWidth) / 2;
    return QRectF(left, rect.center().y() - side / 2, side, side);
}

AppButton::AppButton(const QString &text, bool prominent, QWidget *parent) : QAbstractButton(parent)
{
    m_style.prominent = prominent;
    setText(text);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Colours are resolved while painting, so a repaint is enough to follow a change of look.
    connect(&Appearance::shared(), &Appearance::changed, this, qOverload<>(&QWidget::update));
}

void AppButton::setProminent(bool prominent)
{
    // Prominence changes colours only, so the layout is not asked for a new size.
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

void AppButton::setBusy(bool busy)
{
    if (busy == m_style.busy)
        return;
    m_style.busy = busy;
    // Built on the first busy state, then only shown and hidden.
    if (busy && !m_spinner) {
        Spinner::Style look;
        look.side = int(symbolSide(m_style.font().pixelSize()));
        // The label's ink as a busy, disabled button shows it.
        look.colour = (m_style.prominent ? Theme::canvas() : Theme::text())
                          .withAlpha(AppButtonStyle::opacity(isEnabled(), false));
        m_spinner = new Spinner(look, this);
        // Clicks on the spinner fall through to the button beneath it.
        m_spinner->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    if (m_spinner)
        m_spinner->setVisible(busy);
    // Needs the busy flag set above, since placeSpinner does nothing while the button is idle.
    placeSpinner();
    updateGeometry();
    update();
}

void AppButton::placeSpinner()
{
    if (!m_spinner || !m_style.busy)
        return;
    const QRectF place = m_style.symbolRect(QRectF(rect()), text());
    m_spinner->move(QPointF(place.center() - QPointF(m_spinner->width() / 2.0, m_spinner->height() / 2.0)).toPoint());
}

void AppButton::resizeEvent(QResizeEvent *event)
{
    QAbstractButton::resizeEvent(event);
    placeSpinner();
}

QSize AppButton::sizeHint() const
{
    return m_style.sizeFor(text());
}

void AppButton::paintEvent(QPaintEvent *)
{
    // The label may have changed since the spinner was placed.
    placeSpinner();
    QPainter painter(this);
    m_style.paint(painter, QRectF(rect()), text(), isEnabled(), isDown());
}

} // namespace vellora
