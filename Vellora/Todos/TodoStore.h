#pragma once

#include "markdown/MarkdownTasks.h"
#include "records/Notes.h"
#include "records/Todos.h"
#include "records/TodoTickJournal.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace vellora {

using halvero::MeetingNote;
using halvero::NoteTask;
using halvero::TodoDraft;
using halvero::TodoItem;
using halvero::TodoOwner;
using halvero::TodoRepository;
using halvero::TodoSource;

class AIService;
class NoteStore;
class TimerSource;

// The user's to-dos, kept in todos.json beside the minutes. To-dos imported
// from a minutes record stay tied to their task line by its text: ticking the
// to-do rewrites the line at once, and ticking the line reaches the to-do
// half a second after the minutes settle. A tick that is saved but has not
// reached its line (a crash in between, a failed minutes write) stays in the
// tick journal, and the line gets it later unless the line changed since.
class TodoStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(int openCount READ openCount NOTIFY itemsChanged)
    Q_PROPERTY(QString draftSource READ draftSource NOTIFY draftsChanged)
    Q_PROPERTY(QString lastError READ lastError WRITE setLastError NOTIFY lastErrorChanged)

public:
    using Clock = std::function<QDateTime()>;

    // Every empty member is the real one.
    struct Environment {
        TimerSource *timers = nullptr; // the debounce of the minutes list
        Clock clock;                   // ticks, creations, reference times
    };

    static constexpr double syncDelay = 0.5;

    TodoStore(NoteStore &notes, AIService &ai, QObject *parent = nullptr);
    TodoStore(NoteStore &notes, AIService &ai, Environment environment, QObject *parent = nullptr);
    ~TodoStore() override;

    NoteStore &notes;
    AIService &ai;

    const QList<TodoItem> &items() const { return m_items; }
    const TodoRepository &repo() const { return *m_repo; }
    int openCount() const;
    std::optional<TodoItem> item(const QString &id) const;

    // Drafts are edited in place by the composer; none is ever saved.
    const QList<TodoDraft> &drafts() const { return m_drafts; }
    void setDrafts(QList<TodoDraft> drafts);
    // Changes one draft by id; nothing when there is none.
    void editDraft(const QUuid &id, const std::function<void(TodoDraft &)> &change);
    const QString &draftSource() const { return m_draftSource; }
    // Who made the drafts shown, as the composer labels them.
    void setDraftSource(const QString &source);

    // Empty while there is nothing to report; the page clears it.
    QString lastError() const { return m_lastError; }
    void setLastError(const QString &message);

    // The minutes folder moved (its todos.json came along beforehand).
    void switchRoot(const QString &root);

    void toggle(const QString &id);
    // Saves only when the change altered the item; never touches the minutes.
    void update(const QString &id, const std::function<void(TodoItem &)> &change);
    // Saves even when no item had the id.
    void remove(const QString &id);
    void syncFromNotes(const QList<MeetingNote> &notes);

    // Splits free text into drafts; done gets their number. The drafts
    // replace the earlier ones even when context is gone by then.
    void recognize(const QString &text, QObject *context, std::function<void(int)> done);
    void confirmDrafts(const QSet<QUuid> &ids);
    // The open task lines of the record not yet in the list, in text order.
    QList<NoteTask> pendingTasks(const MeetingNote &note) const;
    // Adds the record's pending tasks as to-dos, dated from the meeting;
    // done gets how many were added.
    void importTasks(const QString &noteID, QObject *context, std::function<void(int)> done);

signals:
    void itemsChanged();
    void draftsChanged();
    void lastErrorChanged();

private:
    QDateTime now() const;
    void load();
    void save();
    void scheduleSync();
    void openRoot(const QString &root);
    // The pending tick of a to-do, if any.
    const halvero::PendingTick *pendingTick(const QString &todoID) const;
    // Drops the to-do's pending tick; true when there was one.
    bool forgetTick(const QString &todoID);
    void saveTicks();
    // Writes the to-do's state into its line; false when the write failed.
    bool writeLine(const TodoSource &source, bool done);

    Environment m_env;
    std::unique_ptr<TimerSource> m_ownTimers;
    std::unique_ptr<TodoRepository> m_repo;
    std::unique_ptr<halvero::TodoTickJournal> m_journal;
    QList<halvero::PendingTick> m_ticks;
    QList<TodoItem> m_items;
    QList<TodoDraft> m_drafts;
    QString m_draftSource;
    QString m_lastError;
    std::optional<quint64> m_syncTimer;
    bool m_listStale = false;
    // The task lines of each record a sync looked at, with the text they
    // were read from: most records are unchanged from one sync to the next.
    struct ParsedTasks {
        QString markdown;
        QList<NoteTask> tasks;
    };
    QHash<QString, ParsedTasks> m_parsedTasks;
};

} // namespace vellora
