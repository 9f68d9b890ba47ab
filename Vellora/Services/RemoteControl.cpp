/*
 * Turns the signals of RemoteDevices into connection state and key callbacks. matched() and
 * removed() keep the list of attached remotes, and report() runs each report through m_tracker,
 * which yields the keys that went down and up. The voice key goes through voicePress() and
 * voiceRelease(), which share the target chosen at the press; other keys may repeat through
 * startRepeat() and tick() until stopRepeat(). Separately, resetAccess() runs an outside command
 * and restarts the monitoring when it ends. Listeners learn of state changes through changed().
 */
#include "Services/RemoteControl.h"

#include "Support/MonotonicClock.h"
#include "Services/RemoteLog.h"
#include "Support/SettingsStore.h"
#include "Support/TimerSource.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace vellora {

using namespace halvero;

namespace {

QString accessName(RemoteAccess access)
{
    switch (access) {
    case RemoteAccess::granted: return u"granted"_s;
    case RemoteAccess::denied: return u"denied"_s;
    case RemoteAccess::unknown: break;
    }
    return u"unknown"_s;
}

// Pads to eight digits, so 1 is logged as 0x00000001.
QString hex32(quint32 value)
{
    return u"0x"_s + QString::number(value, 16).rightJustified(8, u'0');
}

} // namespace

RemoteControl &RemoteControl::shared()
{
    // Created on first use and not deleted, so the destructor does not run for this instance.
    static RemoteControl *instance = new RemoteControl(makeSystemRemoteDevices(), std::make_unique<QtTimerSource>(),
                                                       monotonicNow, SettingsStore::shared());
    return *instance;
}

RemoteControl::RemoteControl(std::unique_ptr<RemoteDevices> devices, std::unique_ptr<TimerSource> timers,
                             std::function<double()> clock, SettingsStore &settings, QObject *parent)
    : QObject(parent), m_devices(std::move(devices)), m_timers(std::move(timers)), m_clock(std::move(clock)),
      m_settings(settings)
{
    m_voiceDownAt = m_clock();
    connect(m_devices.get(), &RemoteDevices::matched, this, &RemoteControl::matched);
    connect(m_devices.get(), &RemoteDevices::removed, this, &RemoteControl::removed);
    connect(m_devices.get(), &RemoteDevices::report, this, &RemoteControl::report);
    // New device permissions: read them and open what could not be opened.
    connect(m_devices.get(), &RemoteDevices::accessChanged, this, [this] {
        refreshAccess();
        // The blocked state is lifted only when access is granted and no device is left that
        // failed to open.
        if (m_access == Access::granted && m_blocked && !m_devices->openFailed()) {
            m_blocked = false;
            emit changed();
        }
    });
}

RemoteControl::~RemoteControl()
{
    stopRepeat();
    if (m_reset) {
        // Disconnected before the kill, so that the end of the process does not call
        // resetFinished() on an object being destroyed.
        m_reset->disconnect(this);
        m_reset->kill();
        m_reset->waitForFinished(1000);
    }
}

void RemoteControl::start()
{
    // Access is read even when the remote is switched off or already running, so access() is
    // current after each call.
    refreshAccess();
    if (!m_settings.remoteEnabled() || m_running)
        return;
    m_running = true;
    const bool monitoring = m_devices->start();
    // Set when the monitor did not start or a device could not be opened; the log shows it as
    // open=0x00000001.
    m_blocked = !monitoring || m_devices->openFailed();
    emit changed();
    const QString version = QCoreApplication::applicationVersion();
    RemoteLog::write(u"start access="_s + accessName(m_access) + u" open="_s + hex32(m_blocked ? 1 : 0)
                     + u" app="_s + QCoreApplication::applicationFilePath() + u" version="_s
                     + (version.isEmpty() ? u"dev"_s : version));
}

void RemoteControl::stop()
{
    m_voiceTarget.reset();
    m_voiceTopID.reset();
    m_voiceStarted = false;
    stopRepeat();
    // matched() ignores identities in this list, so it must be empty for the same remotes to be
    // taken up after the next start().
    m_devicesSeen.clear();
    m_seized.clear();
    if (m_running)
        m_devices->stop();
    m_running = false;
    m_connected = false;
    m_deviceName.reset();
    m_blocked = false;
    emit changed();
}

void RemoteControl::refreshAccess()
{
    const Access now = m_devices->access();
    // Signals only a real change, so it can be called freely.
    if (now != m_access) {
        m_access = now;
        emit changed();
    }
}

