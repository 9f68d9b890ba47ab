/*
 * Pins down the data types behind a note without touching the disk. It covers the exact JSON that
 * NoteMeta writes, the defaults and refusals when it is decoded, and the logic on notes and links
 * for attachment kinds, search, retitling and matching calendar events. Several tests start from
 * fullMeta, one filled-in example, and change only the field they are about. The moment of reading
 * is passed to decode as an argument, so results do not depend on the current time.
 */
#include <QTest>

#include "FileFixtures.h"
#include "command/Calendar.h"
#include "records/JsonWriter.h"
#include "records/Notes.h"
#include "TestPrinting.h"

using namespace halvero;
using namespace Qt::StringLiterals;
using fixtures::utc;

namespace {

// Handed to decode as the present moment. It differs from every date in the test data, so a field
// that fell back to it can be recognised.
const QDateTime readingTime = utc("2025-06-01T08:00:00Z");

// Values that could be confused differ on purpose: the note and the meeting have different titles,
// and the image's stored name is not its original name. Changing one here affects the expected
// JSON and the search rows.
NoteMeta fullMeta()
{
    NoteMeta meta;
    meta.title = u"周会 a/b"_s;
    meta.date = utc("2025-03-14T02:30:00Z");
    meta.created = utc("2025-03-13T01:00:00Z");
    meta.updated = utc("2025-03-14T03:00:00Z");
    meta.tags = {u"产品"_s, u"周会"_s};
    NoteMeetingLink link;
    link.eventID = u"E1"_s;
    link.externalID = u"X1"_s;
    link.start = utc("2025-03-14T02:30:00Z");
    link.end = utc("2025-03-14T03:00:00Z");
    link.title = u"产品周会"_s;
    link.calendarTitle = u"工作"_s;
    link.location = u"A座 3楼"_s;
    link.recurring = true;
    meta.meeting = link;
    NoteAttachment attachment;
    attachment.file = u"a 2.png"_s;
    attachment.kind = AttachmentKind::image;
    attachment.originalName = u"a.png"_s;
    attachment.bytes = 1234;
    attachment.added = utc("2025-03-14T02:40:00Z");
    // Size and date are taken over from the image. Only the recording gets a duration, so the
    // example covers an attachment with that optional field and one without.
    NoteAttachment recording = attachment;
    recording.file = u"r.m4a"_s;
    recording.kind = AttachmentKind::audio;
    recording.originalName = u"r.m4a"_s;
    recording.duration = 12.5;
    meta.attachments = {attachment, recording};
    return meta;
}

} // namespace

// A slot whose name ends in _data supplies rows for the slot named before the suffix, and Qt runs
// that test once for each row.
class NotesTest : public QObject {
    Q_OBJECT
private slots:
    void writesTheExactForm();
    void writesWithoutLinkOrAttachments();
    void roundTripCutsToWholeSeconds();
    void defaults_data();
    void defaults();
    void rejects_data();
    void rejects();
    void ignoresUnknownKeys();
    void kindOfExtension_data();
    void kindOfExtension();
    void attachmentLists();
    void search_data();
    void search();
    void retitle_data();
    void retitle();
    void eventTest_data();
    void eventTest();
};

// The text is compared character by character: keys in alphabetical order, two blanks of indent, a
// blank on both sides of the colon, the slash unescaped and Chinese text written as it is. A
// change to the writer that still gives valid JSON fails here.
void NotesTest::writesTheExactForm()
{
    // A raw string, so its line breaks and indentation are part of the expected result and must
    // not be reformatted. The image has no duration key at all, not a null.
    const QByteArray expected = R"({
  "attachments" : [
    {
      "added" : "2025-03-14T02:40:00Z",
      "bytes" : 1234,
      "file" : "a 2.png",
      "kind" : "image",
      "originalName" : "a.png"
    },
    {
      "added" : "2025-03-14T02:40:00Z",
      "bytes" : 1234,
      "duration" : 12.5,
      "file" : "r.m4a",
      "kind" : "audio",
      "originalName" : "r.m4a"
    }
  ],
  "created" : "2025-03-13T01:00:00Z",
  "date" : "2025-03-14T02:30:00Z",
  "meeting" : {
    "calendarTitle" : "工作",
    "end" : "2025-03-14T03:00:00Z",
    "eventID" : "E1",
    "externalID" : "X1",
    "location" : "A座 3楼",
    "recurring" : true,
    "start" : "2025-03-14T02:30:00Z",
    "title" : "产品周会"
  },
  "tags" : [
    "产品",
    "周会"
  ],
  "title" : "周会 a/b",
  "updated" : "2025-03-14T03:00:00Z"
})";
    QCOMPARE(QString::fromUtf8(fullMeta().encoded()), QString::fromUtf8(expected));
    // All dates are present in the text, so the reading time must leave no trace in the result.
    QCOMPARE(NoteMeta::decode(expected, readingTime), fullMeta());
}

