/*
 * Paints a dashed box with a pencil and the prompt centred in it, and leaves click handling and
 * the storage of the text to QAbstractButton.
 */
#include "Writing/BlankPrompt.h"

#include "Support/Appearance.h"
#include "Support/ContinuousCorners.h"
#include "Support/IconButton.h"
#include "Support/Symbols.h"
#include "Support/Theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace vellora {

BlankPrompt::BlankPrompt(const QString &text, QWidget *parent) : QAbstractButton(parent)
{
    setText(text);
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(120);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(&Appearance::shared(), &Appearance::changed, this, qOverload<>(&QWidget::update));
}

QSize BlankPrompt::sizeHint() const
{
    return QSize(300, 120);
}

void BlankPrompt::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(Theme::cardBorder().color(), 1);
    // Dash lengths count in pen widths, so with a width of 1 these are dashes of 5 and gaps of 4.
    pen.setDashPattern({5, 4});
    painter.setPen(pen);
    // The pen straddles the path, so insetting by half its width keeps the border inside the
    // widget instead of clipped at the edge.
    painter.drawPath(continuousRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius));
    const QColor colour = Theme::text3().color();
    const QFont font = Theme::body();
    const double side = symbolSide(13);
    const double textWidth = QFontMetricsF(font).horizontalAdvance(text());
    // Symbol, gap of 6 and text are centred as one group. In a width of 300, a symbol of 15 and a
    // text of 100 start at (300 - 15 - 6 - 100) / 2 = 89.5.
    const double x = (width() - side - 6 - textWidth) / 2;
    Symbols::paint(painter, QRectF(x, (height() - side) / 2, side, side), QStringLiteral("square.and.pencil"), colour);
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(QRectF(x + side + 6, 0, textWidth + 2, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

} // namespace vellora