// The command can end in three ways: it finishes, it fails to start, or the deadline passes. Each
// leads to resetFinished(), which acts on the first and ignores later ones because m_reset is null
// by then.
void RemoteControl::resetAccess()
{
    if (m_reset)
        return;
    m_reset = new QProcess(this);
    auto *deadline = new QTimer(m_reset);
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, m_reset, [this] {
        // Without this the kill would also report a finish, and resetFinished() would be reached
        // twice.
        m_reset->disconnect(this);
        m_reset->kill();
        resetFinished(-1);
    });
    connect(m_reset, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
        resetFinished(status == QProcess::NormalExit ? code : -1);
    });
    connect(m_reset, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        // QProcess sends no finished signal when the program cannot start. Other errors are left
        // to the finished signal or the deadline.
        if (error == QProcess::FailedToStart)
            resetFinished(-1);
    });
    deadline->start(resetTimeoutMs);
    // value(0) gives an empty name for an empty command list, where indexing would fail.
    m_reset->start(resetCommand.value(0), resetCommand.mid(1));
}

void RemoteControl::resetFinished(int status)
{
    if (!m_reset)
        return;
    QProcess *process = m_reset;
    // Cleared before anything is signalled, so listeners already see resetRunning() as false. The
    // process is deleted later because this can run inside one of its own signals; the deadline
    // timer is its child and goes with it.
    m_reset = nullptr;
    process->disconnect(this);
    process->deleteLater();
    RemoteLog::write(u"udevadm trigger status="_s + QString::number(status));
    // There is no permission prompt to raise here: reading the device's
    // permissions again is all a request can do.
    refreshAccess();
    refreshAccess();
    // Starts over so that the devices are opened with the permissions as they are now. With the
    // remote switched off, start() only reads the access and it stays stopped.
    stop();
    start();
}

void RemoteControl::relaunchApp()
{
    // The path goes in as $0, so it is never read as shell text.
    QProcess::startDetached(u"/bin/sh"_s,
                            {u"-c"_s, u"sleep 0.8; exec \"$0\""_s, QCoreApplication::applicationFilePath()});
    QCoreApplication::quit();
}

void RemoteControl::matched(const QString &identity, const QString &name)
{
    if (m_devicesSeen.contains(identity))
        return;
    m_devicesSeen.append(identity);
    const bool seized = m_devices->seized(identity);
    // One remote opened without exclusive hold sets the shared flag, which stays until the last
    // remote is gone.
    if (seized)
        m_seized.append(identity);
    else
        m_openedShared = true;
    refreshAccess();
    if (m_access == Access::granted && m_blocked && !m_devices->openFailed())
        m_blocked = false;
    if (m_devices->openFailed())
        m_blocked = true;
    RemoteLog::write(u"device matched seize="_s + hex32(seized ? 0 : 1) + u" access="_s + accessName(m_access));
    const QString shown = name.isEmpty() ? u"小米蓝牙遥控器"_s : name;
    // onConnect is for the first remote only; a second one attached meanwhile just changes the
    // shown name.
    const bool wasConnected = m_connected;
    m_connected = true;
    m_deviceName = shown;
    emit changed();
    if (!wasConnected && onConnect)
        onConnect(shown);
}

void RemoteControl::removed(const QString &identity)
{
    if (!m_devicesSeen.contains(identity))
        return;
    m_devicesSeen.removeAll(identity);
    m_seized.removeAll(identity);
    if (!m_devicesSeen.isEmpty())
        return;
    // A remote that vanishes with the voice key held sends no release, so the release is made here
    // and the recording can end.
    for (Key key : m_tracker.reset()) {
        if (key == Key::voice)
            voiceRelease();
    }
    stopRepeat();
    m_connected = false;
    m_deviceName.reset();
    m_openedShared = false;
    emit changed();
}

