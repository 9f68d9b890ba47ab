#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>
#include <set>

namespace halvero {

// Geometry of the fan menu beside the ball: a bowed, tilted column of
// drawers on one side. Screen coordinates with y growing upward; a QRectF's
// y() is its lower edge here.
struct FanLayout {
    enum class Side { left, right };

    struct Result {
        Side side = Side::left;
        QList<QRectF> frames;   // unrotated, top item first
        QList<QPointF> anchors; // midpoint of each drawer's edge facing the ball, rotated
        QList<double> angles;   // radians, about each frame's centre

        Result() = default;
        // A tilt list that does not match the frames is replaced by zeros.
        Result(Side side, QList<QRectF> frames, QList<QPointF> anchors, QList<double> angles);

        // The point at `offset` from the centre of item i after its rotation.
        QPointF rotated(int i, QPointF offset) const;

        bool operator==(const Result &) const = default;
    };

    static Result compute(QPointF center, double ballRadius, const QList<QSizeF> &sizes, const std::set<int> &gapsAfter,
                          const QRectF &screen, double spacing, double groupGap, double reach, double bulge,
                          double maxTilt, double margin);

    // Inside the ball, an item or the corridor between them.
    static bool contains(QPointF point, QPointF center, double ballRadius, const Result &layout, double slack);
    // The item under the point; of overlapping items the one whose centre
    // line is nearest, the earlier on a tie.
    static std::optional<int> itemAt(QPointF point, const Result &layout, double slack);
};

} // namespace halvero
