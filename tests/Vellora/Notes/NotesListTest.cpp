/*
 * Tests the notes list without its page: how filter and search pick records, how records fall
 * under date captions, when a kept excerpt is renewed, and which chips a card shows. Records are
 * built in memory by the helpers, and library() supplies a shared set of six for the filter and
 * group tests. Dates are relative to a fixed now, which initTestCase also hands to Fmt as its
 * clock, so the expected captions do not move with the day of the run.
 */
#include "Notes/NoteCard.h"
#include "Notes/NoteExcerpt.h"
#include "Notes/NoteFilter.h"
#include "Notes/NoteStore.h"
#include "Support/Fmt.h"

#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

using namespace Qt::StringLiterals;
using namespace vellora;
using halvero::AttachmentKind;
using halvero::MeetingNote;

namespace {

const QTimeZone zone("Asia/Shanghai");
// Must stay below zone, since constants at file level are built in order and this one reads it.
const QDateTime now(QDate(2026, 3, 18), QTime(15, 0), zone);

MeetingNote record(const QString &id, const QString &title, const QDateTime &date)
{
    MeetingNote n;
    n.id = id;
    n.meta.title = title;
    n.meta.date = date;
    n.meta.updated = date;
    n.markdown = u"# "_s + title + u"\n\n"_s;
    return n;
}

halvero::NoteAttachment attachment(const QString &file, AttachmentKind kind)
{
    halvero::NoteAttachment a;
    a.file = file;
    a.originalName = file;
    a.kind = kind;
    return a;
}

QStringList ids(const QList<MeetingNote> &notes)
{
    QStringList out;
    for (const MeetingNote &n : notes)
        out << n.id;
    return out;
}

// Store order, newest meeting date first.
QList<MeetingNote> library()
{
    // The offsets sit at the caption limits: 7 days back is still 过去 7 天, 8 days falls under 过去 30
    // 天, and 31 days, 15 February, goes under its month.
    MeetingNote later = record(u"later"_s, u"下周评审"_s, now.addDays(5));
    MeetingNote soon = record(u"soon"_s, u"明天站会"_s, now.addDays(1));
    MeetingNote today = record(u"today"_s, u"Q3 规划"_s, now.addSecs(-3600));
    today.meta.meeting = halvero::NoteMeetingLink{u"e1"_s, {}, today.meta.date, {}, u"规划会"_s, {}, u"3 号会议室"_s};
    MeetingNote week = record(u"week"_s, u"周会"_s, now.addDays(-7));
    week.meta.tags = {u"交付"_s};
    week.meta.attachments = {attachment(u"白板.png"_s, AttachmentKind::image)};
    MeetingNote month = record(u"month"_s, u"客户电话"_s, now.addDays(-8));
    month.meta.attachments = {attachment(u"通话录音.m4a"_s, AttachmentKind::audio)};
    MeetingNote old = record(u"old"_s, u"年初复盘"_s, now.addDays(-31));
    return {later, soon, today, week, month, old};
}

} // namespace

class NotesListTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Captions turn on calendar days, so local time is put in the same zone as the test dates.
        qputenv("TZ", "Asia/Shanghai");
        Fmt::setClock([] { return now; });
    }
    void cleanupTestCase() { Fmt::setClock({}); }

    void filterRawValues();
    void filtered_data();
    void filtered();
    void groups();
    void groupsAgreeWithTheCalendar();
    void excerptFollowsEdits_data();
    void excerptFollowsEdits();
    void cardChips();
};

void NotesListTest::filterRawValues()
{
    QStringList raw;
    for (const NoteFilter f : allNoteFilters) {
        raw << rawValue(f);
        QCOMPARE(noteFilterFromRawValue(rawValue(f)), std::optional(f));
    }
    QCOMPARE(raw, (QStringList{u"全部"_s, u"已关联会议"_s, u"有录音"_s, u"未关联"_s}));
    // The match is exact: a trailing blank is not trimmed and gives no filter.
    QVERIFY(!noteFilterFromRawValue(u"全部 "_s));
}

