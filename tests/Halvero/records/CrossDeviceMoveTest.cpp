#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include "FileFixtures.h"
#include "records/FileOps.h"
#include "records/Inspirations.h"
#include "records/NoteRepository.h"
#include "records/Todos.h"
#include "TrashSandbox.h"

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>

using namespace halvero;
using namespace Qt::StringLiterals;
using fixtures::readFile;
using fixtures::utc;
using fixtures::writeFile;

// Every file a change of the minutes folder carries, moved onto another file
// system (tmpfs under /dev/shm) that fills up before the last bytes are in:
// a file size limit stands in for the full disk. The move must fail, leave
// the source whole and leave nothing in the target; with room it must carry
// the bytes unchanged.
namespace {

using Tree = QMap<QString, QByteArray>;

// Every file below folder, hidden ones included, with its bytes.
Tree tree(const QString &folder)
{
    Tree files;
    const QDir dir(folder);
    for (const QString &name : dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString path = dir.filePath(name);
        if (QFileInfo(path).isDir())
            for (auto [file, bytes] : tree(path).asKeyValueRange())
                files.insert(name + u'/' + file, bytes);
        else
            files.insert(name, readFile(path));
    }
    return files;
}

QByteArray noise(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(7);
    generator.fillRange(reinterpret_cast<quint32 *>(bytes.data()), size / 4);
    return bytes;
}

// A to-do list of about 190 KB: larger than one write buffer, as the lists
// lost on a full disk were.
QList<TodoItem> longList()
{
    QList<TodoItem> items;
    for (int i = 0; i < 900; ++i) {
        TodoItem item;
        item.id = u"ID-%1"_s.arg(i, 5, 10, QChar(u'0'));
        item.title = u"整理第 %1 次评审的意见并发给项目组全体成员确认，附上会议纪要链接"_s.arg(i);
        item.created = utc("2026-03-05T02:00:00Z");
        item.source = TodoSource{u"20260305-100000-abcdef"_s, u"周会纪要"_s, item.title};
        items.append(item);
    }
    return items;
}

struct Case {
    // Fills the source minutes folder (and the target, where it matters).
    std::function<void(const QString &source, const QString &target)> fill;
    // The move under test; throws on failure.
    std::function<void(const QString &source, const QString &target)> move;
};

} // namespace
Q_DECLARE_METATYPE(Case)

class CrossDeviceMoveTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void fullDiskLeavesTheSourceWhole_data();
    void fullDiskLeavesTheSourceWhole();

private:
    std::unique_ptr<TrashSandbox> sandbox;
    std::unique_ptr<QTemporaryDir> here;
    std::unique_ptr<QTemporaryDir> there;
};

void CrossDeviceMoveTest::init()
{
    sandbox = std::make_unique<TrashSandbox>();
    here = std::make_unique<QTemporaryDir>();
    there = std::make_unique<QTemporaryDir>(u"/dev/shm/vellora-move-XXXXXX"_s);
    if (!there->isValid())
        QSKIP("no tmpfs at /dev/shm");
    struct stat a, b;
    ::stat(QFile::encodeName(here->path()).constData(), &a);
    ::stat(QFile::encodeName(there->path()).constData(), &b);
    if (a.st_dev == b.st_dev)
        QSKIP("/dev/shm is on the same file system as the temporary folder");
}

void CrossDeviceMoveTest::fullDiskLeavesTheSourceWhole_data()
{
    QTest::addColumn<Case>("kase");

    QTest::newRow("todos.json") << Case{
        [](const QString &source, const QString &) { TodoRepository(source).save(longList()); },
        [](const QString &source, const QString &target) { TodoRepository(source).move(target); }};

    const auto ideas = [](const QString &root, const QString &id) {
        Inspiration idea;
        idea.id = id;
        idea.created = utc("2026-03-05T02:00:00Z");
        idea.title = u"灵感"_s;
        idea.audioFile = id + u".m4a"_s;
        InspirationRepository repository(root);
        repository.save({InspirationCategory::defaults(), {idea}});
        writeFile(repository.audioFolder() + u'/' + id + u".m4a"_s, noise(200'000));
    };
    QTest::newRow("ideas folder") << Case{
        [ideas](const QString &source, const QString &) { ideas(source, u"A"_s); },
        [](const QString &source, const QString &target) { InspirationRepository(source).move(target); }};
    QTest::newRow("idea recording merged")
        << Case{[ideas](const QString &source, const QString &target) {
                    ideas(source, u"C"_s);
                    InspirationRepository(target).save(InspirationRepository::Snapshot::defaultSnapshot());
                },
                [](const QString &source, const QString &target) { InspirationRepository(source).move(target); }};

    QTest::newRow("minutes record") << Case{
        [](const QString &source, const QString &) {
            writeFile(source + u"/20260305-100000-abcdef/meta.json"_s,
                      R"({"title":"周会","date":"2026-03-05T02:00:00Z","created":"2026-03-05T02:00:00Z",)"
                      R"("updated":"2026-03-05T02:00:00Z","tags":[],"attachments":[]})");
            writeFile(source + u"/20260305-100000-abcdef/note.md"_s, "# 周会\n");
            writeFile(source + u"/20260305-100000-abcdef/assets/board.png"_s, noise(200'000));
        },
        [](const QString &source, const QString &target) { NoteRepository(source).moveAll(target); }};
}

void CrossDeviceMoveTest::fullDiskLeavesTheSourceWhole()
{
    QFETCH(Case, kase);
    const QString source = here->filePath(u"minutes"_s);
    const QString target = there->filePath(u"minutes"_s);
    QDir().mkpath(source);
    QDir().mkpath(target);
    kase.fill(source, target);
    const Tree sourceBefore = tree(source);
    const Tree targetBefore = tree(target);
    qint64 largest = 0;
    for (const QByteArray &bytes : sourceBefore)
        largest = std::max<qint64>(largest, bytes.size());
    QVERIFY(largest > 100'000);

    // Room for all but the last few kilobytes of the largest file.
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = rlim_t(largest - 3000);
    setrlimit(RLIMIT_FSIZE, &small);
    bool failed = false;
    try {
        kase.move(source, target);
    } catch (const std::exception &) {
        failed = true;
    }
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);

    QVERIFY2(failed, "a cut-short copy was reported as a move");
    QCOMPARE(tree(source), sourceBefore);
    QCOMPARE(tree(target), targetBefore);

    // With room the same move carries every byte.
    kase.move(source, target);
    const Tree after = tree(target);
    for (auto [name, bytes] : sourceBefore.asKeyValueRange())
        if (!name.endsWith(u".json"_s)) // merged files are written anew
            QCOMPARE(after.value(name), bytes);
}

QTEST_GUILESS_MAIN(CrossDeviceMoveTest)
#include "CrossDeviceMoveTest.moc"
