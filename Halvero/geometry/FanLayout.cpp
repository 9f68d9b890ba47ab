/*
 * Lays the menu items out as a bowed column beside the ball and answers which item, if any, a
 * point hits. compute() picks the side, stacks the items, then bends and tilts them; the hit tests
 * take its result and undo each item's tilt instead of rotating the frames. Frames are therefore
 * stored unrotated, and frames and angles must be read together by index.
 */
#include "geometry/FanLayout.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace halvero {

namespace {

// The upper edge here, since y grows upward, although QRectF calls the same value bottom().
double maxY(const QRectF &r) { return r.y() + r.height(); }
double maxX(const QRectF &r) { return r.x() + r.width(); }
double midX(const QRectF &r) { return r.x() + r.width() / 2; }
double midY(const QRectF &r) { return r.y() + r.height() / 2; }

// The point relative to the item's centre, turned into the item's own axes:
// along (first) and across (second).
std::pair<double, double> local(QPointF point, const QRectF &frame, double angle)
{
    const double dx = point.x() - midX(frame);
    const double dy = point.y() - midY(frame);
    // The inverse of Result::rotated(), where a positive angle turns clockwise on screen; a sign
    // changed in one must change in the other.
    return {std::cos(angle) * dx - std::sin(angle) * dy, std::cos(angle) * dy + std::sin(angle) * dx};
}

bool inItem(QPointF point, const QRectF &frame, double angle, double slack)
{
    const auto [along, across] = local(point, frame, angle);
    return std::abs(along) <= frame.width() / 2 + slack && std::abs(across) <= frame.height() / 2 + slack;
}

} // namespace

FanLayout::Result::Result(Side side, QList<QRectF> frames, QList<QPointF> anchors, QList<double> angles)
    : side(side)
    , frames(std::move(frames))
    , anchors(std::move(anchors))
    , angles(std::move(angles))
{
    // The parameters share the members' names and have been moved from, so this-> is needed to
    // reach the real lists.
    if (this->angles.size() != this->frames.size())
        this->angles = QList<double>(this->frames.size(), 0.0);
}

QPointF FanLayout::Result::rotated(int i, QPointF offset) const
{
    const QRectF &frame = frames.at(i);
    const double a = angles.at(i);
    return {midX(frame) + offset.x() * std::cos(a) + offset.y() * std::sin(a),
            midY(frame) - offset.x() * std::sin(a) + offset.y() * std::cos(a)};
}

