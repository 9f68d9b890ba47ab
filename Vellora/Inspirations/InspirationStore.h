#pragma once

#include "aids/InspirationOrganizer.h"
#include "Platform/Outcome.h"
#include "records/Inspirations.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace vellora {

using halvero::Inspiration;
using halvero::InspirationCategory;
using halvero::InspirationDraft;
using halvero::InspirationMonth;
using halvero::InspirationRepository;

class AIService;

// The one owner of the user's ideas and their categories, kept in
// inspirations/inspirations.json of the minutes folder. Every change is
// saved at once as a whole file; a failed save keeps the state in memory and
// says why in lastError.
class InspirationStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(std::optional<QString> organizing READ organizing NOTIFY organizingChanged)
    Q_PROPERTY(std::optional<QString> lastError READ lastError NOTIFY lastErrorChanged)
    Q_PROPERTY(std::optional<QString> justAdded READ justAdded WRITE setJustAdded NOTIFY justAddedChanged)

public:
    using Clock = std::function<QDateTime()>;

    struct Environment {
        Clock clock; // "now" for the current month; the system clock when empty
        // Stops the shared player when it plays that file; the real player when empty.
        std::function<void(const QString &path)> stopPlaying;
        // Where recordings wait to be filed; the recorder's folder when empty.
        QString recordings;
    };

    // What organised an idea when no model did.
    static inline const QString offlineLabel = QStringLiteral("离线整理");
    static inline const QString manualLabel = QStringLiteral("手动修改");
    // The title of an idea made for a recording whose words were lost.
    static inline const QString recoveredTitle = QStringLiteral("找回的录音");
    static constexpr int nameLimit = 12;

    InspirationStore(const QString &root, AIService &ai, QObject *parent = nullptr);
    InspirationStore(const QString &root, AIService &ai, Environment environment, QObject *parent = nullptr);
    ~InspirationStore() override;

    const QList<Inspiration> &items() const { return m_items; }
    const QList<InspirationCategory> &categories() const { return m_categories; }
    const std::optional<QString> &organizing() const { return m_organizing; }
    const std::optional<QString> &lastError() const { return m_lastError; }
    const std::optional<QString> &justAdded() const { return m_justAdded; }
    void setJustAdded(std::optional<QString> id);
    // The user has read the last error.
    void clearLastError();
    const InspirationRepository &repo() const { return *m_repo; }
    AIService &ai() const { return m_ai; }

    // Reads the file again; a file that exists but cannot be used is reported
    // in lastError and kept aside by the next save. A capture cut short by a
    // crash is finished: a recording still waiting for its saved idea is
    // filed, and a recording in the ideas' audio folder that no idea names
    // (its words were lost) comes back as an idea of its own; lastError
    // says so.
    void load();
    // The minutes folder moved (its files were carried over beforehand).
    void switchRoot(const QString &root);
    // Run once at start, by the application's own store only, when nothing
    // records: a capture cut short before its idea was saved (the process
    // ended while the model organised it, or while the idea was saved) left
    // its words and its recording in the recordings folder. The words become
    // their idea, organised by the rules, with its recording. Every other
    // recording there that no saved idea names is filed, back to its idea
    // when that was saved without it, else as an idea of its own; one that
    // cannot be filed stays where it is and lastError names it.
    void claimStrandedRecordings();

    std::optional<InspirationCategory> category(const std::optional<QString> &id) const;
    // Organises the words and puts the idea in front; done runs when it is
    // stored (or at once for empty words). The words are written beside the
    // recording before the model is asked, and the idea is saved, naming its
    // recording, before the recording is moved in, so the process may end at
    // any point without losing either. A recording that cannot be moved in stays where it
    // is and lastError says where.
    void capture(const QString &words, const std::optional<QString> &audio, std::optional<double> duration,
                 std::optional<QString> categoryID, const QDateTime &now, std::function<void()> done = {});
    // Saves only when the change leaves the idea different.
    void update(const QString &id, const std::function<void(Inspiration &)> &change);
    // The idea and its recording (to the Trash, stopping it first when it plays).
    void remove(const QString &id);
    std::optional<InspirationCategory> addCategory(const QString &name);
    void renameCategory(const QString &id, const QString &name);
    void deleteCategory(const QString &id);

    QList<Inspiration> items(const InspirationMonth &month) const;
    // Every month with ideas plus the current one, newest first.
    QList<InspirationMonth> months() const;
    InspirationMonth currentMonth() const;

    // The model chain: cloud, on-device, rules. Never fails; done gets the
    // draft and the label of what made it, unless the store is gone.
    void organize(const QString &words, const QDateTime &now,
                  std::function<void(InspirationDraft, QString label)> done);
    // Organises a stored idea again through the models only: when none can
    // be asked, or none gives a readable answer, the idea stays as it was
    // and lastError says why.
    void reorganize(const QString &id, std::function<void()> done = {});

signals:
    void itemsChanged();
    void categoriesChanged();
    void organizingChanged();
    void lastErrorChanged();
    void justAddedChanged();

private:
    struct Organized {
        InspirationDraft draft;
        QString label;
    };
    // The cloud and on-device models, without the rules: fails with why no
    // readable draft came back. Answers only while the store lives.
    void askModel(const QString &words, const QDateTime &now, Completion<Organized> done);
    // False when the file could not be written (lastError says why).
    bool save();
    // See load(); true when it changed the ideas.
    bool recoverRecordings();
    // Where the words of a capture wait until its idea is saved.
    QString wordsPath(const QString &id) const;
    void keepWords(const Inspiration &pending);
    // After a save: the words of every idea it stored are no longer needed.
    void dropStoredWords();
    // See claimStrandedRecordings(); true when it added ideas.
    bool fileWaitingWords();
    void fail(const QString &message);
    void setOrganizing(std::optional<QString> words);
    // A trimmed name as it would be stored.
    static QString storedName(const QString &trimmed);

    AIService &m_ai;
    Environment m_environment;
    std::unique_ptr<InspirationRepository> m_repo;
    QList<Inspiration> m_items;
    QList<InspirationCategory> m_categories;
    std::optional<QString> m_organizing;
    std::optional<QString> m_lastError;
    std::optional<QString> m_justAdded;
    bool m_unreadable = false; // the ideas file could not be read
    QSet<QString> m_unsavedWords; // ideas whose words wait beside their recording
};

} // namespace vellora
