/*
 * Checks how InspirationRepository stores ideas, categories and voice recordings below a root
 * folder, and how InspirationMonth counts calendar months. A fresh TrashSandbox is made for each
 * run; the storage tests point one or two repositories at folders in it, plant files or save a
 * Snapshot, then check what load() returns, the bytes on disk and the names in the sandbox's
 * trash. The JSON builders start from one valid file and change a single member, so a row built
 * with them that is refused has one cause. The last test changes the time zone of the whole
 * process.
 */
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <ctime>

#include "FileFixtures.h"
#include "records/FileError.h"
#include "records/Inspirations.h"
#include "records/NoteRepository.h"
#include "TestPrinting.h"
#include "TrashSandbox.h"

using namespace halvero;
using namespace Qt::StringLiterals;
using fixtures::writeFile;
using fixtures::readFile;

namespace {

// The time parts default to zero, so a bare date means midnight UTC. Dates are stored in UTC, so
// values built here compare equal after a load whatever zone the machine uses.
QDateTime utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
}

// Everything but id and title is fixed and the optional members stay empty, so two calls with the
// same arguments give equal values. Tests rely on this to compare loaded items without keeping the
// saved objects. The creation time has whole seconds because the file drops fractions.
Inspiration idea(const QString &id, const QString &title = u"标题"_s)
{
    return {id, utc(2025, 3, 7, 1, 30), title, u"内容"_s, u"原话"_s, {u"旅行"_s}, {}, {}, {}, {}};
}

// A valid file with one item whose members can be replaced or removed.
QJsonObject validFile()
{
    // The item carries the required members and none of the optional ones, so a test that sets
    // categoryID, audioFile or audioDuration adds a key rather than replacing one.
    return QJsonObject{
        {u"version"_s, 1},
        {u"categories"_s, QJsonArray{QJsonObject{{u"id"_s, u"life"_s}, {u"name"_s, u"生活灵感"_s}, {u"color"_s, u"#F4A27E"_s}}}},
        {u"items"_s,
         QJsonArray{QJsonObject{{u"id"_s, u"A"_s},
                                {u"created"_s, u"2025-03-07T01:30:00Z"_s},
                                {u"title"_s, u"t"_s},
                                {u"content"_s, u"c"_s},
                                {u"raw"_s, u"r"_s},
                                {u"tags"_s, QJsonArray{u"x"_s}}}}},
    };
}

// An undefined value removes the key, while QJsonValue::Null stores a literal null. The two are
// different cases for the reader: a missing required member makes the file unreadable, a null
// optional member does not.
QJsonObject withItemKey(const QString &key, const QJsonValue &value)
{
    QJsonObject top = validFile();
    // toArray() and toObject() return copies, so the edited item must be put back into the array
    // and the array back into the top object. Without both steps the caller would get the valid
    // file unchanged.
    QJsonArray items = top[u"items"_s].toArray();
    QJsonObject item = items[0].toObject();
    if (value.isUndefined())
        item.remove(key);
    else
        item[key] = value;
    items[0] = item;
    top[u"items"_s] = items;
    return top;
}

QByteArray json(const QJsonObject &object)
{
    return QJsonDocument(object).toJson();
}

} // namespace

// Qt Test runs the private slots in the order declared here. A slot ending in _data fills the
// table for the slot of the same name, which then runs once per row, with init() before and
// cleanup() after each row.
class InspirationsTest : public QObject {
    Q_OBJECT
private slots:
    void init() { sandbox = std::make_unique<TrashSandbox>(); }
    void cleanup() { sandbox.reset(); }

    void defaultsWithoutFolder();
    void fileFormRoundTrip();
    void loadKeepsStoredVersionAndEmptyCategories();
    void legacyColours();
    void strictReading_data();
    void strictReading();
    void unreadableFileIsKeptAside();
    void storedAudioNamesStayInsideTheFolder();
    void importAudio_data();
    void importAudio();
    void importAudioFailureKeepsOldRecording();
    void removeAudio();
    void moveWholeFolder();
    void moveMerges();
    void moveKeepsUnreadableFiles();
    void moveOntoItselfDoesNothing();
    void minutesMoveCarriesIdeas();
    void months();

private:
    // Held by pointer so that init() can build a new sandbox and cleanup() can destroy it between
    // runs; tests may use it only between those two calls.
    std::unique_ptr<TrashSandbox> sandbox;
};

