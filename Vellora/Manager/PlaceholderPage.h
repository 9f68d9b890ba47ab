#pragma once

#include "Navigation/ManagerTab.h"

#include <QWidget>

namespace vellora {

class SettingsStore;

// Stands in for a page that does not exist yet: a sleeping ball, the page's
// title and a line saying the page is still being made.
class PlaceholderPage : public QWidget {
    Q_OBJECT

public:
    PlaceholderPage(ManagerTab tab, SettingsStore &settings, QWidget *parent = nullptr);

    ManagerTab tab() const { return m_tab; }

private:
    ManagerTab m_tab;
};

} // namespace vellora
