/*
 * Turns the hub's navigation state into a widget and a key that names it. ManagerRoot compares
 * pageKey() with the key it shows and calls make() only when they differ and no set-aside page
 * waits under the new key. Both functions read the same tab, open record and note store, so they
 * must agree on what is due. Pages take their stores from the hub by reference, and a tab whose
 * store is null gets a placeholder instead.
 */
#include "Manager/ManagerPages.h"

#include "Duo/DuoStore.h"
#include "Duo/DuoView.h"
#include "Inspirations/InspirationsView.h"
#include "Manager/AppServices.h"
#include "Manager/HelpView.h"
#include "Manager/PlaceholderPage.h"
#include "Meetings/MeetingsView.h"
#include "Notes/NoteDetailView.h"
#include "Notes/NoteStore.h"
#include "Notes/NotesView.h"
#include "Platform/LoginItem.h"
#include "Settings/SettingsView.h"
#include "Todos/TodosView.h"
#include "Universe/UniverseView.h"

#include <QPointer>

namespace vellora {

namespace ManagerPages {

namespace {

// The article writer asks when it starts a run; a sheet left open past the
// hub finds nothing to draw on.
RudeveruFlow::Sources articleSources(AppServices &services)
{
    return [hub = QPointer<AppServices>(&services)] {
        return hub ? hub->articleSources() : QList<halvero::ArticleComposer::Source>();
    };
}

} // namespace

QString pageKey(const AppServices &services)
{
    // The minutes page of one record is a page of its own; the list is
    // another. A record the store no longer has shows the list.
    const Navigation &navigation = services.navigation;
    // The key is the tab's raw value, with a colon and the record id added for an open record:
    // "notes" for the list, "notes:42" for record 42. ManagerRoot cuts the key at the first colon
    // to get the tab back, so raw values must stay free of colons.
    QString key = rawValue(navigation.tab());
    if (navigation.tab() == ManagerTab::notes && services.notes() && navigation.openNoteID()
        && services.notes()->note(*navigation.openNoteID()))
        key += u':' + *navigation.openNoteID();
    return key;
}

QWidget *make(AppServices &services)
{
    const auto placeholder = [&](ManagerTab tab) { return new PlaceholderPage(tab, services.settings); };
    Navigation &navigation = services.navigation;
    switch (navigation.tab()) {
    case ManagerTab::meetings:
        return new MeetingsView(navigation, services.calendar, services.settings, services.engine, services.notes());
    case ManagerTab::notes:
        // This check has to come first, because both branches below dereference the store.
        if (!services.notes())
            return placeholder(ManagerTab::notes);
        // The colon test reuses the decision made in pageKey(), so a stale record id leads to the
        // list here as well.
        if (!pageKey(services).contains(u':'))
            return new NotesView(navigation, services.calendar, *services.notes());
        // Going back only clears the open id; the navigation's change signal then makes
        // ManagerRoot replace the page.
        return notePage(
            services, *navigation.openNoteID(), [&navigation] { navigation.setOpenNoteID(std::nullopt); }, false,
            navigation.editOpenNote());
    case ManagerTab::todos:
        if (services.todos())
            return new TodosView(navigation, services.voice, *services.todos());
        return placeholder(ManagerTab::todos);
    case ManagerTab::inspirations:
        if (services.inspirations())
            return new InspirationsView(navigation, *services.inspirations());
        return placeholder(ManagerTab::inspirations);
    case ManagerTab::duo:
        if (services.duo())
            return new DuoView(services.ai(), articleSources(services), *services.duo());
        return placeholder(ManagerTab::duo);
    case ManagerTab::universe:
        // The universe store is dereferenced after this check, while the duo store is handed on as
        // a pointer and may be null.
        if (services.universe())
            return new UniverseView(navigation, services.settings, services.duo(), *services.universe(), true);
        return placeholder(ManagerTab::universe);
    // The hub opens the settings as an overlay; a raw write of the settings
    // tab shows the help page.
    case ManagerTab::settings:
    case ManagerTab::help:
        return new HelpView;
    }
    // Each enumerator returns above, so only a value outside the enum gets here.
    return placeholder(navigation.tab());
}

NoteDetailView *notePage(AppServices &services, const QString &id, std::function<void()> onBack, bool inWindow,
                         bool editing, QWidget *parent)
{
    // The note store is dereferenced unchecked: callers must make sure it exists, as make() does.
    auto *page = new NoteDetailView(services.navigation, services.calendar, services.ai(), *services.notes(), id,
                                    std::move(onBack), inWindow, editing, parent);
    page->importTasks = services.importTasks();
    return page;
}

QWidget *settingsPanel(AppServices &services, std::function<void()> onClose)
{
    // The login item's state is read once, when the panel is built.
    return new SettingsView(services.settings, services.calendar, services.network, services.engine, services.voice,
                            services.notes(), services.duo(), std::move(onClose), LoginItem::isEnabled());
}

} // namespace ManagerPages
} // namespace vellora
