/*
 * Builds a one-segment spline that ends at (1, 1), where an easing curve must end.
 */
#include "Support/Easing.h"

#include <QPointF>

namespace vellora {

QEasingCurve bubbleEasing()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.22, 1), QPointF(0.36, 1), QPointF(1, 1));
    return curve;
}

} // namespace vellora
