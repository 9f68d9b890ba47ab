/*
 * Builds the status menu and the ball's fan entries from one set of destinations, and provides the
 * window and editing commands for an application without a menu bar. Both builders walk the same
 * page list and skip the listening and page entries while their destination is empty, so they are
 * meant to be run afresh for each opening. The entries hold copies of the destination functions
 * but refer to the settings by reference, so the settings must outlive them. MainMenu keeps its
 * actions in two menus and watches the application's events, turning a matching key press into a
 * trigger of the close or quit action.
 */
#include "App/AppMenus.h"

#include "Support/SettingsStore.h"
#include "Support/Symbols.h"
#include "Support/Theme.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>

namespace vellora {

namespace {

// The manager's pages offered by both menus, after the listening entry.
const ManagerTab pages[] = {
    ManagerTab::meetings, ManagerTab::notes, ManagerTab::todos, ManagerTab::inspirations, ManagerTab::duo,
    ManagerTab::universe,
};

// The connection uses the entry as its context, so the stored function goes away with the entry
// when the menu is cleared. The icon's name is also kept as the entry's data, because the finished
// QIcon no longer tells which symbol it was made from.
QAction *addEntry(QMenu &menu, const QString &title, const QString &icon, std::function<void()> action,
                  const QKeySequence &shortcut = {})
{
    QAction *entry = menu.addAction(title);
    if (!icon.isEmpty()) {
        entry->setIcon(Symbols::icon(icon, Theme::text().color()));
        entry->setData(icon);
    }
    entry->setShortcut(shortcut);
    QObject::connect(entry, &QAction::triggered, entry, [action = std::move(action)] { action(); });
    return entry;
}

} // namespace

namespace AppMenus {

void fillStatusMenu(QMenu &menu, SettingsStore &settings, const MenuDestinations &destinations)
{
    if (destinations.startListening)
        addEntry(menu, QStringLiteral("语音添加会议"), QStringLiteral("mic"), destinations.startListening);
    if (destinations.showManager) {
        // The entries run long after this call returns, so each lambda keeps its own copy of the
        // function and not a reference into the destinations.
        const auto show = destinations.showManager;
        for (const ManagerTab tab : pages)
            addEntry(menu, title(tab), icon(tab), [show, tab] { show(tab); });
        addEntry(menu, QStringLiteral("设置…"), icon(ManagerTab::settings), [show] { show(ManagerTab::settings); },
                 QKeySequence(Qt::CTRL | Qt::Key_Comma));
    }
    // With neither destination filled the menu is still empty here, and a separator would then be
    // its first line.
    if (!menu.isEmpty())
        menu.addSeparator();
    // The wording is fixed as the menu is built, but the action reads the setting again when
    // chosen, so it flips whatever value holds at that moment.
    const bool visible = settings.ballVisible();
    addEntry(menu, visible ? QStringLiteral("隐藏悬浮球") : QStringLiteral("显示悬浮球"),
             visible ? QStringLiteral("eye.slash") : QStringLiteral("eye"),
             [&settings] { settings.setBallVisible(!settings.ballVisible()); });
    menu.addSeparator();
    addEntry(menu, QStringLiteral("退出澜序"), QString(), destinations.quit, QKeySequence(Qt::CTRL | Qt::Key_Q));
}

// Follows the order of the status menu, with a gap flag on an item in place of a separator. The
// shortcut is plain text here; no key is registered by it.
QList<FanItem> fanItems(SettingsStore &settings, const MenuDestinations &destinations)
{
    QList<FanItem> items;
    auto add = [&](const QString &icon, const QString &title, bool gapAfter, std::optional<QString> shortcut,
                   std::function<void()> action) {
        items.append({QUuid::createUuid(), icon, title, gapAfter, std::move(shortcut), std::move(action)});
    };
    if (destinations.startListening)
        add(QStringLiteral("mic"), QStringLiteral("语音添加会议"), true, std::nullopt, destinations.startListening);
    if (destinations.showManager) {
        const auto show = destinations.showManager;
        // The gap follows the last page and is tied to that page by value. If the page list gets a
        // new last entry, this comparison has to move with it.
        for (const ManagerTab tab : pages)
            add(icon(tab), title(tab), tab == ManagerTab::universe, std::nullopt, [show, tab] { show(tab); });
        add(icon(ManagerTab::settings), title(ManagerTab::settings), false, QStringLiteral("Ctrl+,"),
            [show] { show(ManagerTab::settings); });
    }
    // The fan is only reachable while the ball shows, so this entry hides.
    add(QStringLiteral("eye.slash"), QStringLiteral("隐藏悬浮球"), false, std::nullopt,
        [&settings] { settings.setBallVisible(false); });
    add(QStringLiteral("power"), QStringLiteral("退出"), false, QStringLiteral("Ctrl+Q"), destinations.quit);
    return items;
}

} // namespace AppMenus

namespace {

// Runs an editing command on the focused widget when it has one.
void sendToFocus(const char *slot)
{
    if (QWidget *focus = QApplication::focusWidget())
        QMetaObject::invokeMethod(focus, slot);
}

} // namespace

// The menus have no parent, since a QMenu accepts only a widget as one and this object is a plain
// QObject; the destructor deletes them instead. The filter goes on the application object, so it
// sees the events of all its windows.
MainMenu::MainMenu(std::function<void()> quit, QObject *parent)
    : QObject(parent), m_applicationMenu(new QMenu), m_editMenu(new QMenu(QStringLiteral("编辑")))
{
    m_close = m_applicationMenu->addAction(QStringLiteral("关闭窗口"));
    m_close->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
    // The active window is looked up when the action fires. With none active nothing happens, and
    // a window may still refuse to close in its close event.
    connect(m_close, &QAction::triggered, this, [] {
        if (QWidget *window = QApplication::activeWindow())
            window->close();
    });
    m_quit = m_applicationMenu->addAction(QStringLiteral("退出澜序"));
    m_quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(m_quit, &QAction::triggered, this, [quit = std::move(quit)] { quit(); });

    struct EditCommand {
        const char16_t *title;
        // Name of a slot looked up at run time on the focused widget, so it must match the slot's
        // spelling exactly. A widget without such a slot is left unchanged.
        const char *slot;
        QKeySequence keys;
    };
    const EditCommand commands[] = {
        {u"撤销", "undo", QKeySequence(Qt::CTRL | Qt::Key_Z)},
        {u"重做", "redo", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)},
        {nullptr, nullptr, {}},
        {u"剪切", "cut", QKeySequence(Qt::CTRL | Qt::Key_X)},
        {u"拷贝", "copy", QKeySequence(Qt::CTRL | Qt::Key_C)},
        {u"粘贴", "paste", QKeySequence(Qt::CTRL | Qt::Key_V)},
        {u"全选", "selectAll", QKeySequence(Qt::CTRL | Qt::Key_A)},
    };
    for (const EditCommand &command : commands) {
        // A row with a null title stands for a separator and has no action.
        if (!command.title) {
            m_editMenu->addSeparator();
            continue;
        }
        QAction *action = m_editMenu->addAction(QString::fromUtf16(command.title));
        action->setShortcut(command.keys);
        // Copies the pointer to the string literal, which lives as long as the program; the row
        // itself is gone once the constructor returns.
        const char *slot = command.slot;
        connect(action, &QAction::triggered, this, [slot] { sendToFocus(slot); });
    }
    qApp->installEventFilter(this);
}

MainMenu::~MainMenu()
{
    // Each menu owns the actions created through it, so the close and quit actions go with this
    // one.
    delete m_applicationMenu;
    delete m_editMenu;
}

QList<QAction *> MainMenu::actions() const
{
    return m_applicationMenu->actions() + m_editMenu->actions();
}

bool MainMenu::eventFilter(QObject *watched, QEvent *event)
{
    // There is no menu bar to carry the window keys, so they are caught here
    // for every window. Editing keys are left to the text widgets, which
    // already handle them.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
        auto *key = static_cast<QKeyEvent *>(event);
        const QKeySequence pressed(key->keyCombination());
        for (QAction *action : {m_close, m_quit}) {
            // The whole combination has to match: Ctrl+W closes, while Ctrl+Shift+W passes
            // through. Returning true ends delivery, so the focused widget does not also receive
            // the key.
            if (action->shortcut() == pressed) {
                action->trigger();
                return true;
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace vellora
