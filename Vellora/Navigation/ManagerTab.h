#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace vellora {

// The pages of the manager window, in sidebar order.
enum class ManagerTab { meetings, notes, todos, inspirations, duo, universe, settings, help };

// Every page, in sidebar order.
const QList<ManagerTab> &allManagerTabs();
// The case name, which is also what the developer modes write.
QString rawValue(ManagerTab tab);
// None for a text that names no page.
std::optional<ManagerTab> managerTabFromRawValue(const QString &raw);
// What the sidebar and the menus call the page.
QString title(ManagerTab tab);
// The symbol name drawn beside the title.
QString icon(ManagerTab tab);

} // namespace vellora
