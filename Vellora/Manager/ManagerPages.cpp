#include "Manager/ManagerPages.h"

#include "Duo/DuoStore.h"
#include "Duo/DuoView.h"
#include "Inspirations/InspirationsView.h"
#include "Manager/AppServices.h"
#include "Manager/HelpView.h"
#include "Meetings/MeetingsView.h"
#include "Manager/PlaceholderPage.h"
#include "Settings/SettingsView.h"
#include "Notes/NoteDetailView.h"
#include "Notes/NoteStore.h"
#include "Notes/NotesView.h"
#include "Platform/LoginItem.h"
#include "Todos/TodosView.h"
#include "Universe/UniverseView.h"

namespace vellora {

namespace ManagerPages {

QString pageKey(const AppServices &services)
{
    // The minutes page of one record is a page of its own; the list is
    // another. A record the store no longer has shows the list.
    QString key = rawValue(services.tab());
    if (services.tab() == ManagerTab::notes && services.notes() && services.openNoteID()
        && services.notes()->note(*services.openNoteID()))
        key += u':' + *services.openNoteID();
    return key;
}

QWidget *make(AppServices &services)
{
    const auto placeholder = [&](ManagerTab tab) { return new PlaceholderPage(tab, services.settings); };
    switch (services.tab()) {
    case ManagerTab::meetings: return new MeetingsView(services);
    case ManagerTab::notes:
        if (!services.notes())
            return placeholder(ManagerTab::notes);
        if (!pageKey(services).contains(u':'))
            return new NotesView(services);
        return new NoteDetailView(
            services, *services.notes(), *services.openNoteID(),
            [&services] { services.setOpenNoteID(std::nullopt); }, false, services.editOpenNote());
    case ManagerTab::todos:
        if (services.todos())
            return new TodosView(services, *services.todos());
        return placeholder(ManagerTab::todos);
    case ManagerTab::inspirations:
        if (services.inspirations())
            return new InspirationsView(services, *services.inspirations());
        return placeholder(ManagerTab::inspirations);
    case ManagerTab::duo:
        if (services.duo())
            return new DuoView(services, *services.duo());
        return placeholder(ManagerTab::duo);
    case ManagerTab::universe:
        if (services.universe())
            return new UniverseView(services, *services.universe(), true);
        return placeholder(ManagerTab::universe);
    // The hub opens the settings as an overlay; a raw write of the settings
    // tab shows the help page.
    case ManagerTab::settings:
    case ManagerTab::help: return new HelpView;
    }
    return placeholder(services.tab());
}

QWidget *settingsPanel(AppServices &services, std::function<void()> onClose)
{
    return new SettingsView(services, std::move(onClose), LoginItem::isEnabled());
}

} // namespace ManagerPages
} // namespace vellora
