#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>

namespace halvero {

// The move of a records folder to another place, finished or put back as a
// whole even when the process dies part-way. With a journal file the plan is
// written there before anything moves and marked done once everything has
// moved; the next start reads it (recover): a move cut off part-way is put
// back into its old folder, one that had completed is reported finished, so
// the caller switches to the new folder and then runs finish. A journal is
// acted on only when one of its two folders is the one in use for its kind;
// any other is set aside untouched. The minutes
// folder and the free notes' folder both move this way; what a kind of
// folder carries beyond its items (the minutes' to-dos and ideas) comes in
// through its Kind.
//
// Every step of the file work is FileOps', so a single item is never split
// between the two folders; putting back is safe to repeat, so a crash while
// putting back is put back again at the next start.
class FolderMove {
public:
    // A move that did not happen: what had moved is back in the old folder,
    // or the message names what could not be put back.
    class Error : public std::exception {
    public:
        explicit Error(QString message);
        const QString &message() const { return m_message; }
        const char *what() const noexcept override { return m_what.constData(); }

    private:
        QString m_message;
        QByteArray m_what;
    };

    // One item moved from the old folder into the new one, both given
    // relative to their folder: plain names joined by "/", so that a journal
    // that was tampered with can never lead outside the two folders.
    struct Step {
        QString from;
        QString to;
        bool operator==(const Step &) const = default;
    };

    struct Plan {
        QString from; // the two folders, canonical
        QString to;
        QList<Step> steps; // moved in this order, put back in the reverse
        QJsonObject extra; // the kind's own part, kept in the journal with the rest
        bool done = false; // everything moved; only finishing is left
    };

    // What one kind of folder adds to the moving of its items.
    struct Kind {
        // The folder as the user's messages name it ("纪要目录").
        QString name;
        // Runs after the steps; a throw puts everything back.
        std::function<void(const Plan &)> carry;
        // Undoes carry (also a carry cut off anywhere); runs before the steps
        // are put back and returns the paths that could not be put back.
        std::function<QStringList(const Plan &)> rollBack;
        // Clears what carry kept for putting things back, once the new folder
        // is in use.
        std::function<void(const Plan &)> finish;
        // Whether a journal's extra part can be acted on.
        std::function<bool(const QJsonObject &)> readable;
    };

    // What recover found.
    struct Recovery {
        // setAside: the journal named folders other than the one in use;
        // nothing was touched and the journal was put aside.
        enum class Outcome { none, rolledBack, finished, setAside };
        Outcome outcome = Outcome::none;
        QString from;
        QString to;
        QString message; // for the user; empty with none
    };

    // Carries out the plan; a failure part-way puts back what had moved and
    // throws Error. Without a journal nothing survives a crash and the move
    // is finished at once.
    static void run(Plan &plan, const QString &journal, const Kind &kind);
    // Looks at a journal that run left behind; see the class comment. inUse
    // is the folder the user's settings name for this kind. The journal
    // stays, for the next try, when something could not be put back.
    static Recovery recover(const QString &journal, const QString &inUse, const Kind &kind);
    // Where recover puts a journal it does not act on.
    static QString setAsidePath(const QString &journal);
    // Finishes the completed move of the journal and removes the journal.
    static void finish(const QString &journal, const Kind &kind);

    // The path of a step's item under one of the folders.
    static QString path(const QString &folder, const QString &relative);
    // Puts one moved item back at from (both absolute). A copy the target
    // holds while the source is still there is what a move cut off by a crash
    // left: the source is whole, and the copy goes when it holds the same.
    // Anything else under the target's name stays, and FileError says so.
    static void putBack(const QString &from, const QString &to);
};

} // namespace halvero
