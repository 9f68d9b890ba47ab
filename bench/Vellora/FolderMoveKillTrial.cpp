// Crash trial of the change of minutes folder: a child process moves a
// minutes folder (records with attachments, to-dos, ideas with recordings)
// onto another file system and is killed with SIGKILL at a random moment of
// the move; a fresh process then starts as the application does, and every
// record, to-do and idea is looked for: whole, in exactly one folder, and
// that folder the one the application uses. Run by hand, never by ctest:
//
//   trial_FolderMoveKillTrial [moves=100] [other file system=/dev/shm]
#include "KillTrialKit.h"
#include "Notes/NoteStore.h"
#include "records/Inspirations.h"
#include "records/NoteRepository.h"
#include "records/Todos.h"

#include <QTemporaryDir>

#include <cstdio>

using namespace Qt::StringLiterals;
using namespace vellora;
using namespace killtrial;

namespace {

constexpr int records = 16;
constexpr int todos = 16;
constexpr int ideas = 4;

NoteStore::Environment environment()
{
    NoteStore::Environment env;
    env.stopPlayback = [] {};
    env.durations = [](const QString &, QObject *, std::function<void(std::optional<double>)>) {};
    return env;
}

// What the moved folder must hold, file by file, relative to its root.
struct Manifest {
    QStringList recordIDs;
    QHash<QString, QByteArray> files; // every record file, recording and the to-dos
    QStringList todoIDs;
    QStringList ideaIDs;
};

Manifest setup(const QString &home)
{
    Manifest manifest;
    const QString root = home + u"/Vellora/会议纪要"_s;
    QDir().mkpath(root);
    const halvero::NoteRepository repo(root);
    for (int r = 0; r < records; ++r) {
        halvero::MeetingNote note = repo.create(u"纪要 %1"_s.arg(r), QDateTime::currentDateTime(), std::nullopt,
                                                u"# 纪要 %1\n\n"_s.arg(r) + u"讨论了预算和排期。"_s.repeated(200));
        repo.addAttachment(filler(r, 768 << 10), u"录音.m4a"_s, note);
        repo.save(note);
        manifest.recordIDs.append(note.id);
        for (const QString &name : {u"note.md"_s, u"meta.json"_s, u"assets/录音.m4a"_s})
            manifest.files.insert(note.id + u'/' + name, bytesOf(root + u'/' + note.id + u'/' + name));
    }
    QList<halvero::TodoItem> items;
    for (int t = 0; t < todos; ++t) {
        halvero::TodoItem item;
        item.id = u"TODO-%1"_s.arg(t);
        item.title = u"待办 %1"_s.arg(t);
        item.created = QDateTime::currentDateTimeUtc();
        items.append(item);
        manifest.todoIDs.append(item.id);
    }
    halvero::TodoRepository(root).save(items);
    manifest.files.insert(u"todos.json"_s, bytesOf(root + u"/todos.json"_s));
    halvero::InspirationRepository::Snapshot snapshot = halvero::InspirationRepository::Snapshot::defaultSnapshot();
    for (int i = 0; i < ideas; ++i) {
        halvero::Inspiration idea;
        idea.id = u"IDEA-%1"_s.arg(i);
        idea.created = QDateTime::currentDateTimeUtc();
        idea.title = u"灵感 %1"_s.arg(i);
        idea.audioFile = idea.id + u".m4a"_s;
        snapshot.items.append(idea);
        manifest.ideaIDs.append(idea.id);
        const QString audio = u"inspirations/audio/"_s + *idea.audioFile;
        writeBytes(root + u'/' + audio, filler(1000 + i, 256 << 10));
        manifest.files.insert(audio, bytesOf(root + u'/' + audio));
    }
    halvero::InspirationRepository(root).save(snapshot);
    return manifest;
}

// What the folders hold after the trial.
struct Findings {
    int filesChecked = 0;
    int recordsWhole = 0;   // whole in the folder the application uses
    int recordsMissing = 0; // not whole in that folder
    int recordsInBoth = 0;  // a second (visible) copy in the other folder
    int todosLost = 0;      // to-dos missing from the folder in use
    int ideasLost = 0;      // ideas or recordings missing from the folder in use
    int leftovers = 0;      // hidden copies left in either folder
    bool usedTheTarget = false;
};

Findings inspect(const Manifest &manifest, const QString &used, const QString &other)
{
    Findings found;
    for (const QString &id : manifest.recordIDs) {
        bool whole = true;
        for (auto it = manifest.files.cbegin(); it != manifest.files.cend(); ++it) {
            if (!it.key().startsWith(id + u'/'))
                continue;
            ++found.filesChecked;
            whole = whole && QFileInfo(used + u'/' + it.key()).isFile() && bytesOf(used + u'/' + it.key()) == *it;
        }
        ++(whole ? found.recordsWhole : found.recordsMissing);
        if (QFileInfo::exists(other + u'/' + id + u"/meta.json"_s))
            ++found.recordsInBoth;
    }
    QSet<QString> todoIDs;
    ++found.filesChecked;
    for (const halvero::TodoItem &item : halvero::TodoRepository(used).load())
        todoIDs.insert(item.id);
    for (const QString &id : manifest.todoIDs)
        found.todosLost += todoIDs.contains(id) ? 0 : 1;
    ++found.filesChecked;
    const halvero::InspirationRepository::Snapshot snapshot = halvero::InspirationRepository(used).load();
    for (const QString &id : manifest.ideaIDs) {
        const bool listed = std::any_of(snapshot.items.cbegin(), snapshot.items.cend(),
                                        [&](const halvero::Inspiration &idea) { return idea.id == id; });
        const QString audio = u"inspirations/audio/"_s + id + u".m4a"_s;
        ++found.filesChecked;
        if (!listed || bytesOf(used + u'/' + audio) != manifest.files.value(audio))
            ++found.ideasLost;
    }
    found.leftovers = hiddenLeftovers(used) + hiddenLeftovers(other);
    return found;
}

// The child: starts as the application does and moves its folder.
int child(const QString &target)
{
    NoteStore store(std::nullopt, environment());
    std::printf("ready\n");
    std::fflush(stdout);
    store.changeRoot(target, true);
    std::printf("moved %s\n", qPrintable(store.lastError()));
    return 0;
}

// A start after the kill: which folder is in use, and what it said.
int check()
{
    NoteStore store(std::nullopt, environment());
    std::printf("ROOT %s\n", qPrintable(store.repo().root()));
    std::printf("MSG %s\n", qPrintable(QString(store.lastError()).replace(u'\n', u' ')));
    return 0;
}

int trials(int moves, const QString &otherDevice)
{
    QRandomGenerator random(48);
    Findings total;
    int trialsWithFaults = 0, told = 0, completed = 0;
    qint64 fullMove = 0;
    for (int t = -1; t < moves; ++t) {
        QTemporaryDir home;
        QTemporaryDir there(otherDevice + u"/vellora-move-trial-XXXXXX"_s);
        const QString source = home.path() + u"/Vellora/会议纪要"_s;
        const QString target = there.filePath(u"minutes"_s);
        const Manifest manifest = setup(home.path());
        if (t < 0) {
            // One move without a kill: how long the whole move takes.
            run(home.path(), {u"child"_s, target}, -1, &fullMove);
            std::fprintf(stderr, "a whole move takes %lld ms\n", fullMove);
            continue;
        }
        run(home.path(), {u"child"_s, target}, int(random.bounded(qint64(fullMove) + 1)));
        QString used, message;
        for (const QString &line : run(home.path(), {u"check"_s}, -1)) {
            if (line.startsWith(u"ROOT "_s))
                used = line.mid(5);
            else if (line.startsWith(u"MSG "_s))
                message = line.mid(4);
        }
        const bool onTarget = QDir(used) == QDir(target);
        const Findings found = inspect(manifest, onTarget ? target : source, onTarget ? source : target);
        total.filesChecked += found.filesChecked;
        total.recordsWhole += found.recordsWhole;
        total.recordsMissing += found.recordsMissing;
        total.recordsInBoth += found.recordsInBoth;
        total.todosLost += found.todosLost;
        total.ideasLost += found.ideasLost;
        total.leftovers += found.leftovers;
        completed += onTarget ? 1 : 0;
        told += message.trimmed().isEmpty() ? 0 : 1;
        if (found.recordsMissing || found.recordsInBoth || found.todosLost || found.ideasLost || found.leftovers)
            ++trialsWithFaults;
    }
    std::printf("interrupted moves %d (%d ended on the new folder), files checked %d: records whole in the folder "
                "in use %d, missing from it %d, also in the other folder %d; to-dos lost %d; ideas or recordings "
                "lost %d; hidden leftovers %d; moves with any fault %d; starts that told the user %d\n",
                moves, completed, total.filesChecked, total.recordsWhole, total.recordsMissing, total.recordsInBoth,
                total.todosLost, total.ideasLost, total.leftovers, trialsWithFaults, told);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    return killtrial::trialMain(
        argc, argv, [](const QStringList &args) { return child(args.value(0)); }, check,
        [](const QStringList &args) {
            return trials(args.isEmpty() ? 100 : args[0].toInt(), args.value(1, u"/dev/shm"_s));
        });
}