void InspirationsTest::defaultsWithoutFolder()
{
    // Nothing is written first, so load() has to make up the default snapshot: version 1 and the
    // three built-in categories in this order.
    const InspirationRepository repository(sandbox->folder(u"minutes"_s));
    QString problem;
    const InspirationRepository::Snapshot snapshot = repository.load(&problem);
    QCOMPARE(snapshot.version, 1);
    QVERIFY(snapshot.items.isEmpty());
    QCOMPARE(snapshot.categories,
             (QList<InspirationCategory>{{u"life"_s, u"生活灵感"_s, u"#F4A27E"_s},
                                         {u"work"_s, u"工作灵感"_s, u"#7FA8F0"_s},
                                         {u"knowledge"_s, u"知识灵感"_s, u"#5FC2A0"_s}}));
    QVERIFY(problem.isEmpty()); // a missing file is no problem to report
}

void InspirationsTest::fileFormRoundTrip()
{
    const InspirationRepository repository(sandbox->folder(u"minutes"_s));
    Inspiration full = idea(u"A1"_s, u"周末/爬山"_s);
    // The 750 milliseconds are there to be lost: the file must show 01:30:00Z.
    full.created = QDateTime(QDate(2025, 3, 7), QTime(1, 30, 0, 750), Qt::UTC);
    full.categoryID = u"life"_s;
    full.audioFile = u"A1.m4a"_s;
    full.audioDuration = 12.5;
    full.organizedBy = u"离线整理"_s;
    // The first item sets the four optional members and the second sets none, so one file shows
    // both how they are written and that unset ones are left out instead of written as null.
    InspirationRepository::Snapshot snapshot({{u"life"_s, u"生活灵感"_s, u"#F4A27E"_s}}, {full, idea(u"B"_s)});
    repository.save(snapshot);

    // This pins the exact text: keys in alphabetical order, four-space indentation, Chinese as
    // plain UTF-8 and the slash in the title unescaped. Changing any of it changes the files users
    // already have.
    const QByteArray expected = R"({
  "categories" : [
    {
      "color" : "#F4A27E",
      "id" : "life",
      "name" : "生活灵感"
    }
  ],
  "items" : [
    {
      "audioDuration" : 12.5,
      "audioFile" : "A1.m4a",
      "categoryID" : "life",
      "content" : "内容",
      "created" : "2025-03-07T01:30:00Z",
      "id" : "A1",
      "organizedBy" : "离线整理",
      "raw" : "原话",
      "tags" : [
        "旅行"
      ],
      "title" : "周末/爬山"
    },
    {
      "content" : "内容",
      "created" : "2025-03-07T01:30:00Z",
      "id" : "B",
      "raw" : "原话",
      "tags" : [
        "旅行"
      ],
      "title" : "标题"
    }
  ],
  "version" : 1
})";
    // trimmed() leaves open whether the file ends with a newline; the rest must match character
    // for character.
    QCOMPARE(QString::fromUtf8(readFile(repository.file())).trimmed(), QString::fromUtf8(expected));

    // Fractions of a second do not survive; everything else does.
    full.created = utc(2025, 3, 7, 1, 30);
    // The expected value is adjusted to the whole second before comparing, since the loaded item
    // can no longer equal the one that was saved.
    snapshot.items[0] = full;
    QCOMPARE(repository.load(), snapshot);
}

void InspirationsTest::loadKeepsStoredVersionAndEmptyCategories()
{
    const InspirationRepository repository(sandbox->folder(u"minutes"_s));
    QJsonObject top = validFile();
    // 7 differs from the default 1, so a save that stamped its own number instead of the loaded
    // one would fail the last check.
    top[u"version"_s] = 7;
    // An empty list in a readable file is kept as it is. The three default categories belong to a
    // missing or unreadable file, and adding them here would bring back categories the file no
    // longer has.
    top[u"categories"_s] = QJsonArray();
    writeFile(repository.file(), json(top));

    InspirationRepository::Snapshot snapshot = repository.load();
    QCOMPARE(snapshot.version, 7);
    QVERIFY(snapshot.categories.isEmpty());
    QCOMPARE(snapshot.items.size(), 1);
    repository.save(snapshot);
    QCOMPARE(QJsonDocument::fromJson(readFile(repository.file()))[u"version"_s].toInt(), 7);
}

