/*
 * Builds the cards for new-meeting defaults, meeting reminders and voice. Menus and switches read
 * their value from the settings store, write a choice straight back to it and are tied to the
 * store's change signal, so the store stays the one source for what they show. Calendar lists, the
 * system default's name and the recogniser's state are read while a card is built. When the
 * calendars change, rebuildMeetings has to swap in new cards for the first two; the voice card is
 * not part of that rebuild.
 */
#include "Settings/SettingsView.h"

#include "Platform/SpeechRecognizer.h"
#include "Services/CalendarService.h"
#include "Services/VoiceInput.h"
#include "Settings/SettingsCard.h"
#include "Settings/SettingsControls.h"
#include "Support/AlarmOption.h"
#include "Support/Fmt.h"
#include "Support/RowDivider.h"
#include "Support/SettingRow.h"
#include "Support/SettingsStore.h"
#include "Support/SmallSwitch.h"
#include "Support/StatusPill.h"
#include "Support/Theme.h"
#include "Support/ThemedLabel.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace vellora {

namespace {

// Meeting lengths in minutes, in menu order. The number itself is what gets stored, while
// Fmt::duration only supplies the label.
const int durations[] = {15, 30, 45, 60, 90, 120};

// Explains the effect of the current choice: with ask, the default calendar is offered first;
// otherwise it is used without a question.
QString defaultsFootnote(CalendarChoice choice)
{
    return choice == CalendarChoice::ask ? u"询问时默认日历排在第一个并预选，回答“好”或“默认”即可"_s
                                         : u"指令里没说日历时直接放进默认日历，不再询问"_s;
}

QString choiceLabel(CalendarChoice choice)
{
    return choice == CalendarChoice::ask ? u"询问，预选默认日历"_s : u"直接使用默认日历"_s;
}

// An 8 by 8 dot in a calendar's own colour, which is fixed when the dot is made. A new colour
// therefore needs a new row.
class ColourDot : public QWidget {
public:
    explicit ColourDot(QColor colour) : m_colour(colour) { setFixedSize(8, 8); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_colour);
        painter.drawEllipse(QRectF(rect()));
    }

private:
    QColor m_colour;
};

} // namespace

// Names the calendar the system default stands for, when that can be found out. A default titled
// 工作 gives 跟随系统（工作）; with no default id, or an id that matches no calendar, the plain label is
// used.
QString SettingsView::systemDefaultLabel() const
{
    const auto id = calendar.systemDefaultCalendarID();
    if (!id)
        return u"跟随系统"_s;
    const auto info = calendar.calendar(*id);
    if (!info)
        return u"跟随系统"_s;
    return u"跟随系统（"_s + info->title + u"）"_s;
}

SettingsCard *SettingsView::defaultsCard()
{
    auto *card = new SettingsCard(u"新会议默认值"_s, defaultsFootnote(settings.calendarChoice()));
    m_defaultsCard = card;
    // The card is the connection's context, so the connection ends with the card and a rebuild
    // leaves no handler pointing at a deleted footnote.
    connect(&settings, &SettingsStore::calendarChoiceChanged, card,
            [this, card] { card->footnoteLabel()->setText(defaultsFootnote(settings.calendarChoice())); });

    // The system default comes first, followed by the calendars in the order the service lists
    // them. The source stands beside the title, which tells apart two calendars of the same name
    // from different sources.
    SettingsControls::Entries calendars{{systemDefaultLabel(), QString()}};
    for (const CalendarInfo &info : calendar.calendars())
        calendars.append({info.title + u"（"_s + info.source + u"）"_s, info.id});
    card->addContent(
        new SettingRow(u"默认日历"_s, std::nullopt,
                       SettingsControls::menu(
                           calendars, [this] { return QVariant(settings.defaultCalendarID()); },
                           [this](const QVariant &value) { settings.setDefaultCalendarID(value.toString()); }, settings,
                           &SettingsStore::defaultCalendarIDChanged)));
    card->addContent(new RowDivider);

    SettingsControls::Entries choices;
    // The menu carries the raw value of each choice, the same form its getter returns, so the
    // current entry can be matched.
    for (CalendarChoice choice : {CalendarChoice::ask, CalendarChoice::useDefault})
        choices.append({choiceLabel(choice), rawValue(choice)});
    card->addContent(new SettingRow(u"没说放哪个日历时"_s, std::nullopt,
                                    SettingsControls::menu(
                                        choices, [this] { return QVariant(rawValue(settings.calendarChoice())); },
                                        [this](const QVariant &value) {
                                            // A value that names no known choice is ignored and
                                            // leaves the setting as it was.
                                            if (const auto choice = calendarChoiceFromRawValue(value.toString()))
                                                settings.setCalendarChoice(*choice);
                                        },
                                        settings, &SettingsStore::calendarChoiceChanged)));
    card->addContent(new RowDivider);

    SettingsControls::Entries lengths;
    // The minutes travel as the entry's value: picking the fourth entry stores 90, whatever text
    // the label shows.
    for (int minutes : durations)
        lengths.append({Fmt::duration(minutes), minutes});
    card->addContent(new SettingRow(u"默认时长"_s, std::nullopt,
                                    SettingsControls::menu(
                                        lengths, [this] { return QVariant(settings.defaultDuration()); },
                                        [this](const QVariant &value) { settings.setDefaultDuration(value.toInt()); },
                                        settings, &SettingsStore::defaultDurationChanged)));
    card->addContent(new RowDivider);

    SettingsControls::Entries alarms;
    // Labels and values both come from AlarmOption, so an option added there appears here without
    // further work.
    for (const AlarmOption &option : AlarmOption::all())
        alarms.append({option.label, option.minutes});
    card->addContent(
        new SettingRow(u"默认提醒"_s, std::nullopt,
                       SettingsControls::menu(
                           alarms, [this] { return QVariant(settings.defaultAlarmMinutes()); },
                           [this](const QVariant &value) { settings.setDefaultAlarmMinutes(value.toInt()); }, settings,
                           &SettingsStore::defaultAlarmMinutesChanged)));
    return card;
}

