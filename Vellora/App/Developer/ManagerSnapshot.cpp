/*
 * Brings up the real manager window on a temporary demo library and either saves a picture of each
 * scene or prints CPU and memory figures. Environment owns the library, the services and the
 * window for the length of one command. run applies each entry of scenes to the navigation and the
 * stores, shows the tab, lets spin run the event loop and grabs the window. benchUniverse drives
 * the same Environment through spin as well, but passes the figures from measure to printMeasure.
 * State set on a store or a page needs a spin before it can be expected on screen.
 */
#include "App/Developer/ManagerSnapshot.h"

#include "aids/ArticleComposer.h"
#include "App/Developer/DemoNotes.h"
#include "command/Calendar.h"
#include "Duo/DuoStore.h"
#include "Manager/AppServices.h"
#include "Manager/ManagerWindowController.h"
#include "Notes/NoteStore.h"
#include "Platform/IcsCalendarStore.h"
#include "Services/CalendarService.h"
#include "Services/IntentEngine.h"
#include "Services/VoiceInput.h"
#include "Support/Fmt.h"
#include "Support/NetworkMonitor.h"
#include "Support/SettingsStore.h"
#include "Todos/TodoStore.h"
#include "Universe/UniverseStore.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QLayout>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>

#include <cstdio>
#include <memory>

using namespace Qt::StringLiterals;

