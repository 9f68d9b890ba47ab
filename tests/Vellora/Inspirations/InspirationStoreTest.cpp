#include "InspirationsRig.h"

#include "text/Text.h"

#include <QtTest>

#include <csignal>
#include <ctime>

#include <sys/resource.h>

using namespace Qt::StringLiterals;
using namespace vellora;
using namespace vellora::test;
using halvero::Inspiration;

namespace {

Inspiration idea(const QString &id, const QDateTime &created, const QString &raw = u"随便想想"_s,
                 std::optional<QString> category = std::nullopt)
{
    Inspiration i;
    i.id = id;
    i.created = created;
    i.title = id;
    i.content = raw;
    i.raw = raw;
    i.categoryID = std::move(category);
    return i;
}

void seed(const QString &root, const QList<InspirationCategory> &categories, const QList<Inspiration> &items)
{
    InspirationRepository(root).save(InspirationRepository::Snapshot(categories, items));
}

QDateTime local(int y, int m, int d, int h = 12, int min = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min));
}

QStringList ids(const QList<Inspiration> &items)
{
    QStringList list;
    for (const Inspiration &i : items)
        list.append(i.id);
    return list;
}

QString write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    file.write(bytes);
    return path;
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class InspirationStoreTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qputenv("TZ", "Asia/Shanghai");
        tzset();
    }

    void loadSortsNewestFirstAndReportsAnUnreadableFile()
    {
        InspirationsRig rig;
        // Equal dates keep the file's order.
        seed(rig.root(), InspirationCategory::defaults(),
             {idea(u"a"_s, local(2025, 11, 1)), idea(u"b"_s, local(2025, 12, 1)), idea(u"c"_s, local(2025, 11, 1))});
        auto store = rig.makeStore();
        QCOMPARE(ids(store->items()), (QStringList{u"b"_s, u"a"_s, u"c"_s}));
        QVERIFY(!store->lastError());

        InspirationsRig broken;
        QDir().mkpath(broken.root() + u"/inspirations"_s);
        write(broken.root() + u"/inspirations/inspirations.json"_s, "{ not json");
        auto second = broken.makeStore();
        QCOMPARE(second->categories(), InspirationCategory::defaults());
        QVERIFY(second->lastError());
        QVERIFY(second->lastError()->contains(u"无法读取"_s));
        // The next save keeps the unreadable file aside instead of writing over it.
        second->addCategory(u"产品点子"_s);
        const QStringList aside =
            QDir(broken.root() + u"/inspirations"_s).entryList({u"inspirations.json.unreadable-*"_s});
        QCOMPARE(aside.size(), 1);
    }

    void captureFilesTheIdeaWithItsRecording()
    {
        InspirationsRig rig;
        rig.offline();
        auto store = rig.makeStore();
        QSignalSpy organizing(store.get(), &InspirationStore::organizingChanged);

        // Only blanks: nothing happens, organizing is not touched.
        InspirationsRig::captureAndWait(*store, u"  \n "_s);
        QVERIFY(store->items().isEmpty());
        QCOMPARE(organizing.count(), 0);

        const QString recording = write(rig.dir.filePath(u"inspiration-X.m4a"_s), "aac");
        store->capture(u"  记到工作灵感里：周报改成一页纸  "_s, recording, 4.5, std::nullopt, rig.now);
        QCOMPARE(store->organizing(), u"记到工作灵感里：周报改成一页纸"_s);
        QVERIFY(QTest::qWaitFor([&] { return !store->items().isEmpty(); }));
        const Inspiration added = store->items().first();
        QCOMPARE(added.raw, u"记到工作灵感里：周报改成一页纸"_s);
        QCOMPARE(added.created, rig.now);
        QCOMPARE(added.categoryID, u"work"_s);
        QCOMPARE(added.organizedBy, InspirationStore::offlineLabel);
        QCOMPARE(added.audioDuration, 4.5);
        QCOMPARE(added.audioFile, added.id + u".m4a"_s);
        QVERIFY(QFile::exists(*store->repo().audioURL(*added.audioFile)));
        QVERIFY(!QFile::exists(recording));
        QCOMPARE(store->justAdded(), added.id);
        QVERIFY(!store->organizing());
        QCOMPARE(InspirationRepository(rig.root()).load().items, store->items());
        // The words kept while the idea was organised go once it is saved.
        QCOMPARE(QDir(rig.dir.path()).entryList(QDir::Files), QStringList());
    }

    // The process ends (a quit, a kill, a crash) while the model organises
    // two captures; the model here takes each request and never answers.
    // The next start files both ideas from their words, organised by the
    // rules, the spoken one with its recording, and leaves nothing in the
    // recordings folder.
    void ideasSurviveTheEndOfTheProcessWhileTheModelThinks()
    {
        InspirationsRig rig;
        rig.model.server.response.behaviour = FakeModelServer::Behaviour::stall;
        const QString recording = write(
            rig.dir.filePath(u"inspiration-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces) + u".m4a"_s),
            "said");
        {
            auto store = rig.makeStore();
            store->capture(u"记到工作灵感里：周报改成一页纸"_s, recording, 4.5, u"life"_s, rig.now);
            store->capture(u"买一盆绿萝放在窗台"_s, std::nullopt, std::nullopt, std::nullopt, rig.now.addSecs(60));
            QTRY_COMPARE(rig.model.server.requests.size(), 2);
            QVERIFY(store->items().isEmpty());
        }
        auto next = rig.makeStore();
        next->claimStrandedRecordings();
        QCOMPARE(next->items().size(), 2);
        const Inspiration typed = next->items().at(0);
        const Inspiration spoken = next->items().at(1);
        QCOMPARE(spoken.raw, u"记到工作灵感里：周报改成一页纸"_s);
        QCOMPARE(spoken.created, rig.now);
        QCOMPARE(spoken.categoryID, u"life"_s);
        QCOMPARE(spoken.organizedBy, InspirationStore::offlineLabel);
        QVERIFY(!spoken.title.isEmpty());
        QCOMPARE(spoken.audioDuration, 4.5);
        QCOMPARE(spoken.audioFile, spoken.id + u".m4a"_s);
        QCOMPARE(readFile(*next->repo().audioURL(*spoken.audioFile)), QByteArray("said"));
        QCOMPARE(typed.raw, u"买一盆绿萝放在窗台"_s);
        QVERIFY(!typed.audioFile);
        QCOMPARE(QDir(rig.dir.path()).entryList(QDir::Files), QStringList());
        QVERIFY(!next->lastError());
        QCOMPARE(InspirationRepository(rig.root()).load().items, next->items());

        auto again = rig.makeStore();
        again->claimStrandedRecordings();
        QCOMPARE(again->items(), next->items());
    }

    void captureChoosesTheUsersCategoryOnlyWhileItExists_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("expected");
        // The words name work; the user's choice wins while it is a category.
        QTest::newRow("chosen") << u"life"_s << u"life"_s;
        QTest::newRow("deleted meanwhile") << u"gone"_s << u"work"_s;
    }

    void captureChoosesTheUsersCategoryOnlyWhileItExists()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, expected);
        InspirationsRig rig;
        rig.offline();
        auto store = rig.makeStore();
        InspirationsRig::captureAndWait(*store, u"记到工作灵感里：季度复盘换个形式"_s, std::nullopt, std::nullopt,
                                        chosen);
        QCOMPARE(store->items().first().categoryID, expected);
    }

    void failuresKeepTheDataAndSayWhy()
    {
        // Tests run as root, so a file where a folder must be is the failure
        // that permissions cannot hide.
        InspirationsRig rig;
        rig.offline();
        QDir().mkpath(rig.root() + u"/inspirations"_s);
        write(rig.root() + u"/inspirations/audio"_s, "not a folder");
        auto store = rig.makeStore();
        const QString recording = write(rig.dir.filePath(u"inspiration-Y.m4a"_s), "aac");
        InspirationsRig::captureAndWait(*store, u"晚上试试新的跑步路线"_s, recording, 12.0);
        QCOMPARE(store->items().size(), 1);
        QVERIFY(!store->items().first().audioFile);
        QCOMPARE(store->items().first().audioDuration, 12.0);
        // It waits under its idea's name, and the message says where.
        const QString waiting = rig.dir.filePath(store->items().first().id + u".m4a"_s);
        QVERIFY(QFile::exists(waiting));
        QVERIFY(store->lastError()->startsWith(u"录音没保存下来："_s));
        QVERIFY(store->lastError()->endsWith(u"。录音还在“"_s + waiting + u"”"_s));

        InspirationsRig blocked;
        blocked.offline();
        QDir().mkpath(blocked.root());
        write(blocked.root() + u"/inspirations"_s, "not a folder");
        auto second = blocked.makeStore();
        QVERIFY(second->addCategory(u"产品点子"_s));
        QCOMPARE(second->categories().size(), 4);
        QVERIFY(second->lastError());
        QVERIFY(second->lastError()->contains(u"inspirations"_s));
    }

    // The idea is on disk before its recording moves in: an idea file that
    // cannot be written (a full disk, which a file size limit stands in for)
    // keeps the recording waiting, and a start after the idea got saved
    // files it.
    void captureSavesTheIdeaBeforeItsRecording()
    {
        InspirationsRig rig;
        rig.offline();
        auto store = rig.makeStore();
        const QString recording = write(rig.dir.filePath(u"inspiration-Z.m4a"_s), "aac");
        rlimit saved{};
        getrlimit(RLIMIT_FSIZE, &saved);
        const auto previous = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved;
        small.rlim_cur = 16;
        setrlimit(RLIMIT_FSIZE, &small);
        InspirationsRig::captureAndWait(*store, u"周末整理书架"_s, recording, 3.0);
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);
        const Inspiration idea = store->items().first();
        QCOMPARE(idea.audioFile, idea.id + u".m4a"_s);
        QVERIFY(store->lastError());
        QVERIFY(!QFile::exists(*store->repo().audioURL(*idea.audioFile)));
        QVERIFY(QFile::exists(rig.dir.filePath(*idea.audioFile)));

        QVERIFY(store->addCategory(u"家里"_s)); // the next save stores the idea
        store.reset();
        auto next = rig.makeStore();
        QCOMPARE(next->items().first().raw, u"周末整理书架"_s);
        QVERIFY(QFile::exists(*next->repo().audioURL(*idea.audioFile)));
        QVERIFY(!QFile::exists(rig.dir.filePath(*idea.audioFile)));
    }

    // A recording no idea names (its idea was lost by an earlier crash)
    // comes back as an idea of its own, with its id, and the user is told.
    void startAdoptsRecordingsNoIdeaNames()
    {
        InspirationsRig rig;
        Inspiration kept = idea(u"K"_s, local(2025, 11, 1));
        kept.audioFile = u"K.m4a"_s;
        seed(rig.root(), InspirationCategory::defaults(), {kept});
        const QString audio = rig.root() + u"/inspirations/audio/"_s;
        QDir().mkpath(audio);
        write(audio + u"K.m4a"_s, "kept");
        write(audio + u"LOST.m4a"_s, "lost");
        auto store = rig.makeStore();
        QCOMPARE(ids(store->items()).size(), 2);
        const Inspiration adopted = *std::find_if(store->items().cbegin(), store->items().cend(),
                                                  [](const Inspiration &i) { return i.id != u"K"_s; });
        QCOMPARE(adopted.id, u"LOST"_s);
        QCOMPARE(adopted.title, InspirationStore::recoveredTitle);
        QCOMPARE(adopted.audioFile, u"LOST.m4a"_s);
        QVERIFY(store->lastError());
        QVERIFY(store->lastError()->contains(u"LOST.m4a"_s));
        QCOMPARE(InspirationRepository(rig.root()).load().items.size(), 2);
        // Once named, it is an idea like any other: no second report.
        auto again = rig.makeStore();
        QCOMPARE(again->items().size(), 2);
        QVERIFY(!again->lastError());
    }

    // A capture killed while its idea was being saved leaves the recording
    // waiting under the idea's id, which no saved idea names. The start
    // files it: back to its idea when that was saved without it, else as an
    // idea of its own. One the recorder finished but no capture took (its
    // words never reached the disk) comes back as an idea of its own too;
    // other files there are not recordings and stay.
    void startClaimsRecordingsACaptureLeftWaiting()
    {
        InspirationsRig rig;
        const auto uuid = [] { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(); };
        const QString lost = uuid();
        const QString saved = uuid(); // saved without its recording, whose filing failed
        seed(rig.root(), InspirationCategory::defaults(), {idea(saved, local(2025, 11, 1))});
        write(rig.dir.filePath(lost + u".m4a"_s), "lost");
        write(rig.dir.filePath(saved + u".m4a"_s), "saved");
        const QString recording = write(rig.dir.filePath(u"inspiration-"_s + uuid() + u".m4a"_s), "recording");
        const QString other = write(rig.dir.filePath(u"notes.txt"_s), "other");

        auto store = rig.makeStore();
        store->claimStrandedRecordings();
        QCOMPARE(store->items().size(), 3);
        const auto find = [&](const QString &id) {
            return *std::find_if(store->items().cbegin(), store->items().cend(),
                                 [&](const Inspiration &i) { return i.id == id; });
        };
        QCOMPARE(find(lost).title, InspirationStore::recoveredTitle);
        QCOMPARE(find(lost).audioFile, lost + u".m4a"_s);
        QCOMPARE(find(saved).title, saved);
        QCOMPARE(find(saved).audioFile, saved + u".m4a"_s);
        for (const QString &id : {lost, saved}) {
            QVERIFY(!QFile::exists(rig.dir.filePath(id + u".m4a"_s)));
            QVERIFY(store->lastError()->contains(id + u".m4a"_s));
        }
        QCOMPARE(readFile(*store->repo().audioURL(lost + u".m4a"_s)), QByteArray("lost"));
        const auto recovered = std::find_if(store->items().cbegin(), store->items().cend(), [&](const Inspiration &i) {
            return i.id != lost && i.id != saved;
        });
        QCOMPARE(recovered->title, InspirationStore::recoveredTitle);
        QCOMPARE(readFile(*store->repo().audioURL(*recovered->audioFile)), QByteArray("recording"));
        QVERIFY(store->lastError()->contains(*recovered->audioFile));
        QVERIFY(!QFile::exists(recording));
        QVERIFY(QFile::exists(other));
        QCOMPARE(InspirationRepository(rig.root()).load().items.size(), 3);

        // Nothing is left to claim at the next start.
        auto next = rig.makeStore();
        next->claimStrandedRecordings();
        QCOMPARE(next->items().size(), 3);
        QVERIFY(!next->lastError());
    }

    // Ideas that cannot be read might name any waiting recording: it waits
    // on, and the unreadable file is not written over.
    void unreadableIdeasClaimNothing()
    {
        InspirationsRig rig;
        const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        write(rig.dir.filePath(id + u".m4a"_s), "lost");
        QDir().mkpath(rig.root() + u"/inspirations"_s);
        write(rig.root() + u"/inspirations/inspirations.json"_s, "{\"items\": [");
        auto store = rig.makeStore();
        store->claimStrandedRecordings();
        QVERIFY(QFile::exists(rig.dir.filePath(id + u".m4a"_s)));
        QCOMPARE(readFile(rig.root() + u"/inspirations/inspirations.json"_s), QByteArray("{\"items\": ["));
    }

    void deleteStopsOnlyItsOwnRecording()
    {
        InspirationsRig rig;
        rig.offline();
        auto store = rig.makeStore();
        InspirationsRig::captureAndWait(*store, u"第一条"_s, write(rig.dir.filePath(u"one.m4a"_s), "1"));
        InspirationsRig::captureAndWait(*store, u"第二条"_s);
        const Inspiration withAudio = store->items().last();
        const QString path = *store->repo().audioURL(*withAudio.audioFile);

        store->remove(store->items().first().id);
        QVERIFY(rig.stopped.isEmpty());
        store->remove(u"nobody"_s);
        QCOMPARE(store->items().size(), 1);

        store->remove(withAudio.id);
        QCOMPARE(rig.stopped, QStringList{path});
        QVERIFY(!QFile::exists(path));
        QCOMPARE(QDir(rig.dir.filePath(u"data/Trash/files"_s)).entryList(QDir::Files).size(), 1);
        QVERIFY(InspirationRepository(rig.root()).load().items.isEmpty());
    }

    void addingCategories()
    {
        InspirationsRig rig;
        seed(rig.root(), InspirationCategory::defaults(),
             {idea(u"loose"_s, local(2025, 12, 1), u"产品点子：番茄钟加白噪音"_s),
              idea(u"filed"_s, local(2025, 12, 2), u"产品点子：周报模板"_s, u"work"_s)});
        const QString path = rig.root() + u"/inspirations/inspirations.json"_s;
        const QDateTime old(QDate(2020, 1, 1), QTime(0, 0));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite) && file.setFileTime(old, QFileDevice::FileModificationTime));
        file.close();
        auto store = rig.makeStore();

        // Empty and already there: nothing is saved.
        QVERIFY(!store->addCategory(u" \t"_s));
        QCOMPARE(store->addCategory(u"  工作灵感 "_s)->id, u"work"_s);
        QCOMPARE(QFileInfo(path).lastModified(), old);

        // The defaults use no palette colour; the uncategorised idea that
        // names it moves in, the filed one stays.
        const auto product = store->addCategory(u"产品点子"_s);
        QCOMPARE(product->color, InspirationCategory::palette().first());
        QCOMPARE(store->categories().last(), *product);
        QCOMPARE(store->items().last().categoryID, product->id);
        QCOMPARE(store->items().first().categoryID, u"work"_s);
        QVERIFY(QFileInfo(path).lastModified() > old);

        // Fifteen characters keep twelve; a longer name that cuts to a
        // stored one is that category.
        const QString long15 = u"一二三四五六七八九十壹贰叁肆伍"_s;
        const auto cut = store->addCategory(long15);
        QCOMPARE(cut->name, long15.left(12));
        QCOMPARE(store->addCategory(long15.left(12) + u"陆柒"_s)->id, cut->id);
    }

    void paletteWrapsOnceEveryColourIsUsed()
    {
        InspirationsRig rig;
        QList<InspirationCategory> nine = InspirationCategory::defaults();
        for (int i = 0; i < 6; ++i)
            nine.append({u"c%1"_s.arg(i), u"分类%1"_s.arg(i), InspirationCategory::palette().at(i)});
        seed(rig.root(), nine, {});
        auto store = rig.makeStore();
        QCOMPARE(store->addCategory(u"第十个"_s)->color, InspirationCategory::palette().at(9 % 6));
    }

    void renamingAndDeletingCategories()
    {
        InspirationsRig rig;
        seed(rig.root(), InspirationCategory::defaults(),
             {idea(u"w"_s, local(2025, 12, 1), u"周会"_s, u"work"_s)});
        auto store = rig.makeStore();
        auto name = [&](const QString &id) { return store->category(id)->name; };

        store->renameCategory(u"work"_s, u"生活灵感"_s); // another's name
        QCOMPARE(name(u"work"_s), u"工作灵感"_s);
        store->renameCategory(u"work"_s, u"生活灵感呀呀呀呀呀呀呀呀"_s.left(12) + u"多"_s);
        QCOMPARE(name(u"work"_s), u"生活灵感呀呀呀呀呀呀呀呀"_s);
        // Its stored form is taken: refused.
        store->renameCategory(u"life"_s, u"生活灵感呀呀呀呀呀呀呀呀再多"_s);
        QCOMPARE(name(u"life"_s), u"生活灵感"_s);
        store->renameCategory(u"work"_s, u"   "_s);
        store->renameCategory(u"nobody"_s, u"新名字"_s);
        store->renameCategory(u"work"_s, u" 工作 "_s);
        QCOMPARE(name(u"work"_s), u"工作"_s);
        QCOMPARE(InspirationRepository(rig.root()).load().categories.at(1).name, u"工作"_s);

        store->deleteCategory(u"work"_s);
        QVERIFY(!store->category(u"work"_s));
        QCOMPARE(store->items().size(), 1);
        QVERIFY(!store->items().first().categoryID);
        QVERIFY(!InspirationRepository(rig.root()).load().items.first().categoryID);
    }

    void monthsAndMonthItems()
    {
        InspirationsRig rig;
        auto empty = rig.makeStore();
        QCOMPARE(empty->months(), QList<InspirationMonth>{InspirationMonth(2025, 12)});

        InspirationsRig filled;
        filled.now = local(2026, 2, 10);
        seed(filled.root(), InspirationCategory::defaults(),
             {idea(u"nov"_s, local(2025, 11, 30, 23, 50)), idea(u"jan"_s, local(2026, 1, 3)),
              idea(u"dec"_s, local(2025, 12, 1, 0, 30)), idea(u"dec2"_s, local(2025, 12, 20))});
        auto store = filled.makeStore();
        QCOMPARE(store->months(), (QList<InspirationMonth>{{2026, 2}, {2026, 1}, {2025, 12}, {2025, 11}}));
        QCOMPARE(ids(store->items(InspirationMonth(2025, 12))), (QStringList{u"dec2"_s, u"dec"_s}));
        QCOMPARE(ids(store->items(InspirationMonth(2025, 11))), QStringList{u"nov"_s});
    }
};

QTEST_MAIN(InspirationStoreTest)
#include "InspirationStoreTest.moc"
