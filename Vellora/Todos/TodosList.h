#pragma once

#include "records/Todos.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace vellora {

// The owner tabs of the to-do page; the raw value is the tab's title.
enum class TodoTab { all, mine, others };
inline constexpr std::array<TodoTab, 3> allTodoTabs{TodoTab::all, TodoTab::mine, TodoTab::others};
QString rawValue(TodoTab tab);

// The status filter; the raw value is the menu entry.
enum class TodoStatus { all, open, done };
inline constexpr std::array<TodoStatus, 3> allTodoStatuses{TodoStatus::all, TodoStatus::open, TodoStatus::done};
QString rawValue(TodoStatus status);

struct TodoSection {
    QString title;
    QList<halvero::TodoItem> items;
    bool overdue = false; // tinted as a warning
};

// What the list of the page shows for one state of its filters.
struct TodoListing {
    QList<TodoSection> sections;
    // "显示更早完成的 N 条" when N > 0.
    int olderDone = 0;
    // Nothing to show: the empty state, filtered or not.
    bool empty = false;
    bool filtered = false;
};

// The derived lists of the to-do page, computed from the store's items.
namespace TodosList {

bool keeps(TodoTab tab, const halvero::TodoItem &item);
// Tab and search (trimmed of spaces and tabs, not of line breaks); status
// plays no part.
QList<halvero::TodoItem> visible(const QList<halvero::TodoItem> &items, TodoTab tab, const QString &search);
QList<std::pair<QString, QList<halvero::TodoItem>>> openGroups(const QList<halvero::TodoItem> &visible);
// Latest completion first; without allDone only those of the last 7 days.
QList<halvero::TodoItem> doneItems(const QList<halvero::TodoItem> &visible, bool all, const QDateTime &now);
QStringList recentAssignees(const QList<halvero::TodoItem> &items);
int tabCount(const QList<halvero::TodoItem> &items, TodoTab tab);
TodoListing listing(const QList<halvero::TodoItem> &items, TodoTab tab, TodoStatus status, const QString &search,
                    bool allDone, const QDateTime &now);

} // namespace TodosList
} // namespace vellora