void InspirationsTest::legacyColours()
{
    const InspirationRepository repository(sandbox->folder(u"minutes"_s));
    QJsonObject top = validFile();
    // The stored #3fa888 of the knowledge category is replaced on load by the present default
    // #5FC2A0. The other two entries show the limits: a colour of the user's own stays, and even
    // "blue", which is not in hex form, comes through unchanged.
    top[u"categories"_s] = QJsonArray{
        QJsonObject{{u"id"_s, u"knowledge"_s}, {u"name"_s, u"知识灵感"_s}, {u"color"_s, u"#3fa888"_s}},
        QJsonObject{{u"id"_s, u"c1"_s}, {u"name"_s, u"自定"_s}, {u"color"_s, u"#123456"_s}},
        QJsonObject{{u"id"_s, u"c2"_s}, {u"name"_s, u"别的"_s}, {u"color"_s, u"blue"_s}},
    };
    writeFile(repository.file(), json(top));
    const InspirationRepository::Snapshot snapshot = repository.load();
    QCOMPARE(snapshot.categories.at(0).color, u"#5FC2A0"_s);
    QCOMPARE(snapshot.categories.at(1).color, u"#123456"_s);
    QCOMPARE(snapshot.categories.at(2).color, u"blue"_s);
}

// Each row is a whole file and whether load() must accept it. The refused rows break one rule
// each: a required member is missing, a member has the wrong type, or the top level is not a JSON
// object.
void InspirationsTest::strictReading_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("readable");
    QTest::newRow("valid") << json(validFile()) << true;
    QTest::newRow("raw missing") << json(withItemKey(u"raw"_s, QJsonValue::Undefined)) << false;
    QTest::newRow("tags missing") << json(withItemKey(u"tags"_s, QJsonValue::Undefined)) << false;
    // The list itself is an array as required; its element is the wrong type, so the elements have
    // to be checked too.
    QTest::newRow("tag not a string") << json(withItemKey(u"tags"_s, QJsonArray{1})) << false;
    // The same moment with a space in place of the T and without the Z. A lenient date parser
    // might take it, the repository must not.
    QTest::newRow("other date form") << json(withItemKey(u"created"_s, u"2025-03-07 01:30:00"_s)) << false;
    QTest::newRow("title a number") << json(withItemKey(u"title"_s, 3)) << false;
    // An optional member may be absent, but when present it must have the right type.
    QTest::newRow("duration a string") << json(withItemKey(u"audioDuration"_s, u"12"_s)) << false;
    QTest::newRow("optional nulls") << json(withItemKey(u"categoryID"_s, QJsonValue::Null)) << true;
    QTest::newRow("unknown key") << json(withItemKey(u"mood"_s, u"好"_s)) << true;
    QJsonObject noVersion = validFile();
    noVersion.remove(u"version"_s);
    QTest::newRow("version missing") << json(noVersion) << false;
    QJsonObject badCategory = validFile();
    badCategory[u"categories"_s] = QJsonArray{QJsonObject{{u"id"_s, u"x"_s}, {u"name"_s, u"n"_s}}};
    QTest::newRow("category without colour") << json(badCategory) << false;
    QTest::newRow("not JSON") << QByteArray("{\"version\":") << false;
    // Valid JSON, but with an array on top where an object is required.
    QTest::newRow("array") << QByteArray("[]") << false;
}

void InspirationsTest::strictReading()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, readable);
    const InspirationRepository repository(sandbox->folder(u"minutes"_s));
    writeFile(repository.file(), file);
    QString problem;
    const InspirationRepository::Snapshot snapshot = repository.load(&problem);
    if (readable) {
        QCOMPARE(snapshot.items.size(), 1);
        // No row marked readable gives a category or a recording, so both must come back unset,
        // also where the file says null. After saving, the keys are gone: a null that was read is
        // not written back.
        QCOMPARE(snapshot.items[0].categoryID, std::nullopt);
        QCOMPARE(snapshot.items[0].audioFile, std::nullopt);
        QVERIFY(problem.isEmpty());
        repository.save(snapshot);
        const QJsonObject item = QJsonDocument::fromJson(readFile(repository.file()))[u"items"_s][0].toObject();
        QVERIFY(!item.contains(u"categoryID"_s));
        QVERIFY(!item.contains(u"audioFile"_s));
    } else {
        // One bad member rejects the whole file, and the caller gets the defaults instead of the
        // parts that could be read. The filled problem text is what tells this case from a missing
        // file, which gives the same snapshot.
        QCOMPARE(snapshot, InspirationRepository::Snapshot::defaultSnapshot());
        QVERIFY(!problem.isEmpty());
    }
}

