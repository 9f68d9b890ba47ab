#pragma once

#include <QList>

#include <optional>

namespace halvero {

// The remote's focus geometry: which control comes next in reading order.
namespace RemoteNav {

// A control's place with y growing downwards.
struct Place {
    double top = 0;
    double left = 0;
    double height = 0;
};

// Indices of the places in reading order: rows from top to bottom, a place
// joining a row while its vertical centre lies within half the smaller height
// of the row's first place; left to right within a row.
QList<int> readingOrder(const QList<Place> &places);

// The index the focus moves to: none for an empty list; without a current
// position (or one outside the list) the last for a negative step, else the
// first; otherwise current + step kept inside the list.
std::optional<int> moveFocus(int count, std::optional<int> current, int step);

} // namespace RemoteNav
} // namespace halvero
