// A day of use in a minute: 500 typed commands through the whole assistant,
// offscreen, on a fresh profile: meetings created and undone, changed,
// listed, cancelled, and reminders that fall due and are snoozed. Prints the
// resident memory after the first 50 commands (warm-up) and after all 500;
// a leak shows as growth between the two.
//
//   build/bench/bench_DaySoakBench [commands]
//
// Runs under heaptrack or valgrind --tool=massif as it stands.
#include "App/AppDelegate.h"
#include "Assistant/AssistantModel.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>

using namespace vellora;
using namespace Qt::StringLiterals;

namespace {

double residentMegabytes()
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return -1;
}

// Lets timers, file watchers and queued work run, as the event loop would
// between two things the user does.
void settle(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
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

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", (home.path() + u"/config"_s).toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + u"/data"_s).toUtf8());
    qputenv("XDG_CACHE_HOME", (home.path() + u"/cache"_s).toUtf8());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QCoreApplication::setOrganizationName(u"Vellora"_s);
    QCoreApplication::setApplicationName(u"Vellora"_s);
    QApplication::setQuitOnLastWindowClosed(false);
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
