#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include "command/Calendar.h"
#include "records/FileError.h"
#include "records/JsonWriter.h"
#include "TestPrinting.h"
#include "records/Todos.h"

#include <ctime>

using namespace halvero;
using namespace Qt::StringLiterals;

namespace {

// Month and day count from 1, and the time defaults to midnight UTC, which is 08:00 in the
// Shanghai zone that init() sets.
QDateTime utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
}

// A file that cannot be opened gives the same empty result as an empty file, so tests that care
// about absence check QFile::exists as well.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces the whole content; the folder must already exist. The bytes are flushed when f goes out
// of scope, so a caller can read them back at once. A failed QVERIFY leaves only this helper, not
// the test that called it.
void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

TodoItem item(const QString &id, const QString &title = u"写周报"_s)
{
    TodoItem i;
    i.id = id;
    i.title = title;
    i.created = utc(2025, 3, 5, 2);
    return i;
}

// Keeps the list order, so comparing ids also checks how a merge sorts its items.
QStringList ids(const QList<TodoItem> &items)
{
    QStringList out;
    for (const TodoItem &i : items)
        out << i.id;
    return out;
}

// One valid item object; tests take keys out or change them.
const char *validItem = R"({"id":"A","title":"t","owner":"me","created":"2025-03-05T02:00:00Z",)"
                        R"("dueHasTime":false,"done":false})";

} // namespace

// Qt Test runs each private slot as a test, in the order declared. A slot ending in _data is not a
// test itself: it supplies the rows for the slot of the same name, and init() runs before each
// test and each row.
class TodosTest : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        // Fixes the local zone, so that results do not depend on the machine. The C library caches
        // the zone, hence the tzset() after the variable changes.
        qputenv("TZ", "Asia/Shanghai");
        tzset();
    }

    void ownerRawValues();
    void fileForm();
    void encodeMatchesTheGenericWriter();
    void roundTripDropsFractionsAndKeepsAbsentFields();
    void decodeIsStrict_data();
    void decodeIsStrict();
    void makeItem();
    void isOverdue_data();
    void isOverdue();
    void setDone();

    void saveThrowsWhenFolderCannotBeMade();
    void unreadableFileIsSetAsideNotOverwritten();
    void moveRenamesWhenTargetHasNoFile();
    void moveMergesIntoTargetAndTrashesSource();
    void moveOntoItselfDoesNothing();
    void moveWithoutSourceDoesNothing();
};

// The raw names are what the file stores, so they must stay stable. Matching is exact: a capital
// letter or a null string gives no owner instead of a default.
void TodosTest::ownerRawValues()
{
    QCOMPARE(rawValue(TodoOwner::me), u"me"_s);
    QCOMPARE(rawValue(TodoOwner::others), u"others"_s);
    QCOMPARE(todoOwnerFromRawValue(u"others"_s), TodoOwner::others);
    QCOMPARE(todoOwnerFromRawValue(u"Others"_s), std::nullopt);
    QCOMPARE(todoOwnerFromRawValue(QString()), std::nullopt);
}