void InspirationsTest::unreadableFileIsKeptAside()
{
    // The injected clock stands still at 09:30:05 local time, which makes the kept file's name
    // predictable. Local time is used because the name is formed from it, so the test does not
    // depend on the machine's zone.
    const QDateTime stamp = QDateTime(QDate(2025, 3, 7), QTime(9, 30, 5), Qt::LocalTime);
    const InspirationRepository repository(sandbox->folder(u"minutes"_s), [&] { return stamp; });
    const QByteArray broken = json(withItemKey(u"raw"_s, QJsonValue::Undefined));
    writeFile(repository.file(), broken);

    QString problem;
    const InspirationRepository::Snapshot snapshot = repository.load(&problem);
    // load() reports the trouble but changes nothing on disk; setting the file aside is left to
    // save(), the step that would otherwise overwrite it.
    QVERIFY(problem.contains(u"无法读取"_s));
    QCOMPARE(readFile(repository.file()), broken); // loading leaves it alone

    QString keptAs;
    repository.save(snapshot, &keptAs);
    // The stamp is appended to the full file name: 2025-03-07 09:30:05 gives 20250307-093005. The
    // name comes back without a folder, so the next check has to join it to folder().
    QCOMPARE(keptAs, u"inspirations.json.unreadable-20250307-093005"_s);
    QCOMPARE(readFile(repository.folder() + u"/"_s + keptAs), broken);
    QCOMPARE(repository.load(), snapshot);

    // A second unreadable file in the same second gets a name of its own.
    writeFile(repository.file(), "garbage");
    // The clock has not moved, so the plain stamped name is already taken. The counter starts at
    // 2, and the first kept file must still hold its own bytes.
    repository.save(snapshot, &keptAs);
    QCOMPARE(keptAs, u"inspirations.json.unreadable-20250307-093005-2"_s);
    QCOMPARE(readFile(repository.folder() + u"/"_s + keptAs), QByteArray("garbage"));
    QCOMPARE(readFile(repository.folder() + u"/inspirations.json.unreadable-20250307-093005"_s), broken);

    // A readable file is simply replaced.
    keptAs.clear();
    // The string was cleared just before, so an empty value here shows that this save kept nothing
    // aside, and not that an old name was overlooked.
    repository.save(InspirationRepository::Snapshot::defaultSnapshot(), &keptAs);
    QVERIFY(keptAs.isEmpty());
}

void InspirationsTest::storedAudioNamesStayInsideTheFolder()
{
    const QString root = sandbox->folder(u"minutes"_s);
    const InspirationRepository repository(root);
    const QString outside = root + u"/keep.m4a"_s;
    writeFile(outside, "voice");
    // A stored name with a path in it costs the item its recording, not its place: the item still
    // loads, with audioFile unset, and the file as a whole stays readable.
    writeFile(repository.file(), json(withItemKey(u"audioFile"_s, u"../keep.m4a"_s)));

    const InspirationRepository::Snapshot snapshot = repository.load();
    QCOMPARE(snapshot.items.size(), 1);
    QCOMPARE(snapshot.items[0].audioFile, std::nullopt);

    // Names that are empty, a dot entry, or contain a path give no location at all. A plain file
    // name such as A1.m4a, checked at the end, is joined to the audio folder.
    for (const QString &name : {u"../keep.m4a"_s, u".."_s, u"."_s, QString(), u"/etc/passwd"_s})
        QCOMPARE(repository.audioURL(name), std::nullopt);
    repository.removeAudio(u"../keep.m4a"_s);
    QCOMPARE(readFile(outside), QByteArray("voice"));
    QVERIFY(sandbox->trashed().isEmpty());
    QCOMPARE(repository.audioURL(u"A1.m4a"_s), repository.audioFolder() + u"/A1.m4a"_s);
}