// Empty lists are still written, as [], while a missing link leaves out its key. The writer puts
// no null in either case.
void NotesTest::writesWithoutLinkOrAttachments()
{
    NoteMeta meta = fullMeta();
    meta.meeting.reset();
    meta.attachments.clear();
    meta.tags.clear();
    const QString json = QString::fromUtf8(meta.encoded());
    QVERIFY(json.contains(u"\"attachments\" : []"_s));
    QVERIFY(json.contains(u"\"tags\" : []"_s));
    QVERIFY(!json.contains(u"meeting"_s));
    QVERIFY(!json.contains(u"null"_s));
}

// The file form has no fractions: 03:00:00.250 is written as 03:00:00Z. What is read back is thus
// not equal to what was written unless the times were whole seconds to begin with.
void NotesTest::roundTripCutsToWholeSeconds()
{
    NoteMeta meta = fullMeta();
    meta.updated = meta.updated.addMSecs(250);
    const auto back = NoteMeta::decode(meta.encoded(), readingTime);
    QVERIFY(back);
    QVERIFY(!(*back == meta));
    QCOMPARE(back->updated, fullMeta().updated);
}

// The fallbacks form a chain: a missing created takes the reading time, and missing date and
// updated take created. That is why the row with only created expects the same value three times.
void NotesTest::defaults_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QDateTime>("created");
    QTest::addColumn<QDateTime>("updated");
    QTest::addColumn<QDateTime>("date");

    const QDateTime c = utc("2025-01-02T03:04:05Z");
    QTest::newRow("empty object") << QByteArray("{}") << u"未命名纪要"_s << readingTime << readingTime << readingTime;
    QTest::newRow("created only") << QByteArray(R"({"created":"2025-01-02T03:04:05Z"})") << u"未命名纪要"_s << c
                                  << c << c;
    // A null counts as an absent key, so the result is that of the empty object.
    QTest::newRow("null title and dates")
        << QByteArray(R"({"title":null,"created":null,"date":null,"updated":null})") << u"未命名纪要"_s
        << readingTime << readingTime << readingTime;
    // An empty title is a value the user may have chosen, so it is not replaced by the default.
    QTest::newRow("empty title stays") << QByteArray(R"({"title":""})") << u""_s << readingTime << readingTime
                                       << readingTime;
    // 11:04:05 at +08:00 is the instant 03:04:05Z, the same as c.
    QTest::newRow("offset date") << QByteArray(R"({"created":"2025-01-02T11:04:05+08:00"})") << u"未命名纪要"_s << c
                                 << c << c;
}

void NotesTest::defaults()
{
    QFETCH(QByteArray, json);
    const auto meta = NoteMeta::decode(json, readingTime);
    QVERIFY(meta);
    QFETCH(QString, title);
    QCOMPARE(meta->title, title);
    // QCOMPARE takes a null string and an empty one for equal, so this check is needed to see that
    // an empty title comes back as empty and not as null.
    QVERIFY(!meta->title.isNull() || title.isNull());
    QFETCH(QDateTime, created);
    QFETCH(QDateTime, updated);
    QFETCH(QDateTime, date);
    QCOMPARE(meta->created, created);
    QCOMPARE(meta->updated, updated);
    QCOMPARE(meta->date, date);
    QVERIFY(meta->tags.isEmpty());
    QVERIFY(!meta->meeting);
    QVERIFY(meta->attachments.isEmpty());
}