// Fixes the file format byte by byte: keys in alphabetical order, two-space indents, a space on
// both sides of the colon, slashes left unescaped and Chinese text as plain UTF-8. The second item
// shows that absent optional fields are left out entirely, while false flags are still written.
void TodosTest::fileForm()
{
    TodoItem full = item(u"ID-1"_s, u"看 a/b/c"_s);
    full.owner = TodoOwner::others;
    full.assignee = u"财务"_s;
    full.due = utc(2025, 3, 7, 1, 30);
    full.dueHasTime = true;
    full.done = true;
    full.completed = utc(2025, 3, 6, 8);
    full.source = TodoSource{u"20250301-101010-abcdef"_s, u"周会"_s, u"- [ ] 看 \"a\""_s};

    const QByteArray expected = R"({
  "items" : [
    {
      "assignee" : "财务",
      "completed" : "2025-03-06T08:00:00Z",
      "created" : "2025-03-05T02:00:00Z",
      "done" : true,
      "due" : "2025-03-07T01:30:00Z",
      "dueHasTime" : true,
      "id" : "ID-1",
      "owner" : "others",
      "source" : {
        "noteID" : "20250301-101010-abcdef",
        "noteTitle" : "周会",
        "text" : "- [ ] 看 \"a\""
      },
      "title" : "看 a/b/c"
    },
    {
      "created" : "2025-03-05T02:00:00Z",
      "done" : false,
      "dueHasTime" : false,
      "id" : "ID-2",
      "owner" : "me",
      "title" : "写周报"
    }
  ],
  "version" : 1
})";
    QTemporaryDir dir;
    TodoRepository repo(dir.path() + u"/nested/minutes"_s);
    // Neither nested nor minutes exists yet, so save has to create both levels. It returns the
    // path of a file it had to put aside, and nothing when there was none.
    QCOMPARE(repo.save({full, item(u"ID-2"_s)}), std::nullopt);
    QCOMPARE(readAll(repo.file()), expected);
    QCOMPARE(repo.file(), dir.path() + u"/nested/minutes/todos.json"_s);
    QCOMPARE(repo.load(), (QList<TodoItem>{full, item(u"ID-2"_s)}));
}

// The list is written without building JSON values; the generic writer of
// every other record file is the yardstick for each byte.
void TodosTest::encodeMatchesTheGenericWriter()
{
    // The key order here does not matter, because QJsonObject keeps its keys sorted. Optional
    // fields are inserted only when set, since a null value would add a key that the real file
    // does not have.
    auto object = [](const TodoItem &i) {
        QJsonObject o{{u"id"_s, i.id},
                      {u"title"_s, i.title},
                      {u"owner"_s, rawValue(i.owner)},
                      {u"created"_s, IsoDate::format(i.created)},
                      {u"dueHasTime"_s, i.dueHasTime},
                      {u"done"_s, i.done}};
        if (i.assignee)
            o.insert(u"assignee"_s, *i.assignee);
        if (i.due)
            o.insert(u"due"_s, IsoDate::format(*i.due));
        if (i.completed)
            o.insert(u"completed"_s, IsoDate::format(*i.completed));
        if (i.source)
            o.insert(u"source"_s, QJsonObject{{u"noteID"_s, i.source->noteID},
                                               {u"noteTitle"_s, i.source->noteTitle},
                                               {u"text"_s, i.source->text}});
        return o;
    };
    auto generic = [&](const QList<TodoItem> &items) {
        QJsonArray array;
        for (const TodoItem &i : items)
            array.append(object(i));
        return JsonWriter::write(QJsonObject{{u"version"_s, 1}, {u"items"_s, array}});
    };

    // Covers quotes, backslashes, named and unnamed control characters, and an emoji made of
    // surrogate pairs. The 0xD800 added after it is half a pair followed by an ordinary character,
    // so it cannot be valid UTF-16 and both writers must treat it alike.
    const QString awkward = u"引号\"反斜杠\\ 斜杠/ 制表\t换行\n回车\r\b\f\x01\x1f\x7f é 👩‍💻 "_s + QChar(0xD800) + u"末"_s;
    QList<TodoItem> items;
    // The bits of n switch the fields on and off, so 64 items cover all combinations of the six
    // bits. For n = 9 (8 + 1) the item has an assignee and a source, but no due date and no
    // completion.
    for (int n = 0; n < 64; ++n) {
        TodoItem i = item(u"ID-%1"_s.arg(n), n % 3 ? u"任务 %1"_s.arg(n) : awkward);
        i.owner = n % 2 ? TodoOwner::others : TodoOwner::me;
        // When n % 4 is 1 the assignee is set but holds a null string. That is not the same as
        // absent: the key must still be written.
        if (n & 1)
            i.assignee = n % 4 == 1 ? QString() : awkward;
        // The 1969 date lies 500 ms before the epoch. Dividing -500 by 1000 with truncation gives
        // 0, which is 1970-01-01T00:00:00, one second later than 23:59:59, so the rounding
        // direction shows here.
        if (n & 2) {
            i.due = n % 8 == 2 ? utc(1969, 12, 31, 23, 59, 59, 500) : utc(2025, 2, 28, 16);
            i.dueHasTime = n % 5 == 0;
        }
        // Year 12000 has five digits and would break a writer that assumes a fixed width of four.
        // It is used for n = 4, 20, 36 and 52.
        if (n & 4)
            i.setDone(true, n % 16 == 4 ? QDateTime(QDate(12000, 1, 1), QTime(0, 0), Qt::UTC) : utc(2026, 1, 1));
        // Must come before the title is cleared below. For n = 40 the source text keeps the title
        // 任务 40 while the item itself ends up with an empty one.
        if (n & 8)
            i.source = TodoSource{u"20250301-101010-%1"_s.arg(n), n & 16 ? awkward : QString(), i.title};
        if (n & 32)
            i.title.clear();
        items.append(i);
    }
    QCOMPARE(TodoRepository::encode(items), generic(items));
    QCOMPARE(TodoRepository::encode({}), generic({}));
    // A list of one, here the item for n = 9, checks the separators where the first item is also
    // the last.
    QCOMPARE(TodoRepository::encode(items.mid(9, 1)), generic(items.mid(9, 1)));
}

