/*
 * Checks the demo library: seeding a folder with sample notes, to-dos and ideas, generating a
 * short sound file, and turning down folders that are no proper path. Clock and time zone are
 * pinned to 10 March 2026, 9:30 in Shanghai, so dates counted from today can be compared exactly.
 * What was seeded is read back through the note store, the two repositories and the files
 * themselves. TMPDIR points into m_tmp, so leftovers in the temporary folder can be listed at the
 * end.
 */
#include "App/Developer/DemoNotes.h"

#include "records/Inspirations.h"
#include "Platform/MediaInfo.h"
#include "Support/Fmt.h"
#include "records/Todos.h"

#include <QImage>
#include <QTest>
#include <QTimeZone>
#include <QUuid>
#include <QtEndian>

using namespace Qt::StringLiterals;
using namespace vellora;

class DemoNotesTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qputenv("TZ", "Asia/Shanghai");
        // Everything the seeding makes on the side must land here, and go.
        QVERIFY(m_tmp.isValid());
        // m_tmp was made before this and lies in the former temporary folder; temporary folders
        // made from here on go inside it.
        qputenv("TMPDIR", QFile::encodeName(m_tmp.path()));
        Fmt::setClock([] { return QDateTime(QDate(2026, 3, 10), QTime(9, 30), QTimeZone("Asia/Shanghai")); });
    }
    void cleanupTestCase() { Fmt::setClock({}); }

    void seedsTheLibraryAfresh();
    void toneIsHalfASecondOfFloatWave();
    void refusesAFolderThatIsNoPath();

private:
    QTemporaryDir m_tmp;
};

