#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

#include "command/Calendar.h"

namespace halvero {

// A group of ideas the user sees with its colour (#RRGGBB).
struct InspirationCategory {
    QString id;
    QString name;
    QString color;

    bool operator==(const InspirationCategory &) const = default;

    // The categories of a new idea file: life, work, knowledge.
    static const QList<InspirationCategory> &defaults();
    // Colours offered to categories the user adds.
    static const QStringList &palette();
    // Colours older files stored for the built-in categories, by upper-case
    // stored colour.
    static const QHash<QString, QString> &legacyColors();
};

size_t qHash(const InspirationCategory &category, size_t seed = 0);

struct InspirationMonth;

// One stored idea: the words as they came and their organised form.
struct Inspiration {
    QString id;
    QDateTime created;
    QString title;
    QString content;
    QString raw;
    QStringList tags;
    std::optional<QString> categoryID;
    // A plain file name inside the audio folder.
    std::optional<QString> audioFile;
    std::optional<double> audioDuration;
    std::optional<QString> organizedBy;

    bool operator==(const Inspiration &) const = default;

    InspirationMonth month(const Calendar &calendar) const;
};

// The year-and-month bucket ideas are shown and counted under.
struct InspirationMonth {
    int year = 2000;
    int month = 1;

    InspirationMonth() = default;
    InspirationMonth(int year, int month) : year(year), month(month) {}
    InspirationMonth(const QDateTime &date, const Calendar &calendar);

    int id() const { return year * 100 + month; }
    QString title() const;
    QDateTime start(const Calendar &calendar) const;
    InspirationMonth adding(int months) const;

    bool operator==(const InspirationMonth &other) const { return year == other.year && month == other.month; }
    auto operator<=>(const InspirationMonth &other) const { return id() <=> other.id(); }
};

size_t qHash(const InspirationMonth &month, size_t seed = 0);

// The folder "inspirations" of the minutes folder: inspirations.json with
// every category and idea, and the recordings in "audio".
class InspirationRepository {
public:
    struct Snapshot {
        int version = 1;
        QList<InspirationCategory> categories;
        QList<Inspiration> items;

        Snapshot() = default;
        Snapshot(QList<InspirationCategory> categories, QList<Inspiration> items)
            : categories(std::move(categories)), items(std::move(items))
        {
        }
        bool operator==(const Snapshot &) const = default;

        // Version 1, the default categories, no ideas.
        static Snapshot defaultSnapshot();
    };

    using Clock = std::function<QDateTime()>;

    static constexpr const char16_t *folderName = u"inspirations";

    // The clock only stamps the name an unreadable file is kept under.
    explicit InspirationRepository(QString root, Clock clock = {});

    const QString &root() const { return m_root; }
    QString folder() const;
    QString file() const;
    QString audioFolder() const;

    // Never fails: a missing, unreadable or undecodable file gives the default
    // snapshot. When the file exists but cannot be used, problem (when given)
    // receives the message to show; the file itself stays untouched until the
    // next save keeps it aside.
    Snapshot load(QString *problem = nullptr) const;
    // An existing file that cannot be used is first renamed to
    // "inspirations.json.unreadable-yyyyMMdd-HHmmss"; keptAs (when given)
    // receives that name. Throws FileError.
    void save(const Snapshot &snapshot, QString *keptAs = nullptr) const;

    // nullopt for a name that is not a plain file name: nothing outside the
    // audio folder is ever reached through a stored name.
    std::optional<QString> audioURL(const QString &name) const;
    // Moves the recording in as id + "." + its extension ("m4a" without one),
    // renaming over an older file of that name. Returns the name. Throws.
    QString importAudio(const QString &source, const QString &id) const;
    // To the Trash; never fails.
    void removeAudio(const QString &name) const;
    // Carries the whole folder to another minutes folder, or merges it into
    // the one there by id. An unreadable file on either side is kept aside in
    // the target folder, never replaced or trashed. Throws FileError.
    void move(const QString &newRoot) const;
    // The two halves of a merging move: mergeInto brings the categories,
    // ideas and recordings the target lacks into it; finishMerge then keeps
    // an unreadable source file aside in the target and sends the source
    // folder to the Trash.
    void mergeInto(const QString &newRoot) const;
    void finishMerge(const QString &newRoot) const;

    // The file form, also used by tests and demo data.
    static QByteArray encode(const Snapshot &snapshot);
    static std::optional<Snapshot> decode(const QByteArray &bytes);

private:
    enum class ReadState { Missing, Unusable, Read };
    ReadState read(Snapshot &snapshot) const;
    // Renames an unreadable idea file into the folder under a stamped name;
    // returns that name.
    QString keepAside(const QString &unreadable, const QString &intoFolder) const;
    QDateTime now() const;

    QString m_root;
    Clock m_clock;
};

} // namespace halvero
