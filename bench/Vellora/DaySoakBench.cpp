// A day of use in a minute: 500 typed commands through the whole assistant,
// offscreen, on a fresh profile: meetings created and undone, changed,
// listed, cancelled, and reminders that fall due and are snoozed. Prints the
// resident memory after the first 50 commands (warm-up) and after all 500;
// a leak shows as growth between the two.
//
//   build/bench/bench_DaySoakBench [commands]
//
// With "tour" it walks the manager window instead, on a library of minutes,
// ideas and free notes with photographs: every page but the universe, back
// to the ball; then the universe and back to the ball; then a minute of the
// ball alone; then rounds of every page, the universe included. Prints the
// resident memory at each of those points, with what the heap holds in use
// and what it keeps free. A round takes about half a minute, so 30 rounds
// stand for a long afternoon of use compressed (each page shown for a
// couple of seconds instead of minutes: what a page keeps once left does
// not depend on how long it was shown).
//
//   build/bench/bench_DaySoakBench tour [rounds] [seconds alone with the ball]
//
// Runs under heaptrack or valgrind --tool=massif as it stands.
#include "App/AppDelegate.h"
#include "App/Developer/DemoNotes.h"
#include "Assistant/AssistantModel.h"
#include "Duo/DuoStore.h"
#include "Inspirations/InspirationStore.h"
#include "Manager/AppServices.h"
#include "Manager/ManagerWindowController.h"
#include "Notes/NoteStore.h"
#include "Support/FreedMemory.h"
#include "records/NoteRepository.h"

#include <QApplication>
#include <QBuffer>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <utility>
#include <malloc.h>

using namespace vellora;
using namespace Qt::StringLiterals;

namespace {

// A line of /proc/self/status in MB ("VmRSS", "RssAnon", "RssFile").
double statusMegabytes(const QByteArray &field = "VmRSS")
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').first().toDouble() / 1024.0;
    return -1;
}

double residentMegabytes() { return statusMegabytes(); }

// Lets timers, file watchers and queued work run, as the event loop would
// between two things the user does. A running loop, not processEvents():
// only a loop deletes what deleteLater() left, such as the pages the
// window replaced.
void settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// Every typed sentence, button and snooze counts as one command.
struct Driver {
    AppDelegate &app;
    int commands = 0;
    int missed = 0;

    void counted(bool ok)
    {
        missed += ok ? 0 : 1;
        if (++commands == 50)
            std::printf("RSS after %d commands: %.1f MB\n", commands, residentMegabytes());
    }

    void type(const QString &text)
    {
        app.model().onSubmitText(text);
        settle(40);
        counted(true);
    }

    // Presses a button of the bubble on show, as a click would.
    void tap(const QString &title)
    {
        QList<BubbleAction> actions;
        if (const auto &bubble = app.model().bubble())
            std::visit(
                [&](const auto &content) {
                    if constexpr (requires { content.actions; })
                        actions = content.actions;
                },
                bubble->value);
        for (const BubbleAction &action : actions) {
            if (action.title == title && action.handler) {
                action.handler();
                settle(40);
                counted(true);
                return;
            }
        }
        counted(false);
    }

    // The reminder on the ball is snoozed the way its button does it.
    void snoozeReminder()
    {
        settle(300);
        const auto &bubble = app.model().bubble();
        if (!bubble || !std::holds_alternative<MeetingReminder>(bubble->value) || !app.model().onSnoozeReminder) {
            counted(false);
            return;
        }
        app.model().onSnoozeReminder(std::get<MeetingReminder>(bubble->value), 5);
        settle(40);
        counted(true);
    }
};