void TodosTest::roundTripDropsFractionsAndKeepsAbsentFields()
{
    QTemporaryDir dir;
    TodoRepository repo(dir.path());
    // Reading is lenient in a few places: a higher version, unknown keys, and null for an optional
    // field, which counts as absent. The date has an offset, and 10:00 at +08:00 is the same
    // instant as 02:00 UTC.
    writeAll(repo.file(), QByteArray(R"({"version":2,"extra":1,"items":[{"id":"A","title":"t","owner":"me",)"
                                     R"("assignee":null,"completed":null,"source":null,"unknown":[1],)"
                                     R"("created":"2025-03-05T10:00:00+08:00","dueHasTime":false,"done":false}]})"));
    QList<TodoItem> items = repo.load();
    QCOMPARE(items.size(), 1);
    QCOMPARE(items[0].assignee, std::nullopt);
    QCOMPARE(items[0].source, std::nullopt);
    QCOMPARE(items[0].created, utc(2025, 3, 5, 2));

    // The 750 ms must be cut off and not rounded: the time comes back as 09:15:30, not 09:15:31.
    items[0].due = utc(2025, 3, 7, 9, 15, 30, 750);
    items[0].dueHasTime = true;
    repo.save(items);
    const QByteArray bytes = readAll(repo.file());
    // Fields that were null on reading must vanish on writing, not come back as null.
    QVERIFY(!bytes.contains("assignee"));
    QVERIFY(!bytes.contains("source"));
    QVERIFY(!bytes.contains("null"));
    QCOMPARE(repo.load()[0].due, utc(2025, 3, 7, 9, 15, 30));
}