void DemoNotesTest::seedsTheLibraryAfresh()
{
    QTemporaryDir folder;
    QStringList firstIds;
    std::unique_ptr<NoteStore> store;
    // The second round seeds a folder that is already full: the counts below must be those of one
    // round, and the ids must be new. The first store is still alive meanwhile, as the assignment
    // drops it after seed() has returned.
    for (int round = 0; round < 2; ++round) {
        NoteStore::Environment env;
        // Does not answer, so the 2192 seconds checked below (36 min 32 s) are a length seeded
        // with the note, not a measured one.
        env.durations = [](const QString &, QObject *, auto) {};
        store = DemoNotes::seed(folder.path(), env);
        QStringList ids;
        for (const MeetingNote &n : store->notes())
            ids << n.id;
        if (round == 0)
            firstIds = ids;
    }
    QCOMPARE(QDir(folder.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 3 + 1); // + inspirations
    const QList<MeetingNote> &notes = store->notes();
    QCOMPARE(notes.size(), 3);
    QStringList titles;
    for (const MeetingNote &n : notes) {
        titles << n.meta.title;
        QVERIFY(!firstIds.contains(n.id));
    }
    QCOMPARE(titles, (QStringList{u"产品评审会纪要"_s, u"周会：交付节奏和人员安排"_s, u"客户电话沟通"_s}));

    const MeetingNote &review = notes[0];
    const QDateTime today2pm(QDate(2026, 3, 10), QTime(14, 0), QTimeZone("Asia/Shanghai"));
    QCOMPARE(review.meta.date, today2pm);
    // Three days and four hours before 14:00 on the 10th is 10:00 on 7 March.
    QCOMPARE(notes[1].meta.date, today2pm.addDays(-3).addSecs(-4 * 3600));
    QVERIFY(review.meta.meeting);
    QCOMPARE(review.meta.meeting->eventID, u"demo"_s);
    QCOMPARE(review.meta.meeting->end, std::optional(today2pm.addSecs(3600)));
    QCOMPARE(review.meta.meeting->location, std::optional(u"3 号会议室"_s));
    QCOMPARE(review.meta.tags, (QStringList{u"产品"_s, u"评审"_s, u"Q4 规划"_s}));
    QCOMPARE(notes[1].meta.tags, QStringList{u"周会"_s});
    QCOMPARE(review.meta.attachments.size(), 2);
    QCOMPARE(review.meta.attachments[0].file, u"白板.png"_s);
    QCOMPARE(review.meta.attachments[1].file, u"评审会录音.wav"_s);
    QCOMPARE(review.meta.attachments[1].duration, std::optional(2192.0));
    const QImage board(folder.path() + u'/' + review.id + u"/assets/白板.png"_s);
    QCOMPARE(board.size(), QSize(720, 360));
    QCOMPARE(board.pixelColor(5, 5), QColor(247, 245, 239));
    // A copy for looking at, put in a notes folder beside the test program; whether saving worked
    // is not checked.
    const QString looks = QDir(QCoreApplication::applicationDirPath()).filePath(u"notes"_s);
    QDir().mkpath(looks);
    board.save(looks + u"/whiteboard.png"_s);

    const QStringList lines = review.markdown.split(u'\n');
    // Indices start at 0 and split() keeps empty lines, so blank lines count. The closing fence at
    // 34 is the last of the 35, so no line break follows it.
    QCOMPARE(lines.size(), 35);
    QCOMPARE(lines[15], u"  - 今天、过去 7 天、过去 30 天"_s);
    QCOMPARE(lines[19], u"![](assets/白板.png)"_s);
    QCOMPARE(lines[29], u"- [ ] 输出交互稿 v2"_s);
    QVERIFY(lines[32].startsWith(u"```"_s) && lines[32].size() > 3);
    QCOMPARE(lines[33], u"let root = \"~/Vellora/会议纪要\""_s);
    QCOMPARE(lines[34], u"```"_s);

    const QList<halvero::TodoItem> todos = halvero::TodoRepository(folder.path()).load();
    QCOMPARE(todos.size(), 7);
    // The to-do refers to its note by id and title, and to the task by its text, the one in
    // lines[29].
    QCOMPARE(todos[0].source, std::optional(halvero::TodoSource{review.id, review.meta.title, u"输出交互稿 v2"_s}));
    const QDateTime yesterday(QDate(2026, 3, 9), QTime(0, 0), QTimeZone("Asia/Shanghai"));
    // To-dos 2 and 6 are both due at midnight the day before the pinned clock; the first is still
    // open and so overdue, the other is done.
    QCOMPARE(todos[2].due, std::optional(yesterday));
    QVERIFY(!todos[2].done);
    QCOMPARE(todos[6].due, std::optional(yesterday));
    QVERIFY(todos[6].done);
    // fromString() gives the null id for malformed text, so this asks for a real id written in
    // upper case.
    QVERIFY(QUuid::fromString(todos[0].id) != QUuid() && todos[0].id == todos[0].id.toUpper());

    const auto ideas = halvero::InspirationRepository(folder.path()).load().items;
    QCOMPARE(ideas.size(), 11);
    QCOMPARE(ideas[1].raw, u"嗯，那个，早上去江边跑一圈，空气好，顺便看日出。，周二、周四各一次，带上耳机听播客"_s);
    QCOMPARE(ideas[9].created, QDateTime(QDate(2026, 2, 4), QTime(15, 3), QTimeZone("Asia/Shanghai")));
    // An idea can have a recorded length without a sound file: 83 seconds here, while audioFile
    // below is empty.
    QCOMPARE(ideas[9].audioDuration, std::optional(83.0));
    QVERIFY(!ideas[5].categoryID);
    QVERIFY(!ideas[9].audioFile);

    // Only the library's own folder is left in the temporary folder.
    QCOMPARE(QDir(m_tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{QFileInfo(folder.path()).fileName()});
}

void DemoNotesTest::toneIsHalfASecondOfFloatWave()
{
    QTemporaryDir folder;
    const auto path = DemoNotes::tone(folder.path());
    QVERIFY(path);
    QFile file(*path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // File header, format chunk (8 + 18), fact chunk (8 + 4), data chunk header and samples. 32000
    // bytes in half a second are 64000 bytes a second.
    QCOMPARE(bytes.size(), 12 + 26 + 12 + 8 + 32000);
    // The 12-byte file header and the 8-byte chunk header put the format tag at offset 20.
    QCOMPARE(qFromLittleEndian<quint16>(bytes.constData() + 20), quint16(3)); // IEEE float
    const auto seconds = MediaInfo::duration(*path);
    QVERIFY(seconds);
    QVERIFY(qAbs(*seconds - 0.5) < 0.01);
    QVERIFY(!MediaInfo::duration(folder.path()));
}

void DemoNotesTest::refusesAFolderThatIsNoPath()
{
    // An invalid QTemporaryDir has an empty path, and QDir("") is the
    // working directory: seeding must not empty it.
    QTemporaryDir work;
    QFile keep(work.filePath(u"keep.txt"_s));
    QVERIFY(keep.open(QIODevice::WriteOnly));
    keep.close();
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(work.path()));
    // Results are kept and checked after the working directory is put back: a failed QVERIFY
    // returns at once and would leave the process in a folder about to be deleted.
    const bool emptyRefused = DemoNotes::seed(QString()) == nullptr;
    const bool relativeRefused = DemoNotes::seed(u"."_s) == nullptr;
    QDir::setCurrent(previous);
    QVERIFY(emptyRefused);
    QVERIFY(relativeRefused);
    QCOMPARE(QDir(work.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{u"keep.txt"_s});
}

QTEST_MAIN(DemoNotesTest)
#include "DemoNotesTest.moc"
