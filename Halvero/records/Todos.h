#pragma once

#include <QDateTime>
#include <QDebug>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QUuid>

#include <array>
#include <functional>
#include <optional>

namespace halvero {

class Calendar;

// Who has to act on a to-do.
enum class TodoOwner { me, others };

inline constexpr std::array<TodoOwner, 2> allTodoOwners{TodoOwner::me, TodoOwner::others};
QString rawValue(TodoOwner owner);
// Exactly "me" or "others"; anything else is no owner.
std::optional<TodoOwner> todoOwnerFromRawValue(const QString &raw);

// The minutes task line a to-do was imported from. The to-do store finds the
// line again by comparing text exactly.
struct TodoSource {
    QString noteID;
    QString noteTitle;
    QString text;

    bool operator==(const TodoSource &) const = default;
};

// One stored to-do.
struct TodoItem {
    QString id;
    QString title;
    TodoOwner owner = TodoOwner::me;
    std::optional<QString> assignee;
    QDateTime created;
    std::optional<QDateTime> due;
    // false: due names a day only (its start).
    bool dueHasTime = false;
    bool done = false;
    std::optional<QDateTime> completed;
    std::optional<TodoSource> source;

    // A day-only to-do due today is not overdue until the day is over.
    bool isOverdue(const QDateTime &now, const Calendar &calendar) const;
    void setDone(bool done, const QDateTime &at);

    bool operator==(const TodoItem &) const = default;
};

// A to-do recognised in free text or in a model reply, not yet stored.
struct TodoDraft {
    QUuid id;
    QString title;
    TodoOwner owner;
    std::optional<QString> assignee;
    std::optional<QDateTime> due;
    bool dueHasTime;
    // The number of the input line, for drafts made from a numbered list.
    std::optional<qint64> index;

    // Every draft gets a fresh random id.
    TodoDraft(QString title, TodoOwner owner, std::optional<QString> assignee, std::optional<QDateTime> due,
              bool dueHasTime, std::optional<qint64> index);

    // A new item with its own fresh id (never the draft's).
    TodoItem makeItem(const QDateTime &created, const std::optional<TodoSource> &source) const;

    bool operator==(const TodoDraft &) const = default;
};

// The file "todos.json" directly in the minutes folder. Every operation reads
// or writes the file anew; nothing is cached.
class TodoRepository {
public:
    static inline const QString fileName = QStringLiteral("todos.json");

    // now is read only to name a set-aside unreadable file.
    explicit TodoRepository(QString root, std::function<QDateTime()> clock = {});

    const QString &root() const { return m_root; }
    QString file() const;

    // The items in file order; an empty list when the file is missing,
    // unreadable or does not decode. A file that is there but cannot be used
    // (also a pipe, a device, one too large, or a link out of the minutes
    // folder) gives problem (when given) the message to show; the file stays
    // untouched until the next save keeps it aside.
    QList<TodoItem> load(QString *problem = nullptr) const;

    // Writes the list atomically. An existing file that cannot be read or
    // decoded is renamed aside first, never replaced, so the user's list can
    // still be recovered by hand; its new path is returned so the caller can
    // tell the user. Throws FileError.
    std::optional<QString> save(const QList<TodoItem> &items) const;

    // Carries the file to another minutes folder: renamed there when the
    // target has none, else merged into the target's list (the target's
    // version of an item wins) and the source moved to the Trash. Nothing
    // happens when both name the same file. A target file that does not
    // decode is set aside as in save, and its new path returned. Throws
    // FileError.
    std::optional<QString> move(const QString &targetRoot) const;
    // The merge step of move alone: the target's list gets the items it
    // lacks; the source stays where it is.
    std::optional<QString> mergeInto(const QString &targetRoot) const;

    // The file's bytes as a list; nullopt when they do not decode.
    static std::optional<QList<TodoItem>> decode(const QByteArray &bytes);
    static QByteArray encode(const QList<TodoItem> &items);

private:
    std::optional<QString> setAsideUnreadable() const;

    QString m_root;
    std::function<QDateTime()> m_clock;
};

QDebug operator<<(QDebug debug, TodoOwner owner);
QDebug operator<<(QDebug debug, const TodoSource &source);
QDebug operator<<(QDebug debug, const TodoItem &item);
QDebug operator<<(QDebug debug, const TodoDraft &draft);

} // namespace halvero

Q_DECLARE_METATYPE(halvero::TodoOwner)
Q_DECLARE_METATYPE(halvero::TodoSource)
Q_DECLARE_METATYPE(halvero::TodoItem)
