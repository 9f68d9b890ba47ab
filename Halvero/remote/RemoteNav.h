#pragma once

#include <QList>

#include <algorithm>
#include <optional>

namespace halvero {

// The remote's navigation rules: the back chain, stepping through lists and
// which control comes next in reading order.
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

// What is in front of the manager window, for the back key.
struct State {
    bool modal = false;          // a sheet or child window
    bool settings = false;       // the settings overlay
    bool detail = false;         // an open minutes record
    bool contentFocused = false; // a control of the front layer holds the focus
    bool hasHistory = false;     // pages to go back to
    bool fullScreen = false;
    bool operator==(const State &) const = default;
};

enum class BackStep { closeModal, closeSettings, closeDetail, leaveContent, previousPage, exitFullScreen, minimize };

// The back key peels the front-most thing off first and minimises last.
BackStep back(const State &state);

// The value a selection moves to: none for an empty list, the first when
// nothing (or something not listed) is selected, else current + step kept
// inside the list; it never wraps.
template <typename T>
std::optional<T> step(const QList<T> &values, const std::optional<T> &current, int by)
{
    if (values.isEmpty())
        return std::nullopt;
    const qsizetype at = current ? values.indexOf(*current) : -1;
    if (at < 0)
        return values.first();
    const qsizetype to = std::clamp<qsizetype>(at + by, 0, values.size() - 1);
    return values[to];
}

} // namespace RemoteNav
} // namespace halvero