// One bad field makes the whole decode fail, so a caller gets either complete metadata or nothing.
void NotesTest::rejects_data()
{
    QTest::addColumn<QByteArray>("json");
    // This fragment and the next hold valid fields, so a row built on them has a single fault. The
    // attachment fragment leaves out kind, which the rows then add wrongly or not at all.
    const QByteArray link = R"("eventID":"E","recurring":false,"start":"2025-01-01T00:00:00Z","title":"t")";
    const QByteArray att = R"("added":"2025-01-01T00:00:00Z","bytes":1,"file":"a.png","originalName":"a.png")";
    QTest::newRow("not json") << QByteArray("{");
    QTest::newRow("array") << QByteArray("[]");
    QTest::newRow("title number") << QByteArray(R"({"title":1})");
    QTest::newRow("bad date") << QByteArray(R"({"created":"2025-01-02 03:04:05"})");
    // Fractions of a second are refused when reading, in line with the writer, which does not
    // produce them.
    QTest::newRow("fraction date") << QByteArray(R"({"date":"2025-01-02T03:04:05.5Z"})");
    QTest::newRow("tags not strings") << QByteArray(R"({"tags":[1]})");
    QTest::newRow("tags null item") << QByteArray(R"({"tags":[null]})");
    // An empty object is a broken link and is refused, whereas null or a missing key means that
    // there is no meeting.
    QTest::newRow("meeting empty") << QByteArray(R"({"meeting":{}})");
    QTest::newRow("meeting string") << QByteArray(R"({"meeting":"x"})");
    QTest::newRow("meeting lacks start")
        << QByteArray(R"({"meeting":{"eventID":"E","recurring":false,"title":"t"}})");
    QTest::newRow("meeting recurring text") << QByteArray(R"({"meeting":{)" + link + R"(,"recurring":"no"}})");
    QTest::newRow("kind video") << QByteArray(R"({"attachments":[{)" + att + R"(,"kind":"video"}]})");
    QTest::newRow("attachment lacks kind") << QByteArray(R"({"attachments":[{)" + att + R"(}]})");
    // The count of bytes must be a whole number. The other fields are valid, so 1.5 is the only
    // reason for the refusal.
    QTest::newRow("bytes fraction")
        << QByteArray(R"({"attachments":[{"added":"2025-01-01T00:00:00Z","bytes":1.5,"file":"a","kind":"file",)"
                      R"("originalName":"a"}]})");
    QTest::newRow("attachment not object") << QByteArray(R"({"attachments":["a.png"]})");
}

void NotesTest::rejects()
{
    QFETCH(QByteArray, json);
    QCOMPARE(NoteMeta::decode(json, readingTime), std::nullopt);
}

// Unknown keys are accepted both at the top and inside an attachment, so files with extra fields
// still load. They are not kept, and writing the note again drops them.
void NotesTest::ignoresUnknownKeys()
{
    const auto meta = NoteMeta::decode(
        R"({"title":"t","color":"red","meeting":null,"attachments":[{"added":"2025-01-01T00:00:00Z","bytes":0,)"
        R"("file":"a.png","kind":"image","originalName":"a.png","duration":null,"x":1}]})",
        readingTime);
    QVERIFY(meta);
    QVERIFY(!meta->meeting);
    QCOMPARE(meta->attachments.size(), 1);
    QCOMPARE(meta->attachments[0].duration, std::nullopt);
    QVERIFY(!meta->encoded().contains("color"));
}

