#pragma once

#include "Navigation/ManagerTab.h"

#include <QAbstractButton>
#include <QWidget>

#include <functional>
#include <optional>

namespace vellora {

class AppServices;
class StatusFooter;

// One page row of the sidebar: symbol, title and an optional count.
class SidebarItem : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int rowHeight = 34;
    static constexpr double cornerRadius = 8;

    SidebarItem(ManagerTab tab, QWidget *parent = nullptr);

    ManagerTab tab() const { return m_tab; }
    bool selected() const { return m_selected; }
    void setSelected(bool selected);
    // None or 0: no count.
    std::optional<int> badge() const { return m_badge; }
    void setBadge(std::optional<int> badge);
    bool hover() const { return m_hover; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    ManagerTab m_tab;
    bool m_selected = false;
    std::optional<int> m_badge;
    bool m_hover = false;
};

// The product's name beside a small idle ball, at the top of the sidebar.
class SidebarHeader : public QWidget {
    Q_OBJECT

public:
    explicit SidebarHeader(QWidget *parent = nullptr);
};

// The left column of the manager window: the header, one row per page in
// three groups, and the status footer. Rows only write the hub's state.
class Sidebar : public QWidget {
    Q_OBJECT

public:
    static constexpr int columnWidth = 212;

    explicit Sidebar(AppServices &services, QWidget *parent = nullptr);

    SidebarItem *item(ManagerTab tab) const;
    StatusFooter *footer() const { return m_footer; }
    // What a click on the row of the tab does.
    void activate(ManagerTab tab);
    // The ideas of the current month, 0 without an idea store.
    int thisMonthSparks() const;

private:
    void refresh();

    AppServices &m_services;
    QList<SidebarItem *> m_items;
    StatusFooter *m_footer;
};

} // namespace vellora
