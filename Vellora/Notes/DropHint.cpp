/*
 * Paints the whole hint in one pass: a tinted shape with a dashed outline, then a symbol and a
 * line of text centred as a group. It keeps no state, since colours and font are read on each
 * paint.
 */
#include "Notes/DropHint.h"

#include "Support/AccentStore.h"
#include "Support/ContinuousCorners.h"
#include "Support/IconButton.h"
#include "Support/Symbols.h"
#include "Support/Theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

using namespace Qt::StringLiterals;

namespace vellora {

DropHint::DropHint(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
}

void DropHint::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    // Half of the 2-wide pen falls outside the path, so pulling it in by 1 keeps the stroke within
    // the inset area.
    const QPainterPath shape = continuousRoundedRect(area.adjusted(1, 1, -1, -1), 12);
    painter.fillPath(shape, AccentStore::shared().color(0.12).color());
    QPen pen(AccentStore::shared().color(1).color(), 2);
    pen.setDashPattern({3, 2}); // 6 drawn, 4 left out, in units of the 2-point width
    painter.strokePath(shape, pen);

    const QFont font = Theme::bodyMedium();
    const QString text = u"松开导入 Markdown 或录音"_s;
    const QFontMetricsF metrics(font);
    // pixelSize() is -1 for a font sized in points; 13 is used then.
    const double side = symbolSide(font.pixelSize() > 0 ? font.pixelSize() : 13);
    const double width = side + 6 + metrics.horizontalAdvance(text);
    // Centres symbol, gap and text together: 16 + 6 + 180 is 202, so drawing starts 101 left of
    // the centre.
    const QPointF origin(area.center().x() - width / 2, area.center().y());
    const QColor accent = AccentStore::shared().color(1).color();
    Symbols::paint(painter, QRectF(origin.x(), origin.y() - side / 2, side, side), u"square.and.arrow.down"_s, accent);
    painter.setFont(font);
    painter.setPen(accent);
    painter.drawText(QRectF(origin.x() + side + 6, area.top(), width, area.height()), Qt::AlignVCenter | Qt::AlignLeft,
                     text);
}

} // namespace vellora