void NotesListTest::filtered_data()
{
    QTest::addColumn<NoteFilter>("filter");
    QTest::addColumn<QString>("search");
    QTest::addColumn<QStringList>("expected");
    const QStringList all{u"later"_s, u"soon"_s, u"today"_s, u"week"_s, u"month"_s, u"old"_s};
    QTest::newRow("all") << NoteFilter::all << QString() << all;
    // Search text is trimmed, so blanks alone filter nothing; the tag row below relies on the
    // same.
    QTest::newRow("blanks only") << NoteFilter::all << u"  \t"_s << all;
    QTest::newRow("q3 in any case") << NoteFilter::all << u"q3"_s << QStringList{u"today"_s};
    QTest::newRow("tag") << NoteFilter::all << u" 交付 "_s << QStringList{u"week"_s};
    QTest::newRow("meeting location") << NoteFilter::all << u"会议室"_s << QStringList{u"today"_s};
    QTest::newRow("attachment name") << NoteFilter::all << u"通话录音"_s << QStringList{u"month"_s};
    QTest::newRow("linked") << NoteFilter::linked << QString() << QStringList{u"today"_s};
    QTest::newRow("audio only, not pictures") << NoteFilter::audio << QString() << QStringList{u"month"_s};
    // The record today holds 会 in its meeting title and location, but it is linked and drops out;
    // later, month and old lack the character.
    QTest::newRow("unlinked and search") << NoteFilter::unlinked << u"会"_s << QStringList{u"soon"_s, u"week"_s};
    QTest::newRow("nothing") << NoteFilter::linked << u"周会"_s << QStringList();
}

void NotesListTest::filtered()
{
    QFETCH(NoteFilter, filter);
    QFETCH(QString, search);
    QFETCH(QStringList, expected);
    QCOMPARE(ids(NotesList::filtered(library(), filter, search)), expected);
}

void NotesListTest::groups()
{
    const QList<NoteGroup> groups = NotesList::groups(library());
    QStringList titles;
    for (const NoteGroup &g : groups)
        titles << g.title;
    // Six records give five captions because soon and later share 即将.
    QCOMPARE(titles, (QStringList{u"即将"_s, u"今天"_s, u"过去 7 天"_s, u"过去 30 天"_s, u"2026年2月"_s}));
    QCOMPARE(ids(groups[0].notes), (QStringList{u"soon"_s, u"later"_s})); // soonest first
    QCOMPARE(ids(groups[3].notes), QStringList{u"month"_s});
    QVERIFY(NotesList::groups({}).isEmpty());
}

// The list groups many records at once; every caption must be the one the
// calendar gives the record alone, around day and month edges too.
void NotesListTest::groupsAgreeWithTheCalendar()
{
    QList<MeetingNote> notes;
    const QDateTime midnight(QDate(2026, 3, 19), QTime(0, 0), zone);
    // Goes back 130 days from midnight in steps of 5 hours. As 5 does not divide 24, the samples
    // drift through the day and meet midnight every 120 hours. The pair of seconds then puts a
    // record on each side of it, such as 19 March 00:00:00 and 18 March 23:59:59.
    for (int hours = 0; hours < 24 * 130; hours += 5) {
        const QDateTime at = midnight.addSecs(-3600LL * hours);
        for (const int second : {-1, 0})
            notes.append(record(QString::number(notes.size()), u"x"_s, at.addSecs(second)));
    }
    // These month starts lie 18, 46, 77 and 108 days back. The sweep meets midnight only every 5
    // days and misses them, so they are added by hand.
    for (const QDate first : {QDate(2026, 3, 1), QDate(2026, 2, 1), QDate(2026, 1, 1), QDate(2025, 12, 1)})
        for (const int second : {-1, 0})
            notes.append(record(first.toString(Qt::ISODate) + QString::number(second), u"x"_s,
                                QDateTime(first, QTime(0, 0), zone).addSecs(second)));
    notes.prepend(record(u"future"_s, u"x"_s, midnight.addDays(3)));
    int checked = 0;
    for (const NoteGroup &group : NotesList::groups(notes)) {
        for (const MeetingNote &n : group.notes) {
            QCOMPARE(group.title, Fmt::noteGroup(n.meta.date));
            ++checked;
        }
    }
    // The loop sees only grouped records, so the count catches one that was left out.
    QCOMPARE(checked, notes.size());
}

