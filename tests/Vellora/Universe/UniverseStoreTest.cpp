/*
 * Drives UniverseStore through a rig of plain lists and a fake calendar, with the clock and the
 * timers under the test's control. The store asks its sources for records through callbacks, so a
 * test edits a list and then calls documents() for an immediate answer, or starts a build and
 * waits for it. Builds run off the main thread, so a test must let the event loop settle before it
 * reads the graph or the counts. The generation number tells how many builds were started, which
 * shows where a refresh was skipped or replaced by a later one.
 */
#include "Universe/UniverseStore.h"

#include "Platform/FakeCalendarStore.h"
#include "Services/CalendarService.h"
#include "Support/TimerSource.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <atomic>

#include <ctime>

using namespace vellora;
using namespace Qt::StringLiterals;
using halvero::KnowledgeDoc;
using halvero::KnowledgeGraph;
using Kind = KnowledgeDoc::Kind;

namespace {

QDateTime local(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), Qt::LocalTime);
}

// The four sources as plain lists a test edits, and a calendar on the fake store.
struct Rig {
    QList<halvero::MeetingNote> notes;
    QList<halvero::Inspiration> ideas;
    QList<halvero::DuoNote> duo;
    QHash<QString, QString> duoFiles;
    // Where the free notes' texts were read.
    struct Reads {
        // Atomic, because the reader may run on a build's thread while the test reads the numbers
        // on its own.
        std::atomic<int> onMain = 0;
        std::atomic<int> elsewhere = 0;
    };
    // Shared with each reader handed out, so the counters live as long as a reader on another
    // thread still holds them.
    std::shared_ptr<Reads> reads = std::make_shared<Reads>();
    FakeCalendarStore calendarStore;
    StoreCalendarRef work;
    std::unique_ptr<CalendarService> calendar;
    ManualTimerSource timers;
    // The store asks for this through a callback, which makes 2026 the current year and splits its
    // meetings into past and coming ones.
    QDateTime now = local(2026, 7, 1, 12);
    // Declared last and so destroyed first: its callbacks capture the rig and use the lists, the
    // calendar and the timers above. For the same reason a rig must not be copied or moved.
    std::unique_ptr<UniverseStore> store;

    Rig()
    {
        // Access is granted before the service exists, so refreshStatus() below finds it when it
        // asks.
        calendarStore.status = CalendarStore::AuthorizationStatus::FullAccess;
        work = calendarStore.addCalendar(StoreCalendar{u"w"_s, u"工作"_s, QColor(u"#FF9500"_s), true, u"A"_s, {}});
        calendar = std::make_unique<CalendarService>(calendarStore);
        calendar->refreshStatus();
        UniverseStore::Sources sources;
        sources.notes = [this] { return notes; };
        sources.inspirations = [this] { return ideas; };
        sources.duoNotes = [this] { return duo; };
        // Called to get a reader, not a text. The reader takes its own copy of duoFiles, so a
        // build on another thread never touches the hash a test is editing.
        sources.duoText = [this] {
            return UniverseStore::TextReader(
                [files = duoFiles, reads = reads](const QString &id) -> std::optional<QString> {
                    (QThread::currentThread() == QCoreApplication::instance()->thread() ? reads->onMain
                                                                                        : reads->elsewhere)++;
                    // No value stands for a note that is gone from the disk, which differs from a
                    // file that is there but has no text.
                    if (!files.contains(id))
                        return std::nullopt;
                    return files.value(id);
                });
        };
        sources.events = [this](const QDateTime &from, const QDateTime &to) { return calendar->events(from, to); };
        store = std::make_unique<UniverseStore>(sources, UniverseStore::Environment{[this] { return now; }, &timers});
    }

    void addNote(const QString &id, const QDateTime &date, const QString &body = u"周报草稿"_s)
    {
        halvero::MeetingNote note;
        note.id = id;
        note.meta.title = u"纪要 "_s + id;
        note.meta.date = date;
        note.markdown = body;
        notes.append(note);
    }

    // Adds a one-hour event to the fake store, repeated at the given occurrences. The change runs
    // after the defaults are filled in, so it can override any of them, such as the end for an
    // all-day event or the title itself.
    EventRef addEvent(const QString &title, const QDateTime &start, const QList<QDateTime> &occurrences = {},
                      std::function<void(EventFields &)> change = {})
    {
        EventFields f;
        f.calendar = work;
        f.title = title;
        f.start = start;
        f.end = start.addSecs(3600);
        if (change)
            change(f);
        return calendarStore.addEvent(f, occurrences);
    }

