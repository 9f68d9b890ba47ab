#pragma once

#include "FakeModelServer.h"

#include "Platform/FakeKeychain.h"
#include "Platform/FakeOnDeviceLLM.h"
#include "Support/NetworkMonitor.h"
#include "Support/SettingsStore.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// The world a model caller reads: settings on a private preferences file and
// an in-memory keychain, an online flag set by hand, a fake on-device model
// (unavailable until a test says otherwise) and a model server on loopback
// that the base URL points at.
struct ModelRig {
    QTemporaryDir dir;
    std::shared_ptr<vellora::FakeKeychain> keychain = std::make_shared<vellora::FakeKeychain>();
    std::unique_ptr<vellora::SettingsStore> settingsStore;
    vellora::NetworkMonitor network{false};
    vellora::FakeOnDeviceLLM onDevice;
    FakeModelServer server;

    ModelRig()
    {
        qunsetenv("DEEPSEEK_API_KEY");
        vellora::Keychain::setBackend(keychain);
        settingsStore = std::make_unique<vellora::SettingsStore>(
            std::make_unique<QSettings>(dir.filePath(QStringLiteral("prefs.ini")), QSettings::IniFormat));
        settings().setLlmBaseURL(server.url());
        settings().setAPIKey(QString());
        onDevice.state = vellora::OnDeviceLLM::Availability::unsupportedSystem;
        setOnline(true);
    }
    ~ModelRig() { vellora::Keychain::setBackend(nullptr); }

    vellora::SettingsStore &settings() { return *settingsStore; }

    void setOnline(bool online)
    {
        network.apply(online ? QNetworkInformation::Reachability::Online
                             : QNetworkInformation::Reachability::Disconnected);
    }

    // The on-device model is usable and answers with reply.
    void onDeviceAnswers(const QString &reply)
    {
        onDevice.state = vellora::OnDeviceLLM::Availability::available;
        onDevice.reply = reply;
    }
};

// Waits for an operation's one completion.
template <typename T>
T awaitResult(std::optional<T> &slot)
{
    if (!QTest::qWaitFor([&] { return slot.has_value(); }, 15000))
        qFatal("the operation never completed");
    return *slot;
}
