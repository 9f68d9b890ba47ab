/*
 * Turns key presses into actions on the manager window, its navigation state, the focus registry
 * and the volume. Presses enter through one dispatcher, which sends the arrow and OK keys on to
 * the front layer, either an open sheet or the current page. The TV key needs both its press and
 * its release: a timer started by the press decides whether the release ends a balloon hold or
 * toggles full screen.
 */
#include "App/RemoteNavigator.h"

#include "Assistant/AssistantModel.h"
#include "Assistant/ConversationController.h"
#include "Manager/AppServices.h"
#include "Manager/ManagerWindowController.h"
#include "Platform/SystemVolume.h"
#include "Services/RemoteControl.h"
#include "Services/VoiceInput.h"
#include "Support/AppNotifications.h"
#include "Support/RemoteFocus.h"
#include "Support/Theme.h"
#include "Support/TimerSource.h"

#include <QCoreApplication>
#include <QKeyEvent>

#include "remote/RemoteNav.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace vellora {

using namespace halvero;

// Sends press and release synchronously, so both events can live on the stack. Any key but Escape
// carries a carriage return as its text.
void sendKey(QWidget *window, int key)
{
    if (!window)
        return;
    const QString text = key == Qt::Key_Escape ? QString(QChar(0x1B)) : QString(QChar(0x0D));
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(window, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(window, &release);
}

RemoteNavigator::RemoteNavigator(AppServices &services, ManagerWindowController &manager, AssistantModel &model,
                                 ConversationController *conversation, RemoteControl &remote, RemoteFocus &focus,
                                 TimerSource &timers, QObject *parent)
    : QObject(parent), services(services), manager(manager), model(model), conversation(conversation), remote(remote),
      focus(focus), timers(timers)
{
    adjustVolume = [](float change) { return SystemVolume::adjust(change); };
}

// The pending hold timer would otherwise stay scheduled after this object is gone.
RemoteNavigator::~RemoteNavigator()
{
    if (tvHold)
        timers.cancel(*tvHold);
}

const QList<ManagerTab> &RemoteNavigator::sidebarOrder()
{
    static const QList<ManagerTab> order = {ManagerTab::meetings,     ManagerTab::notes, ManagerTab::todos,
                                            ManagerTab::inspirations, ManagerTab::duo,   ManagerTab::universe,
                                            ManagerTab::help};
    return order;
}

bool RemoteNavigator::hasReminder() const
{
    return conversation && conversation->activeReminder().has_value();
}

void RemoteNavigator::clearFocus()
{
    if (focus.focusedID())
        focus.setFocusedID(std::nullopt);
}

void RemoteNavigator::handle(Key key)
{
    switch (key) {
    case Key::voice:
    case Key::power:
        return;
    case Key::back:
        back();
        return;
    case Key::home:
        home();
        return;
    case Key::menu:
        manager.show(ManagerTab::settings);
        return;
    case Key::tv:
        tvPressed();
        return;
    case Key::volumeUp:
    case Key::volumeDown:
        volume(key == Key::volumeUp);
        return;
    case Key::up:
    case Key::down:
    case Key::left:
    case Key::right:
    case Key::ok:
        break;
    }
    // With the window not in front, an arrow or OK press only brings it up, or dismisses the
    // active reminder in the case of OK; it does not navigate as well.
    QWidget *window = manager.window();
    if (window && manager.isFront()) {
        navigate(key, window);
    } else if (key == Key::ok && hasReminder()) {
        conversation->dismissReminder(*conversation->activeReminder());
    } else {
        manager.show(std::nullopt);
    }
}

// An open sheet wins over the page and has no focus group, so focus moves within the sheet's own
// window. Otherwise the group keeps settings controls apart from page controls.
RemoteNavigator::Layer RemoteNavigator::layer(QWidget *window) const
{
    if (QWidget *sheet = manager.modal())
        return {sheet, std::nullopt, true};
    return {window, services.navigation.showSettings() ? settingsGroup : pageGroup, false};
}

void RemoteNavigator::navigate(Key key, QWidget *window)
{
    const Layer front = layer(window);
    switch (key) {
    case Key::up:
    case Key::down: {
        // Up and down move focus only in a sheet; elsewhere they step the settings or the sidebar,
        // and left and right walk the controls.
        const int step = key == Key::up ? -1 : 1;
        if (front.modal)
            focus.move(step, front.window, std::nullopt);
        else if (services.navigation.showSettings())
            emit AppNotifications::shared().remoteSettingsStep(step);
        else
            stepSidebar(step);
        return;
    }
    case Key::left:
    case Key::right:
        focus.move(key == Key::left ? -1 : 1, front.window, front.group);
        return;
    case Key::ok:
        // When OK activates nothing, a sheet receives Return, while a page moves focus one control
        // forward so that a later OK has a target.
        if (focus.activate(front.window, front.group))
            return;
        if (front.modal)
            sendKey(front.window, Qt::Key_Return);
        else
            focus.move(1, front.window, front.group);
        return;
    default:
        return;
    }
}

void RemoteNavigator::stepSidebar(int step)
{
    const std::optional<ManagerTab> next = RemoteNav::step(sidebarOrder(), std::optional(services.navigation.tab()),
                                                           step);
    // Without a different tab to go to, the focus stays where it is.
    if (!next || *next == services.navigation.tab())
        return;
    clearFocus();
    services.navigation.setTab(*next);
}

void RemoteNavigator::home()
{
    // The sheet gets its Escape before the pages behind it change.
    if (QWidget *sheet = manager.modal())
        sendKey(sheet, Qt::Key_Escape);
    clearFocus();
    services.navigation.setShowSettings(false);
    services.navigation.setOpenNoteID(std::nullopt);
    services.navigation.setTab(ManagerTab::meetings);
    // Cleared after the tab change, so that whatever the steps above may record is dropped too.
    services.navigation.clearHistory();
    manager.show(std::nullopt);
}

void RemoteNavigator::back()
{
    QWidget *window = manager.window();
    // Away from the front window, back can only hide a bubble, and it leaves the bubble alone
    // while a reminder is active.
    if (!window || !manager.isFront()) {
        if (model.bubble() && !hasReminder())
            model.hideBubble();
        return;
    }
    const Layer front = layer(window);
    // The state is a snapshot of what is open; one press performs the single step chosen from it,
    // so leaving nested layers takes several presses.
    RemoteNav::State state;
    state.modal = front.modal;
    state.settings = services.navigation.showSettings();
    state.detail = services.navigation.tab() == ManagerTab::notes && services.navigation.openNoteID().has_value();
    state.contentFocused = focus.hasFocus(front.window, front.group);
    state.hasHistory = !services.navigation.history().isEmpty();
    state.fullScreen = window->isFullScreen();
    switch (RemoteNav::back(state)) {
    case RemoteNav::BackStep::closeModal:
        clearFocus();
        sendKey(front.window, Qt::Key_Escape);
        break;
    case RemoteNav::BackStep::closeSettings:
        services.navigation.setShowSettings(false);
        break;
    case RemoteNav::BackStep::closeDetail:
        services.navigation.setOpenNoteID(std::nullopt);
        break;
    case RemoteNav::BackStep::leaveContent:
        clearFocus();
        break;
    case RemoteNav::BackStep::previousPage:
        clearFocus();
        services.navigation.goBack();
        break;
    case RemoteNav::BackStep::exitFullScreen:
        window->showNormal();
        break;
    case RemoteNav::BackStep::minimize:
        window->showMinimized();
        break;
    }
}

void RemoteNavigator::volume(bool up)
{
    // Read alongside the desktop, the key already moves the volume there.
    if (!remote.anySeized() || !adjustVolume)
        return;
    // One press is a sixteenth of the range. A returned level of 0.5625 is shown as 56%.
    const std::optional<float> level = adjustVolume(up ? 0.0625f : -0.0625f);
    if (!level)
        return;
    // The volume has already changed here; only the message is held back, so it cannot replace a
    // reminder or the listening bubble.
    if (hasReminder() || services.voice.isListening())
        return;
    const long percent = std::lround(double(*level) * 100);
    MessageBubble message;
    message.icon = percent == 0 ? u"speaker.slash.fill"_s : u"speaker.wave.2.fill"_s;
    message.tint = Theme::text().color();
    message.text = u"音量 "_s + QString::number(percent) + u'%';
    // The model raises this delay to its minimum of 2.5 seconds.
    model.show(BubbleContent{message}, 1.2);
}

void RemoteNavigator::tvPressed()
{
    // A repeated press without a release restarts the hold instead of leaving two timers running.
    if (tvHold)
        timers.cancel(*tvHold);
    tvDown = true;
    QPointer<RemoteNavigator> self(this);
    tvHold = timers.schedule(tvHoldDelay, [self] {
        if (!self)
            return;
        // The timer has fired, so its handle is dropped before the checks below can return.
        self->tvHold.reset();
        if (!self->tvDown || !self->balloon || self->balloon->bursting())
            return;
        self->tvHolding = true;
        self->balloon->beginHold();
    });
}

void RemoteNavigator::tvReleased()
{
    if (tvHold)
        timers.cancel(*tvHold);
    tvHold.reset();
    // A release without a recorded press does nothing.
    if (!tvDown)
        return;
    tvDown = false;
    // A press that became a hold ends the hold here and never toggles full screen.
    if (tvHolding) {
        tvHolding = false;
        if (balloon)
            balloon->endHold();
        return;
    }
    // A short press is also ignored while the balloon is still busy.
    if (balloon && !balloon->idle())
        return;
    fullScreen();
}

void RemoteNavigator::fullScreen()
{
    // Read before the window is shown, because showing it can change the answer.
    const bool wasFront = manager.isFront();
    manager.show(std::nullopt);
    // The toggle may run later, when the window could already be gone, so it checks this guarded
    // pointer again.
    QPointer<QWidget> window = manager.window();
    if (!window)
        return;
    auto toggle = [window] {
        if (!window)
            return;
        if (window->isFullScreen())
            window->showNormal();
        else
            window->showFullScreen();
    };
    if (wasFront)
        toggle();
    else
        timers.schedule(fullScreenDelay, toggle);
}

} // namespace vellora