void InspirationsTest::importAudio_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("name");
    // The stored name is the idea's id plus the extension of the source, with m4a when the source
    // has none: "clip.wav" for id A1 becomes "A1.wav", and "x" becomes "A1.m4a".
    QTest::newRow("m4a") << u"x.m4a"_s << u"A1.m4a"_s;
    QTest::newRow("no extension") << u"x"_s << u"A1.m4a"_s;
    QTest::newRow("wav") << u"clip.wav"_s << u"A1.wav"_s;
}

void InspirationsTest::importAudio()
{
    QFETCH(QString, source);
    QFETCH(QString, name);
    const QString root = sandbox->folder(u"minutes"_s);
    const InspirationRepository repository(root);
    const QString sourcePath = sandbox->folder(u"recordings"_s) + u"/"_s + source;
    // An earlier recording of the same idea is in place in each row. Where the new name is also
    // A1.m4a, the import has to replace it instead of failing or choosing another name.
    writeFile(repository.audioFolder() + u"/A1.m4a"_s, "old");
    writeFile(sourcePath, "new");

    // The returned value is the bare file name, the form kept in Inspiration::audioFile. The
    // source is moved, not copied, so it must be gone afterwards.
    QCOMPARE(repository.importAudio(sourcePath, u"A1"_s), name);
    QVERIFY(!QFile::exists(sourcePath));
    QCOMPARE(readFile(repository.audioFolder() + u"/"_s + name), QByteArray("new"));
}

void InspirationsTest::importAudioFailureKeepsOldRecording()
{
    const InspirationRepository repository(sandbox->folder(u"minutes"_s));
    writeFile(repository.audioFolder() + u"/A1.m4a"_s, "old");
    // The source does not exist. The old recording must outlive the failed import, so it may not
    // be given up before the new file is known to be available.
    QVERIFY_THROWS_EXCEPTION(FileError, repository.importAudio(sandbox->folder(u"rec"_s) + u"/gone.m4a"_s, u"A1"_s));
    QCOMPARE(readFile(repository.audioFolder() + u"/A1.m4a"_s), QByteArray("old"));
    // An id that would leave the audio folder is refused.
    writeFile(sandbox->folder(u"rec"_s) + u"/x.m4a"_s, "x");
    // The id becomes part of the file name, so "a/b" would point into a subfolder. The source
    // exists here, which leaves the id as the reason for the error.
    QVERIFY_THROWS_EXCEPTION(FileError, repository.importAudio(sandbox->folder(u"rec"_s) + u"/x.m4a"_s, u"a/b"_s));
}

void InspirationsTest::removeAudio()
{
    const InspirationRepository repository(sandbox->folder(u"minutes"_s));
    writeFile(repository.audioFolder() + u"/A1.m4a"_s, "voice");
    // Removing a name with no file behind it is quietly accepted. A file that does exist goes to
    // the trash, where the user can get it back, instead of being deleted.
    repository.removeAudio(u"missing.m4a"_s);
    QVERIFY(sandbox->trashed().isEmpty());
    repository.removeAudio(u"A1.m4a"_s);
    QVERIFY(!QFile::exists(repository.audioFolder() + u"/A1.m4a"_s));
    QCOMPARE(sandbox->trashed(), QStringList{u"A1.m4a"_s});
}

void InspirationsTest::moveWholeFolder()
{
    const InspirationRepository source(sandbox->folder(u"old"_s));
    // With no inspirations folder at the source, the move must not leave an empty one at the
    // target.
    source.move(sandbox->folder(u"new"_s)); // nothing to carry
    QVERIFY(!QFile::exists(sandbox->folder(u"new"_s) + u"/inspirations"_s));

    source.save(InspirationRepository::Snapshot({}, {idea(u"A"_s)}));
    writeFile(source.audioFolder() + u"/A.m4a"_s, "a");
    // Neither "deeper" nor "new" exists yet, so move() has to create the missing parents itself.
    const QString newRoot = sandbox->folder(u"x"_s) + u"/deeper/new"_s;
    source.move(newRoot);
    QVERIFY(!QFile::exists(source.folder()));
    const InspirationRepository target(newRoot);
    QCOMPARE(target.load().items, QList<Inspiration>{idea(u"A"_s)});
    QCOMPARE(readFile(target.audioFolder() + u"/A.m4a"_s), QByteArray("a"));
    // With nothing at the target the folder is carried over whole; no leftovers arise that would
    // have to go to the trash, unlike in moveMerges().
    QVERIFY(sandbox->trashed().isEmpty());
}