void TodosTest::decodeIsStrict_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<int>("count"); // -1: the whole file fails

    const QByteArray ok = validItem;
    // Works on a copy, since replace changes its object and replaces every match. The patterns
    // therefore carry their quotes: "t" with quotes matches only the title's value, while a bare t
    // would also hit key names. A pattern that matches nothing would leave a valid item and spoil
    // the row.
    auto with = [&](const char *from, const char *to) { return QByteArray(ok).replace(from, to); };
    // The version is pasted in as raw JSON, so a row can pass a number, a fraction or quoted text.
    auto file = [](const QByteArray &items, const char *version = "1") {
        return QByteArray(R"({"version":)") + version + R"(,"items":[)" + items + "]}";
    };

    QTest::newRow("valid") << file(ok + "," + with(R"("A")", R"("B")")) << 2;
    QTest::newRow("empty list") << file("") << 0;
    QTest::newRow("version 2") << file(ok, "2") << 1;
    QTest::newRow("no version") << QByteArray(R"({"items":[)" + ok + "]}") << -1;
    QTest::newRow("version as text") << file(ok, "\"1\"") << -1;
    QTest::newRow("version fraction") << file(ok, "1.5") << -1;
    QTest::newRow("no items") << QByteArray(R"({"version":1})") << -1;
    // One bad item makes the whole file fail, even next to a valid one. Skipping it would lose it
    // for good at the next save.
    QTest::newRow("one item without done") << file(ok + "," + with(R"(,"done":false)", "")) << -1;
    QTest::newRow("without dueHasTime") << file(with(R"("dueHasTime":false,)", "")) << -1;
    QTest::newRow("owner boss") << file(with(R"("me")", R"("boss")")) << -1;
    QTest::newRow("owner Me") << file(with(R"("me")", R"("Me")")) << -1;
    QTest::newRow("done as number") << file(with(R"("done":false)", R"("done":0)")) << -1;
    QTest::newRow("title as number") << file(with(R"("t")", "7")) << -1;
    // Dates are written without fractions, and reading refuses them too.
    QTest::newRow("date with fraction") << file(with("02:00:00Z", "02:00:00.5Z")) << -1;
    QTest::newRow("date without zone") << file(with("02:00:00Z", "02:00:00")) << -1;
    QTest::newRow("due as number") << file(with(R"("done":false)", R"("done":false,"due":5)")) << -1;
    QTest::newRow("assignee as number") << file(with(R"("done":false)", R"("done":false,"assignee":5)")) << -1;
    // A source may be missing or null, but once it is an object all three texts are required.
    QTest::newRow("source without text")
        << file(with(R"("done":false)", R"("done":false,"source":{"noteID":"n","noteTitle":"t"})")) << -1;
    QTest::newRow("source as text") << file(with(R"("done":false)", R"("done":false,"source":"x")")) << -1;
    QTest::newRow("item not an object") << file("1") << -1;
    QTest::newRow("top level array") << QByteArray("[]") << -1;
    // Cuts off the closing brace of the item, the bracket and the last brace.
    QTest::newRow("truncated") << file(ok).chopped(3) << -1;
    QTest::newRow("empty file") << QByteArray() << -1;
}

void TodosTest::decodeIsStrict()
{
    QFETCH(QByteArray, json);
    QFETCH(int, count);
    const std::optional<QList<TodoItem>> items = TodoRepository::decode(json);
    // decode tells a failure from an empty list, and the ternary maps failure to -1 to match the
    // column.
    QCOMPARE(items ? int(items->size()) : -1, count);

    QTemporaryDir dir;
    TodoRepository repo(dir.path());
    writeAll(repo.file(), json);
    // load hides that difference: a count of -1 becomes an empty list, just like a file with no
    // items.
    QCOMPARE(repo.load().size(), qMax(count, 0));
}

void TodosTest::makeItem()
{
    const QDateTime created = utc(2025, 3, 5, 2);
    // This draft contradicts itself: it names an assignee although the owner is me, and claims a
    // time without a due date. makeItem has to drop both.
    const TodoDraft mine(u"交报告"_s, TodoOwner::me, u"财务"_s, std::nullopt, true, 3);
    const TodoItem a = mine.makeItem(created, std::nullopt);
    QCOMPARE(a.assignee, std::nullopt);
    QCOMPARE(a.dueHasTime, false); // no due date, so no time either
    QCOMPARE(a.created, created);
    QVERIFY(!a.done);
    // An upper-case UUID without braces: 32 hex digits and 4 hyphens.
    QCOMPARE(a.id.size(), 36);
    QCOMPARE(a.id, a.id.toUpper());
    // The item does not take over the draft's id, and each call makes a new one, so using a draft
    // twice cannot produce two items with the same id.
    QVERIFY(a.id != mine.id.toString(QUuid::WithoutBraces).toUpper());
    QVERIFY(mine.makeItem(created, std::nullopt).id != a.id);

    const TodoSource source{u"n"_s, u"周会"_s, u"交报告"_s};
    const TodoDraft theirs(u"交报告"_s, TodoOwner::others, u"财务"_s, utc(2025, 3, 7, 10), true, std::nullopt);
    const TodoItem b = theirs.makeItem(created, source);
    QCOMPARE(b.assignee, u"财务"_s);
    QCOMPARE(b.due, utc(2025, 3, 7, 10));
    QVERIFY(b.dueHasTime);
    QCOMPARE(b.source, source);

    QVERIFY(TodoDraft(u"a"_s, TodoOwner::me, {}, {}, false, {}).id != TodoDraft(u"a"_s, TodoOwner::me, {}, {}, false, {}).id);
}