    QStringList ids(const QList<KnowledgeDoc> &docs) const
    {
        QStringList out;
        for (const KnowledgeDoc &doc : docs)
            out.append(doc.id);
        return out;
    }

    // Spins the event loop until no build is running. A finished build needs the loop to hand its
    // result back to this thread, so a plain sleep would not do.
    void settle()
    {
        QTRY_VERIFY(!store->building());
    }
};

} // namespace

class UniverseStoreTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Must come before the first local date is made, since local() depends on the zone;
        // tzset() makes the C library read the changed variable.
        qputenv("TZ", "Asia/Shanghai");
        tzset();
    }

    void yearEdgesAndKinds()
    {
        Rig rig;
        // The first moment of 2026 belongs to 2026, the first of 2027 does not, and the last
        // second of 2025 stays in 2025.
        rig.addNote(u"first"_s, local(2026, 1, 1));
        rig.addNote(u"next-year"_s, local(2027, 1, 1));
        rig.addNote(u"last-second"_s, local(2025, 12, 31, 23, 59, 59));
        halvero::Inspiration idea;
        idea.id = u"i1"_s;
        idea.created = local(2025, 12, 20);
        idea.content = u"看板"_s;
        rig.ideas.append(idea);
        // Created last year, edited this year: a free note goes by its edit.
        rig.duo.append({u"计划.md"_s, u"计划"_s, u"摘要里的看板"_s, local(2026, 3, 1), local(2025, 3, 1), 3, false});
        rig.duo.append({u"gone.md"_s, u"gone"_s, u"摘要里的周报"_s, local(2026, 4, 1), local(2026, 4, 1), 3, false});
        rig.duoFiles.insert(u"计划.md"_s, u"# 计划\n\n项目管理"_s);

        const QList<KnowledgeDoc> docs = rig.store->documents(2026);
        QCOMPARE(rig.ids(docs), (QStringList{u"note:first"_s, u"duo:计划.md"_s, u"duo:gone.md"_s}));
        QCOMPARE(docs[1].text, u"# 计划\n\n项目管理"_s);
        QCOMPARE(docs[2].text, u"摘要里的周报"_s); // deleted on disk: its excerpt
        // The idea of 20 December comes after the note of 31 December, so records are grouped by
        // source and not sorted by date across them.
        QCOMPARE(rig.ids(rig.store->documents(2025)), (QStringList{u"note:last-second"_s, u"insp:i1"_s}));

        // 2026 has no inspirations, so this leaves nothing to build from while the hidden note and
        // free notes are still counted.
        rig.store->setKinds({Kind::inspiration});
        rig.settle();
        // Hidden kinds still count; the graph has none of them.
        QCOMPARE(rig.store->counts(), (QMap<Kind, int>{{Kind::note, 1}, {Kind::duo, 2}}));
        QVERIFY(rig.store->graph().isEmpty());
        QVERIFY(rig.store->graph().docs.isEmpty());
    }

    void meetingsBecomeOneRecordPerTitle()
    {
        Rig rig;
        // Fifty Mondays, from 5 January to 14 December 2026, all inside the year.
        QList<QDateTime> weekly;
        for (int week = 0; week < 50; ++week)
            weekly.append(local(2026, 1, 5, 10).addDays(7 * week));
        rig.addEvent(u"项目例会"_s, weekly.first(), weekly, [](EventFields &f) {
            f.location = u"三楼会议室"_s;
            f.notes = u"预算评审"_s;
        });
        rig.addEvent(u"周会"_s, local(2026, 2, 2, 9));
        // Surrounding white space is dropped from a title, so this joins the record of the plain
        // 周会 above.
        rig.addEvent(u" 周会\n"_s, local(2026, 2, 9, 9), {}, [](EventFields &f) { f.notes = u"客户反馈"_s; });
        // A blank title, a missing one and an all-day event give no record; neither does a meeting
        // the user declined. Another attendee's refusal changes nothing, which is why 别人谢绝 is
        // still expected below.
        rig.addEvent(u"  "_s, local(2026, 2, 10, 9));
        rig.addEvent(QString(), local(2026, 2, 10, 11), {}, [](EventFields &f) { f.title.reset(); });
        rig.addEvent(u"全天培训"_s, local(2026, 2, 11), {}, [](EventFields &f) {
            f.isAllDay = true;
            f.end = f.start.addDays(1);
        });
        rig.addEvent(u"谢绝的会"_s, local(2026, 2, 12, 9), {}, [](EventFields &f) {
            f.attendees = {{u"我"_s, u"me@example.com"_s, EventAttendee::Status::Declined, true},
                           {u"他"_s, u"he@example.com"_s, EventAttendee::Status::Accepted, false}};
        });
        rig.addEvent(u"别人谢绝"_s, local(2026, 2, 13, 9), {}, [](EventFields &f) {
            f.attendees = {{u"他"_s, u"he@example.com"_s, EventAttendee::Status::Declined, false}};
        });
        rig.addEvent(u"年终总结"_s, local(2026, 12, 20, 9), {local(2026, 12, 20, 9), local(2026, 12, 27, 9)});

        const QList<KnowledgeDoc> docs = rig.store->documents(2026);
        QCOMPARE(rig.ids(docs), (QStringList{u"meeting:项目例会"_s, u"meeting:周会"_s, u"meeting:别人谢绝"_s,
                                              u"meeting:年终总结"_s}));
        const KnowledgeDoc &weeklyDoc = docs[0];
        QCOMPARE(weeklyDoc.kind, Kind::meeting);
        QCOMPARE(weeklyDoc.occurrences, 50);
        // 29 June is 175 days, or 25 weeks, after 5 January: the 26th of the fifty.
        QCOMPARE(weeklyDoc.date, local(2026, 6, 29, 10)); // the last one begun by 1 July noon
        // The place stands once and the notes three times, although fifty occurrences carry both,
        // so a long series does not flood the text with its own words.
        QCOMPARE(weeklyDoc.text, u"三楼会议室\n预算评审\n预算评审\n预算评审"_s);
        QCOMPARE(docs[1].title, u"周会"_s);
        QCOMPARE(docs[1].occurrences, 2);
        // Neither event has a place, yet the text starts with a line break and the single note
        // stands on the second line.
        QCOMPARE(docs[1].text, u"\n客户反馈"_s);
        QCOMPARE(docs[3].date, local(2026, 12, 20, 9)); // all to come: the first one

        rig.store->setYear(2026);
        rig.store->refresh();
        rig.settle();
        // Counts go by occurrences, so the four records make 55.
        QCOMPARE(rig.store->counts(), (QMap<Kind, int>{{Kind::meeting, 50 + 2 + 1 + 2}}));
    }

    void rebuildsOnlyWhenTheMaterialChanges()
    {
        Rig rig;
        rig.addNote(u"a"_s, local(2026, 3, 1), u"项目管理周报"_s);
        QCOMPARE(rig.store->generation(), 0);
        // No event loop turn lies between the two calls, so the second one is compared with a
        // build that has not published yet and still starts nothing.
        rig.store->refresh();
        rig.store->refresh();
        QCOMPARE(rig.store->generation(), 1);
        rig.settle();
        QVERIFY(!rig.store->graph().isEmpty());

        // The check for changed material does not compare the text itself: six characters replaced
        // by six others pass unnoticed, while the seventh added below starts a build.
        rig.notes[0].markdown = u"项目管理草稿"_s; // same length
        rig.store->refresh();
        QCOMPARE(rig.store->generation(), 1);
        QVERIFY(!rig.store->building());
        rig.notes[0].markdown = u"项目管理草稿本"_s;
        rig.store->refresh();
        QCOMPARE(rig.store->generation(), 2);
        rig.settle();

        // The empty year still builds once and publishes the empty graph.
        rig.store->setYear(2030);
        QCOMPARE(rig.store->generation(), 3);
        rig.settle();
        QVERIFY(rig.store->graph() == KnowledgeGraph());
        QVERIFY(rig.store->counts().isEmpty());
    }

    void onlyTheLastBuildPublishes()
    {
        Rig rig;
        // One note on the third of each month, so the graph has material from the whole year.
        for (int i = 0; i < 12; ++i)
            rig.addNote(u"n%1"_s.arg(i), local(2026, 1 + i, 3), u"项目管理的周报和草稿，预算审批"_s);
        halvero::Inspiration idea;
        idea.id = u"i"_s;
        idea.created = local(2026, 5, 5);
        idea.content = u"客户看板"_s;
        idea.tags = {u"看板"_s};
        rig.ideas.append(idea);
        QSignalSpy published(rig.store.get(), &UniverseStore::graphChanged);
        QSignalSpy building(rig.store.get(), &UniverseStore::buildingChanged);
        const QSet<Kind> all = rig.store->kinds();
        // Each change starts a build right away, hence generation 4, and makes the one before it
        // out of date. The last set is the full one again, so a late result from a narrower build
        // would show in the graph.
        rig.store->setKinds({Kind::inspiration});
        rig.store->setKinds(all);
        rig.store->setKinds({Kind::note});
        rig.store->setKinds(all);
        QCOMPARE(rig.store->generation(), 4);
        rig.settle();
        QCOMPARE(published.count(), 1);
        QCOMPARE(building.count(), 2); // on once, off once
        // A build made here from the same records must equal the one from the other thread, so the
        // result has to be deterministic.
        QVERIFY(rig.store->graph() == KnowledgeGraph::build(rig.store->documents(2026), UniverseStore::maxNodes));
        // The build for notes alone would lack this record.
        QVERIFY(rig.store->graph().docs.contains(u"insp:i"_s));
    }

    // A refresh, which runs on the window's thread, never reads a free
    // note's file: the build reads the whole texts on its own thread, and
    // the graph has their words.
    void freeNotesAreReadOffTheMainThread()
    {
        Rig rig;
        rig.duo.append({u"长文.md"_s, u"长文"_s, u"开头"_s, local(2026, 3, 1), local(2026, 3, 1), 2, false});
        // The words on quantum computing are only in the file and not in the excerpt, so the graph
        // can have them only if the file was read.
        rig.duoFiles.insert(u"长文.md"_s, u"# 长文\n\n开头\n\n"_s + u"量子计算的纠错方案。"_s.repeated(30));
        rig.store->setActive(true);
        rig.store->refresh();
        rig.settle();
        // Checked before documents() is called below, since that call asks for whole texts from
        // this thread.
        QCOMPARE(rig.reads->onMain.load(), 0);
        QVERIFY(rig.reads->elsewhere.load() > 0);
        QVERIFY(rig.store->graph() == KnowledgeGraph::build(rig.store->documents(2026), UniverseStore::maxNodes));
        QVERIFY(!rig.store->graph().isEmpty());

        // The same listing again: nothing is read and nothing is built.
        const int reads = rig.reads->elsewhere.load();
        rig.store->refresh();
        QCOMPARE(rig.store->generation(), 1);
        QCOMPARE(rig.reads->elsewhere.load(), reads);
    }

    void debounceWhileShownAndAway()
    {
        Rig rig;
        rig.addNote(u"a"_s, local(2026, 3, 1));
        QVERIFY(rig.store->stale());
        rig.timers.advance(0.6); // the creation signal: away, so only stale
        QVERIFY(rig.store->stale());
        QCOMPARE(rig.store->generation(), 0);

        rig.store->setActive(true);
        rig.store->refresh();
        QVERIFY(!rig.store->stale());
        rig.settle();
        // The same note under a second id is enough new material to start a build.
        rig.notes.append(rig.notes[0]);
        rig.notes.last().id = u"b"_s;
        // Each signal starts the wait again. After three rounds 0.9 seconds have passed but only
        // 0.3 since the last signal, so nothing is built; the next 0.3 makes it 0.6 and the build
        // starts.
        for (int i = 0; i < 3; ++i) {
            rig.store->sourceChanged();
            rig.timers.advance(0.3);
        }
        QCOMPARE(rig.store->generation(), 1);
        rig.timers.advance(0.3);
        QCOMPARE(rig.store->generation(), 2);
        rig.settle();

        rig.store->setActive(false);
        rig.notes.removeLast();
        // The same signal and delay as before, but away from the page it only marks the store as
        // stale.
        rig.store->sourceChanged();
        rig.timers.advance(0.6);
        QVERIFY(rig.store->stale());
        QCOMPARE(rig.store->generation(), 2);
    }

    void years()
    {
        Rig rig;
        // The current year is listed even with no records at all.
        QCOMPARE(rig.store->years(), QList<int>{2026});
        QCOMPARE(rig.store->year(), 2026);
        rig.addNote(u"old"_s, local(2024, 5, 1));
        rig.addNote(u"old2"_s, local(2024, 6, 1));
        halvero::Inspiration idea;
        idea.id = u"i"_s;
        idea.created = local(2027, 1, 1);
        rig.ideas.append(idea);
        rig.addEvent(u"远期会议"_s, local(2029, 1, 1, 9)); // meetings add no years
        // Newest first, and 2024 stands once for its two notes.
        QCOMPARE(rig.store->years(), (QList<int>{2027, 2026, 2024}));
    }
};

// Supplies the application object and event loop that settle() and the thread check rely on. The
// moc file is included below because a class with Q_OBJECT is defined in this source file.
QTEST_MAIN(UniverseStoreTest)
#include "UniverseStoreTest.moc"
