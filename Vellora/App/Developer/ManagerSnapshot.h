#pragma once

#include "Navigation/ManagerTab.h"
#include "Navigation/MeetingRange.h"
#include "records/Todos.h"

#include <QList>
#include <QSize>
#include <QString>

#include <optional>

namespace vellora {

class AppServices;

// "--render-manager [folder]" and "--bench-universe": the real manager window
// on the demo library, pictured scene by scene, or measured while the
// universe page runs.
namespace ManagerSnapshot {

// One picture: the page, what it shows and the window's content size.
struct Scene {
    QString name;
    ManagerTab tab = ManagerTab::notes;
    // Index into the minutes list of a record to open.
    std::optional<int> note;
    bool edit = false;
    QSize size;
    QList<halvero::TodoDraft> drafts;
    MeetingRange range = MeetingRange::week;
    bool duoEdit = false;
    bool duoArticle = false;
    std::optional<QString> pin;
    std::optional<QString> search;
};

// The pictures in the order they are taken; state a scene leaves alone
// carries over from the one before.
QList<Scene> scenes();

// Writes manager-<scene>.png for every scene into the folder and prints
// "manager -> <absolute folder>".
void run(const QString &path);

// Prints the CPU share and memory of the meetings page, then of the universe
// page with its effects on and off, then of the meetings page a minute after
// the universe was left.
void benchUniverse();

// The demo generated article in the hub's free-notes store; its id, or
// nullopt when the store could not create it.
std::optional<QString> seedArticle(AppServices &services);

// Resident memory that is the process's own (anonymous and shared-memory
// pages) in MB, read from a /proc status file; -1 when it cannot be read.
double memoryMB(const QString &statusPath = QStringLiteral("/proc/self/status"));

} // namespace ManagerSnapshot
} // namespace vellora
