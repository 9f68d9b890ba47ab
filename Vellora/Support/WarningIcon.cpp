#include "Support/WarningIcon.h"

#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>

#include <algorithm>

namespace vellora {

namespace {

// An amber triangle with rounded corners and a dark exclamation mark, the
// warning sign people know, on a square of `side` points.
QPixmap warningPixmap(int side, double ratio)
{
    QPixmap pixmap(QSize(side, side) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const double s = side;
    const double corner = s * 0.09;
    QPainterPath triangle;
    triangle.moveTo(s * 0.5, s * 0.1);
    triangle.lineTo(s * 0.95, s * 0.88);
    triangle.lineTo(s * 0.05, s * 0.88);
    triangle.closeSubpath();
    // A stroke as wide as twice the corner, in the fill's colour, rounds the
    // corners; the triangle is inset by as much to keep its size.
    painter.setPen(QPen(QColor(0xF5, 0xB7, 0x2F), corner * 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(QColor(0xF5, 0xB7, 0x2F));
    const QPointF centre(s * 0.5, s * 0.62);
    painter.translate(centre);
    painter.scale(0.86, 0.86);
    painter.translate(-centre);
    painter.drawPath(triangle);
    painter.resetTransform();
    const QColor mark(0x2B, 0x22, 0x10);
    painter.setPen(QPen(mark, s * 0.095, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(s * 0.5, s * 0.38), QPointF(s * 0.5, s * 0.62));
    painter.setPen(Qt::NoPen);
    painter.setBrush(mark);
    painter.drawEllipse(QPointF(s * 0.5, s * 0.76), s * 0.055, s * 0.055);
    return pixmap;
}

} // namespace

void setWarningIcon(QMessageBox *box)
{
    // As large as the style's picture shows, so that the alert keeps its
    // layout.
    QStyle *style = box->style();
    const int metric = style->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, box);
    const QSize shown = style->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, box).actualSize(QSize(metric, metric));
    const int side = shown.isValid() && !shown.isEmpty() ? std::min(shown.width(), shown.height()) : metric;
    box->setIconPixmap(warningPixmap(side, box->devicePixelRatioF()));
}

} // namespace vellora
