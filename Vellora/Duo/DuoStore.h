#pragma once

#include "records/DuoNotes.h"

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QSettings;

namespace vellora {

using halvero::DuoNote;
using halvero::DuoNoteRepository;

class TimerSource;

// The one owner of the free-notes folder: the note list, the open note and
// its text, and every file operation of the free notes. Edits reach the disk
// 0.6 s after the last keystroke (or at the next flush), and a save renames
// the file after the note's title. Nothing here throws: failures land in
// lastError, in Chinese, for the page to show.
class DuoStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(QList<halvero::DuoNote> notes READ notes NOTIFY notesChanged)
    Q_PROPERTY(std::optional<QString> selected READ selected NOTIFY selectedChanged)
    Q_PROPERTY(int revision READ revision NOTIFY revisionChanged)
    Q_PROPERTY(int charCount READ charCount NOTIFY charCountChanged)
    Q_PROPERTY(std::optional<QString> lastError READ lastError WRITE setLastError NOTIFY lastErrorChanged)
    Q_PROPERTY(int editRequest READ editRequest WRITE setEditRequest NOTIFY editRequestChanged)
    Q_PROPERTY(int opened READ opened NOTIFY openedChanged)

public:
    using Clock = std::function<QDateTime()>;

    // What the store takes from the process; every empty member is the real one.
    struct Environment {
        TimerSource *timers = nullptr;    // the recount and autosave debounces
        QSettings *preferences = nullptr; // "duoFolder" and "duoWelcomed"
        Clock clock;                      // "now" for saves and recording names
        // Where listed summaries are kept between runs, one file per notes
        // folder; empty: nowhere. The application's store keeps them in the
        // user's cache folder.
        QString summaryFolder;
        // Where a move of the folder keeps its plan until it is finished or
        // put back; empty: the application's own file for a store on the
        // configured folder, no journal for a store on a folder given.
        QString moveJournal;
    };

    static constexpr double countDelay = 0.3;
    static constexpr double saveDelay = 0.6;

    // No root: the configured folder. welcome lets an empty folder receive
    // the welcome note.
    explicit DuoStore(std::optional<QString> root = std::nullopt, bool welcome = true, QObject *parent = nullptr);
    DuoStore(std::optional<QString> root, bool welcome, Environment environment, QObject *parent = nullptr);
    ~DuoStore() override;

    const DuoNoteRepository &repo() const { return *m_repo; }
    const QList<DuoNote> &notes() const { return m_notes; }
    const std::optional<QString> &selected() const { return m_selected; }
    const QString &text() const { return m_text; }
    int revision() const { return m_revision; }
    int charCount() const { return m_charCount; }
    const std::optional<QString> &lastError() const { return m_lastError; }
    void setLastError(std::optional<QString> message);
    int editRequest() const { return m_editRequest; }
    void setEditRequest(int request);
    int opened() const { return m_opened; }
    // Edits in text that the file does not have yet.
    bool isDirty() const { return m_dirty; }

    // "Vellora/Duo笔记" in the home folder; the folder to start with.
    static QString defaultRoot();
    static QString configuredRoot(QSettings &preferences);
    static QString defaultMoveJournal();
    bool isDefaultRoot() const;
    // The preferences the folder is kept in; the page keeps its own state there too.
    QSettings &preferences();
    // Characters as the user sees them, white space left out.
    static int count(const QString &text);
    static QString welcomeText();

    void reload();
    void select(const std::optional<QString> &id);
    // The editor's whole new text.
    void edit(const QString &text);
    void flush();
    void refreshFromDisk();
    void create();
    void toggleTask(int line);
    void deleteNote(const QString &id);
    void duplicate(const QString &id);
    // Moves a finished recording into the assets; the link path or nullopt.
    std::optional<QString> keepAudio(const QString &path);
    // A generated article as a new note, opened; its id or nullopt.
    std::optional<QString> createArticle(const QString &title, const QString &markdown);
    // Markdown that links the stored copies, or nullopt when none was stored.
    std::optional<QString> addImage(const QImage &image);
    std::optional<QString> addFiles(const QList<QUrl> &urls);
    void changeRoot(const QString &target, bool move);

signals:
    void repoChanged();
    void notesChanged();
    void selectedChanged();
    void revisionChanged();
    void charCountChanged();
    void lastErrorChanged();
    void editRequestChanged();
    void openedChanged();

private:
    QDateTime now() const;
    void setRepo(const QString &root);
    void rememberRoot(const QString &root);
    // Finishes or puts back a move that a crash cut off; the message to show.
    QString recoverMove();
    void setSelected(const std::optional<QString> &id);
    void setNotes(QList<DuoNote> notes);
    void load();
    void seedWelcome();
    void updateSummary(const QString &id);
    void fail(const QString &message);
    void cancelSave();

    Environment m_env;
    std::unique_ptr<TimerSource> m_ownTimers;
    std::unique_ptr<DuoNoteRepository> m_repo;
    QList<DuoNote> m_notes;
    std::optional<QString> m_selected;
    QString m_text;
    int m_revision = 0;
    int m_charCount = 0;
    std::optional<quint64> m_countWork;
    std::optional<QString> m_lastError;
    int m_editRequest = 0;
    int m_opened = 0;
    std::optional<quint64> m_saveWork;
    bool m_dirty = false;
};

} // namespace vellora
