#pragma once

#include "aids/ArticleComposer.h"
#include "Navigation/Navigation.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace vellora {

class AIService;
class CalendarEvent;
class CalendarService;
class IntentEngine;
class NetworkMonitor;
class SettingsStore;
class VoiceInput;
// The record stores; each stays null until its subsystem exists.
class NoteStore;
class TodoStore;
class InspirationStore;
class DuoStore;
class UniverseStore;

// The composition root of the manager window: the long-lived services and
// stores, and the window's navigation state. The shell hands each page only
// the navigation and the services it works with, and wires the hooks that
// join one page's store to another page.
class AppServices : public QObject {
    Q_OBJECT

public:
    // The stores given here stay owned by the caller; the hub builds its AI
    // service and the stores that depend on it.
    AppServices(CalendarService &calendar, SettingsStore &settings, NetworkMonitor &network, IntentEngine &engine,
                VoiceInput &voice, NoteStore *notes = nullptr, DuoStore *duo = nullptr, QObject *parent = nullptr);
    ~AppServices() override;

    CalendarService &calendar;
    SettingsStore &settings;
    NetworkMonitor &network;
    IntentEngine &engine;
    VoiceInput &voice;
    Navigation navigation;
    AIService &ai() const { return *m_ai; }
    // Null while the application has no such store.
    NoteStore *notes() const { return m_notes; }
    TodoStore *todos() const { return m_todos; }
    InspirationStore *inspirations() const { return m_inspirations; }
    DuoStore *duo() const { return m_duo; }
    UniverseStore *universe() const { return m_universe; }

    // Everything the article writer may draw on: minutes, ideas, free notes.
    QList<halvero::ArticleComposer::Source> articleSources() const;
    // The to-do list's import of a minutes record's open tasks, for the
    // minutes page: `done` gets how many were added. Empty without a to-do
    // store.
    std::function<void(const QString &id, QObject *context, std::function<void(int)> done)> importTasks() const;
    // The minutes folder moved: the to-dos and ideas kept beside the minutes
    // follow it.
    void onRootChange(const QString &root);

signals:
    // The minutes records changed: counts of linked minutes may be stale.
    void notesChanged();
    // The ideas changed: the month's count may be stale.
    void inspirationsChanged();

private:
    // The newest minutes of the event, else new ones to write in.
    void writeNote(const std::shared_ptr<CalendarEvent> &event);

    std::unique_ptr<AIService> m_ai;
    NoteStore *m_notes;
    TodoStore *m_todos = nullptr;
    InspirationStore *m_inspirations = nullptr;
    DuoStore *m_duo;
    UniverseStore *m_universe = nullptr;
};

} // namespace vellora
