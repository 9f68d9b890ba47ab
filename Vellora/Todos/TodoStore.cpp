#include "Todos/TodoStore.h"

#include "records/FileError.h"
#include "Notes/NoteStore.h"
#include "Services/AIService.h"
#include "Support/TimerSource.h"

#include <QFileInfo>
#include <QHash>
#include <QPointer>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace vellora {

namespace {

int indexOf(const QList<TodoItem> &items, const QString &id)
{
    for (int i = 0; i < items.size(); ++i)
        if (items[i].id == id)
            return i;
    return -1;
}

// Runs done unless its caller asked to be forgotten once gone.
void reply(const QPointer<QObject> &context, bool guarded, const std::function<void(int)> &done, int value)
{
    if (done && (!guarded || context))
        done(value);
}

} // namespace

TodoStore::TodoStore(NoteStore &notes, AIService &ai, QObject *parent)
    : TodoStore(notes, ai, Environment{}, parent)
{
}

TodoStore::TodoStore(NoteStore &notes, AIService &ai, Environment environment, QObject *parent)
    : QObject(parent)
    , notes(notes)
    , ai(ai)
    , m_env(std::move(environment))
{
    if (!m_env.timers) {
        m_ownTimers = std::make_unique<QtTimerSource>();
        m_env.timers = m_ownTimers.get();
    }
    openRoot(notes.repo().root());
    // The timer's closure checks the store is still there: a store that goes
    // before its timer source must not be called.
    // Between a change of folder and the reload that follows it, the minutes
    // list still holds the old folder's records.
    connect(&notes, &NoteStore::repoChanged, this, [this] { m_listStale = true; });
    connect(&notes, &NoteStore::notesChanged, this, [this] { m_listStale = false; });
    connect(&notes, &NoteStore::notesChanged, this, &TodoStore::scheduleSync);
    scheduleSync();
}

TodoStore::~TodoStore()
{
    if (m_syncTimer)
        m_env.timers->cancel(*m_syncTimer);
}

QDateTime TodoStore::now() const
{
    return m_env.clock ? m_env.clock() : QDateTime::currentDateTime();
}

int TodoStore::openCount() const
{
    return int(std::count_if(m_items.cbegin(), m_items.cend(), [](const TodoItem &item) { return !item.done; }));
}

std::optional<TodoItem> TodoStore::item(const QString &id) const
{
    const int index = indexOf(m_items, id);
    return index < 0 ? std::nullopt : std::optional<TodoItem>(m_items[index]);
}

void TodoStore::setDrafts(QList<TodoDraft> drafts)
{
    m_drafts = std::move(drafts);
    emit draftsChanged();
}

void TodoStore::setDraftSource(const QString &source)
{
    if (m_draftSource == source)
        return;
    m_draftSource = source;
    emit draftsChanged();
}

void TodoStore::editDraft(const QUuid &id, const std::function<void(TodoDraft &)> &change)
{
    for (TodoDraft &draft : m_drafts) {
        if (draft.id != id)
            continue;
        TodoDraft copy = draft;
        change(copy);
        if (copy == draft)
            return;
        draft = std::move(copy);
        emit draftsChanged();
        return;
    }
}

void TodoStore::setLastError(const QString &message)
{
    if (m_lastError == message)
        return;
    m_lastError = message;
    emit lastErrorChanged();
}

void TodoStore::load()
{
    QString problem;
    m_items = m_repo->load(&problem);
    // The repository keeps the unreadable file aside at the next save; the
    // user hears now that the list starts empty for that reason.
    if (!problem.isEmpty())
        setLastError(u"待办文件“%1”无法读取，先用空清单打开；原文件会在下次保存前改名保留"_s.arg(m_repo->file()));
    emit itemsChanged();
}

void TodoStore::save()
{
    try {
        m_repo->save(m_items);
    } catch (const std::exception &error) {
        setLastError(halvero::messageOf(error));
    }
}

void TodoStore::openRoot(const QString &root)
{
    m_repo = std::make_unique<TodoRepository>(root, [this] { return now(); });
    m_journal = std::make_unique<halvero::TodoTickJournal>(root);
    m_ticks = m_journal->load();
    load();
}

const halvero::PendingTick *TodoStore::pendingTick(const QString &todoID) const
{
    for (const halvero::PendingTick &tick : m_ticks)
        if (tick.todoID == todoID)
            return &tick;
    return nullptr;
}

bool TodoStore::forgetTick(const QString &todoID)
{
    return m_ticks.removeIf([&](const halvero::PendingTick &tick) { return tick.todoID == todoID; }) > 0;
}

void TodoStore::saveTicks()
{
    try {
        m_journal->save(m_ticks);
    } catch (const std::exception &error) {
        setLastError(halvero::messageOf(error));
    }
}

