#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include "FileFixtures.h"
#include "records/DuoNotes.h"
#include "records/FileError.h"
#include "records/FileOps.h"
#include "records/NoteRepository.h"
#include "TrashSandbox.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <string>
#include <type_traits>

using namespace halvero;
using namespace Qt::StringLiterals;
using fixtures::readFile;
using fixtures::writeFile;

// Moves of the notes' folders onto a target that ignores case, as a FAT or
// exFAT stick or an SMB share does. The kernel here has no such file system,
// so this executable stands in for one: it defines the path calls of the C
// library itself, and every library it loads (Qt's file engine included)
// reaches these, which look up each name below the chosen folder ignoring
// ASCII case before the real call.
namespace {

std::string caseBlindFolder;

template <typename F> F real(const char *name)
{
    static_assert(std::is_pointer_v<F>);
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

// The path as a case-blind file system resolves it: each existing name below
// the folder is taken in the spelling it was created with.
std::string folded(const char *path)
{
    if (caseBlindFolder.empty() || !path)
        return path ? path : "";
    const std::string p = path;
    if (p.compare(0, caseBlindFolder.size() + 1, caseBlindFolder + '/') != 0)
        return p;
    static const auto openFolder = real<DIR *(*)(const char *)>("opendir");
    std::string resolved = caseBlindFolder;
    size_t at = caseBlindFolder.size() + 1;
    bool missing = false;
    while (at <= p.size()) {
        const size_t end = std::min(p.find('/', at), p.size());
        const std::string part = p.substr(at, end - at);
        at = end + 1;
        if (part.empty())
            continue;
        std::string found = part;
        if (!missing) {
            missing = true;
            if (DIR *dir = openFolder(resolved.c_str())) {
                while (const dirent *entry = ::readdir(dir)) {
                    if (::strcasecmp(entry->d_name, part.c_str()) == 0) {
                        found = entry->d_name;
                        missing = false;
                        break;
                    }
                }
                ::closedir(dir);
            }
        }
        resolved += '/' + found;
    }
    return resolved;
}

mode_t modeOf(int flags, va_list args)
{
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? mode_t(va_arg(args, int)) : 0;
}

} // namespace

extern "C" {

int lstat(const char *path, struct stat *st)
{
    static const auto call = real<int (*)(const char *, struct stat *)>("lstat");
    return call(folded(path).c_str(), st);
}
int lstat64(const char *path, struct stat64 *st)
{
    static const auto call = real<int (*)(const char *, struct stat64 *)>("lstat64");
    return call(folded(path).c_str(), st);
}
int stat(const char *path, struct stat *st)
{
    static const auto call = real<int (*)(const char *, struct stat *)>("stat");
    return call(folded(path).c_str(), st);
}
int stat64(const char *path, struct stat64 *st)
{
    static const auto call = real<int (*)(const char *, struct stat64 *)>("stat64");
    return call(folded(path).c_str(), st);
}
int statx(int dirfd, const char *path, int flags, unsigned int mask, struct statx *st)
{
    static const auto call = real<int (*)(int, const char *, int, unsigned int, struct statx *)>("statx");
    return call(dirfd, folded(path).c_str(), flags, mask, st);
}
int access(const char *path, int mode)
{
    static const auto call = real<int (*)(const char *, int)>("access");
    return call(folded(path).c_str(), mode);
}
int open(const char *path, int flags, ...)
{
    static const auto call = real<int (*)(const char *, int, ...)>("open");
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeOf(flags, args);
    va_end(args);
    return call(folded(path).c_str(), flags, mode);
}
int open64(const char *path, int flags, ...)
{
    static const auto call = real<int (*)(const char *, int, ...)>("open64");
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeOf(flags, args);
    va_end(args);
    return call(folded(path).c_str(), flags, mode);
}
DIR *opendir(const char *path)
{
    static const auto call = real<DIR *(*)(const char *)>("opendir");
    return call(folded(path).c_str());
}
int mkdir(const char *path, mode_t mode)
{
    static const auto call = real<int (*)(const char *, mode_t)>("mkdir");
    return call(folded(path).c_str(), mode);
}
int rmdir(const char *path)
{
    static const auto call = real<int (*)(const char *)>("rmdir");
    return call(folded(path).c_str());
}
int unlink(const char *path)
{
    static const auto call = real<int (*)(const char *)>("unlink");
    return call(folded(path).c_str());
}
ssize_t readlink(const char *path, char *buffer, size_t size)
{
    static const auto call = real<ssize_t (*)(const char *, char *, size_t)>("readlink");
    return call(folded(path).c_str(), buffer, size);
}
int symlink(const char *target, const char *path)
{
    static const auto call = real<int (*)(const char *, const char *)>("symlink");
    return call(target, folded(path).c_str());
}
int rename(const char *from, const char *to)
{
    static const auto call = real<int (*)(const char *, const char *)>("rename");
    return call(folded(from).c_str(), folded(to).c_str());
}
int renameat2(int fromDir, const char *from, int toDir, const char *to, unsigned int flags)
{
    static const auto call = real<int (*)(int, const char *, int, const char *, unsigned int)>("renameat2");
    return call(fromDir, folded(from).c_str(), toDir, folded(to).c_str(), flags);
}

} // extern "C"

namespace {

QByteArray journalOf(const QString &from, const QString &to, const QList<std::pair<QString, QString>> &steps,
                     const QJsonObject &extra = {})
{
    QJsonArray list;
    for (const auto &[a, b] : steps)
        list.append(QJsonArray{a, b});
    QJsonObject o = extra;
    o.insert(u"version"_s, 2);
    o.insert(u"from"_s, from);
    o.insert(u"to"_s, to);
    o.insert(u"steps"_s, list);
    o.insert(u"done"_s, false);
    return QJsonDocument(o).toJson();
}

QStringList names(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

class CaseBlindMoveTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TrashSandbox> sandbox;
    QString old;
    QString target;

private slots:
    void init()
    {
        sandbox = std::make_unique<TrashSandbox>();
        old = FileOps::canonicalPath(sandbox->folder(u"old"_s));
        target = FileOps::canonicalPath(sandbox->folder(u"stick"_s));
        caseBlindFolder = QFile::encodeName(target).toStdString();
    }
    void cleanup()
    {
        caseBlindFolder.clear();
        sandbox.reset();
    }

    // The stand-in itself: one name, however spelt, is one file.
    void theTargetIgnoresCase()
    {
        writeFile(target + u"/Todo.md"_s, "甲");
        QVERIFY(FileOps::exists(target + u"/todo.md"_s));
        QCOMPARE(readFile(target + u"/TODO.MD"_s), QByteArray("甲"));
        QVERIFY(!QDir().mkdir(target + u"/TODO.md"_s));
        QVERIFY_THROWS_EXCEPTION(FileError, FileOps::moveItem(target + u"/Todo.md"_s, target + u"/todo.md"_s));
    }

    // Two free notes whose names differ only in case both arrive, each whole;
    // so do pictures whose names do not clash.
    void freeNotesEqualButForCaseBothMove()
    {
        writeFile(old + u"/Todo.md"_s, "# 大写的\n");
        writeFile(old + u"/todo.md"_s, "# 小写的\n");
        writeFile(old + u"/assets/a.png"_s, "a");
        try {
            QCOMPARE(DuoNoteRepository(old).moveAll(target), 2);
        } catch (const DuoNoteRepository::MoveError &error) {
            // A move that did not happen must have left both where they were.
            caseBlindFolder.clear();
            QCOMPARE(readFile(old + u"/Todo.md"_s), QByteArray("# 大写的\n"));
            QCOMPARE(readFile(old + u"/todo.md"_s), QByteArray("# 小写的\n"));
            QFAIL(qPrintable(error.message()));
        }

        caseBlindFolder.clear();
        QCOMPARE(names(target), (QStringList{u"Todo.md"_s, u"assets"_s, u"todo 2.md"_s}));
        QCOMPARE(readFile(target + u"/Todo.md"_s), QByteArray("# 大写的\n"));
        QCOMPARE(readFile(target + u"/todo 2.md"_s), QByteArray("# 小写的\n"));
        QCOMPARE(readFile(target + u"/assets/a.png"_s), QByteArray("a"));
    }

    // Pictures cannot be renamed (notes link them by name): two that differ
    // only in case stop the move before anything moves.
    void picturesEqualButForCaseStopTheMove()
    {
        writeFile(old + u"/甲.md"_s, "# 甲\n");
        writeFile(old + u"/assets/A.png"_s, "A");
        writeFile(old + u"/assets/a.png"_s, "a");
        try {
            DuoNoteRepository(old).moveAll(target);
            QFAIL("moved");
        } catch (const DuoNoteRepository::MoveError &error) {
            QVERIFY2(error.message().contains(u"只差大小写"_s), qPrintable(error.message()));
        }
        QCOMPARE(names(old), (QStringList{u"assets"_s, u"甲.md"_s}));
        QCOMPARE(names(old + u"/assets"_s), (QStringList{u"A.png"_s, u"a.png"_s}));
        QCOMPARE(names(target), QStringList());
    }

    // Minutes whose ids differ only in case: the second stays in the old
    // folder, as a record whose id the target holds does, and neither is
    // lost.
    void minutesEqualButForCaseKeepBoth()
    {
        for (const QString &id : {u"20260310-090000-ABCDEF"_s, u"20260310-090000-abcdef"_s}) {
            writeFile(old + u'/' + id + u"/meta.json"_s, id.toUtf8());
            writeFile(old + u'/' + id + u"/note.md"_s, id.toUtf8());
        }
        try {
            QCOMPARE(NoteRepository(old).moveAll(target), 1);
        } catch (const NoteRepository::MoveError &error) {
            caseBlindFolder.clear();
            QCOMPARE(names(old), (QStringList{u"20260310-090000-ABCDEF"_s, u"20260310-090000-abcdef"_s}));
            QFAIL(qPrintable(error.message()));
        }

        caseBlindFolder.clear();
        QCOMPARE(names(target), QStringList{u"20260310-090000-ABCDEF"_s});
        QCOMPARE(readFile(target + u"/20260310-090000-ABCDEF/note.md"_s), QByteArray("20260310-090000-ABCDEF"));
        QCOMPARE(readFile(old + u"/20260310-090000-abcdef/note.md"_s), QByteArray("20260310-090000-abcdef"));
    }

    // A move killed after its first step, as a plan that took the two names
    // for two files would have left it (one whose folding differs from the
    // target's, say in normalisation): the new "todo.md" is "Todo.md", the
    // only copy of that note. Putting back keeps it and brings it home, also
    // when the two notes hold the same bytes (two empty notes).
    void recoveryKeepsWhatIsNotItsCopy_data()
    {
        QTest::addColumn<bool>("minutes");
        QTest::addColumn<QByteArray>("moved");
        QTest::addColumn<QByteArray>("waiting");
        QTest::newRow("free notes") << false << QByteArray("大写的，已移过去") << QByteArray("小写的，还没移");
        QTest::newRow("minutes") << true << QByteArray("大写的，已移过去") << QByteArray("小写的，还没移");
        QTest::newRow("free notes, same bytes") << false << QByteArray("同样的") << QByteArray("同样的");
        QTest::newRow("minutes, same bytes") << true << QByteArray("同样的") << QByteArray("同样的");
    }
    void recoveryKeepsWhatIsNotItsCopy()
    {
        QFETCH(bool, minutes);
        QFETCH(QByteArray, moved);
        QFETCH(QByteArray, waiting);
        const QString upper = minutes ? u"Rec"_s : u"Todo.md"_s;
        const QString lower = minutes ? u"rec"_s : u"todo.md"_s;
        const QString file = minutes ? u"/note.md"_s : QString();
        writeFile(target + u'/' + upper + file, moved);
        writeFile(old + u'/' + lower + file, waiting);
        const QString journal = sandbox->folder(u"data"_s) + u"/move.json"_s;
        const QJsonObject minutesPart{{u"todos"_s, u"none"_s}, {u"ideas"_s, u"none"_s}};
        writeFile(journal,
                  journalOf(old, target, {{upper, upper}, {lower, lower}}, minutes ? minutesPart : QJsonObject()));

        const FolderMove::Recovery recovery = minutes ? NoteRepository::recoverMove(journal, old)
                                                      : DuoNoteRepository::recoverMove(journal, old);
        QCOMPARE(recovery.outcome, FolderMove::Recovery::Outcome::rolledBack);
        QVERIFY2(recovery.message.contains(u"放回了原目录"_s), qPrintable(recovery.message));
        caseBlindFolder.clear();
        QCOMPARE(readFile(old + u'/' + upper + file), moved);
        QCOMPARE(readFile(old + u'/' + lower + file), waiting);
        QCOMPARE(names(target), QStringList());
        QVERIFY(!QFile::exists(journal));
    }

    // A copy of other bytes under the source's own name (not this move's:
    // something else put it there) stays, and the message names it; the
    // journal stays for the next start.
    void putBackNamesAForeignTarget()
    {
        caseBlindFolder.clear();
        writeFile(old + u"/甲.md"_s, "原来的甲");
        writeFile(target + u"/甲.md"_s, "别的甲");
        writeFile(old + u"/乙.md"_s, "乙");
        writeFile(target + u"/乙.md"_s, "乙"); // a copy a move across file systems left: it goes
        const QString journal = sandbox->folder(u"data"_s) + u"/move.json"_s;
        writeFile(journal, journalOf(old, target, {{u"甲.md"_s, u"甲.md"_s}, {u"乙.md"_s, u"乙.md"_s}}));

        const FolderMove::Recovery recovery = DuoNoteRepository::recoverMove(journal, old);
        QCOMPARE(recovery.outcome, FolderMove::Recovery::Outcome::rolledBack);
        QVERIFY2(recovery.message.contains(target + u"/甲.md"_s), qPrintable(recovery.message));
        QVERIFY(!recovery.message.contains(u"乙"_s));
        QCOMPARE(readFile(target + u"/甲.md"_s), QByteArray("别的甲"));
        QCOMPARE(readFile(old + u"/甲.md"_s), QByteArray("原来的甲"));
        QCOMPARE(readFile(old + u"/乙.md"_s), QByteArray("乙"));
        QVERIFY(!QFile::exists(target + u"/乙.md"_s));
        QVERIFY(QFile::exists(journal));
    }
};

QTEST_APPLESS_MAIN(CaseBlindMoveTest)
#include "CaseBlindMoveTest.moc"