void RemoteControl::report(quint32 reportID, const QByteArray &bytes)
{
    const std::optional<QSet<quint16>> usages = XiaomiRemote::usages(reportID, bytes);
    if (!usages)
        return;
    const XiaomiRemote::Tracker::Change change = m_tracker.update(*usages);
    if (!change.down.isEmpty()) {
        m_lastKey = change.down.last();
        m_lastKeyAt = QDateTime::currentDateTime();
        // Only the first 20 reports with a new key down are logged, counted over the life of the
        // object and not per connection.
        if (m_reportsLogged < 20) {
            ++m_reportsLogged;
            RemoteLog::write(u"key "_s + XiaomiRemote::rawValue(*m_lastKey) + u" bytes="_s
                             + QString::fromLatin1(bytes.toHex()));
        }
        emit changed();
    }
    // Releases are handled before presses. If one report lets go of one key and presses another,
    // the old repeat has ended before the new one starts.
    for (Key key : change.up) {
        if (key == Key::voice) {
            voiceRelease();
            continue;
        }
        // Only the repeating key ends the repeat. After a second key has taken over, letting go of
        // the first leaves the second repeating.
        if (m_repeatKey == key)
            stopRepeat();
        if (key != Key::power && onKeyUp)
            onKeyUp(key);
    }
    for (Key key : change.down) {
        if (key == Key::power) {
            // A remote read alongside the desktop still shows and hides the
            // window: the settings card tells the user its keys reach the
            // desktop too.
            if (onPower)
                onPower();
        } else if (key == Key::voice) {
            voicePress();
        } else {
            // The press itself is delivered at once; the timers only add the repeats. Keys without
            // a repeat timing still end the repeat of an earlier key.
            if (onKey)
                onKey(key);
            stopRepeat();
            if (const auto timing = XiaomiRemote::repeatTiming(key))
                startRepeat(key, timing->initialDelay, timing->interval);
        }
    }
}

void RemoteControl::voicePress()
{
    // The page on top of the voice stack counts only while the manager window is in front;
    // otherwise the ball gets the key.
    const auto pageTop = [this]() -> std::optional<std::pair<QUuid, VoiceRouter::Target>> {
        if (!managerIsFront() || VoiceRouter::shared().stack.isEmpty())
            return std::nullopt;
        return VoiceRouter::shared().stack.last();
    };
    std::optional<VoiceRouter::Target> target;
    if (const auto top = pageTop())
        target = top->second;
    else
        target = ballVoice;
    if (!target)
        return;
    m_voiceTarget = target;
    const auto top = pageTop();
    // Remembered so that voiceRelease() can tell whether another page came to the top. It is empty
    // when the ball took the press.
    m_voiceTopID = top ? std::optional<QUuid>(top->first) : std::nullopt;
    m_voiceDownAt = m_clock();
    const bool listening = target->isListening && target->isListening();
    if (XiaomiRemote::onVoiceDown(listening) == XiaomiRemote::VoiceAction::stop) {
        m_voiceStarted = false;
        if (target->end)
            target->end();
    } else {
        // Tells the release whether this press began a recording or ended one that was already
        // running.
        m_voiceStarted = true;
        if (target->begin)
            target->begin();
    }
}

void RemoteControl::voiceRelease()
{
    if (!m_voiceTarget) {
        m_voiceTopID.reset();
        m_voiceStarted = false;
        return;
    }
    // A copy, so that the callbacks stay alive if end() leads to stop(), which clears
    // m_voiceTarget. If the press went to the ball and a page came to the front meanwhile, the
    // empty id differs from the page's and the page is used.
    VoiceRouter::Target target = *m_voiceTarget;
    // The page may have changed while the key was held: its recorder is the
    // one listening now.
    if (managerIsFront() && !VoiceRouter::shared().stack.isEmpty()
        && VoiceRouter::shared().stack.last().first != m_voiceTopID)
        target = VoiceRouter::shared().stack.last().second;
    const double held = m_clock() - m_voiceDownAt;
    if (XiaomiRemote::onVoiceUp(m_voiceStarted, held) == XiaomiRemote::VoiceAction::stop && target.end)
        target.end();
    m_voiceTarget.reset();
    m_voiceTopID.reset();
    m_voiceStarted = false;
}

// Call stopRepeat() first: the id of a pending timer is overwritten here, not cancelled.
void RemoteControl::startRepeat(Key key, double initialDelay, double interval)
{
    m_repeatKey = key;
    QPointer<RemoteControl> self(this);
    m_repeatTimer = m_timers->schedule(initialDelay, [self, key, interval] {
        // Drops a timer that outlived the object or belongs to a key that no longer repeats.
        if (!self || self->m_repeatKey != key)
            return;
        self->tick(key, interval);
    });
}

void RemoteControl::tick(Key key, double interval)
{
    if (onKey)
        onKey(key);
    // onKey may have ended the repeat, for example by calling stop(); scheduling again would then
    // revive it.
    if (m_repeatKey != key)
        return;
    QPointer<RemoteControl> self(this);
    m_repeatTimer = m_timers->schedule(interval, [self, key, interval] {
        if (!self || self->m_repeatKey != key)
            return;
        self->tick(key, interval);
    });
}

void RemoteControl::stopRepeat()
{
    if (m_repeatTimer)
        m_timers->cancel(*m_repeatTimer);
    m_repeatTimer.reset();
    m_repeatKey.reset();
}

} // namespace vellora