// Offers the two reminder switches and, below them, one switch per calendar. The store keeps the
// muted calendars, so a switch that is on means the id is absent from that set.
SettingsCard *SettingsView::reminderCard()
{
    auto *card = new SettingsCard(u"会议提醒"_s,
                                  u"对所有来源（本应用、其他日历程序、手机）创建的、设置了提醒的会议都有效"_s);
    m_reminderCard = card;
    card->addContent(new SettingRow(u"提示音"_s, std::nullopt,
                                    SettingsControls::toggle(settings, &SettingsStore::reminderSound,
                                                             &SettingsStore::setReminderSound,
                                                             &SettingsStore::reminderSoundChanged)));
    card->addContent(new RowDivider);
    card->addContent(new SettingRow(u"语音播报"_s, std::nullopt,
                                    SettingsControls::toggle(settings, &SettingsStore::reminderSpeak,
                                                             &SettingsStore::setReminderSpeak,
                                                             &SettingsStore::reminderSpeakChanged)));
    // Without calendars the card ends here, so no heading stands above an empty list.
    if (calendar.calendars().isEmpty())
        return card;
    card->addContent(new RowDivider);
    auto *heading = new ThemedLabel(u"提醒这些日历的会议"_s, Theme::meta(), Theme::text3());
    heading->setContentsMargins(0, 12, 0, 4);
    card->addContent(heading);
    for (const CalendarInfo &info : calendar.calendars()) {
        auto *line = new QWidget;
        // The id makes the row's object name unique even when two calendars share a title.
        line->setObjectName(u"calendar:"_s + info.id);
        line->setMinimumHeight(30);
        auto *row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(10);
        row->addWidget(new ColourDot(info.color));
        row->addWidget(new ThemedLabel(info.title, Theme::body(), Theme::text()));
        row->addWidget(new ThemedLabel(info.source, Theme::meta(), Theme::text3()));
        row->addStretch(1);
        // The state is set before toggled is connected, so building the rows writes nothing to the
        // settings.
        auto *toggle = new SmallSwitch(!settings.mutedCalendarIDs().contains(info.id));
        toggle->setAccessibleName(info.title);
        const QString id = info.id;
        // The whole set is written back, so ids of calendars no longer listed
        // stay muted.
        connect(toggle, &QAbstractButton::toggled, this, [this, id](bool on) {
            QSet<QString> muted = settings.mutedCalendarIDs();
            if (on)
                muted.remove(id);
            else
                muted.insert(id);
            settings.setMutedCalendarIDs(muted);
        });
        // Follows changes to the set made elsewhere. The switch is the context, so the connection
        // goes away with it when the card is rebuilt.
        connect(&settings, &SettingsStore::mutedCalendarIDsChanged, toggle, [this, toggle, id] {
            // Without the blocker, setChecked would emit toggled and the handler above would write
            // the set back in the middle of a change notice.
            const QSignalBlocker quiet(toggle);
            toggle->setChecked(!settings.mutedCalendarIDs().contains(id));
        });
        row->addWidget(toggle);
        card->addContent(line);
    }
    return card;
}

SettingsCard *SettingsView::voiceCard()
{
    auto *card = new SettingsCard(u"语音"_s);
    m_voiceCard = card;
    card->addContent(
        new SettingRow(u"语音回复"_s, u"小球用语音回答和追问"_s,
                       SettingsControls::toggle(settings, &SettingsStore::voiceReply, &SettingsStore::setVoiceReply,
                                                &SettingsStore::voiceReplyChanged)));
    card->addContent(new RowDivider);
    // The recogniser pointer may be null, which counts as not installed, the same as one that
    // cannot work on the device. The pill and the hint both follow from this one reading.
    const SpeechRecognizer *recognizer = voice.recognizer();
    const bool ready = recognizer && recognizer->supportsOnDeviceRecognition();
    auto *pill = ready ? new StatusPill(u"已就绪"_s, true) : new StatusPill(u"未安装"_s, false);
    card->addContent(new SettingRow(
        u"离线语音识别"_s,
        ready ? std::nullopt : std::optional<QString>(u"用环境变量 VELLORA_ASR_COMMAND 指定本机的普通话识别程序"_s),
        pill));
    return card;
}

// Replaces both cards that list calendars. Each old pointer is saved before its builder runs,
// because the builder stores the new card in the same member.
void SettingsView::rebuildMeetings()
{
    SettingsCard *defaults = m_defaultsCard;
    SettingsControls::replace(defaults, defaultsCard());
    SettingsCard *reminders = m_reminderCard;
    SettingsControls::replace(reminders, reminderCard());
}

} // namespace vellora