bool TodoStore::writeLine(const TodoSource &source, bool done)
{
    const bool written = notes.update(source.noteID, false, [&](MeetingNote &record) {
        record.markdown = halvero::Markdown::setTask(record.markdown, source.text, done);
    });
    if (!written)
        if (const std::optional<MeetingNote> note = notes.note(source.noteID))
            setLastError(u"勾选没能写回纪要“%1”：%2"_s.arg(note->meta.title, notes.lastError()));
    return written && !notes.isUnsaved(source.noteID);
}

void TodoStore::switchRoot(const QString &root)
{
    openRoot(root);
    // The hub calls this before the minutes store reloads from the new
    // folder; syncing against the old folder's minutes would tick or untick
    // by records that are not there. The reload's own delivery syncs then.
    if (!m_listStale && QFileInfo(notes.repo().root()) == QFileInfo(root))
        syncFromNotes(notes.notes());
}

void TodoStore::scheduleSync()
{
    if (m_syncTimer)
        m_env.timers->cancel(*m_syncTimer);
    QPointer<TodoStore> self(this);
    m_syncTimer = m_env.timers->schedule(syncDelay, [self] {
        if (!self)
            return;
        self->m_syncTimer.reset();
        self->syncFromNotes(self->notes.notes());
    });
}

void TodoStore::toggle(const QString &id)
{
    const int index = indexOf(m_items, id);
    if (index < 0)
        return;
    const TodoItem before = m_items[index];
    const bool done = !before.done;
    const QDateTime at = now();

    // The line's state is noted before the to-do's is saved: should the
    // line not be written after it, the next sync can tell a line still
    // waiting for this tick from one the user changed since.
    std::optional<TodoSource> source = before.source;
    std::optional<MeetingNote> note = source ? notes.note(source->noteID) : std::nullopt;
    bool lineWas = false;
    if (note) {
        const QList<NoteTask> tasks = halvero::Markdown::tasks(note->markdown);
        const auto task = std::find_if(tasks.cbegin(), tasks.cend(),
                                       [&](const NoteTask &t) { return t.text == source->text; });
        if (task == tasks.cend() || task->done == done)
            note.reset(); // no line to write
        else
            lineWas = task->done;
    }
    if (note) {
        forgetTick(id);
        m_ticks.append({id, source->noteID, source->text, done, lineWas});
        saveTicks();
    }
    update(id, [&](TodoItem &item) { item.setDone(done, at); });
    if (note && writeLine(*source, done) && forgetTick(id))
        saveTicks();
}

void TodoStore::update(const QString &id, const std::function<void(TodoItem &)> &change)
{
    const int index = indexOf(m_items, id);
    if (index < 0)
        return;
    TodoItem copy = m_items[index];
    change(copy);
    if (copy == m_items[index])
        return;
    m_items[index] = std::move(copy);
    emit itemsChanged();
    save();
}

void TodoStore::remove(const QString &id)
{
    const qsizetype removed = m_items.removeIf([&](const TodoItem &item) { return item.id == id; });
    if (removed > 0)
        emit itemsChanged();
    save();
    if (forgetTick(id))
        saveTicks();
}

void TodoStore::syncFromNotes(const QList<MeetingNote> &records)
{
    QHash<QString, const MeetingNote *> index;
    index.reserve(records.size());
    for (const MeetingNote &note : records)
        if (!index.contains(note.id)) // the first of equal ids wins
            index.insert(note.id, &note);

    // Each record's tasks are read once, however many to-dos point at it,
    // and only again once its text changed.
    QHash<QString, ParsedTasks> tasks;
    QStringList unsent; // to-dos whose state goes to their line
    const QDateTime at = now();
    bool changed = false;
    bool ticksChanged = false;
    for (TodoItem &item : m_items) {
        if (!item.source)
            continue;
        const MeetingNote *note = index.value(item.source->noteID);
        if (!note)
            continue;
        auto cached = tasks.find(note->id);
        if (cached == tasks.end()) {
            const auto before = m_parsedTasks.constFind(note->id);
            cached = before != m_parsedTasks.cend() && before->markdown == note->markdown
                ? tasks.insert(note->id, *before)
                : tasks.insert(note->id, {note->markdown, halvero::Markdown::tasks(note->markdown)});
        }
        const QList<NoteTask> &lines = cached->tasks;
        const auto task = std::find_if(lines.cbegin(), lines.cend(),
                                       [&](const NoteTask &t) { return t.text == item.source->text; });
        if (task == lines.cend())
            continue;
        const halvero::PendingTick *tick = pendingTick(item.id);
        if (task->done == item.done) {
            // The line has the tick; once it is on disk the tick is done with.
            if (tick && !notes.isUnsaved(note->id))
                ticksChanged |= forgetTick(item.id);
            continue;
        }
        // The to-do was ticked and the line never got it: the line is still
        // as it was then, so the tick stands and goes to the line.
        if (tick && tick->done == item.done && tick->lineWas == task->done && tick->noteID == note->id
            && tick->text == item.source->text) {
            unsent.append(item.id);
            continue;
        }
        ticksChanged |= forgetTick(item.id);
        item.setDone(task->done, at);
        changed = true;
    }
    m_parsedTasks = std::move(tasks);
    // Ticks of to-dos that are gone have nothing left to carry.
    ticksChanged |= m_ticks.removeIf([&](const halvero::PendingTick &tick) {
        return indexOf(m_items, tick.todoID) < 0;
    }) > 0;
    if (changed) {
        emit itemsChanged();
        save();
    }
    for (const QString &id : std::as_const(unsent)) {
        const std::optional<TodoItem> found = item(id);
        if (found && writeLine(*found->source, found->done))
            ticksChanged |= forgetTick(id);
    }
    if (ticksChanged)
        saveTicks();
}

