// Crash trial of the to-do ↔ minutes sync: a child process ticks and unticks
// imported to-dos and their minutes lines at random, reporting each change
// once it returned; it is killed with SIGKILL at a random moment, a fresh
// process starts on the same folder and lets the sync settle, and every
// change that comes back reverted is counted. Run by hand, never by ctest:
//
//   trial_TodoSyncKillTrial [kills=300] [folder]
//
// The folder (a new temporary one by default) is filled anew.
#include "markdown/MarkdownTasks.h"
#include "Notes/NoteStore.h"
#include "Services/AIService.h"
#include "Support/NetworkMonitor.h"
#include "Support/SettingsStore.h"
#include "Todos/TodoStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <memory>

using namespace Qt::StringLiterals;
using namespace vellora;

namespace {

constexpr int records = 12;
constexpr int linesPerRecord = 6;

void say(const QString &line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

// The stores of one run of the application on the folder.
struct Stores {
    std::unique_ptr<SettingsStore> settings;
    NetworkMonitor network{false};
    std::unique_ptr<AIService> ai;
    std::unique_ptr<NoteStore> notes;
    std::unique_ptr<TodoStore> todos;

    explicit Stores(const QString &folder)
    {
        settings = std::make_unique<SettingsStore>(
            std::make_unique<QSettings>(folder + u"/settings.ini"_s, QSettings::IniFormat));
        ai = std::make_unique<AIService>(*settings, network);
        NoteStore::Environment env;
        env.preferences = &settings->preferences();
        env.stopPlayback = [] {};
        env.durations = [](const QString &, QObject *, std::function<void(std::optional<double>)>) {};
        notes = std::make_unique<NoteStore>(folder + u"/minutes"_s, env);
        todos = std::make_unique<TodoStore>(*notes, *ai);
    }
};

std::optional<bool> lineState(const halvero::MeetingNote &note, const QString &text)
{
    for (const halvero::NoteTask &task : halvero::Markdown::tasks(note.markdown))
        if (task.text == text)
            return task.done;
    return std::nullopt;
}

int setup(const QString &folder)
{
    QDir(folder).removeRecursively();
    QDir().mkpath(folder + u"/minutes"_s);
    const halvero::NoteRepository repo(folder + u"/minutes"_s);
    QList<halvero::TodoItem> items;
    for (int r = 0; r < records; ++r) {
        QString markdown = u"# 周会 %1\n\n## 待办\n\n"_s.arg(r);
        QStringList lines;
        for (int l = 0; l < linesPerRecord; ++l) {
            lines << u"第 %1 次会的第 %2 件事"_s.arg(r).arg(l);
            markdown += u"- [ ] "_s + lines.last() + u'\n';
        }
        const halvero::MeetingNote note = repo.create(u"周会 %1"_s.arg(r), QDateTime::currentDateTime(), std::nullopt,
                                                      markdown);
        for (const QString &line : lines) {
            halvero::TodoItem item;
            item.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
            item.title = line;
            item.created = QDateTime::currentDateTimeUtc();
            item.source = halvero::TodoSource{note.id, note.meta.title, line};
            items.append(item);
        }
    }
    halvero::TodoRepository(folder + u"/minutes"_s).save(items);
    return 0;
}

// Ticks to-dos ("T") and their lines ("L") until killed: "B kind id state"
// before a change, "A kind id state" once it returned.
int child(const QString &folder, quint32 seed)
{
    Stores stores(folder);
    QRandomGenerator random(seed);
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        timer.setInterval(int(random.bounded(2, 40)));
        const QList<halvero::TodoItem> &items = stores.todos->items();
        if (items.isEmpty())
            return;
        const halvero::TodoItem item = items[random.bounded(int(items.size()))];
        if (random.bounded(2) == 0) {
            const bool state = !item.done;
            say(u"B T %1 %2"_s.arg(item.id).arg(int(state)));
            stores.todos->toggle(item.id);
            say(u"A T %1 %2"_s.arg(item.id).arg(int(state)));
            return;
        }
        const std::optional<halvero::MeetingNote> note = stores.notes->note(item.source->noteID);
        const std::optional<bool> line = note ? lineState(*note, item.source->text) : std::nullopt;
        if (!line)
            return;
        const bool state = !*line;
        say(u"B L %1 %2"_s.arg(item.id).arg(int(state)));
        stores.notes->update(note->id, false, [&](halvero::MeetingNote &record) {
            record.markdown = halvero::Markdown::setTask(record.markdown, item.source->text, state);
        });
        say(u"A L %1 %2"_s.arg(item.id).arg(int(state)));
    });
    timer.start(5);
    say(u"R"_s);
    return QCoreApplication::exec();
}

