/*
 * Builds the general and permission cards of the settings panel and carries out what their
 * controls ask for. Turning the login switch goes through setLaunchAtLogin, which compares the
 * outcome with the real state of the login item when the change fails. A permission button takes a
 * new look, notes the outcome in m_failedChecks and ends in bumpRefresh, which swaps in freshly
 * built permission and voice cards. The rows take their state while they are built, so a later
 * change shows after a rebuild.
 */
#include "Settings/SettingsView.h"

#include "Support/RowDivider.h"
#include "Support/SettingRow.h"
#include "Settings/SettingsCard.h"
#include "Settings/SettingsControls.h"
#include "Support/StatusPill.h"
#include "Platform/CalendarStore.h"
#include "Platform/LoginItem.h"
#include "Platform/Permissions.h"
#include "Services/CalendarService.h"
#include "Support/AppButton.h"
#include "Support/AppNotifications.h"
#include "Support/SettingsStore.h"
#include "Support/SmallSwitch.h"

#include <QPointer>

using namespace Qt::StringLiterals;

namespace vellora {

namespace {

// Each of these names is a row's visible title, its object name and its key in m_failedChecks, so
// the three must stay distinct.
const QString calendarRow = QStringLiteral("日历");
const QString microphoneRow = QStringLiteral("麦克风");
const QString speechRow = QStringLiteral("语音识别");

AppButton *smallButton(const QString &text, bool prominent)
{
    auto *button = new AppButton(text, prominent);
    button->setControlSize(ControlSize::small);
    return button;
}

} // namespace

SettingsCard *SettingsView::generalCard()
{
    auto *card = new SettingsCard(u"通用"_s);
    card->addContent(new SettingRow(u"显示悬浮球"_s, std::nullopt,
                                    SettingsControls::toggle(settings, &SettingsStore::ballVisible,
                                                             &SettingsStore::setBallVisible,
                                                             &SettingsStore::ballVisibleChanged)));
    card->addContent(new RowDivider);
    // The switch gets its starting state before toggled is connected, so building the card does
    // not touch the login item.
    m_loginSwitch = new SmallSwitch(m_launchAtLogin);
    connect(m_loginSwitch, &QAbstractButton::toggled, this, &SettingsView::setLaunchAtLogin);
    card->addContent(new SettingRow(u"登录时自动启动"_s, std::nullopt, m_loginSwitch));
    card->addContent(new RowDivider);
    card->addContent(new SettingRow(u"动态特效"_s,
                                    u"我的宇宙的星云和旋转、小球星河、菜单光效。关掉后画面静止，省内存和电"_s,
                                    SettingsControls::toggle(settings, &SettingsStore::visualEffects,
                                                             &SettingsStore::setVisualEffects,
                                                             &SettingsStore::visualEffectsChanged)));
    card->addContent(new RowDivider);
    // The button only sends a notification; moving the ball is up to whoever listens for it.
    auto *reset = smallButton(u"放回右下角"_s, false);
    connect(reset, &QAbstractButton::clicked, this, [] { emit AppNotifications::shared().resetBallPosition(); });
    card->addContent(new SettingRow(u"悬浮球位置"_s, u"找不到小球时用"_s, reset));
    return card;
}

// Takes the new value at once and returns if the login item accepts it. On failure the real state
// is read back, so generalCard() must have created m_loginSwitch before this is called.
void SettingsView::setLaunchAtLogin(bool on)
{
    m_launchAtLogin = on;
    const std::optional<QString> failed = on ? LoginItem::enable(program) : LoginItem::disable();
    if (!failed)
        return;
    // Nothing to tell the user beyond the switch going back to what is true;
    // turning it back off runs this again, which only removes what is there.
    const bool real = LoginItem::isEnabled();
    // A differing switch emits toggled and so re-enters this method before the line below runs. If
    // enabling fails and the item is off, the inner call gets false and disables it.
    if (real != m_loginSwitch->isChecked())
        m_loginSwitch->setChecked(real);
    m_launchAtLogin = real;
}

// Lays out one permission row: a pill when granted, otherwise a button that runs the action. The
// action is dropped unused for a granted row.
QWidget *SettingsView::permission(const QString &title, const QString &detail, bool granted,
                                  std::function<void()> action)
{
    QWidget *control = nullptr;
    if (granted) {
        control = new StatusPill(u"已允许"_s, true);
    } else {
        auto *button = smallButton(u"去授权"_s, true);
        connect(button, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
        control = button;
    }
    auto *row = new SettingRow(title, detail, control);
    row->setObjectName(title);
    return row;
}

SettingsCard *SettingsView::permissionCard()
{
    auto *card = new SettingsCard(u"权限"_s);
    m_permissionCard = card;
    // The wording is chosen while a row is being built, so a row gets its failure text only
    // through a rebuild that follows the change to m_failedChecks.
    const auto detail = [this](const QString &row, const QString &plain, const QString &failed) {
        return m_failedChecks.contains(row) ? failed : plain;
    };
    // Remembers whether the look just taken found the permission, then shows
    // every row afresh.
    const auto recheck = [this](const QString &row, bool granted) {
        if (granted)
            m_failedChecks.remove(row);
        else
            m_failedChecks.insert(row);
        // This must come after the set is updated, because the new rows read it as they are built.
        bumpRefresh();
    };
    // Linux asks nothing: each button looks again, and a look that still
    // finds the permission missing says what is in the way.
    card->addContent(permission(
        calendarRow,
        detail(calendarRow, u"创建会议、读取提醒"_s, u"日历文件夹无法读写："_s + calendar.store().calendarsFolder()),
        calendar.authorized(), [this, recheck] {
            // The answer may arrive after the panel has closed, so the callback checks a guarded
            // pointer before it touches the view.
            QPointer<SettingsView> self(this);
            calendar.requestAccess([self, recheck](bool granted) {
                if (self)
                    recheck(calendarRow, granted);
            });
        }));
    card->addContent(new RowDivider);
    card->addContent(permission(microphoneRow,
                                detail(microphoneRow, u"听取语音指令"_s, u"没有检测到麦克风"_s),
                                Permissions::shared().microphone(),
                                [recheck] { recheck(microphoneRow, Permissions::shared().microphone()); }));
    card->addContent(new RowDivider);
    card->addContent(permission(speechRow,
                                detail(speechRow, u"把语音转成文字"_s, u"需要设置 VELLORA_ASR_COMMAND"_s),
                                Permissions::shared().speechRecognition(),
                                [recheck] { recheck(speechRow, Permissions::shared().speechRecognition()); }));
    return card;
}

void SettingsView::rebuildPermissions()
{
    // The old card is fetched first because permissionCard() overwrites m_permissionCard, and C++
    // does not fix the order in which the two arguments are evaluated.
    SettingsCard *old = m_permissionCard;
    SettingsControls::replace(old, permissionCard());
}

void SettingsView::bumpRefresh()
{
    ++m_refresh;
    rebuildPermissions();
    // A recogniser set up meanwhile shows in the voice card too.
    SettingsCard *voice = m_voiceCard;
    // voiceCard() asks the recogniser again while it builds, and it also replaces m_voiceCard,
    // which is why the old pointer was kept in a local.
    SettingsControls::replace(voice, voiceCard());
}

} // namespace vellora
