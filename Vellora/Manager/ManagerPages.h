#pragma once

#include "Navigation/ManagerTab.h"

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace vellora {

class AppServices;
class NoteDetailView;

// Builds the widgets the manager window shows. Each page is made afresh
// when its tab is selected, so its own state starts over (unless the window
// set it aside with the user's input in one of its sheets).
namespace ManagerPages {

// What identifies the page now due: another key means another page.
QString pageKey(const AppServices &services);
// The page for the hub's current state.
QWidget *make(AppServices &services);
// The minutes page of one record, in the manager window or a note window
// of its own; onBack leaves it.
NoteDetailView *notePage(AppServices &services, const QString &id, std::function<void()> onBack, bool inWindow,
                         bool editing, QWidget *parent = nullptr);
// The panel of the settings overlay; onClose hides the overlay.
QWidget *settingsPanel(AppServices &services, std::function<void()> onClose);

} // namespace ManagerPages
} // namespace vellora
