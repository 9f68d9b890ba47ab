/*
 * Pure decisions for getting around by remote key: the order in which controls on screen follow
 * each other, the index the focus takes next, and the single layer the back key closes. Each
 * function works from its arguments alone and keeps no state between calls.
 */
#include "remote/RemoteNav.h"

#include <algorithm>
#include <cmath>

namespace halvero::RemoteNav {

QList<int> readingOrder(const QList<Place> &places)
{
    auto centre = [&](int i) { return places[i].top + places[i].height / 2; };
    QList<int> byCentre;
    for (int i = 0; i < places.size(); ++i)
        byCentre.append(i);
    std::stable_sort(byCentre.begin(), byCentre.end(), [&](int a, int b) { return centre(a) < centre(b); });

    QList<QList<int>> rows;
    for (int i : byCentre) {
        if (!rows.isEmpty()) {
            // Ascending centres mean only the newest row can still match. Measuring from its first
            // place, not its latest, keeps a staircase of slightly lower places from chaining into
            // one row.
            const int first = rows.last().first();
            const double tolerance = std::min(places[first].height, places[i].height) / 2;
            // With heights of 40, centres 20 and 39 share a row (19 < 20), while 20 and 40 do not.
            if (std::abs(centre(i) - centre(first)) < tolerance) {
                rows.last().append(i);
                continue;
            }
        }
        rows.append(QList<int>{i});
    }

    QList<int> order;
    for (QList<int> &row : rows) {
        std::stable_sort(row.begin(), row.end(), [&](int a, int b) { return places[a].left < places[b].left; });
        order.append(row);
    }
    return order;
}

std::optional<int> moveFocus(int count, std::optional<int> current, int step)
{
    if (count < 1)
        return std::nullopt;
    if (!current || *current < 0 || *current >= count)
        return step < 0 ? count - 1 : 0;
    // The count check above keeps these bounds valid: count 5, current 3, step 4 gives 4.
    return std::clamp(*current + step, 0, count - 1);
}

BackStep back(const State &state)
{
    if (state.modal)
        return BackStep::closeModal;
    if (state.settings)
        return BackStep::closeSettings;
    if (state.detail)
        return BackStep::closeDetail;
    if (state.contentFocused)
        return BackStep::leaveContent;
    if (state.hasHistory)
        return BackStep::previousPage;
    if (state.fullScreen)
        return BackStep::exitFullScreen;
    return BackStep::minimize;
}

} // namespace halvero::RemoteNav