// Upper and lower case make no difference, and an extension that is not known, or none at all,
// gives the kind file.
void NotesTest::kindOfExtension_data()
{
    QTest::addColumn<QString>("extension");
    QTest::addColumn<AttachmentKind>("kind");
    QTest::newRow("JPG") << u"JPG"_s << AttachmentKind::image;
    QTest::newRow("JpEg") << u"JpEg"_s << AttachmentKind::image;
    QTest::newRow("heic") << u"heic"_s << AttachmentKind::image;
    // MOV and mp4 count as audio here, although they can hold pictures as well. There is no kind
    // for video, as the test of raw values below shows.
    QTest::newRow("MOV") << u"MOV"_s << AttachmentKind::audio;
    QTest::newRow("mp4") << u"mp4"_s << AttachmentKind::audio;
    QTest::newRow("opus") << u"opus"_s << AttachmentKind::audio;
    QTest::newRow("pdf") << u"pdf"_s << AttachmentKind::file;
    QTest::newRow("empty") << u""_s << AttachmentKind::file;
}

void NotesTest::kindOfExtension()
{
    QFETCH(QString, extension);
    QFETCH(AttachmentKind, kind);
    QCOMPARE(attachmentKindOf(extension), kind);
}

// images, audio and files each pick out the attachments of one kind. The example has no plain
// file, so a copy of the image is turned into one.
void NotesTest::attachmentLists()
{
    MeetingNote note{u"id"_s, fullMeta(), u""_s};
    NoteAttachment pdf = note.meta.attachments[0];
    pdf.file = u"x.pdf"_s;
    pdf.kind = AttachmentKind::file;
    note.meta.attachments.append(pdf);
    QCOMPARE(note.images().size(), 1);
    // path is relative to the note's folder, with assets/ in front of the stored name.
    QCOMPARE(note.images()[0].path(), u"assets/a 2.png"_s);
    QCOMPARE(note.audio()[0].file, u"r.m4a"_s);
    QCOMPARE(note.files()[0].file, u"x.pdf"_s);
    QCOMPARE(attachmentKindFromRawValue(u"video"_s), std::nullopt);
}

// The rows mark what is searched: title, body, meeting title, location, tags and original
// attachment names. Stored file names, the calendar's name and dates are left out.
void NotesTest::search_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<bool>("matches");
    // A query of blanks is empty after trimming and then matches, so an empty search box hides
    // nothing.
    QTest::newRow("spaces only") << u" \t "_s << true;
    // The blanks around the word are cut off and case is ignored, so this finds "weekly sync".
    QTest::newRow("title, other case") << u"  WEEKLY "_s << true;
    QTest::newRow("body") << u"预算"_s << true;
    QTest::newRow("meeting title") << u"产品周会"_s << true;
    QTest::newRow("location") << u"3楼"_s << true;
    QTest::newRow("tag") << u"复盘"_s << true;
    QTest::newRow("original name") << u"a.png"_s << true;
    QTest::newRow("stored file name") << u"a 2.png"_s << false;
    QTest::newRow("calendar name") << u"工作"_s << false;
    // Trimming does not remove a line break, or this would match like a blank query. It also shows
    // that the fields are not joined with line breaks, since no single field here contains one.
    QTest::newRow("line break") << u"\n"_s << false;
    QTest::newRow("date") << u"2025"_s << false;
}

// The heading follows the title only if the first line is exactly "# " and the old title, that is,
// while the user has not edited it.
void NotesTest::retitle_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("expected");
    QTest::newRow("blank record") << u"# 未命名纪要\n\n"_s << u"周会"_s << u"# 周会\n\n"_s;
    QTest::newRow("heading alone") << u"# 未命名纪要"_s << u"周会"_s << u"# 周会"_s;
    // Only the text of the first line is exchanged, so its line end stays CRLF.
    QTest::newRow("CRLF kept") << u"# 未命名纪要\r\n正文"_s << u"周会"_s << u"# 周会\r\n正文"_s;
    QTest::newRow("emptied title") << u"# 未命名纪要\n\n"_s << QString() << u"# \n\n"_s;
    QTest::newRow("heading written over") << u"# 议程\n\n"_s << u"周会"_s << u"# 议程\n\n"_s;
    // The line begins with the old heading but goes on, so it counts as edited. Comparing only the
    // beginning would wrongly replace part of it.
    QTest::newRow("heading grown") << u"# 未命名纪要 草稿\n"_s << u"周会"_s << u"# 未命名纪要 草稿\n"_s;
    QTest::newRow("heading not first") << u"\n# 未命名纪要\n"_s << u"周会"_s << u"\n# 未命名纪要\n"_s;
    QTest::newRow("second level") << u"## 未命名纪要\n"_s << u"周会"_s << u"## 未命名纪要\n"_s;
    // A heading cannot span two lines, so the body is left alone. The title itself is still
    // changed.
    QTest::newRow("title of two lines") << u"# 未命名纪要\n"_s << u"周会\n纪要"_s << u"# 未命名纪要\n"_s;
    QTest::newRow("empty body") << QString() << u"周会"_s << QString();
}

