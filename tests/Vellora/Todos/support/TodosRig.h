/*
 * The constructor builds the members from the bottom up: settings first, then the AI service, the
 * note store and the to-do store, which works over the two before it. Later members borrow earlier
 * ones by reference or pointer, so declaration order matters: destruction runs in reverse and
 * takes the borrowers down first. The helpers write through the note store and read back either
 * through it or straight from the folder, so a test can compare what is held with what was saved.
 */
#pragma once

// A minutes store on a private folder and a to-do store over it, both on one
// hand-driven timer source and a clock the test moves; the model front asks
// the loopback model server, or only the rules when told so.
#include "../../../Halvero/support/TrashSandbox.h"
#include "../../Services/support/ModelRig.h"
#include "Manager/AppServices.h"
#include "Notes/NoteStore.h"
#include "Platform/FakeCalendarStore.h"
#include "Services/CalendarService.h"
#include "Services/IntentEngine.h"
#include "Services/VoiceInput.h"
#include "Services/AIService.h"
#include "Support/TimerSource.h"
#include "Todos/TodoStore.h"

#include <QFile>
#include <QSettings>

#include <memory>

namespace vellora::test {

struct TodosRig {
    TrashSandbox sandbox;
    // Initialised from the sandbox, so it has to stay declared after it.
    QString root = sandbox.folder(QStringLiteral("minutes"));
    ManualTimerSource timers;
    // Both stores read this through lambdas that capture the rig, so a new value counts from their
    // next reading, and the rig must stay at one address.
    QDateTime clock = QDateTime::currentDateTime();
    ModelRig model;
    std::unique_ptr<QSettings> preferences;
    std::unique_ptr<AIService> ai;
    std::unique_ptr<NoteStore> notes;
    std::unique_ptr<TodoStore> store;
    // The hub, for the page; built on demand.
    FakeCalendarStore calendarStore;
    std::unique_ptr<CalendarService> calendar;
    std::unique_ptr<IntentEngine> engine;
    std::unique_ptr<VoiceInput> voice;
    std::unique_ptr<AppServices> services;

    enum class Models { rulesOnly, loopback };

    explicit TodosRig(Models models = Models::rulesOnly)
    {
        // Chosen before the AI service is built, so that service never starts out under another
        // parse mode.
        if (models == Models::rulesOnly)
            model.settings().setParseMode(ParseMode::localOnly);
        preferences = std::make_unique<QSettings>(sandbox.folder(QStringLiteral("prefs")) + QStringLiteral("/notes.ini"),
                                                  QSettings::IniFormat);
        ai = std::make_unique<AIService>(model.settings(), model.network, &model.onDevice);
        makeNotes();
        makeStore();
    }

    // The voice input defaults to one with no recogniser and no microphone.
    AppServices &makeServices(std::unique_ptr<VoiceInput> input = nullptr)
    {
        // Set before the calendar service is built over the store, so full access is already there
        // when the service first looks.
        calendarStore.status = CalendarStore::AuthorizationStatus::FullAccess;
        calendar = std::make_unique<CalendarService>(calendarStore);
        engine = std::make_unique<IntentEngine>(model.settings(), model.network, &model.onDevice);
        voice = input ? std::move(input) : std::make_unique<VoiceInput>(VoiceInput::Backends{});
        services = std::make_unique<AppServices>(*calendar, model.settings(), model.network, *engine, *voice,
                                                 notes.get());
        return *services;
    }

    NoteStore::Environment notesEnvironment()
    {
        NoteStore::Environment env;
        env.timers = &timers;
        env.clock = [this] { return clock; };
        env.preferences = preferences.get();
        // Drops the callback without calling it, so a length asked for never arrives.
        env.durations = [](const QString &, QObject *, std::function<void(std::optional<double>)>) {};
        env.stopPlayback = [] {};
        return env;
    }
    // The to-do store holds a reference to the note store replaced here, so a test that calls this
    // again must call makeStore() before using the to-dos.
    void makeNotes() { notes = std::make_unique<NoteStore>(root, notesEnvironment()); }
    void makeStore()
    {
        // The old store goes first, so two of them never work on the same notes at once; plain
        // assignment would build the new one before destroying the old.
        store.reset();
        store = std::make_unique<TodoStore>(*notes, *ai, TodoStore::Environment{&timers, [this] { return clock; }});
    }

    // A record saved at once, with the given text.
    MeetingNote addNote(const QString &title, const QDateTime &date, const QString &markdown)
    {
        const std::optional<MeetingNote> made = notes->create(title, date);
        if (!made)
            qFatal("could not create a record: %s", qPrintable(notes->lastError()));
        notes->update(made->id, false, [&](MeetingNote &note) { note.markdown = markdown; });
        // Read again after the update, because the copy in made predates the markdown.
        return *notes->note(made->id);
    }

    // The folder is dereferenced unchecked, so the id must belong to a record that has one.
    QString noteFile(const QString &id) const { return *notes->repo().folder(id) + QStringLiteral("/note.md"); }
    QString onDisk(const QString &id) const
    {
        QFile file(noteFile(id));
        // A file that can't be opened and an empty one both give an empty string.
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    // A fresh repository reads the folder, so the result shows what was saved and not what the
    // store holds in memory.
    QList<TodoItem> savedTodos() const { return TodoRepository(root).load(); }
    static int openIn(const QList<TodoItem> &items)
    {
        return int(std::count_if(items.cbegin(), items.cend(), [](const TodoItem &item) { return !item.done; }));
    }

    // Imports synchronously as far as the test is concerned.
    int importTasks(const QString &id)
    {
        // Stays empty until the callback runs, which keeps "no answer yet" apart from an answer of
        // 0.
        std::optional<int> added;
        store->importTasks(id, nullptr, [&](int n) { added = n; });
        return awaitResult(added);
    }
    int recognize(const QString &text)
    {
        std::optional<int> count;
        store->recognize(text, nullptr, [&](int n) { count = n; });
        return awaitResult(count);
    }
};

} // namespace vellora::test
