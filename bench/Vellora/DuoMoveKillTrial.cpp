// Crash trial of the change of the free notes' folder: a child process moves
// the "Duo 笔记" folder (notes, each with pictures in assets/) onto another
// file system and is killed with SIGKILL at a random moment of the move; a
// fresh process then starts as the application does (every other time that
// start is killed too, part-way through whatever it does at start, and
// started once more), and every note is looked for: listed by the folder in
// use, whole, with its pictures beside it. Run by hand, never by ctest:
//
//   trial_DuoMoveKillTrial [moves=100] [other file system=/dev/shm] [room in MB]
//
// With a room, the other file system is filled before each move until only
// that much is free (a small tmpfs of its own, please: the filling takes
// memory).
#include "Duo/DuoStore.h"
#include "KillTrialKit.h"

#include <QSettings>
#include <QTemporaryDir>

#include <sys/statvfs.h>

#include <cstdio>

using namespace Qt::StringLiterals;
using namespace vellora;
using namespace killtrial;

namespace {

constexpr int notes = 12;
constexpr int picturesPerNote = 2;
constexpr int pictureSize = 2 << 20;

// What the moved folder must hold.
struct Manifest {
    QHash<QString, QByteArray> notes;       // file name → bytes
    QHash<QString, QStringList> pictures;   // note → its pictures in assets/
    QHash<QString, QByteArray> pictureBytes; // picture → bytes
};

QString sourceOf(const QString &home)
{
    return home + u"/Vellora/Duo笔记"_s;
}

Manifest setup(const QString &home)
{
    Manifest manifest;
    const QString root = sourceOf(home);
    for (int n = 0; n < notes; ++n) {
        const QString name = u"笔记 %1.md"_s.arg(n, 2, 10, QChar(u'0'));
        QString text = u"# 笔记 %1\n\n"_s.arg(n) + u"今天整理了项目的思路。"_s.repeated(100) + u'\n';
        for (int p = 0; p < picturesPerNote; ++p) {
            const QString picture = u"img-%1-%2.png"_s.arg(n).arg(p);
            text += u"\n![](assets/"_s + picture + u")\n"_s;
            const QByteArray bytes = filler(n * 10 + p, pictureSize);
            writeBytes(root + u"/assets/"_s + picture, bytes);
            manifest.pictures[name].append(picture);
            manifest.pictureBytes.insert(picture, bytes);
        }
        writeBytes(root + u'/' + name, text.toUtf8());
        manifest.notes.insert(name, text.toUtf8());
    }
    return manifest;
}

struct Findings {
    int listed = 0;         // notes the folder in use lists, whole
    int unlisted = 0;       // notes it does not list
    int inBoth = 0;         // notes that also stay visible in the other folder
    int picturesApart = 0;  // pictures of a listed note missing beside it
    int leftovers = 0;      // hidden copies left in either folder
};

Findings inspect(const Manifest &manifest, const QString &used, const QString &other, const QStringList &listedIDs)
{
    Findings found;
    for (auto note = manifest.notes.cbegin(); note != manifest.notes.cend(); ++note) {
        const bool listed = listedIDs.contains(note.key()) && bytesOf(used + u'/' + note.key()) == *note;
        ++(listed ? found.listed : found.unlisted);
        if (QFileInfo::exists(other + u'/' + note.key()))
            ++found.inBoth;
        if (!listed)
            continue;
        for (const QString &picture : manifest.pictures.value(note.key()))
            if (bytesOf(used + u"/assets/"_s + picture) != manifest.pictureBytes.value(picture))
                ++found.picturesApart;
    }
    found.leftovers = hiddenLeftovers(used) + hiddenLeftovers(other);
    return found;
}

// Leaves only room bytes free on the file system of folder.
void fill(const QString &folder, qint64 room)
{
    struct statvfs fs;
    if (::statvfs(QFile::encodeName(folder).constData(), &fs) != 0)
        qFatal("cannot look at %s", qPrintable(folder));
    const qint64 free = qint64(fs.f_bavail) * qint64(fs.f_frsize);
    QFile filler(folder + u"/filler"_s);
    if (!filler.open(QIODevice::WriteOnly))
        qFatal("cannot fill %s", qPrintable(folder));
    const QByteArray block(1 << 20, 'f');
    for (qint64 left = free - room; left > 0; left -= block.size())
        filler.write(block.constData(), std::min<qint64>(left, block.size()));
}

// The child: starts as the application does and moves its folder.
int child(const QString &target)
{
    DuoStore store(std::nullopt, false);
    std::printf("ready\n");
    std::fflush(stdout);
    store.changeRoot(target, true);
    std::printf("moved %s\n", qPrintable(store.lastError().value_or(QString())));
    return 0;
}

// A start after the kill: which folder is in use, what it lists and said.
int check()
{
    std::printf("ready\n");
    std::fflush(stdout);
    DuoStore store(std::nullopt, false);
    std::printf("ROOT %s\n", qPrintable(store.repo().root()));
    for (const DuoNote &note : store.notes())
        std::printf("NOTE %s\n", qPrintable(note.id));
    std::printf("MSG %s\n", qPrintable(store.lastError().value_or(QString()).replace(u'\n', u' ')));
    return 0;
}

int trials(int moves, const QString &otherDevice, qint64 room)
{
    QRandomGenerator random(61);
    Findings total;
    int trialsWithFaults = 0, told = 0, completed = 0, recoveriesKilled = 0;
    qint64 fullMove = 0;
    for (int t = -1; t < moves; ++t) {
        QTemporaryDir home;
        QTemporaryDir there(otherDevice + u"/vellora-duo-trial-XXXXXX"_s);
        const QString source = sourceOf(home.path());
        const QString target = there.filePath(u"notes"_s);
        const Manifest manifest = setup(home.path());
        if (room >= 0)
            fill(there.path(), room);
        if (t < 0) {
            // One move without a kill: how long the whole move takes.
            run(home.path(), {u"child"_s, target}, -1, &fullMove);
            std::fprintf(stderr, "a whole move takes %lld ms\n", fullMove);
            continue;
        }
        run(home.path(), {u"child"_s, target}, int(random.bounded(qint64(fullMove) + 1)));
        if (t % 2 == 1) {
            // Killed again while it finishes or puts back the move.
            run(home.path(), {u"check"_s}, int(random.bounded(qint64(fullMove) + 1)));
            ++recoveriesKilled;
        }
        QString used, message;
        QStringList listed;
        for (const QString &line : run(home.path(), {u"check"_s}, -1)) {
            if (line.startsWith(u"ROOT "_s))
                used = line.mid(5);
            else if (line.startsWith(u"NOTE "_s))
                listed.append(line.mid(5));
            else if (line.startsWith(u"MSG "_s))
                message = line.mid(4);
        }
        const bool onTarget = QDir(used) == QDir(target);
        const Findings found = inspect(manifest, onTarget ? target : source, onTarget ? source : target, listed);
        total.listed += found.listed;
        total.unlisted += found.unlisted;
        total.inBoth += found.inBoth;
        total.picturesApart += found.picturesApart;
        total.leftovers += found.leftovers;
        completed += onTarget ? 1 : 0;
        told += message.trimmed().isEmpty() ? 0 : 1;
        if (found.unlisted || found.inBoth || found.picturesApart || found.leftovers)
            ++trialsWithFaults;
    }
    std::printf("interrupted moves %d (%d starts also killed; %d ended on the new folder), notes %d: listed whole "
                "%d, not listed %d, also in the other folder %d; pictures apart from their notes %d; hidden "
                "leftovers %d; moves with any fault %d; starts that told the user %d\n",
                moves, recoveriesKilled, completed, moves * notes, total.listed, total.unlisted, total.inBoth,
                total.picturesApart, total.leftovers, trialsWithFaults, told);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    return killtrial::trialMain(
        argc, argv, [](const QStringList &args) { return child(args.value(0)); }, check,
        [](const QStringList &args) {
            return trials(args.isEmpty() ? 100 : args[0].toInt(), args.value(1, u"/dev/shm"_s),
                          args.size() > 2 ? qint64(args[2].toDouble() * (1 << 20)) : -1);
        });
}
