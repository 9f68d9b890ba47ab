/*
 * Builds a centred column that either asks for calendar access or, after a refusal, points to the
 * calendar folder. The buttons and the hint are created once in the constructor, and refresh()
 * only switches which of them show, from the service's denied() state. A click on the first button
 * goes out to CalendarService, and its deniedChanged signal comes back to refresh(), so no click
 * handler changes visibility itself.
 */
#include "Meetings/PermissionPrompt.h"

#include "Ball/BallView.h"
#include "Platform/Workspace.h"
#include "Services/CalendarService.h"
#include "Support/AppButton.h"
#include "Support/RemoteFocus.h"
#include "Support/SettingsStore.h"
#include "Support/Theme.h"
#include "Support/ThemedLabel.h"

#include <QGuiApplication>
#include <QUrl>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace vellora {

PermissionPrompt::PermissionPrompt(CalendarService &calendar, QWidget *parent) : QWidget(parent), m_calendar(calendar)
{
    auto *column = new QVBoxLayout(this);
    column->setSpacing(12);
    column->addStretch(1);
    column->addWidget(new MiniBall(48, BallMood::asking, std::nullopt, SettingsStore::shared(), this), 0,
                      Qt::AlignHCenter);
    column->addWidget(new ThemedLabel(u"需要访问日历"_s, Theme::title(), Theme::text(), this), 0, Qt::AlignHCenter);
    auto *message = new ThemedLabel(u"会议写入本机日历，开始前由小球提醒。数据只保存在本机和你的日历账户中。"_s,
                                    Theme::body(), Theme::text2(), this);
    message->setWordWrap(true);
    message->setAlignment(Qt::AlignHCenter);
    message->setFixedWidth(320);
    column->addWidget(message, 0, Qt::AlignHCenter);

    m_allow = new AppButton(u"允许访问日历"_s, true, this);
    connect(m_allow, &QAbstractButton::clicked, this, [this] { m_calendar.requestAccess(); });
    // The request is handed over a second time here, so a change to what the click does has to be
    // made in both lambdas.
    remoteFocus(m_allow, u"calendar.allow"_s, 8, [this] { m_calendar.requestAccess(); });
    column->addWidget(m_allow, 0, Qt::AlignHCenter);

    m_folder = new AppButton(u"打开日历文件夹"_s, true, this);
    connect(m_folder, &QAbstractButton::clicked, this, [this] {
        // Asked for at each click, so the path is the one the store reports then; an empty path
        // reveals nothing.
        const QString folder = m_calendar.store().calendarsFolder();
        if (!folder.isEmpty())
            Workspace::shared().reveal({QUrl::fromLocalFile(folder)});
    });
    column->addWidget(m_folder, 0, Qt::AlignHCenter);
    m_hint = new ThemedLabel(u"让日历文件夹 "_s + m_calendar.store().calendarsFolder() + u" 可以读写，然后回到这里"_s,
                             Theme::caption(), Theme::text3(), this);
    m_hint->setWordWrap(true);
    m_hint->setAlignment(Qt::AlignHCenter);
    m_hint->setMaximumWidth(420);
    column->addWidget(m_hint, 0, Qt::AlignHCenter);
    column->addStretch(1);

    connect(&m_calendar, &CalendarService::deniedChanged, this, &PermissionPrompt::refresh);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            m_calendar.refreshStatus();
    });
    // Has to come after the widgets are made, because refresh() uses all three; the signal alone
    // would not set the first state.
    refresh();
}

void PermissionPrompt::refresh()
{
    const bool denied = m_calendar.denied();
    m_allow->setVisible(!denied);
    m_folder->setVisible(denied);
    m_hint->setVisible(denied);
}

} // namespace vellora