void TodosTest::isOverdue_data()
{
    QTest::addColumn<std::optional<QDateTime>>("due");
    QTest::addColumn<bool>("hasTime");
    QTest::addColumn<bool>("done");
    QTest::addColumn<bool>("overdue");

    // now is 2025-03-05 10:00 in Shanghai; days are Shanghai days.
    const QDateTime yesterday = utc(2025, 3, 3, 16);
    // Midnight in Shanghai is 16:00 UTC on the day before, so this is the start of 5 March there,
    // and yesterday above is the start of 4 March.
    const QDateTime today = utc(2025, 3, 4, 16);
    QTest::newRow("day due yesterday") << std::optional(yesterday) << false << false << true;
    QTest::newRow("day due today") << std::optional(today) << false << false << false;
    // 23:59 in Shanghai on 5 March. Without a time only the day counts, so the item is not overdue
    // until that day has ended.
    QTest::newRow("day due today late") << std::optional(utc(2025, 3, 5, 15, 59)) << false << false << false;
    QTest::newRow("timed one second ago") << std::optional(utc(2025, 3, 5, 1, 59, 59)) << true << false << true;
    // The comparison is strict: a time equal to now is not yet overdue.
    QTest::newRow("timed now") << std::optional(utc(2025, 3, 5, 2)) << true << false << false;
    QTest::newRow("done") << std::optional(yesterday) << false << true << false;
    QTest::newRow("no due") << std::optional<QDateTime>() << false << false << false;
}

void TodosTest::isOverdue()
{
    QFETCH(std::optional<QDateTime>, due);
    QFETCH(bool, hasTime);
    QFETCH(bool, done);
    QFETCH(bool, overdue);
    TodoItem i = item(u"A"_s);
    i.due = due;
    i.dueHasTime = hasTime;
    // Set directly and not through setDone, so completed stays empty and the result rests on the
    // flag.
    i.done = done;
    QCOMPARE(i.isOverdue(utc(2025, 3, 5, 2), Calendar::chinaWeek()), overdue);
}

void TodosTest::setDone()
{
    TodoItem i = item(u"A"_s);
    i.setDone(true, utc(2025, 3, 5, 3));
    QVERIFY(i.done);
    QCOMPARE(i.completed, utc(2025, 3, 5, 3));
    // Undoing clears the completion time and does not store the time passed in, so an open item
    // never keeps an old date.
    i.setDone(false, utc(2025, 3, 5, 4));
    QVERIFY(!i.done);
    QCOMPARE(i.completed, std::nullopt);
}

void TodosTest::saveThrowsWhenFolderCannotBeMade()
{
    QTemporaryDir dir;
    // A plain file stands where the repository needs a parent folder, so creating file/minutes
    // must fail on any system, whatever the user's rights.
    writeAll(dir.filePath(u"file"_s), "x");
    TodoRepository repo(dir.filePath(u"file/minutes"_s));
    try {
        repo.save({item(u"A"_s)});
        QFAIL("no error");
    } catch (const FileError &e) {
        QCOMPARE(e.kind(), FileError::Kind::createFolder);
        QVERIFY(e.message().startsWith(u"无法创建文件夹"_s));
    }
}

void TodosTest::unreadableFileIsSetAsideNotOverwritten()
{
    QTemporaryDir dir;
    // The clock is passed in, so the time stamp in the name of the set-aside file is known in
    // advance.
    TodoRepository repo(dir.path(), [] { return QDateTime(QDate(2025, 3, 5), QTime(9, 8, 7)); });
    // The first item is valid and the second has only an id. Loading shows nothing, yet the file
    // still holds a real item that a plain overwrite would destroy.
    const QByteArray corrupt = QByteArray("{\"version\":1,\"items\":[") + validItem + ",{\"id\":\"B\"}]}";
    writeAll(repo.file(), corrupt);
    QVERIFY(repo.load().isEmpty());

    const QString expectedAside = repo.file() + u".unreadable-20250305-090807"_s;
    QCOMPARE(repo.save({item(u"C"_s)}), expectedAside);
    QCOMPARE(readAll(expectedAside), corrupt);
    QCOMPARE(ids(repo.load()), QStringList{u"C"_s});

    // A readable file is simply replaced, and a second corrupt file in the
    // same second does not take the first one's name.
    QCOMPARE(repo.save({item(u"D"_s)}), std::nullopt);
    writeAll(repo.file(), "garbage");
    QCOMPARE(repo.save({item(u"E"_s)}), expectedAside + u"-2"_s);
    QCOMPARE(readAll(expectedAside), corrupt);
    QCOMPARE(readAll(expectedAside + u"-2"_s), QByteArray("garbage"));
}