// The title in the metadata takes the new value in every row, whether or not the heading goes
// along with it.
void NotesTest::retitle()
{
    QFETCH(QString, body);
    QFETCH(QString, title);
    QFETCH(QString, expected);
    MeetingNote note;
    note.meta.title = u"未命名纪要"_s;
    note.markdown = body;
    note.retitle(title);
    QCOMPARE(note.meta.title, title);
    QCOMPARE(note.markdown, expected);
}

void NotesTest::search()
{
    QFETCH(QString, query);
    QFETCH(bool, matches);
    // The id begins with 2025 and so do the dates, which makes the row for "2025" show that
    // neither is searched.
    MeetingNote note{u"20250314-103000-abcdef"_s, fullMeta(), u"讨论预算"_s};
    note.meta.title = u"weekly sync"_s;
    note.meta.tags = {u"复盘"_s};
    QCOMPARE(note.matches(query), matches);
    // With a break in the body the same query does match, so a line break is searched for like
    // other text.
    note.markdown = u"a\nb"_s;
    QVERIFY(note.matches(u"\n"_s));
}

// An event matches by its event id or, failing that, by its external id. For a recurring event the
// start must also fall on the same local day, because its occurrences share one id.
void NotesTest::eventTest_data()
{
    QTest::addColumn<bool>("recurring");
    QTest::addColumn<QString>("eventID");
    QTest::addColumn<QString>("externalID"); // empty: not given
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<bool>("matches");
    const QDateTime start = utc("2025-03-14T02:30:00Z"); // 10:30 in Shanghai
    QTest::newRow("plain, any day") << false << u"E1"_s << u""_s << start.addDays(9) << true;
    // Six hours later is 16:30 in Shanghai, still the same day.
    QTest::newRow("recurring, same day later") << true << u"E1"_s << u""_s << start.addSecs(6 * 3600) << true;
    QTest::newRow("recurring, next day") << true << u"E1"_s << u""_s << start.addDays(1) << false;
    // Fourteen hours later is 00:30 on 15 March in Shanghai but 16:30 on 14 March in UTC, so
    // comparing UTC days would wrongly match.
    QTest::newRow("recurring, next local day") << true << u"E1"_s << u""_s << start.addSecs(14 * 3600) << false;
    QTest::newRow("external id") << false << u"E2"_s << u"X1"_s << start << true;
    QTest::newRow("no external id") << false << u"E2"_s << u""_s << start << false;
    QTest::newRow("other external id") << false << u"E2"_s << u"X2"_s << start << false;
}

void NotesTest::eventTest()
{
    QFETCH(bool, recurring);
    QFETCH(QString, eventID);
    QFETCH(QString, externalID);
    QFETCH(QDateTime, start);
    QFETCH(bool, matches);
    NoteMeetingLink link = *fullMeta().meeting;
    link.recurring = recurring;
    // The calendar brings its own time zone, so the day limits do not depend on the zone of the
    // machine.
    const Calendar calendar = Calendar::chinaWeek(u"Asia/Shanghai"_s);
    const std::optional<QString> external = externalID.isEmpty() ? std::nullopt : std::optional(externalID);
    QCOMPARE(link.matches(eventID, external, start, calendar), matches);
    // With no external id in the link, a given one has nothing to match, and the differing event
    // id decides.
    link.externalID.reset();
    QVERIFY(!link.matches(u"E2"_s, u"X1"_s, start, calendar));
}

QTEST_APPLESS_MAIN(NotesTest)
#include "NotesTest.moc"
