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
    // The corners are rounded by a stroke in the fill's colour; the corner
    // points sit in from the square's edge by its half width.
    const double corner = s * 0.06;
    QPainterPath triangle;
    triangle.moveTo(s * 0.5, s * 0.03 + corner);
    triangle.lineTo(s * 0.97 - corner, s * 0.94 - corner);
    triangle.lineTo(s * 0.03 + corner, s * 0.94 - corner);
    triangle.closeSubpath();
    const QColor amber(0xF5, 0xB7, 0x2F);
    painter.setPen(QPen(amber, corner * 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(amber);
    painter.drawPath(triangle);
    const QColor mark(0x2B, 0x22, 0x10);
    painter.setPen(QPen(mark, s * 0.095, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(s * 0.5, s * 0.37), QPointF(s * 0.5, s * 0.64));
    painter.setPen(Qt::NoPen);
    painter.setBrush(mark);
    painter.drawEllipse(QPointF(s * 0.5, s * 0.8), s * 0.058, s * 0.058);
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