void TodosTest::moveRenamesWhenTargetHasNoFile()
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(u"old"_s);
    QDir(dir.path()).mkpath(u"new"_s);
    TodoRepository old(dir.filePath(u"old"_s));
    old.save({item(u"A"_s)});
    const QByteArray bytes = readAll(old.file());
    QCOMPARE(old.move(dir.filePath(u"new"_s)), std::nullopt);
    QVERIFY(!QFile::exists(old.file()));
    QCOMPARE(readAll(dir.filePath(u"new/todos.json"_s)), bytes);
}

void TodosTest::moveMergesIntoTargetAndTrashesSource()
{
    QTemporaryDir dir;
    // On Linux the trash lives under XDG_DATA_HOME, so this keeps the test out of the user's own
    // trash. It has to be set before the move.
    qputenv("XDG_DATA_HOME", dir.filePath(u"data"_s).toUtf8());
    TodoRepository source(dir.filePath(u"old"_s));
    TodoRepository target(dir.filePath(u"new"_s));
    target.save({item(u"A"_s), item(u"B"_s, u"目标版本"_s)});
    source.save({item(u"B"_s, u"来源版本"_s), item(u"C"_s), item(u"D"_s)});

    QCOMPARE(source.move(target.root()), std::nullopt);
    const QList<TodoItem> merged = target.load();
    // The target's items come first in their order, followed by those only the source has. For B,
    // which is in both, the target's version wins.
    QCOMPARE(ids(merged), (QStringList{u"A"_s, u"B"_s, u"C"_s, u"D"_s}));
    QCOMPARE(merged[1].title, u"目标版本"_s);
    QVERIFY(!QFile::exists(source.file()));
    // The trashed file still has all three source items, including the version of B that lost the
    // merge.
    QCOMPARE(ids(*TodoRepository::decode(readAll(dir.filePath(u"data/Trash/files/todos.json"_s)))),
             (QStringList{u"B"_s, u"C"_s, u"D"_s}));
    qunsetenv("XDG_DATA_HOME");
}

void TodosTest::moveOntoItselfDoesNothing()
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(u"minutes"_s);
    TodoRepository repo(dir.filePath(u"minutes"_s));
    repo.save({item(u"A"_s), item(u"B"_s)});
    const QByteArray bytes = readAll(repo.file());
    QVERIFY(QFile::link(dir.filePath(u"minutes"_s), dir.filePath(u"alias"_s)));

    // The same folder in three spellings: as it is, with a trailing slash and through a symbolic
    // link. Comparing the strings would miss the last two, and a merge would then trash the very
    // file it had just written.
    for (const QString &target : {repo.root(), repo.root() + u"/"_s, dir.filePath(u"alias"_s)}) {
        QCOMPARE(repo.move(target), std::nullopt);
        QCOMPARE(readAll(repo.file()), bytes);
    }
}

void TodosTest::moveWithoutSourceDoesNothing()
{
    QTemporaryDir dir;
    TodoRepository target(dir.filePath(u"new"_s));
    target.save({item(u"A"_s)});
    const QByteArray bytes = readAll(target.file());
    // The source folder does not exist, and that must not empty or rewrite the target.
    TodoRepository(dir.filePath(u"missing"_s)).move(target.root());
    QCOMPARE(readAll(target.file()), bytes);
}

QTEST_APPLESS_MAIN(TodosTest)
#include "TodosTest.moc"
