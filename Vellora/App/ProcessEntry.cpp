#include "App/ProcessEntry.h"

#include "App/AppDelegate.h"
#include "Platform/DesktopTrash.h"
#include "App/QtTranslations.h"
#include "Platform/Keychain.h"
#include "Platform/SingleInstance.h"
#include "Support/Appearance.h"
#include "Support/FreedMemory.h"
#include "Support/SettingsStore.h"

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace vellora {

const QList<DeveloperSwitch> &SwitchTable::switches()
{
    static const QString previews = QStringLiteral("previews");
    static const QList<DeveloperSwitch> table = {
        {QStringLiteral("--render-previews"), previews, false},
        {QStringLiteral("--render-manager"), previews, true},
        {QStringLiteral("--render-note-pdf"), QStringLiteral("note.pdf"), true},
        {QStringLiteral("--render-rudeveru"), previews, true},
        {QStringLiteral("--render-fan"), previews, true},
        {QStringLiteral("--bench-universe"), std::nullopt, true},
        {QStringLiteral("--selftest-fan"), std::nullopt, true},
        {QStringLiteral("--selftest-balloon"), std::nullopt, true},
        {QStringLiteral("--render-balloon"), previews, true},
        {QStringLiteral("--selftest-remote-nav"), std::nullopt, true},
        {QStringLiteral("--selftest-remote"), std::nullopt, false},
        {QStringLiteral("--selftest-editor"), std::nullopt, false},
        {QStringLiteral("--selftest-bubble"), std::nullopt, true},
    };
    return table;
}

SwitchTable::Routine SwitchTable::render(std::function<void(const QString &)> routine)
{
    return [routine = std::move(routine)](const QString &path) {
        routine(path);
        return 0;
    };
}

SwitchTable::Routine SwitchTable::bench(std::function<void()> routine)
{
    return [routine = std::move(routine)](const QString &) {
        routine();
        return 0;
    };
}

SwitchTable::Routine SwitchTable::selfTest(std::function<bool()> routine)
{
    return [routine = std::move(routine)](const QString &) { return routine() ? 0 : 1; };
}

bool SwitchTable::setRoutine(const QString &switchText, Routine routine)
{
    const bool known = std::any_of(switches().begin(), switches().end(),
                                   [&](const DeveloperSwitch &s) { return s.text == switchText; });
    if (!known || !routine)
        return false;
    m_routines.removeIf([&](const auto &pair) { return pair.first == switchText; });
    m_routines.append({switchText, std::move(routine)});
    return true;
}

std::optional<SwitchTable::Choice> SwitchTable::select(const QStringList &arguments) const
{
    for (const DeveloperSwitch &candidate : switches()) {
        const auto routine = std::find_if(m_routines.begin(), m_routines.end(),
                                          [&](const auto &pair) { return pair.first == candidate.text; });
        if (routine == m_routines.end())
            continue;
        const qsizetype at = arguments.indexOf(candidate.text);
        if (at < 0)
            continue;
        QString path;
        if (candidate.defaultPath)
            path = at + 1 < arguments.size() ? arguments[at + 1] : *candidate.defaultPath;
        return Choice{candidate, path, routine->second};
    }
    return std::nullopt;
}

namespace {

// Every store has written what it held when the assistant's objects are
// gone; our own background work (an export being written) and the
// preferences are finished here too. What the toolkit's teardown still
// waits for cannot be cut short: a host name lookup of the network layer
// whose DNS server does not answer held the process for the resolver's
// time-outs, five seconds and more after the windows had gone. The
// teardown gets a moment; a process still there after it ends at once.
void endSoon(int status)
{
    QThreadPool::globalInstance()->waitForDone();
    SettingsStore::shared().preferences().sync();
    std::thread([status] {
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        std::_Exit(status);
    }).detach();
}

} // namespace

namespace ProcessEntry {

bool disablesKeychain(const QStringList &arguments)
{
    return std::any_of(arguments.begin(), arguments.end(), [](const QString &argument) {
        return argument.startsWith(u"--render") || argument.startsWith(u"--selftest")
            || argument.startsWith(u"--bench");
    });
}

int runSwitch(const SwitchTable::Choice &choice, const std::function<void()> &prepare)
{
    if (choice.developerSwitch.prepared && prepare)
        prepare();
    return choice.routine(choice.path);
}

namespace {

bool isSet(const char *name)
{
    return !qEnvironmentVariableIsEmpty(name);
}

// Floating windows need X11; under Wayland the app goes through XWayland
// unless the user chose a platform. A developer run without any display
// renders offscreen.
void choosePlatform(bool developerRun)
{
    if (isSet("QT_QPA_PLATFORM"))
        return;
    if (qEnvironmentVariable("XDG_SESSION_TYPE") == u"wayland" || isSet("WAYLAND_DISPLAY")) {
        if (isSet("DISPLAY") || !developerRun)
            qputenv("QT_QPA_PLATFORM", "xcb");
        else
            qputenv("QT_QPA_PLATFORM", "offscreen");
        return;
    }
    if (developerRun && !isSet("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// Linux has no accessory activation policy and nothing that finishes
// launching; letting queued start-up work run is what remains of it.
void prepareApplication()
{
    QCoreApplication::processEvents();
}

} // namespace

void answerLaterStarts(SingleInstance &instance, AppDelegate &delegate)
{
    QObject::connect(&instance, &SingleInstance::reopenRequested, &delegate,
                     [&delegate] { delegate.applicationShouldHandleReopen(); });
}

int main(int argc, char **argv)
{
    mapLargeBlocks();
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));

    SwitchTable table;
    registerDeveloperRoutines(table);
    const std::optional<SwitchTable::Choice> choice = table.select(arguments);

    choosePlatform(choice.has_value());
    // Before anything can read the key.
    Keychain::disabled = disablesKeychain(arguments);

    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Vellora"));
    QCoreApplication::setApplicationName(QStringLiteral("Vellora"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("澜序"));
    QGuiApplication::setDesktopFileName(QStringLiteral("vellora"));
    QtTranslations::install(app);
    // The assistant lives in the tray: closing its last window does not end it.
    QApplication::setQuitOnLastWindowClosed(false);
    // Records put in the Trash can be put back from the file manager.
    DesktopTrash::install();

    if (choice) {
        // A developer mode reads the user's preferences but never changes
        // them: what it sets (the window frame of its scenes, the effects it
        // switches to measure) goes to a private copy that disappears with
        // the run, however the run ends.
        QTemporaryDir preferencesCopy;
        if (!preferencesCopy.isValid()
            || !SettingsStore::installShared(SettingsStore::privateCopy(
                QSettings(), preferencesCopy.filePath(QStringLiteral("preferences.conf"))))) {
            fprintf(stderr, "无法创建临时文件夹，开发者模式没有运行。\n");
            return 1;
        }
        return runSwitch(*choice, prepareApplication);
    }

    // Developer switches above run alongside; the assistant itself runs once.
    SingleInstance instance;
    switch (instance.claim()) {
    case SingleInstance::Claim::handedOver:
        return 0;
    case SingleInstance::Claim::noAnswer:
        fprintf(stderr, "澜序已在运行，但没有回应。\n");
        return 1;
    case SingleInstance::Claim::first:
        break;
    }

    int status = 0;
    {
        // The desktop's "animations off" holds from the first frame on.
        Motion::followDesktop();
        AppDelegate delegate;
        answerLaterStarts(instance, delegate);
        QObject::connect(&app, &QCoreApplication::aboutToQuit, &delegate, &AppDelegate::applicationWillTerminate);
        QTimer::singleShot(0, &delegate, &AppDelegate::applicationDidFinishLaunching);
        status = app.exec();
    }
    endSoon(status);
    return status;
}

} // namespace ProcessEntry
} // namespace vellora
