#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QDebug>
#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

#include <optional>

namespace halvero {

class Calendar;

// What an attachment holds; the raw values are its JSON form.
enum class AttachmentKind { image, audio, file };

QString rawValue(AttachmentKind kind);
std::optional<AttachmentKind> attachmentKindFromRawValue(const QString &raw);
// The kind of a file-name extension (without the dot), in any letter case.
// Video containers count as audio: a recording is what they carry here.
AttachmentKind attachmentKindOf(const QString &extension);

// One file in a note's assets folder.
struct NoteAttachment {
    QString file; // the stored name inside assets/, unique there
    AttachmentKind kind = AttachmentKind::file;
    QString originalName;
    qint64 bytes = 0;
    std::optional<double> duration; // seconds, for recordings
    QDateTime added;

    QString id() const { return file; }
    // The link target of the file, relative to the note folder.
    QString path() const { return u"assets/"_qs + file; }

    bool operator==(const NoteAttachment &) const = default;
};

// The calendar event a note belongs to.
struct NoteMeetingLink {
    QString eventID;
    std::optional<QString> externalID;
    QDateTime start;
    std::optional<QDateTime> end;
    QString title;
    std::optional<QString> calendarTitle;
    std::optional<QString> location;
    bool recurring = false;

    // Whether this link designates the given event occurrence: the same event
    // by its identifier or, failing that, by its external identifier; for a
    // repeating event also the same day as the calendar counts days.
    bool matches(const std::optional<QString> &eventID, const std::optional<QString> &externalID,
                 const QDateTime &start, const Calendar &calendar) const;

    bool operator==(const NoteMeetingLink &) const = default;
};

// The contents of meta.json.
struct NoteMeta {
    QString title;
    QDateTime date; // the meeting date; lists sort by it
    QDateTime created;
    QDateTime updated;
    QStringList tags;
    std::optional<NoteMeetingLink> meeting;
    QList<NoteAttachment> attachments;

    QJsonObject toJson() const;
    // nullopt when the object is not a readable record: a value of the wrong
    // type, a malformed date, an unknown kind, a link or attachment lacking a
    // required key. Missing dates default to `now`, the time of reading.
    static std::optional<NoteMeta> fromJson(const QJsonObject &object, const QDateTime &now);

    // The bytes of meta.json, and back.
    QByteArray encoded() const;
    static std::optional<NoteMeta> decode(const QByteArray &json, const QDateTime &now);

    bool operator==(const NoteMeta &) const = default;
};

// One minutes note: its folder name, meta.json and note.md.
struct MeetingNote {
    QString id;
    NoteMeta meta;
    QString markdown;

    QList<NoteAttachment> audio() const;
    QList<NoteAttachment> images() const;
    QList<NoteAttachment> files() const;

    // The search of the minutes list: the query trimmed of spaces and tabs,
    // found ignoring case in the title, body, meeting title and location,
    // tags or the attachments' original names. An empty query matches all.
    bool matches(const QString &query) const;

    // A new title. While the body still opens with the heading it was made
    // with ("# " and the old title), that heading follows the title.
    void retitle(const QString &title);

    bool operator==(const MeetingNote &) const = default;
};

QDebug operator<<(QDebug debug, AttachmentKind kind);
QDebug operator<<(QDebug debug, const NoteAttachment &attachment);
QDebug operator<<(QDebug debug, const NoteMeetingLink &link);
QDebug operator<<(QDebug debug, const NoteMeta &meta);
QDebug operator<<(QDebug debug, const MeetingNote &note);

} // namespace halvero

Q_DECLARE_METATYPE(halvero::AttachmentKind)
Q_DECLARE_METATYPE(halvero::NoteAttachment)
Q_DECLARE_METATYPE(halvero::NoteMeetingLink)
Q_DECLARE_METATYPE(halvero::NoteMeta)
Q_DECLARE_METATYPE(halvero::MeetingNote)