FanLayout::Result FanLayout::compute(QPointF center, double ballRadius, const QList<QSizeF> &sizes,
                                     const std::set<int> &gapsAfter, const QRectF &screen, double spacing,
                                     double groupGap, double reach, double bulge, double maxTilt, double margin)
{
    const int n = int(sizes.size());
    if (n == 0)
        return Result(Side::left, {}, {}, {});

    double maxW = 0;
    for (const QSizeF &size : sizes)
        maxW = std::max(maxW, size.width());
    const double R = ballRadius + reach;
    const double needed = R + bulge + maxW + margin;
    const double roomLeft = center.x() - screen.x();
    const double roomRight = maxX(screen) - center.x();

    // A ball right of the screen's middle opens the fan to the left, any other to the right,
    // including one exactly on the middle.
    Side side = Side::right;
    if (center.x() > midX(screen) && !(needed > roomLeft && roomRight > roomLeft))
        side = Side::left;
    else if (needed > roomRight)
        side = roomLeft <= roomRight ? Side::right : Side::left;

    QList<double> offsets;
    double total = 0;
    for (int k = 0; k < n; ++k) {
        const double h = sizes[k].height();
        // Offsets run from the column's top down to each item's middle. Two items of height 30
        // with spacing 6 and a group gap of 10 after item 0 give 15 and 61, total 76. A gap after
        // the last item is ignored.
        offsets.append(total + h / 2);
        total += h;
        if (k < n - 1) {
            total += spacing;
            if (gapsAfter.count(k))
                total += groupGap;
        }
    }

    double top = std::min(maxY(screen) - margin, center.y() + total / 2);
    // The lower limit comes last and wins: a column too tall for the screen keeps its bottom item
    // visible and runs over the top.
    top = std::max(top, screen.y() + margin + total);

    QList<double> ys;
    double D = 0;
    for (int k = 0; k < n; ++k) {
        ys.append(top - offsets[k]);
        D = std::max(D, std::abs(ys[k] - center.y()));
    }
    // The extra 24 keeps o below 1 in size, so even the outermost item keeps some bulge and stays
    // under maxTilt.
    const double norm = std::max(D, 1.0) + 24;

    QList<QRectF> frames;
    QList<double> angles;
    for (int k = 0; k < n; ++k) {
        const double w = sizes[k].width();
        const double h = sizes[k].height();
        const double dy = ys[k] - center.y();
        const double o = dy / norm;
        // K is how far the item's nearest edge lies above or below the ball's centre, 0 if the
        // item spans it. At that height the circle of radius R is sqrt(R² − K²) wide to one side:
        // 80 for R = 100 and K = 60. Taking the larger distance keeps the untilted frame out of
        // the circle.
        const double K = std::max(std::abs(dy) - h / 2, 0.0);
        const double clearance = K >= R ? reach : std::sqrt(R * R - K * K);
        const double distance = std::max(clearance, R + bulge * (1 - o * o));
        const double x = side == Side::right ? center.x() + distance : center.x() - distance - w;
        frames.append(QRectF(x, ys[k] - h / 2, w, h));
        const double angle = o * maxTilt * std::numbers::pi / 180;
        // Mirrored per side, so the edge facing the ball always tips toward the height of the
        // ball's centre.
        angles.append(side == Side::left ? angle : -angle);
    }

    // Anchors are filled in afterwards because rotated() needs the frames and angles in place.
    Result result(side, frames, {}, angles);
    for (int k = 0; k < n; ++k) {
        const double half = side == Side::left ? frames[k].width() / 2 : -frames[k].width() / 2;
        result.anchors.append(result.rotated(k, {half, 0}));
    }
    return result;
}

bool FanLayout::contains(QPointF point, QPointF center, double ballRadius, const Result &layout, double slack)
{
    if (std::hypot(point.x() - center.x(), point.y() - center.y()) <= ballRadius + slack)
        return true;
    if (layout.frames.isEmpty())
        return false;
    QRectF united;
    for (int k = 0; k < layout.frames.size(); ++k) {
        // value() reads a missing angle as 0, so a layout with too few angles is treated as
        // untilted.
        if (inItem(point, layout.frames[k], layout.angles.value(k), slack))
            return true;
        united = k == 0 ? layout.frames[k] : united.united(layout.frames[k]);
    }
    // Extra height lets the pointer travel diagonally to the outer items without leaving the fan.
    united.adjust(0, -20, 0, 20);
    // The corridor runs from the ball's centre to slightly inside the items' near edge. On the
    // right, with centre 100, items from 180 and slack 4, it covers 100 up to but excluding 184.
    const double minX = layout.side == Side::right ? center.x() : maxX(united) - slack;
    const double endX = layout.side == Side::right ? united.x() + slack : center.x();
    const double lowY = united.y() - slack;
    const double highY = maxY(united) + slack;
    return point.x() >= minX && point.x() < endX && point.y() >= lowY && point.y() < highY;
}

std::optional<int> FanLayout::itemAt(QPointF point, const Result &layout, double slack)
{
    std::optional<int> best;
    double bestAcross = 0;
    for (int k = 0; k < layout.frames.size(); ++k) {
        const double angle = layout.angles.value(k);
        if (!inItem(point, layout.frames[k], angle, slack))
            continue;
        // Measured across the item's own tilted axis, so overlapping neighbours with different
        // tilts compare fairly.
        const double across = std::abs(local(point, layout.frames[k], angle).second);
        if (!best || across < bestAcross) {
            best = k;
            bestAcross = across;
        }
    }
    return best;
}

} // namespace halvero
