#pragma once

// A free-notes store on a private home folder with its own Trash, driven by a
// manual clock, under a services hub over an in-memory calendar; file panels
// and the desktop are fakes the test can read.
#include "../../../Halvero/support/TrashSandbox.h"
#include "Duo/DuoStore.h"
#include "Duo/RudeveruFlow.h"
#include "Manager/AppServices.h"
#include "Platform/FakeCalendarStore.h"
#include "Platform/FakeFilePanels.h"
#include "Platform/FakeOnDeviceLLM.h"
#include "Platform/FakeWorkspace.h"
#include "Platform/Keychain.h"
#include "Services/CalendarService.h"
#include "Services/IntentEngine.h"
#include "Services/VoiceInput.h"
#include "Support/NetworkMonitor.h"
#include "Support/SettingsStore.h"
#include "Support/TimerSource.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <memory>
#include <optional>

namespace vellora::test {

// Writes a file the way another program would, folders included.
inline void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

struct DuoRig {
    TrashSandbox sandbox;
    ManualTimerSource timers;
    std::unique_ptr<QSettings> preferences;
    std::unique_ptr<DuoStore> duo;

    // No root: the configured folder, which is the default one under the
    // sandbox's home unless "duoFolder" says otherwise.
    explicit DuoRig(std::optional<QString> root = QString(), bool welcome = false)
    {
        preferences = std::make_unique<QSettings>(sandbox.folder(QStringLiteral("prefs")) + QStringLiteral("/duo.ini"),
                                                  QSettings::IniFormat);
        if (root && root->isEmpty())
            root = sandbox.folder(QStringLiteral("duo"));
        open(root, welcome);
    }

    void open(std::optional<QString> root, bool welcome)
    {
        duo.reset();
        DuoStore::Environment env;
        env.timers = &timers;
        env.preferences = preferences.get();
        duo = std::make_unique<DuoStore>(root, welcome, env);
    }

    QString root() const { return duo->repo().root(); }
};

// DuoRig under a services hub, for the page.
struct DuoPageRig : DuoRig {
    FakeCalendarStore store;
    std::unique_ptr<CalendarService> calendar;
    std::unique_ptr<SettingsStore> settings;
    NetworkMonitor network{false};
    FakeOnDeviceLLM onDevice;
    std::unique_ptr<IntentEngine> engine;
    std::unique_ptr<VoiceInput> voice;
    std::unique_ptr<AppServices> services;
    FakeFilePanels panels;
    FakeWorkspace workspace;

    explicit DuoPageRig(std::optional<QString> root = QString(), bool welcome = false) : DuoRig(root, welcome)
    {
        Keychain::disabled = true;
        qunsetenv("DEEPSEEK_API_KEY");
        store.status = CalendarStore::AuthorizationStatus::FullAccess;
        calendar = std::make_unique<CalendarService>(store);
        settings = std::make_unique<SettingsStore>(std::make_unique<QSettings>(
            sandbox.folder(QStringLiteral("prefs")) + QStringLiteral("/settings.ini"), QSettings::IniFormat));
        onDevice.state = OnDeviceLLM::Availability::unavailable;
        engine = std::make_unique<IntentEngine>(*settings, network, &onDevice);
        voice = std::make_unique<VoiceInput>(VoiceInput::Backends{});
        services = std::make_unique<AppServices>(*calendar, *settings, network, *engine, *voice, nullptr, duo.get());
        FilePanels::setShared(&panels);
        Workspace::setShared(&workspace);
    }
    // What the window hands the page and the writer to draw on.
    RudeveruFlow::Sources articleSources()
    {
        return [this] { return services->articleSources(); };
    }
    ~DuoPageRig()
    {
        FilePanels::setShared(nullptr);
        Workspace::setShared(nullptr);
    }
};

} // namespace vellora::test
