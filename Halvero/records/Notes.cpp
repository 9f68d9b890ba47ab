/*
 * Converts a note's metadata to JSON bytes and back, sorts attachments into kinds, and decides
 * whether a note fits a search or a calendar event. Reading runs from decode through fromJson to
 * the link and attachment readers; each gathers its values through a Reader and checks the ok flag
 * at the end. One bad value under a known key therefore yields nullopt for the whole record, not a
 * partly filled one. Writing mirrors this through toJson and omits unset optional values, so that
 * they read back as unset.
 */
#include "records/Notes.h"

#include "command/Calendar.h"
#include "records/JsonWriter.h"
#include "text/Text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QLocale>

#include <cmath>

namespace halvero {

QString rawValue(AttachmentKind kind)
{
    // These strings are stored in records. Renaming one makes attachmentFromJson reject every
    // record that still holds the old word, and with it the note's whole metadata.
    switch (kind) {
    case AttachmentKind::image: return u"image"_qs;
    case AttachmentKind::audio: return u"audio"_qs;
    case AttachmentKind::file: return u"file"_qs;
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer.
    return u"file"_qs;
}

std::optional<AttachmentKind> attachmentKindFromRawValue(const QString &raw)
{
    // A new kind must be added to this list too, or it could be written but not read back. The
    // comparison is exact, so "Image" gives nullopt.
    for (AttachmentKind kind : {AttachmentKind::image, AttachmentKind::audio, AttachmentKind::file})
        if (raw == rawValue(kind))
            return kind;
    return std::nullopt;
}

// The images are tried first, then the recordings; whatever is in neither list is a plain file.
// "MOV" is lowered to "mov" and counts as audio, while "pdf", an empty extension or ".png" with
// its dot all end as file.
AttachmentKind attachmentKindOf(const QString &extension)
{
    static const QStringList images = {u"png"_qs, u"jpg"_qs, u"jpeg"_qs, u"gif"_qs, u"heic"_qs,
                                       u"heif"_qs, u"webp"_qs, u"tiff"_qs, u"tif"_qs, u"bmp"_qs};
    static const QStringList audio = {u"m4a"_qs, u"mp3"_qs, u"wav"_qs, u"aac"_qs, u"aif"_qs, u"aiff"_qs, u"caf"_qs,
                                      u"flac"_qs, u"amr"_qs, u"ogg"_qs, u"opus"_qs, u"mp4"_qs, u"mov"_qs};
    const QString lower = extension.toLower();
    if (images.contains(lower))
        return AttachmentKind::image;
    if (audio.contains(lower))
        return AttachmentKind::audio;
    return AttachmentKind::file;
}

// For a weekly event with a note linked to Monday the 3rd, the occurrence on Monday the 10th has
// the same identifier but another day, so it does not match. An event that does not repeat matches
// by identifier alone, even after it was moved to another day.
bool NoteMeetingLink::matches(const std::optional<QString> &eventID, const std::optional<QString> &externalID,
                              const QDateTime &start, const Calendar &calendar) const
{
    // An identifier that is absent never matches: two missing external ids do not make two events
    // the same.
    const bool designated = (eventID && *eventID == this->eventID) ||
                            (externalID && this->externalID && *externalID == *this->externalID);
    if (!designated)
        return false;
    // All occurrences of a repeating event share its identifiers; the day
    // tells which one the note was written for.
    return !recurring || calendar.isSameDay(start, this->start);
}

namespace {

// Strict readers: a missing key or null is "absent" (nullopt with ok kept),
// a value of another type clears ok and so rejects the whole record.
struct Reader {
    // Held by reference, so the object must outlive the reader.
    const QJsonObject &object;
    // Once cleared it is never set again. Callers may read every key first and test it once, but
    // must test it before handing out the result.
    bool ok = true;

    bool absent(const QString &key) const
    {
        const QJsonValue v = object.value(key);
        return v.isUndefined() || v.isNull();
    }

    std::optional<QString> string(const QString &key)
    {
        if (absent(key))
            return std::nullopt;
        const QJsonValue v = object.value(key);
        if (!v.isString()) {
            ok = false;
            return std::nullopt;
        }
        return v.toString();
    }

    std::optional<QDateTime> date(const QString &key)
    {
        const auto text = string(key);
        if (!text)
            return std::nullopt;
        // Text that does not parse is an error, not an absent date; a value that is no string was
        // already refused by string().
        auto date = IsoDate::parse(*text);
        if (!date)
            ok = false;
        return date;
    }

    std::optional<double> number(const QString &key)
    {
        if (absent(key))
            return std::nullopt;
        const QJsonValue v = object.value(key);
        if (!v.isDouble()) {
            ok = false;
            return std::nullopt;
        }
        return v.toDouble();
    }

    std::optional<bool> boolean(const QString &key)
    {
        if (absent(key))
            return std::nullopt;
        const QJsonValue v = object.value(key);
        if (!v.isBool()) {
            ok = false;
            return std::nullopt;
        }
        return v.toBool();
    }

    std::optional<QJsonArray> array(const QString &key)
    {
        if (absent(key))
            return std::nullopt;
        const QJsonValue v = object.value(key);
        if (!v.isArray()) {
            ok = false;
            return std::nullopt;
        }
        return v.toArray();
    }

    std::optional<QJsonObject> child(const QString &key)
    {
        if (absent(key))
            return std::nullopt;
        const QJsonValue v = object.value(key);
        if (!v.isObject()) {
            ok = false;
            return std::nullopt;
        }
        return v.toObject();
    }

    // Required keys: absent rejects the record too.
    template <typename T>
    T required(std::optional<T> value)
    {
        // The default value only lets the caller go on reading; with ok cleared, the record is
        // dropped at the end. A present but empty string passes, since only absence counts here.
        if (!value) {
            ok = false;
            return T{};
        }
        return *value;
    }
};

std::optional<NoteMeetingLink> linkFromJson(const QJsonObject &object)
{
    Reader r{object};
    NoteMeetingLink link;
    link.calendarTitle = r.string(u"calendarTitle"_qs);
    link.end = r.date(u"end"_qs);
    link.eventID = r.required(r.string(u"eventID"_qs));
    link.externalID = r.string(u"externalID"_qs);
    link.location = r.string(u"location"_qs);
    link.recurring = r.required(r.boolean(u"recurring"_qs));
    link.start = r.required(r.date(u"start"_qs));
    link.title = r.required(r.string(u"title"_qs));
    if (!r.ok)
        return std::nullopt;
    return link;
}

std::optional<NoteAttachment> attachmentFromJson(const QJsonObject &object)
{
    Reader r{object};
    NoteAttachment attachment;
    attachment.added = r.required(r.date(u"added"_qs));
    // A missing count becomes 0 and passes the range test below, but required() has already
    // cleared ok. A count of 12.5 fails there, as it truncates to 12.
    const double bytes = r.required(r.number(u"bytes"_qs));
    // A 64-bit count: a fraction or a value past its range is no size.
    if (std::trunc(bytes) != bytes || std::fabs(bytes) > 9.2e18)
        r.ok = false;
    attachment.bytes = qint64(bytes);
    attachment.duration = r.number(u"duration"_qs);
    attachment.file = r.required(r.string(u"file"_qs));
    // A missing kind arrives as an empty string, which no kind uses, so it is refused like an
    // unknown word.
    const QString kind = r.required(r.string(u"kind"_qs));
    const auto parsedKind = attachmentKindFromRawValue(kind);
    if (!parsedKind)
        r.ok = false;
    // The fallback never reaches a caller: whenever it is used, ok is already false.
    attachment.kind = parsedKind.value_or(AttachmentKind::file);
    attachment.originalName = r.required(r.string(u"originalName"_qs));
    if (!r.ok)
        return std::nullopt;
    return attachment;
}

// The keys written unconditionally are the ones linkFromJson requires; leaving one out would make
// the whole note's metadata unreadable.
QJsonObject linkToJson(const NoteMeetingLink &link)
{
    QJsonObject o;
    if (link.calendarTitle)
        o.insert(u"calendarTitle"_qs, *link.calendarTitle);
    if (link.end)
        o.insert(u"end"_qs, IsoDate::format(*link.end));
    o.insert(u"eventID"_qs, link.eventID);
    if (link.externalID)
        o.insert(u"externalID"_qs, *link.externalID);
    if (link.location)
        o.insert(u"location"_qs, *link.location);
    o.insert(u"recurring"_qs, link.recurring);
    o.insert(u"start"_qs, IsoDate::format(link.start));
    o.insert(u"title"_qs, link.title);
    return o;
}

QJsonObject attachmentToJson(const NoteAttachment &attachment)
{
    QJsonObject o;
    o.insert(u"added"_qs, IsoDate::format(attachment.added));
    // JSON numbers are read back as doubles, which hold whole numbers exactly up to 2^53.
    o.insert(u"bytes"_qs, double(attachment.bytes));
    if (attachment.duration)
        o.insert(u"duration"_qs, *attachment.duration);
    o.insert(u"file"_qs, attachment.file);
    o.insert(u"kind"_qs, rawValue(attachment.kind));
    o.insert(u"originalName"_qs, attachment.originalName);
    return o;
}

} // namespace

QJsonObject NoteMeta::toJson() const
{
    QJsonObject o;
    QJsonArray list;
    for (const NoteAttachment &attachment : attachments)
        list.append(attachmentToJson(attachment));
    o.insert(u"attachments"_qs, list);
    o.insert(u"created"_qs, IsoDate::format(created));
    o.insert(u"date"_qs, IsoDate::format(date));
    if (meeting)
        o.insert(u"meeting"_qs, linkToJson(*meeting));
    o.insert(u"tags"_qs, QJsonArray::fromStringList(tags));
    o.insert(u"title"_qs, title);
    o.insert(u"updated"_qs, IsoDate::format(updated));
    return o;
}

// An empty object is a valid record: it gets the placeholder title, all three dates equal to now,
// and no tags, link or attachments. With only "created" present, the other two dates copy it.
std::optional<NoteMeta> NoteMeta::fromJson(const QJsonObject &object, const QDateTime &now)
{
    Reader r{object};
    NoteMeta meta;
    // This order lets the later dates default to the created date.
    meta.title = r.string(u"title"_qs).value_or(u"未命名纪要"_qs);
    meta.created = r.date(u"created"_qs).value_or(now);
    meta.updated = r.date(u"updated"_qs).value_or(meta.created);
    meta.date = r.date(u"date"_qs).value_or(meta.created);
    // A missing or null list means no tags, but a null or a number inside the list rejects the
    // record.
    if (const auto tags = r.array(u"tags"_qs)) {
        for (const QJsonValue &tag : *tags) {
            if (!tag.isString())
                return std::nullopt;
            meta.tags.append(tag.toString());
        }
    }
    // A null link reads as no link. A link that is there but broken must not be dropped silently,
    // since the next save would then erase it from the record.
    if (const auto link = r.child(u"meeting"_qs)) {
        meta.meeting = linkFromJson(*link);
        if (!meta.meeting)
            return std::nullopt;
    }
    if (const auto list = r.array(u"attachments"_qs)) {
        for (const QJsonValue &item : *list) {
            if (!item.isObject())
                return std::nullopt;
            const auto attachment = attachmentFromJson(item.toObject());
            if (!attachment)
                return std::nullopt;
            meta.attachments.append(*attachment);
        }
    }
    // Catches what value_or has covered up: a title of 5 has become the placeholder by now, and
    // only ok still tells that it was wrong.
    if (!r.ok)
        return std::nullopt;
    return meta;
}

QByteArray NoteMeta::encoded() const
{
    return JsonWriter::write(toJson());
}

std::optional<NoteMeta> NoteMeta::decode(const QByteArray &json, const QDateTime &now)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    // Valid JSON with an array at the top is refused as well; an empty input fails as a parse
    // error.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return fromJson(document.object(), now);
}

namespace {

// Returns copies in their stored order, so changing the result does not change the note.
QList<NoteAttachment> ofKind(const QList<NoteAttachment> &all, AttachmentKind kind)
{
    QList<NoteAttachment> result;
    for (const NoteAttachment &attachment : all)
        if (attachment.kind == kind)
            result.append(attachment);
    return result;
}

} // namespace

QList<NoteAttachment> MeetingNote::audio() const
{
    return ofKind(meta.attachments, AttachmentKind::audio);
}

QList<NoteAttachment> MeetingNote::images() const
{
    return ofKind(meta.attachments, AttachmentKind::image);
}

QList<NoteAttachment> MeetingNote::files() const
{
    return ofKind(meta.attachments, AttachmentKind::file);
}

// With the title "Plan" and the body "# Plan\r\nText", retitling to "Budget" replaces the first 6
// characters and gives "# Budget\r\nText". A heading edited by hand differs from the old title and
// is left alone.
void MeetingNote::retitle(const QString &title)
{
    // Built from the old title, so meta.title may only be assigned at the end.
    const QString heading = QStringLiteral("# ") + meta.title;
    const qsizetype end = markdown.indexOf(u'\n');
    // A view into markdown, not a copy: it must not be read after the replace below. Without a
    // line break the whole body is the first line.
    QStringView first = end < 0 ? QStringView(markdown) : QStringView(markdown).left(end);
    if (first.endsWith(u'\r'))
        first.chop(1);
    // A title of several lines would spill the heading into the body.
    const bool oneLine = !title.contains(u'\n') && !title.contains(u'\r');
    if (first == heading && oneLine)
        markdown.replace(0, first.size(), QStringLiteral("# ") + title);
    // The title changes even when the heading stays, as for a title of several lines.
    meta.title = title;
}

bool MeetingNote::matches(const QString &query) const
{
    // The query is sought as one piece: "bud" finds "Budget", but "plan budget" does not find
    // "Budget plan".
    const QString q = Text::trimmingWhitespace(query);
    if (q.isEmpty())
        return true;
    const auto hit = [&](const QString &text) { return text.contains(q, Qt::CaseInsensitive); };
    if (hit(meta.title) || hit(markdown))
        return true;
    if (meta.meeting && (hit(meta.meeting->title) || hit(meta.meeting->location.value_or(QString()))))
        return true;
    for (const QString &tag : meta.tags)
        if (hit(tag))
            return true;
    for (const NoteAttachment &attachment : meta.attachments)
        if (hit(attachment.originalName))
            return true;
    return false;
}

QDebug operator<<(QDebug debug, AttachmentKind kind)
{
    // The formatting flags belong to the shared stream; the saver restores them on return, so
    // nospace() does not leak into the caller's output.
    QDebugStateSaver saver(debug);
    debug.nospace() << "AttachmentKind::" << rawValue(kind);
    return debug;
}

QDebug operator<<(QDebug debug, const NoteAttachment &a)
{
    QDebugStateSaver saver(debug);
    // A duration of -1 in the output means that none is set.
    debug.nospace() << "NoteAttachment(" << a.file << ", " << a.kind << ", " << a.originalName << ", " << a.bytes
                    << ", " << a.duration.value_or(-1) << ", " << IsoDate::format(a.added) << ")";
    return debug;
}

QDebug operator<<(QDebug debug, const NoteMeetingLink &l)
{
    QDebugStateSaver saver(debug);
    debug.nospace() << "NoteMeetingLink(" << l.eventID << ", " << l.externalID.value_or(u"-"_qs) << ", "
                    << IsoDate::format(l.start) << ", " << l.title << ", recurring=" << l.recurring << ")";
    return debug;
}

QDebug operator<<(QDebug debug, const NoteMeta &meta)
{
    QDebugStateSaver saver(debug);
    debug.noquote() << QString::fromUtf8(meta.encoded());
    return debug;
}

QDebug operator<<(QDebug debug, const MeetingNote &note)
{
    QDebugStateSaver saver(debug);
    // Printing meta switches quoting off, but its own saver switches it back on, so the body after
    // it is printed quoted again.
    debug.nospace() << "MeetingNote(" << note.id << ", " << note.meta << ", " << note.markdown << ")";
    return debug;
}

} // namespace halvero
