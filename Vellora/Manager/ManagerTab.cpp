/*
 * Maps each manager tab to its stored name, its title and its icon name through one table. Lookups
 * by tab index the table directly, while the lookup by name scans it.
 */
#include "Manager/ManagerTab.h"

namespace vellora {

namespace {

struct TabText {
    ManagerTab tab;
    const char16_t *raw;
    const char16_t *title;
    const char16_t *icon;
};

const TabText tabTexts[] = {
    {ManagerTab::meetings, u"meetings", u"会议日程", u"calendar"},
    {ManagerTab::notes, u"notes", u"会议纪要", u"doc.text"},
    {ManagerTab::todos, u"todos", u"待办清单", u"checklist"},
    {ManagerTab::inspirations, u"inspirations", u"灵感日记", u"sparkles"},
    {ManagerTab::duo, u"duo", u"Duo 笔记", u"square.and.pencil"},
    {ManagerTab::universe, u"universe", u"我的宇宙", u"circle.hexagongrid"},
    {ManagerTab::settings, u"settings", u"设置", u"gearshape"},
    {ManagerTab::help, u"help", u"使用帮助", u"questionmark.circle"},
};

const TabText &textOf(ManagerTab tab)
{
    return tabTexts[int(tab)];
}

} // namespace

const QList<ManagerTab> &allManagerTabs()
{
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
    return QString::fromUtf16(textOf(tab).raw);
}

// The match is exact and case-sensitive. Unknown text gives nullopt, as does the empty key
// ManagerRoot holds before its first page.
std::optional<ManagerTab> managerTabFromRawValue(const QString &raw)
{
    for (const TabText &text : tabTexts)
        if (raw == QString::fromUtf16(text.raw))
            return text.tab;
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
