/*
 * Looks up a tab's title, icon and raw name in two constant tables indexed by the enum's value.
 * The rows of both must therefore follow the enum's order from zero, as no lookup checks its
 * index. The list of all tabs comes from the first table, and a raw name is turned back into a tab
 * by walking that list.
 */
#include "Navigation/ManagerTab.h"

namespace vellora {

namespace {

// Symbol name first: the symbol check reads the lines of such tables.
struct TabText {
    const char16_t *icon;
    const char16_t *title;
    ManagerTab tab;
};

const TabText tabTexts[] = {
    {u"calendar", u"会议日程", ManagerTab::meetings},
    {u"doc.text", u"会议纪要", ManagerTab::notes},
    {u"checklist", u"待办清单", ManagerTab::todos},
    {u"sparkles", u"灵感日记", ManagerTab::inspirations},
    {u"square.and.pencil", u"Duo 笔记", ManagerTab::duo},
    {u"circle.hexagongrid", u"我的宇宙", ManagerTab::universe},
    {u"gearshape", u"设置", ManagerTab::settings},
    {u"questionmark.circle", u"使用帮助", ManagerTab::help},
};

// The case names, in the same order.
const char16_t *const rawValues[] = {
    u"meetings", u"notes", u"todos", u"inspirations", u"duo", u"universe", u"settings", u"help",
};

const TabText &textOf(ManagerTab tab)
{
    return tabTexts[int(tab)];
}

} // namespace

const QList<ManagerTab> &allManagerTabs()
{
    // Built on the first call and shared afterwards, in the order of the table's rows.
    static const QList<ManagerTab> tabs = [] {
        QList<ManagerTab> list;
        for (const TabText &text : tabTexts)
            list.append(text.tab);
        return list;
    }();
    return tabs;
}

QString rawValue(ManagerTab tab)
{
    return QString::fromUtf16(rawValues[int(tab)]);
}

std::optional<ManagerTab> managerTabFromRawValue(const QString &raw)
{
    // The comparison is exact, case included: "notes" finds its tab, "Notes" gives nullopt.
    for (ManagerTab tab : allManagerTabs())
        if (raw == rawValue(tab))
            return tab;
    return std::nullopt;
}

QString title(ManagerTab tab)
{
    return QString::fromUtf16(textOf(tab).title);
}

QString icon(ManagerTab tab)
{
    return QString::fromUtf16(textOf(tab).icon);
}

} // namespace vellora