// ---- Recognition and import

void TodoStore::recognize(const QString &text, QObject *context, std::function<void(int)> done)
{
    QPointer<QObject> caller(context);
    const bool guarded = context != nullptr;
    QPointer<TodoStore> self(this);
    ai.todos(text, now(), this, [self, caller, guarded, done = std::move(done)](AIService::Todos result) {
        if (!self)
            return;
        const int count = int(result.drafts.size());
        self->m_drafts = std::move(result.drafts);
        self->m_draftSource = result.source;
        emit self->draftsChanged();
        reply(caller, guarded, done, count);
    });
}

void TodoStore::confirmDrafts(const QSet<QUuid> &ids)
{
    const QDateTime at = now();
    QList<TodoItem> made;
    for (const TodoDraft &draft : std::as_const(m_drafts))
        if (ids.contains(draft.id))
            made.append(draft.makeItem(at, std::nullopt));
    if (!made.isEmpty()) {
        m_items = made + m_items;
        emit itemsChanged();
        save();
    }
    m_drafts.clear();
    emit draftsChanged();
}

QList<NoteTask> TodoStore::pendingTasks(const MeetingNote &note) const
{
    QSet<QString> imported;
    for (const TodoItem &item : m_items)
        if (item.source && item.source->noteID == note.id)
            imported.insert(item.source->text);
    // An open line repeating an earlier task line, ticked or not, would be
    // found by its to-do as that earlier line; it cannot get one of its own.
    QSet<QString> seen;
    QList<NoteTask> pending;
    for (const NoteTask &task : halvero::Markdown::tasks(note.markdown)) {
        if (!task.done && !imported.contains(task.text) && !seen.contains(task.text))
            pending.append(task);
        seen.insert(task.text);
    }
    return pending;
}

void TodoStore::importTasks(const QString &noteID, QObject *context, std::function<void(int)> done)
{
    QPointer<QObject> caller(context);
    const bool guarded = context != nullptr;
    const std::optional<MeetingNote> note = notes.note(noteID);
    const QList<NoteTask> tasks = note ? pendingTasks(*note) : QList<NoteTask>{};
    if (tasks.isEmpty()) {
        reply(caller, guarded, done, 0);
        return;
    }
    QStringList lines;
    for (const NoteTask &task : tasks)
        lines.append(task.text);
    QPointer<TodoStore> self(this);
    ai.todos(lines, note->meta.date, this,
             [self, noteID, tasks, caller, guarded, done = std::move(done)](const QList<TodoDraft> &drafts) {
                 if (!self)
                     return;
                 // The record may have changed while the model worked: lines
                 // ticked, edited or imported meanwhile are left out.
                 const std::optional<MeetingNote> fresh = self->notes.note(noteID);
                 if (!fresh) {
                     reply(caller, guarded, done, 0);
                     return;
                 }
                 QSet<QString> stillPending;
                 for (const NoteTask &task : self->pendingTasks(*fresh))
                     stillPending.insert(task.text);
                 const QDateTime at = self->now();
                 QList<TodoItem> made;
                 for (int i = 0; i < tasks.size() && i < drafts.size(); ++i) {
                     if (!stillPending.remove(tasks[i].text))
                         continue;
                     made.append(drafts[i].makeItem(at, TodoSource{noteID, fresh->meta.title, tasks[i].text}));
                 }
                 if (!made.isEmpty()) {
                     self->m_items = made + self->m_items;
                     emit self->itemsChanged();
                     self->save();
                 }
                 reply(caller, guarded, done, int(made.size()));
             });
}

} // namespace vellora