// A photograph-sized picture that does not compress to nothing: what a
// minutes record of a whiteboard or a slide carries.
QByteArray photo(int seed)
{
    QImage image(1600, 1200, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(image.rect(), QColor::fromHsv(seed * 47 % 360, 60, 230));
    QRandomGenerator noise{quint32(seed)};
    for (int i = 0; i < 400; ++i) {
        painter.setPen(QPen(QColor::fromHsv(noise.bounded(360), 160, 160), noise.bounded(1, 8)));
        painter.drawLine(noise.bounded(1600), noise.bounded(1200), noise.bounded(1600), noise.bounded(1200));
    }
    painter.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// The demo library in the default minutes folder, with minutes and free
// notes that show photographs.
void seedLibrary()
{
    const QString minutes = QDir::homePath() + u"/Vellora/会议纪要"_s;
    DemoNotes::seed(minutes);
    const halvero::NoteRepository repo(minutes);
    for (int i = 0; i < 6; ++i) {
        QString body = u"# 现场照片 %1\n\n评审时拍的白板和投影。\n\n"_s.arg(i + 1);
        halvero::MeetingNote note =
            repo.create(u"现场照片 %1"_s.arg(i + 1), QDateTime::currentDateTime().addDays(-i - 2));
        for (int j = 0; j < 2; ++j) {
            const QString name = u"照片%1-%2.png"_s.arg(i + 1).arg(j + 1);
            repo.addAttachment(photo(i * 2 + j), name, note);
            body += u"![](assets/%1)\n\n- [ ] 整理第 %2 张照片里的要点\n\n"_s.arg(name).arg(j + 1);
        }
        note.markdown = body;
        repo.save(note);
    }
    const QString duo = QDir::homePath() + u"/Vellora/Duo笔记"_s;
    QDir().mkpath(duo + u"/assets"_s);
    for (int i = 0; i < 4; ++i) {
        QFile picture(duo + u"/assets/img-%1.png"_s.arg(i + 1));
        if (picture.open(QIODevice::WriteOnly))
            picture.write(photo(100 + i));
        QFile note(duo + u"/随手记 %1.md"_s.arg(i + 1));
        if (note.open(QIODevice::WriteOnly))
            note.write(u"# 随手记 %1\n\n周末想到的几件事。\n\n![](assets/img-%1.png)\n"_s.arg(i + 1).toUtf8());
    }
}

// What the mapped font files add to the resident size, and how many times
// they are mapped: FreeType maps a file once per face and thread that draws
// with it, and every mapping counts the pages it touched.
std::pair<double, int> fontMegabytes()
{
    QFile smaps(u"/proc/self/smaps"_s);
    if (!smaps.open(QIODevice::ReadOnly))
        return {-1, 0};
    double kilobytes = 0;
    int mappings = 0;
    bool font = false;
    for (const QByteArray &line : smaps.readAll().split('\n')) {
        const qsizetype space = line.indexOf(' ');
        if (space <= 0)
            continue;
        if (line[space - 1] != ':') {
            // A mapping's first line: its address range, …, then the file.
            const qsizetype path = line.indexOf(" /");
            font = path > 0 && line.mid(path + 1).startsWith("/usr/share/fonts/");
            mappings += font ? 1 : 0;
        } else if (font && line.startsWith("Rss:")) {
            kilobytes += line.mid(4).trimmed().split(' ').first().toDouble();
        }
    }
    return {kilobytes / 1024.0, mappings};
}

int threadCount()
{
    return int(QDir(u"/proc/self/task"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

const QElapsedTimer sinceStart = [] {
    QElapsedTimer clock;
    clock.start();
    return clock;
}();

// Resident memory, and what the heap holds in use and keeps free. With
// SOAK_STOP_AFTER=n the process ends at once after the n-th report, freeing
// nothing, so that a heap profiler's "leaked" is what was held right then.
void report(const char *moment)
{
    static int reports = 0;
    const struct mallinfo2 heap = mallinfo2();
    const auto [fonts, fontMappings] = fontMegabytes();
    std::printf("%-48s RSS %6.1f MB (anonymous %6.1f, files %5.1f, of them fonts %5.1f in %d mappings); "
                "heap in use %6.1f MB, kept free %5.1f MB; %d threads; at %.0f s, %.1f s of CPU\n",
                moment, residentMegabytes(), statusMegabytes("RssAnon"), statusMegabytes("RssFile"), fonts,
                fontMappings, (heap.uordblks + heap.hblkhd) / 1048576.0, heap.fordblks / 1048576.0, threadCount(),
                sinceStart.elapsed() / 1000.0, double(std::clock()) / CLOCKS_PER_SEC);
    std::fflush(stdout);
    if (++reports == qEnvironmentVariableIntValue("SOAK_STOP_AFTER"))
        std::_Exit(0);
}

// The manager window walked page by page, as a user clicks through it.
struct Tour {
    AppDelegate &app;
    double dwell = 1.0;

    AppServices &hub() const { return *app.services(); }

    void show(ManagerTab tab, double seconds)
    {
        app.manager()->show(tab);
        settle(int(seconds * 1000));
    }

    void pages()
    {
        Navigation &navigation = hub().navigation;
        show(ManagerTab::meetings, dwell);
        for (MeetingRange range : {MeetingRange::today, MeetingRange::month, MeetingRange::all}) {
            navigation.setMeetingRange(range);
            settle(int(dwell * 500));
        }
        navigation.setOpenNoteID(std::nullopt);
        show(ManagerTab::notes, dwell);
        for (const MeetingNote &note : app.notes().notes()) {
            navigation.openNote(note.id, false);
            settle(int(dwell * 600));
        }
        navigation.setOpenNoteID(std::nullopt);
        show(ManagerTab::todos, dwell);
        show(ManagerTab::inspirations, dwell);
        show(ManagerTab::duo, dwell);
        if (DuoStore *duo = hub().duo())
            for (const DuoNote &note : QList<DuoNote>(duo->notes())) {
                duo->select(note.id);
                settle(int(dwell * 500));
            }
        navigation.setShowSettings(true);
        settle(int(dwell * 1000));
        navigation.setShowSettings(false);
        show(ManagerTab::help, dwell);
    }

    // Another page follows, as a user leaves it: a closed window keeps its
    // last page for when it opens again.
    void universe(bool tell = false)
    {
        show(ManagerTab::universe, 4 * dwell);
        if (tell)
            report("on the universe");
        show(ManagerTab::meetings, dwell);
    }

    // Closing the window leaves the ball alone on the screen.
    void backToBall(int ms)
    {
        if (QWidget *window = app.manager()->window())
            window->close();
        settle(ms);
    }
};

int runTour(int rounds, int aloneSeconds)
{
    seedLibrary();
    AppDelegate app;
    app.applicationDidFinishLaunching();
    settle(2000);
    report("the ball alone, at start");
    Tour tour{app};
    tour.pages();
    tour.backToBall(3000);
    report("every page but the universe, back to the ball");
    tour.universe(true);
    tour.backToBall(aloneSeconds * 1000);
    report(QByteArray::number(aloneSeconds).append(" s alone with the ball after it").constData());
    for (int round = 1; round <= rounds; ++round) {
        tour.pages();
        tour.universe();
        tour.backToBall(2000);
        if (round % 10 == 0 || round == rounds)
            report(QByteArray("after ").append(QByteArray::number(round)).append(" rounds of every page").constData());
    }
    app.applicationWillTerminate();
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    mapLargeBlocks();
    QTemporaryDir home;
    const bool touring = argc > 1 && QByteArray(argv[1]) == "tour";
    // The library goes where the application looks for it by default.
    if (touring)
        qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + u"/config"_s).toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + u"/data"_s).toUtf8());
    qputenv("XDG_CACHE_HOME", (home.path() + u"/cache"_s).toUtf8());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QCoreApplication::setOrganizationName(u"Vellora"_s);
    QCoreApplication::setApplicationName(u"Vellora"_s);
    QApplication::setQuitOnLastWindowClosed(false);
    if (touring)
        return runTour(argc > 2 ? QByteArray(argv[2]).toInt() : 30, argc > 3 ? QByteArray(argv[3]).toInt() : 60);
    const int total = argc > 1 ? QByteArray(argv[1]).toInt() : 500;

    AppDelegate app;
    app.applicationDidFinishLaunching();
    settle(500);
    Driver drive{app};

    // Every round leaves the calendar as it found it.
    while (drive.commands < total) {
        drive.type(u"明天下午三点开评审会"_s);
        drive.tap(u"撤销"_s);
        drive.type(u"后天上午十点开周会"_s);
        drive.type(u"把后天的周会推迟半小时"_s);
        drive.tap(u"撤销"_s);
        drive.type(u"后天有什么会"_s);
        drive.type(u"取消后天的周会"_s);
        drive.type(u"确定"_s);
        // A meeting inside its reminder lead: undone at once its reminder
        // never shows; left standing, the reminder follows the created card.
        const QTime at = QTime::currentTime().addSecs(180);
        const QString when = u"今天%1点%2分"_s.arg(at.hour()).arg(at.minute());
        drive.type(when + u"开站会"_s);
        drive.tap(u"撤销"_s);
        drive.type(when + u"开站会"_s);
        drive.type(u"明天有什么会"_s);
        drive.snoozeReminder();
        drive.type(u"取消"_s + when + u"的站会"_s);
        drive.type(u"确定"_s);
    }
    settle(500);
    std::printf("RSS after %d commands: %.1f MB (%d did not find what they expected)\n", drive.commands,
                residentMegabytes(), drive.missed);
    app.applicationWillTerminate();
    return 0;
}
