#pragma once

#include "Ball/FanItem.h"
#include "Navigation/ManagerTab.h"

#include <QList>
#include <QObject>

#include <functional>

class QAction;
class QMenu;

namespace vellora {

class SettingsStore;

// Where the menus lead. A destination stays empty until the object behind it
// exists; entries that lead nowhere yet are left out of the menus.
struct MenuDestinations {
    std::function<void()> startListening;          // the conversation's listening turn
    std::function<void(ManagerTab)> showManager;   // the manager window on a page
    std::function<void()> quit;
};

// The status menu, the ball's fan entries and the application-wide commands.
namespace AppMenus {

// Fills the (emptied) menu with the status entries, reading the ball's
// visibility now, so the menu is current each time it opens.
void fillStatusMenu(QMenu &menu, SettingsStore &settings, const MenuDestinations &destinations);
// The fan entries, with new identifiers on every call.
QList<FanItem> fanItems(SettingsStore &settings, const MenuDestinations &destinations);

} // namespace AppMenus

// The application's window and editing commands: Ctrl+W closes the active
// window and Ctrl+Q quits from any window; the editing entries act on the
// focused text widget (whose own keys already do the same).
class MainMenu : public QObject {
    Q_OBJECT

public:
    MainMenu(std::function<void()> quit, QObject *parent = nullptr);
    ~MainMenu() override;

    QMenu *applicationMenu() const { return m_applicationMenu; }
    QMenu *editMenu() const { return m_editMenu; }
    // Both menus' actions, in order.
    QList<QAction *> actions() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QMenu *m_applicationMenu;
    QMenu *m_editMenu;
    QAction *m_close;
    QAction *m_quit;
};

} // namespace vellora