void NotesListTest::excerptFollowsEdits_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("expected");
    QTest::newRow("title only") << u"# 周会\n\n"_s << QString();
    QTest::newRow("paragraph wins over headings") << u"# 周会\n## 议题\n正文一段"_s << u"正文一段"_s;
    QTest::newRow("only other headings") << u"# 周会\n## 议题\n### 结论"_s << u"议题 结论"_s;
    // The limit is 140 characters: exactly 140 stay whole, and one more is cut to 140 with an
    // ellipsis added.
    QTest::newRow("140 whole") << QString(140, u'字') << QString(140, u'字');
    QTest::newRow("141 cut") << QString(141, u'字') << QString(140, u'字') + u"…"_s;
}

void NotesListTest::excerptFollowsEdits()
{
    QFETCH(QString, body);
    QFETCH(QString, expected);
    // A separate id for each row keeps it from meeting an excerpt kept for an earlier one.
    MeetingNote n = record(u"x-"_s + QString::fromLatin1(QTest::currentDataTag()), u"周会"_s, now);
    n.markdown = u"旧的正文"_s;
    QCOMPARE(NoteExcerpt::text(n), u"旧的正文"_s);
    n.markdown = body;
    QCOMPARE(NoteExcerpt::text(n), u"旧的正文"_s); // same stamp: the kept excerpt
    // The stamp, not the text, decides when the excerpt is made again.
    n.meta.updated = n.meta.updated.addSecs(1);
    QCOMPARE(NoteExcerpt::text(n), expected);
}

void NotesListTest::cardChips()
{
    MeetingNote n = record(u"c"_s, u"周会"_s, now);
    n.meta.tags = {u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s};
    n.meta.meeting = halvero::NoteMeetingLink{u"e"_s, {}, now, {}, u"周会"_s};
    n.meta.attachments = {attachment(u"1.png"_s, AttachmentKind::image), attachment(u"2.pdf"_s, AttachmentKind::file),
                          attachment(u"3.m4a"_s, AttachmentKind::audio), attachment(u"4.m4a"_s, AttachmentKind::audio),
                          attachment(u"5.m4a"_s, AttachmentKind::audio)};
    QTemporaryDir folder;
    NoteStore store(folder.path());
    NoteCard card(n, store, {}, {}, {});
    QStringList chips;
    for (const auto &chip : card.metaChips())
        chips << chip.text;
    // The meeting title, the number of pictures, then three tags and the rest as a number: 5 - 3
    // gives +2. The pdf and the recordings add no chip.
    QCOMPARE(chips, (QStringList{u"周会"_s, u"1"_s, u"a"_s, u"b"_s, u"c"_s, u"+2"_s}));
    QCOMPARE(card.recordingCountText(), std::optional(u"共 3 段录音"_s));

    n.meta.tags.resize(3);
    n.meta.attachments = {attachment(u"2.pdf"_s, AttachmentKind::file)};
    card.setNote(n);
    chips.clear();
    for (const auto &chip : card.metaChips())
        chips << chip.text;
    // Three tags fit without a remainder. With the picture gone its chip goes too, though the pdf
    // remains.
    QCOMPARE(chips, (QStringList{u"周会"_s, u"a"_s, u"b"_s, u"c"_s}));
    QVERIFY(!card.recordingCountText());
}

QTEST_MAIN(NotesListTest)
#include "NotesListTest.moc"
