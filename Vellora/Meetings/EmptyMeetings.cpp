/*
 * Fills the place of a meeting list with a small ball, a headline and an example sentence, where
 * the searching flag picks the mood and the headline and decides whether a create button exists.
 */
#include "Meetings/EmptyMeetings.h"

#include "Ball/BallView.h"
#include "Support/AppButton.h"
#include "Support/SettingsStore.h"
#include "Support/Theme.h"
#include "Support/ThemedLabel.h"

#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace vellora {

EmptyMeetings::EmptyMeetings(bool searching, std::function<void()> onCreate, QWidget *parent)
    : QWidget(parent), m_searching(searching)
{
    auto *column = new QVBoxLayout(this);
    column->setSpacing(12);
    // This stretch and the one at the end share the spare height, which centres the block
    // vertically.
    column->addStretch(1);
    column->addWidget(new MiniBall(48, searching ? BallMood::confused : BallMood::sleeping, std::nullopt,
                                   SettingsStore::shared(), this),
                      0, Qt::AlignHCenter);
    column->addWidget(new ThemedLabel(title(), Theme::title(), Theme::text(), this), 0, Qt::AlignHCenter);
    column->addWidget(new ThemedLabel(u"单击桌面小球，说“明天下午三点开周会”"_s, Theme::body(), Theme::text2(), this), 0,
                      Qt::AlignHCenter);
    // A search leaves m_create null, so users of createButton() must check it. Otherwise onCreate
    // must hold a callable, because the click runs it unchecked.
    if (!searching) {
        m_create = new AppButton(u"新建会议"_s, true, this);
        connect(m_create, &QAbstractButton::clicked, this, [onCreate] { onCreate(); });
        column->addWidget(m_create, 0, Qt::AlignHCenter);
    }
    column->addStretch(1);
}

QString EmptyMeetings::title() const
{
    return m_searching ? u"没有找到相关会议"_s : u"这段时间没有会议"_s;
}

} // namespace vellora