void InspirationsTest::moveMerges()
{
    const InspirationRepository source(sandbox->folder(u"old"_s));
    const InspirationRepository target(sandbox->folder(u"new"_s));
    const InspirationCategory life{u"life"_s, u"生活灵感"_s, u"#F4A27E"_s};
    const InspirationCategory sourceLife{u"life"_s, u"生活"_s, u"#000000"_s};
    const InspirationCategory work{u"work"_s, u"工作灵感"_s, u"#7FA8F0"_s};
    const InspirationCategory c1{u"c1"_s, u"一"_s, u"#111111"_s};
    const InspirationCategory c2{u"c2"_s, u"二"_s, u"#222222"_s};
    // The two sides overlap on purpose: category "life", idea B and B.m4a exist in both with
    // different contents, while c2, C and C.m4a exist only at the source. Version 3 at the target
    // shows whose number survives.
    InspirationRepository::Snapshot existing({life, work, c1}, {idea(u"A"_s), idea(u"B"_s, u"目标的B"_s)});
    existing.version = 3;
    target.save(existing);
    source.save(InspirationRepository::Snapshot({sourceLife, c2}, {idea(u"B"_s, u"来源的B"_s), idea(u"C"_s)}));
    writeFile(source.audioFolder() + u"/C.m4a"_s, "c");
    writeFile(source.audioFolder() + u"/B.m4a"_s, "source b");
    writeFile(target.audioFolder() + u"/B.m4a"_s, "target b");

    source.move(target.root());

    const InspirationRepository::Snapshot merged = target.load();
    QCOMPARE(merged.version, 3);
    // The target wins where ids clash and its order is kept; what is new from the source is
    // appended. So life, work, c1 plus sourceLife, c2 gives life, work, c1, c2, with the target's
    // name and colour for life. Items follow the same rule.
    QCOMPARE(merged.categories, (QList<InspirationCategory>{life, work, c1, c2}));
    QCOMPARE(merged.items, (QList<Inspiration>{idea(u"A"_s), idea(u"B"_s, u"目标的B"_s), idea(u"C"_s)}));
    QCOMPARE(readFile(target.audioFolder() + u"/C.m4a"_s), QByteArray("c"));
    QCOMPARE(readFile(target.audioFolder() + u"/B.m4a"_s), QByteArray("target b"));
    QVERIFY(!QFile::exists(source.folder()));
    // The source's B.m4a lost against the target's and could not be moved. The remaining source
    // folder therefore goes to the trash as one entry, so the losing recording can still be
    // recovered.
    QCOMPARE(sandbox->trashed(), QStringList{u"inspirations"_s});
    QCOMPARE(readFile(sandbox->trashPath(u"inspirations"_s) + u"/audio/B.m4a"_s), QByteArray("source b"));
}

void InspirationsTest::moveKeepsUnreadableFiles()
{
    const QDateTime stamp = QDateTime(QDate(2025, 3, 7), QTime(9, 30, 5), Qt::LocalTime);
    const InspirationRepository source(sandbox->folder(u"old"_s), [&] { return stamp; });
    // Both repositories share one frozen time, so the names for the two unreadable files are bound
    // to collide in the target folder.
    const InspirationRepository target(sandbox->folder(u"new"_s), [&] { return stamp; });
    writeFile(source.file(), "source garbage");
    writeFile(target.file(), "target garbage");

    source.move(target.root());

    QCOMPARE(target.load(), InspirationRepository::Snapshot::defaultSnapshot());
    // Neither broken file may be lost. The target's own is set aside first and gets the plain
    // stamped name; the one from the source follows with "-2".
    QCOMPARE(readFile(target.folder() + u"/inspirations.json.unreadable-20250307-093005"_s),
             QByteArray("target garbage"));
    QCOMPARE(readFile(target.folder() + u"/inspirations.json.unreadable-20250307-093005-2"_s),
             QByteArray("source garbage"));
    QVERIFY(!QFile::exists(source.folder()));
}