// Reports what the kill left on disk, "D id todo line" (1 ticked, 0 open),
// then starts as the application would, lets the sync settle and reports
// "S id todo line" with the line as on disk.
void report(const QString &tag, const QString &folder, const QList<halvero::TodoItem> &items)
{
    const halvero::NoteRepository repo(folder + u"/minutes"_s);
    for (const halvero::TodoItem &item : items) {
        const std::optional<halvero::MeetingNote> note = repo.load(item.source->noteID);
        const std::optional<bool> line = note ? lineState(*note, item.source->text) : std::nullopt;
        say(u"%1 %2 %3 %4"_s.arg(tag, item.id).arg(int(item.done)).arg(line ? int(*line) : -1));
    }
}

int check(const QString &folder)
{
    report(u"D"_s, folder, halvero::TodoRepository(folder + u"/minutes"_s).load());
    Stores stores(folder);
    QTimer::singleShot(900, [&] {
        report(u"S"_s, folder, stores.todos->items());
        QCoreApplication::quit();
    });
    return QCoreApplication::exec();
}

QStringList run(const QString &mode, const QString &folder, const QStringList &more = {}, int killAfterMs = -1)
{
    QProcess process;
    process.setProgram(QCoreApplication::applicationFilePath());
    process.setArguments(QStringList{mode, folder} + more);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start();
    process.waitForStarted();
    if (killAfterMs >= 0) {
        // The clock starts once the stores are up.
        QElapsedTimer ready;
        ready.start();
        while (!process.canReadLine() && ready.elapsed() < 10000)
            process.waitForReadyRead(50);
        QThread::msleep(ulong(killAfterMs));
        process.kill(); // SIGKILL
    }
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

int trials(int kills, const QString &folder)
{
    setup(folder);
    QRandomGenerator random(54);
    qint64 changes = 0, durable = 0, reverted = 0, revertedTicks = 0, revertedUnticks = 0, disagreeing = 0, checked = 0;
    for (int k = 0; k < kills; ++k) {
        const QStringList out = run(u"child"_s, folder, {QString::number(random.generate())},
                                    int(random.bounded(100, 1200)));
        // The last change of each to-do begun before the kill: which side it
        // changed and to what.
        struct Change {
            bool line = false;
            bool state = false;
        };
        QHash<QString, Change> last;
        for (const QString &line : out) {
            const QStringList f = line.split(u' ');
            if (f.size() != 4)
                continue;
            if (f[0] == u"B"_s)
                last.insert(f[2], {f[1] == u"L"_s, f[3] == u"1"_s});
            else if (f[0] == u"A"_s)
                ++changes;
        }
        QHash<QString, std::pair<bool, bool>> onDisk; // to-do, line, as the kill left them
        for (const QString &line : run(u"check"_s, folder)) {
            const QStringList f = line.split(u' ');
            if (f.size() != 4)
                continue;
            const bool todo = f[2] == u"1"_s;
            const bool ticked = f[3] == u"1"_s;
            if (f[0] == u"D"_s) {
                onDisk.insert(f[1], {todo, ticked});
                continue;
            }
            if (f[0] != u"S"_s)
                continue;
            ++checked;
            if (todo != ticked)
                ++disagreeing;
            const auto change = last.constFind(f[1]);
            if (change == last.cend())
                continue;
            // A change that reached the disk on its side must stand on both.
            const std::pair<bool, bool> disk = onDisk.value(f[1]);
            if ((change->line ? disk.second : disk.first) != change->state)
                continue;
            ++durable;
            if (todo != change->state || ticked != change->state) {
                ++reverted;
                ++(change->state ? revertedTicks : revertedUnticks);
            }
        }
        if ((k + 1) % 50 == 0)
            std::fprintf(stderr, "%d kills: %lld changes, %lld reverted\n", k + 1, changes, reverted);
    }
    std::printf("kills %d, changes returned %lld, to-dos checked after restart %lld, last changes on disk %lld: "
                "reverted %lld (ticks %lld, unticks %lld), to-do and line disagreeing after the sync %lld\n",
                kills, changes, checked, durable, reverted, revertedTicks, revertedUnticks, disagreeing);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const QString mode = args.value(0);
    if (mode == u"child"_s)
        return child(args.value(1), args.value(2).toUInt());
    if (mode == u"check"_s)
        return check(args.value(1));
    QTemporaryDir temporary;
    const int kills = mode.isEmpty() ? 300 : mode.toInt();
    const QString folder = args.size() > 1 ? args[1] : temporary.path();
    return trials(kills, folder);
}
