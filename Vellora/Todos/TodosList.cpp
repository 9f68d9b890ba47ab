/*
 * Turns the flat list of to-dos into what the page shows: filtered by tab and search, open items
 * grouped by due date, finished ones in a section at the end. The functions keep no state and work
 * on copies, so the caller's list is never reordered. listing drives the rest: visible filters
 * first, and openGroups and doneItems then each take their half of that result. tabCount and
 * recentAssignees stand apart and read the full list.
 */
#include "Todos/TodosList.h"

#include "Support/Fmt.h"

#include <QHash>
#include <QSet>

#include <algorithm>

using namespace Qt::StringLiterals;
using halvero::TodoItem;
using halvero::TodoOwner;

namespace vellora {

QString rawValue(TodoTab tab)
{
    // There is no default case, so compilers that check enum switches can warn when a new tab
    // lacks a label.
    switch (tab) {
    case TodoTab::all: return u"全部"_s;
    case TodoTab::mine: return u"我负责的"_s;
    case TodoTab::others: return u"别人交付我的"_s;
    }
    return {};
}

QString rawValue(TodoStatus status)
{
    switch (status) {
    case TodoStatus::all: return u"全部状态"_s;
    case TodoStatus::open: return u"未完成"_s;
    case TodoStatus::done: return u"已完成"_s;
    }
    return {};
}

namespace TodosList {

namespace {

// Spaces of every kind (the full-width one too) and tabs; a line break is
// part of what the user typed.
QString trimmedSearch(const QString &search)
{
    // A tab is a control character to Unicode, not a space separator, so it has to be named here.
    const auto blank = [](QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; };
    qsizetype begin = 0;
    qsizetype end = search.size();
    while (begin < end && blank(search[begin]))
        ++begin;
    while (end > begin && blank(search[end - 1]))
        --end;
    return search.mid(begin, end - begin);
}

QDateTime completion(const TodoItem &item)
{
    // A finished item without a completion time is dated by its creation, for both the cutoff and
    // the order in doneItems.
    return item.completed.value_or(item.created);
}

} // namespace

bool keeps(TodoTab tab, const TodoItem &item)
{
    switch (tab) {
    case TodoTab::all: return true;
    case TodoTab::mine: return item.owner == TodoOwner::me;
    case TodoTab::others: return item.owner == TodoOwner::others;
    }
    return true;
}

QList<TodoItem> visible(const QList<TodoItem> &items, TodoTab tab, const QString &search)
{
    const QString q = trimmedSearch(search);
    QList<TodoItem> kept;
    for (const TodoItem &item : items) {
        if (!keeps(tab, item))
            continue;
        // One match in the title, the assignee or the source's title is enough; a blank search
        // keeps the whole tab.
        if (!q.isEmpty() && !item.title.contains(q, Qt::CaseInsensitive)
            && !item.assignee.value_or(QString()).contains(q, Qt::CaseInsensitive)
            && !(item.source && item.source->noteTitle.contains(q, Qt::CaseInsensitive)))
            continue;
        kept.append(item);
    }
    return kept;
}

QList<std::pair<QString, QList<TodoItem>>> openGroups(const QList<TodoItem> &visible)
{
    QList<TodoItem> open;
    for (const TodoItem &item : visible)
        if (!item.done)
            open.append(item);
    // Dated items come before undated ones, the earliest due first. Equal due dates, and items
    // without one, put the newest creation first.
    std::stable_sort(open.begin(), open.end(), [](const TodoItem &a, const TodoItem &b) {
        if (a.due && b.due)
            return *a.due == *b.due ? a.created > b.created : *a.due < *b.due;
        if (a.due || b.due)
            return bool(a.due);
        return a.created > b.created;
    });
    QHash<QString, QList<TodoItem>> byGroup;
    for (const TodoItem &item : std::as_const(open))
        byGroup[Fmt::todoGroup(item)].append(item);
    QList<std::pair<QString, QList<TodoItem>>> groups;
    for (const QString &title : Fmt::todoGroupOrder())
        if (const auto it = byGroup.constFind(title); it != byGroup.cend())
            groups.append({title, *it});
    return groups;
}

QList<TodoItem> doneItems(const QList<TodoItem> &visible, bool all, const QDateTime &now)
{
    // An item completed exactly at the cutoff still counts as recent.
    const QDateTime cutoff = Fmt::cal().addingDays(-7, now);
    QList<TodoItem> done;
    for (const TodoItem &item : visible)
        if (item.done && (all || completion(item) >= cutoff))
            done.append(item);
    std::stable_sort(done.begin(), done.end(),
                     [](const TodoItem &a, const TodoItem &b) { return completion(a) > completion(b); });
    return done;
}

QStringList recentAssignees(const QList<TodoItem> &items)
{
    // The pointers lead into items, which must stay unchanged until the names are copied out.
    QList<const TodoItem *> sorted;
    sorted.reserve(items.size());
    for (const TodoItem &item : items)
        sorted.append(&item);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const TodoItem *a, const TodoItem *b) { return a->created > b->created; });
    QStringList names;
    QSet<QString> seen;
    for (const TodoItem *item : std::as_const(sorted)) {
        // Names are compared exactly, so two spellings that differ in case are both listed.
        if (!item->assignee || item->assignee->isEmpty() || seen.contains(*item->assignee))
            continue;
        seen.insert(*item->assignee);
        names.append(*item->assignee);
    }
    return names;
}

int tabCount(const QList<TodoItem> &items, TodoTab tab)
{
    // Counts open items only, whatever search or status the page has set.
    return int(std::count_if(items.cbegin(), items.cend(),
                             [tab](const TodoItem &item) { return !item.done && keeps(tab, item); }));
}

TodoListing listing(const QList<TodoItem> &items, TodoTab tab, TodoStatus status, const QString &search, bool allDone,
                    const QDateTime &now)
{
    const QList<TodoItem> shown = visible(items, tab, search);
    TodoListing result;
    if (status != TodoStatus::done)
        for (auto &[title, group] : openGroups(shown))
            result.sections.append({title, group, title == u"已逾期"_s});
    // The finished status lifts the seven-day limit even when allDone is false.
    const bool everyDone = status == TodoStatus::done || allDone;
    QList<TodoItem> done;
    if (status != TodoStatus::open)
        done = doneItems(shown, everyDone, now);
    if (result.sections.isEmpty() && done.isEmpty()) {
        result.empty = true;
        result.filtered = !items.isEmpty();
        return result;
    }
    if (!done.isEmpty())
        result.sections.append({everyDone ? u"已完成"_s : u"办完的（最近 7 天）"_s, done, false});
    // The button follows the done section; under "未完成" there is none, and
    // a button there would show nothing when pressed.
    if (status == TodoStatus::all && !allDone) {
        // With 5 finished items shown and 2 of them recent, olderDone is 3.
        const int all = int(std::count_if(shown.cbegin(), shown.cend(), [](const TodoItem &i) { return i.done; }));
        result.olderDone = all - int(done.size());
    }
    return result;
}

} // namespace TodosList
} // namespace vellora