void InspirationsTest::moveOntoItselfDoesNothing()
{
    const QString root = sandbox->folder(u"minutes"_s);
    const InspirationRepository repository(root);
    repository.save(InspirationRepository::Snapshot({}, {idea(u"A"_s)}));
    // The link lies in another folder, so its path has nothing textual in common with the root it
    // leads to.
    QVERIFY(QFile::link(root, sandbox->folder(u"links"_s) + u"/alias"_s));
    // Four spellings of one folder: as given, with a trailing slash, through "..", and through the
    // link. Comparing the strings would catch just the first.
    const QStringList sameFolder{root, root + u"/"_s, root + u"/../minutes"_s, sandbox->folder(u"links"_s) + u"/alias"_s};
    for (const QString &other : sameFolder) {
        // If this were taken for a merge, the source folder would end up in the trash as in
        // moveMerges(), and here it is also the target. Hence the check after each move that the
        // idea is still there and the trash is empty.
        repository.move(other);
        QCOMPARE(repository.load().items.size(), 1);
        QVERIFY(sandbox->trashed().isEmpty());
    }
}

void InspirationsTest::minutesMoveCarriesIdeas()
{
    const QString oldRoot = sandbox->folder(u"old"_s);
    const QString newRoot = sandbox->folder(u"new"_s);
    InspirationRepository(oldRoot).save(InspirationRepository::Snapshot({}, {idea(u"A"_s)}));
    InspirationRepository(newRoot).save(InspirationRepository::Snapshot({}, {idea(u"B"_s)}));
    // The notes repository is asked to move, not the ideas repository; it has to take the
    // inspirations folder along even though there are no notes. The result is a merge with the
    // target's B first and the source's A after it.
    NoteRepository(oldRoot).moveAll(newRoot);
    QCOMPARE(InspirationRepository(newRoot).load().items, (QList<Inspiration>{idea(u"B"_s), idea(u"A"_s)}));
    QVERIFY(!QFile::exists(InspirationRepository(oldRoot).folder()));
}

void InspirationsTest::months()
{
    // tzset() makes the C library read the changed TZ, so it has to come before the first date
    // calculation. The setting stays for the rest of the process; this slot is declared last, so
    // no other test runs under it.
    qputenv("TZ", "Asia/Shanghai");
    tzset();
    const Calendar calendar = Calendar::chinaWeek();
    // Adding months has to carry into the year in both directions: December 2025 plus 1 is January
    // 2026, and January 2025 minus 1 is December 2024, not month 0.
    QCOMPARE(InspirationMonth(2025, 12).adding(1), InspirationMonth(2026, 1));
    QCOMPARE(InspirationMonth(2025, 3).adding(-12), InspirationMonth(2024, 3));
    QCOMPARE(InspirationMonth(2025, 1).adding(-1), InspirationMonth(2024, 12));
    QCOMPARE(InspirationMonth(2025, 3).title(), u"2025年3月"_s);
    // The year counts before the month: May 2024 comes before January 2025 although 5 is greater
    // than 1.
    QVERIFY(InspirationMonth(2024, 5) < InspirationMonth(2025, 1));
    // The id is year times 100 plus month, 2024 * 100 + 12 = 202412, so ids sort in the same order
    // as the months.
    QCOMPARE(InspirationMonth(2024, 12).id(), 202412);
    // Two equal months must collapse into one entry, which needs the hash and the equality
    // operator to agree.
    QCOMPARE(QSet<InspirationMonth>({InspirationMonth(2024, 12), InspirationMonth(2024, 12), InspirationMonth(2025, 1)}).size(), 2);
    QCOMPARE(QSet<InspirationCategory>(InspirationCategory::defaults().begin(), InspirationCategory::defaults().end())
                 .size(),
             3);

    // 31 March 2025 17:00 UTC is already April in Shanghai.
    Inspiration late = idea(u"A"_s);
    late.created = utc(2025, 3, 31, 17);
    QCOMPARE(late.month(calendar), InspirationMonth(2025, 4));
    // The reverse direction: April starts at midnight in Shanghai, eight hours ahead of UTC, which
    // is 16:00 UTC on 31 March. The idea above, at 17:00 UTC, falls one hour after that.
    QCOMPARE(InspirationMonth(2025, 4).start(calendar), utc(2025, 3, 31, 16));
}

QTEST_APPLESS_MAIN(InspirationsTest)
#include "InspirationsTest.moc"