namespace vellora::ManagerSnapshot {

namespace {

const QString articleTitle = u"首页改版与周报自动化"_s;
// Used twice by seedArticle: to pick related sources and as the transcript inside the composed
// note.
const QString articleTranscript =
    u"嗯，我想把这次产品评审的结论整理一下。首页还是保留快捷入口，列表按时间分组，纪要要支持图片和录音。"
    u"然后周报那块可以每周五根据纪要和待办自动生成草稿。下一步设计师出交互稿 v2，周三前。"_s;
// Also the draft source that run sets on the to-do store.
const QString articleModel = u"DeepSeek"_s;
// The length stated in the article; it is not read from the tone file.
constexpr double articleRecordingSeconds = 42;

QString articleBody()
{
    // The empty strings become blank lines once joined, which keeps headings, paragraphs and lists
    // apart as Markdown blocks.
    return QStringList{
        u"本次产品评审确定了首页和会议纪要功能的方向，并提出用纪要和待办自动生成周报的设想。"_s,
        QString(),
        u"## 首页"_s,
        QString(),
        u"- 保留快捷入口，列表按时间分组（参考：产品评审会纪要）"_s,
        u"- 纪要支持 Markdown、图片和录音，阅读模式默认打开"_s,
        QString(),
        u"## 周报自动生成"_s,
        QString(),
        u"每周五根据当周的会议纪要和待办生成周报草稿，再手动润色（参考：周报自动生成）。"_s,
        QString(),
        u"## 下一步"_s,
        QString(),
        u"- [ ] 设计师输出交互稿 v2（周三前）"_s,
    }
        .join(u'\n');
}

// Time passes only here: timers, animations, drawing and the stores' queued
// work all run while the loop waits, without spending CPU on polling.
void spin(double seconds)
{
    QEventLoop loop;
    // Seconds are rounded to whole milliseconds, so 0.2 waits 200 ms. The precise timer avoids the
    // few percent of drift that Qt allows its default coarse timers.
    QTimer::singleShot(qRound(seconds * 1000), Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

void printLine(const QString &line)
{
    // Written as UTF-8 whatever the locale, and flushed so that the line appears at once even when
    // the output goes to a pipe.
    std::fputs((line + u'\n').toUtf8().constData(), stdout);
    std::fflush(stdout);
}

// The stores and services the application builds, on a seeded demo library
// in a private temporary folder that goes away with them.
struct Environment {
    // Declared first and therefore destroyed last: members go in reverse order, so the folder is
    // removed only after the stores that write into it.
    QTemporaryDir demo;
    std::unique_ptr<NoteStore> notes;
    std::unique_ptr<IcsCalendarStore> calendarStore;
    std::unique_ptr<CalendarService> calendar;
    std::unique_ptr<IntentEngine> engine;
    std::unique_ptr<VoiceInput> voice;
    std::unique_ptr<DuoStore> duo;
    std::unique_ptr<AppServices> services;
    std::unique_ptr<ManagerWindowController> manager;

    // The manager is created last, so when it exists everything before it exists too.
    bool ready() const { return manager != nullptr; }

    Environment()
    {
        // Without a private folder there is nothing safe to seed into.
        if (!demo.isValid())
            return;
        // An early return leaves the later pointers null, and the destructor still runs, which is
        // why it checks each pointer before using it.
        notes = DemoNotes::seed(demo.path());
        if (!notes)
            return;
        calendarStore = std::make_unique<IcsCalendarStore>();
        calendar = std::make_unique<CalendarService>(*calendarStore);
        engine = std::make_unique<IntentEngine>(SettingsStore::shared(), NetworkMonitor::shared());
        voice = std::make_unique<VoiceInput>();
        duo = std::make_unique<DuoStore>(demo.filePath(u"duo"_s), true);
        // Takes references and raw pointers to the objects above; Environment keeps the ownership,
        // so they must outlive the services.
        services = std::make_unique<AppServices>(*calendar, SettingsStore::shared(), NetworkMonitor::shared(), *engine,
                                                 *voice, notes.get(), duo.get());
        manager = std::make_unique<ManagerWindowController>(*services);
    }

    ~Environment()
    {
        // Closed before the flushes, so that anything a page hands to its store on closing is
        // still written.
        if (manager && manager->window())
            manager->window()->close();
        // Pending saves land in the demo folder before it goes.
        if (notes)
            notes->flush();
        if (duo)
            duo->flush();
        // The manager was built on the services and the services on the stores, so they are taken
        // down in that order. The remaining members follow in reverse order of declaration.
        manager.reset();
        services.reset();
    }

    // Null while there is no manager; the window is looked up anew on each call.
    QWidget *window() const { return manager ? manager->window() : nullptr; }
};

double cpuSeconds()
{
    // User plus system time of all threads since the process started, so only the difference of
    // two calls says anything about a period. For example, 2 s and 1 s with 300000 and 400000
    // microseconds give 3.7. A failed call yields 0.
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) != 0)
        return 0;
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1'000'000.0;
}

// CPU share in percent over a wait of that length (above 100 when several
// threads work) and the memory at its end.
std::pair<double, double> measure(double seconds)
{
    const double before = cpuSeconds();
    QElapsedTimer clock;
    clock.start();
    spin(seconds);
    const double after = cpuSeconds();
    // The time that really passed is used, not the requested length, because the loop can return
    // late. With 0.9 CPU seconds over 6.0 s the share is 15 percent.
    const double wall = double(clock.nsecsElapsed()) / 1e9;
    const double share = wall > 0 ? (after - before) / wall * 100.0 : 0;
    return {share, memoryMB()};
}

void printMeasure(const char *format, const std::pair<double, double> &figures)
{
    // The format needs exactly two floating-point conversions, the CPU share first and the memory
    // second; a literal percent sign is written twice.
    std::printf(format, figures.first, figures.second);
    std::fflush(stdout);
}

} // namespace

QList<Scene> scenes()
{
    // Sets the three fields every scene has. The others keep their defaults until list.last()
    // changes them, so such a line must directly follow the scene it belongs to.
    const auto scene = [](QString name, ManagerTab tab, QSize size) {
        Scene s;
        s.name = std::move(name);
        s.tab = tab;
        s.size = size;
        return s;
    };
    QList<Scene> list;
    list << scene(u"notes"_s, ManagerTab::notes, {1060, 720});
    list << scene(u"note-read"_s, ManagerTab::notes, {1060, 1500});
    list.last().note = 0;
    list << scene(u"note-edit"_s, ManagerTab::notes, {1060, 720});
    list.last().note = 0;
    list.last().edit = true;
    list << scene(u"note-read-narrow"_s, ManagerTab::notes, {820, 640});
    list.last().note = 1;
    list << scene(u"meetings"_s, ManagerTab::meetings, {1060, 720});
    list << scene(u"meetings-all"_s, ManagerTab::meetings, {1180, 820});
    list.last().range = MeetingRange::all;
    list << scene(u"todos"_s, ManagerTab::todos, {1060, 1250});
    list << scene(u"inspirations"_s, ManagerTab::inspirations, {1180, 900});
    list << scene(u"duo"_s, ManagerTab::duo, {1180, 1100});
    list << scene(u"duo-article"_s, ManagerTab::duo, {1180, 1500});
    list.last().duoArticle = true;
    list << scene(u"duo-edit"_s, ManagerTab::duo, {1180, 1100});
    // This scene only asks for editing and selects nothing itself. It relies on the article that
    // duo-article selected just before it, so the two must stay in this order.
    list.last().duoEdit = true;
    list << scene(u"universe"_s, ManagerTab::universe, {1180, 820});
    list << scene(u"universe-pin"_s, ManagerTab::universe, {1180, 820});
    list.last().pin = u"周报"_s;
    list << scene(u"universe-search"_s, ManagerTab::universe, {1180, 820});
    list.last().search = u"复利"_s;
    list << scene(u"todos-drafts"_s, ManagerTab::todos, {1060, 720});
    list.last().drafts = DemoNotes::drafts();
    list << scene(u"settings"_s, ManagerTab::settings, {1060, 1500});
    list << scene(u"help"_s, ManagerTab::help, {1060, 900});
    return list;
}

std::optional<QString> seedArticle(AppServices &services)
{
    DuoStore *duo = services.duo();
    if (!duo)
        return std::nullopt;
    // Chooses the sources the article refers to from what the services offer, going by the
    // transcript.
    const QList<halvero::ArticleComposer::Pick> picks = halvero::ArticleComposer::pick(
        articleTranscript, services.articleSources(), 4, 900, 3);

    // Stays empty when the scratch folder, the tone or the store's copy fails; the article is then
    // composed without a recording.
    QList<halvero::ArticleComposer::Recording> recordings;
    // The tone is made in a folder of its own; the store moves it into the
    // notes' assets.
    QTemporaryDir scratch;
    if (scratch.isValid()) {
        if (const std::optional<QString> tone = DemoNotes::tone(scratch.path())) {
            if (const std::optional<QString> stored = duo->keepAudio(*tone))
                recordings.append({*stored, articleRecordingSeconds});
        }
    }
    const QString markdown = halvero::ArticleComposer::note(articleTitle, articleBody(), articleTranscript, recordings,
                                                            picks, articleModel, Fmt::now(),
                                                            halvero::Calendar::chinaWeek());
    // The title is passed separately although the Markdown was composed with it too, so both take
    // it from the same constant.
    return duo->createArticle(articleTitle, markdown);
}

void run(const QString &path)
{
    const QString folder = QDir::cleanPath(QDir(path).absolutePath());
    QDir().mkpath(folder);
    {
        // The inner block ends the environment, with its window closed, its stores flushed and its
        // folder removed, before the closing line is printed.
        Environment env;
        if (env.ready()) {
            AppServices &services = *env.services;
            // Created once ahead of the loop, so the article is in the store for all scenes and
            // its id can be selected later.
            const std::optional<QString> article = seedArticle(services);
            for (const Scene &scene : scenes()) {
                // Closes the record of the previous scene and gives the page time to react.
                // note-read and note-edit open the same record one after the other; without this
                // step the second would start from a page that still has it open.
                services.navigation.setOpenNoteID(std::nullopt);
                spin(0.2);
                if (TodoStore *todos = services.todos())
                    todos->setDrafts(scene.drafts);
                services.navigation.setMeetingRange(scene.range);
                if (DuoStore *duo = services.duo()) {
                    if (scene.duoEdit)
                        duo->setEditRequest(duo->editRequest() + 1);
                    if (scene.duoArticle && article)
                        duo->select(article);
                }
                if (TodoStore *todos = services.todos())
                    todos->setDraftSource(articleModel);
                if (UniverseStore *universe = services.universe()) {
                    // Both are written even when empty, which clears the pin or search text left
                    // by the scene before.
                    universe->setPreviewPin(scene.pin);
                    universe->setPreviewSearch(scene.search);
                }
                const QList<MeetingNote> &notes = env.notes->notes();
                // An index past the end of the library opens nothing, and the scene then shows the
                // page without a record.
                if (scene.note && *scene.note < notes.size())
                    services.navigation.openNote(notes[*scene.note].id, scene.edit);
                env.manager->show(scene.tab);

                // Asked for after show, and a scene without a window is skipped rather than ending
                // the run.
                QWidget *window = env.window();
                if (!window)
                    continue;
                window->resize(scene.size);
                // The universe page gets twice the time of the others to settle before its
                // picture.
                spin(scene.tab == ManagerTab::universe ? 1.6 : 0.8);
                // Applies any layout change still pending, so that the grab sees the final
                // geometry.
                if (QLayout *layout = window->layout())
                    layout->activate();
                const QImage picture = window->grab().toImage();
                if (!picture.isNull())
                    picture.save(QDir(folder).filePath(u"manager-"_s + scene.name + u".png"_s), "PNG");
            }
        }
    }
    printLine(u"manager -> "_s + folder);
}

void benchUniverse()
{
    SettingsStore &settings = SettingsStore::shared();
    // The settings object is shared with the rest of the application, so the effects switch is
    // noted here and put back after the two universe measurements.
    const bool remembered = settings.visualEffects();
    {
        Environment env;
        if (env.ready()) {
            env.manager->show(ManagerTab::meetings);
            const QSize size(1180, 820);
            if (QWidget *window = env.window())
                window->resize(size);
            // Start-up work happens in this wait and so stays out of the baseline figures.
            spin(1.5);
            printMeasure("会议页（对照）：CPU %.0f%%，内存 %.0f MB\n", measure(4.0));
            for (const bool effects : {true, false}) {
                // Switched before the page is shown and before the two seconds of settling, so
                // measure sees only the chosen state.
                settings.setVisualEffects(effects);
                env.manager->show(ManagerTab::universe);
                spin(2.0);
                printMeasure(effects ? "我的宇宙（动态特效开）：CPU %.0f%%，内存 %.0f MB\n"
                                     : "我的宇宙（动态特效关）：CPU %.0f%%，内存 %.0f MB\n",
                             measure(6.0));
            }
            settings.setVisualEffects(remembered);
            // What the page keeps once it is left.
            env.manager->show(ManagerTab::meetings);
            // Together with the 6 s of measuring this makes the full minute named in the printed
            // line.
            spin(54.0);
            printMeasure("离开我的宇宙一分钟后（会议页）：CPU %.0f%%，内存 %.0f MB\n", measure(6.0));
        }
    }
}

double memoryMB(const QString &statusPath)
{
    QFile file(statusPath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return -1;
    // Kept apart from a value of zero: a field that is absent or malformed makes the whole result
    // -1, while a real 0 kB counts.
    std::optional<qint64> anon;
    std::optional<qint64> shmem;
    // "RssAnon:	   12345 kB"
    const auto kilobytes = [](const QByteArray &line) -> std::optional<qint64> {
        // The line in the example becomes the fields "12345" and "kB" and yields 12345. value
        // returns an empty entry for a missing field, so a short line is rejected instead of being
        // read out of range.
        const QList<QByteArray> fields = line.mid(line.indexOf(':') + 1).simplified().split(' ');
        bool ok = false;
        const qint64 value = fields.value(0).toLongLong(&ok);
        if (!ok || value < 0 || fields.value(1) != "kB")
            return std::nullopt;
        return value;
    };
    // Files under /proc report a size of zero, so the end is recognised by an empty read and not
    // by the size. A blank line would still carry its newline and not stop the loop.
    for (QByteArray line = file.readLine(); !line.isEmpty(); line = file.readLine()) {
        if (line.startsWith("RssAnon:"))
            anon = kilobytes(line);
        else if (line.startsWith("RssShmem:"))
            shmem = kilobytes(line);
    }
    if (!anon || !shmem)
        return -1;
    // 102400 kB anonymous and 2048 kB shared give 102.0.
    return double(*anon + *shmem) / 1024.0;
}

} // namespace vellora::ManagerSnapshot
