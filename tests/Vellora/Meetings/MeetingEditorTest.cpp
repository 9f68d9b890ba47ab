#include "Meetings/MeetingEditor.h"

#include "ManagerRig.h"

#include "Support/AppButton.h"
#include "Support/Fmt.h"

#include <QAbstractButton>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QTableView>
#include <QTest>
#include <QToolButton>

using namespace vellora;
using namespace vellora::test;
using namespace halvero;
using namespace Qt::StringLiterals;

namespace {

// Thursday 5 March 2026.
QDateTime at(int hour, int minute, int day = 5)
{
    // The day is a day of March, so at(0, 30, 6) is half past midnight on Friday the 6th.
    return QDateTime(QDate(2026, 3, day), QTime(hour, minute));
}

// The base constructor has already built the calendar service over a store without these
// calendars, so adding them here has to be followed by reload(). Work is the default calendar and
// home the other choice.
struct EditorRig : ManagerRig {
    EditorRig()
    {
        work = store.addCalendar({u"work"_s, u"工作"_s, QColor(u"#2F6B5E"_s), true, u"本机"_s, {}});
        home = store.addCalendar({u"home"_s, u"家庭"_s, QColor(u"#E0765C"_s), true, u"本机"_s, {}});
        store.defaultCalendarId = u"work"_s;
        calendar->reload();
    }

    // A null event gives a sheet for a new meeting, any other one an editing sheet. The sheet's
    // parser holds a pointer to this rig, so the rig must outlive the sheet: declare it first.
    // Sheets from one rig share asked and pending, and the latest request overwrites the one
    // before.
    std::unique_ptr<MeetingEditor> sheet(EventRef event = {}, std::optional<QDateTime> day = {},
                                         QDateTime now = at(9, 0))
    {
        auto editor = std::make_unique<MeetingEditor>(*calendar, *settings, *engine, std::move(event), day, nullptr,
                                                      [now] { return now; });
        // Storing the callback without calling it leaves the sheet in its parsing state until the
        // test calls pending.
        editor->setParser(
            [this](const QString &text, const QStringList &, QObject *, std::function<void(ParseOutcome)> done) {
                asked = text;
                pending = std::move(done);
            });
        return editor;
    }

    // Puts a one-hour event in the work calendar straight into the store, without going through a
    // sheet. The alarms are offsets in seconds.
    EventRef addEvent(const QString &title, const QDateTime &start, QList<EventAlarm> alarms = {})
    {
        EventFields f;
        f.title = title;
        f.start = start;
        f.end = start.addSecs(3600);
        f.calendar = work;
        f.alarms = std::move(alarms);
        return store.addEvent(f);
    }

    // Returns the event when there is exactly one between 1 and 28 March, otherwise null. A save
    // that made a second event instead of changing the first therefore fails the test too.
    EventRef only()
    {
        const QList<EventRef> all = store.events(at(0, 0, 1), at(0, 0, 28));
        return all.size() == 1 ? all.first() : nullptr;
    }

    StoreCalendarRef work;
    StoreCalendarRef home;
    QString asked;
    std::function<void(ParseOutcome)> pending;
};

ParseOutcome created(MeetingDraft draft, ParseSource source = ParseSource::local(),
                     std::optional<QString> note = std::nullopt)
{
    return {CommandIntent::createMeeting(std::move(draft)), source, note};
}

} // namespace

class MeetingEditorTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The dates in this test are local times. This zone has no daylight saving in 2026, so
        // adding 3600 seconds moves the clock by exactly an hour on any of the days used.
        qputenv("TZ", "Asia/Shanghai");
        // The same moment as the default now of EditorRig::sheet(), so formatted dates and the
        // form agree on what today is. The clock is global, hence the reset in cleanupTestCase().
        Fmt::setClock([] { return at(9, 0); });
    }
    void cleanupTestCase() { Fmt::setClock({}); }

    void defaultStart_data();
    void defaultStart();
    void newMeetingDefaults();
    void datePopupsAreChinese();
    void alarmChoices();
    void durationRules();
    void saveNewMeeting();
    void saveKeepsOrTouchesAlarms();
    void failedSaveKeepsTheSheet();
    void quickFill_data();
    void quickFill();
    void quickFillHints();
    void returnKey();
};

// The rows fit one rule: go back to the last half hour, then add an hour. 09:29 goes to 09:00 and
// gives 10:00, 09:31 goes to 09:30 and gives 10:30, and 23:45 goes to 23:30 and gives 00:30 on the
// next day.
void MeetingEditorTest::defaultStart_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QDateTime>("start");
    QTest::newRow("09:00") << at(9, 0) << at(10, 0);
    QTest::newRow("09:29") << at(9, 29) << at(10, 0);
    QTest::newRow("09:31") << at(9, 31) << at(10, 30);
    QTest::newRow("14:45") << at(14, 45) << at(15, 30);
    QTest::newRow("seconds dropped") << at(9, 0).addSecs(59) << at(10, 0);
    QTest::newRow("over midnight") << at(23, 45) << at(0, 30, 6);
}

void MeetingEditorTest::defaultStart()
{
    QFETCH(QDateTime, now);
    QFETCH(QDateTime, start);
    QCOMPARE(MeetingEditor::defaultStart(now), start);
}

void MeetingEditorTest::newMeetingDefaults()
{
    EditorRig rig;
    auto editor = rig.sheet({}, std::nullopt, at(9, 31));
    QCOMPARE(editor->start(), at(10, 30));
    QCOMPARE(editor->end(), at(11, 0));
    QCOMPARE(editor->calendarID(), u"work"_s);
    QCOMPARE(editor->alarm(), 5);
    // The preset of 5 minutes is not a choice by the user. The difference matters on saving an
    // edit, where an untouched alarm leaves the event's alarms as they are.
    QVERIFY(!editor->alarmTouched());
    QCOMPARE(editor->endDetail()->text(), u"共 30 分钟"_s);
    // Half an hour matches one of the duration chips, so that chip is reported as selected.
    QCOMPARE(editor->selectedDuration(), std::optional<int>(30));
    QCOMPARE(editor->saveButton()->text(), u"添加"_s);
    QCOMPARE(editor->size(), QSize(540, 720));

    // Another day starts at ten; today keeps the rounded default.
    QCOMPARE(rig.sheet({}, at(0, 0, 6), at(9, 31))->start(), at(10, 0, 6));
    QCOMPARE(rig.sheet({}, at(0, 0, 5), at(9, 31))->start(), at(10, 30));

    // Without a writable calendar nothing can be added.
    EditorRig empty;
    empty.store.status = CalendarStore::AuthorizationStatus::Denied;
    // The service was built while access was granted, so it has to be told to look at the store's
    // status again.
    empty.calendar->refreshStatus();
    auto blocked = empty.sheet();
    QCOMPARE(blocked->calendarID(), QString());
    QVERIFY(!blocked->canSave());
    QVERIFY(!blocked->saveButton()->isEnabled());
}

void MeetingEditorTest::datePopupsAreChinese()
{
    // A desktop whose language is not Chinese.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // The default locale is global. The guard puts it back even when a QVERIFY below fails, since
    // a failed check returns from the function at once.
    const auto restore = qScopeGuard([] { QLocale::setDefault(QLocale::c()); });
    EditorRig rig;
    auto editor = rig.sheet();
    for (QDateTimeEdit *field : {editor->startField(), editor->endField()}) {
        QCalendarWidget *popup = field->calendarWidget();
        popup->setCurrentPage(2026, 12);
        // These object names are the ones Qt gives to the inner parts of QCalendarWidget. The
        // QVERIFY after each lookup stops the test, instead of reading through null, if a name is
        // not found.
        const auto *month = popup->findChild<QToolButton *>(u"qt_calendar_monthbutton"_s);
        QVERIFY(month);
        QCOMPARE(month->text(), u"十二月"_s);
        const auto *days = popup->findChild<QTableView *>(u"qt_calendar_calendarview"_s);
        QVERIFY(days);
        QStringList header;
        // The first row of the model holds the names of the weekdays, and the week has to begin on
        // Monday.
        for (int column = 0; column < 7; ++column)
            header << days->model()->data(days->model()->index(0, column)).toString();
        QCOMPARE(header, (QStringList{u"周一"_s, u"周二"_s, u"周三"_s, u"周四"_s, u"周五"_s, u"周六"_s, u"周日"_s}));
    }
}

// There are nine standard choices. A default of 3 minutes is not among them, so it is appended as
// a tenth and selected. Choosing 15, which is a standard one, removes the extra entry and brings
// the count back to nine.
void MeetingEditorTest::alarmChoices()
{
    EditorRig rig;
    rig.settings->setDefaultAlarmMinutes(3);
    auto editor = rig.sheet();
    QCOMPARE(editor->alarmChoices().size(), 10);
    QCOMPARE(editor->alarmChoices().last(), (AlarmOption{3, u"提前 3 分钟提醒"_s}));
    QCOMPARE(editor->alarmMenu()->count(), 10);
    QCOMPARE(editor->alarmMenu()->currentText(), u"提前 3 分钟提醒"_s);
    editor->chooseAlarm(15);
    QCOMPARE(editor->alarmChoices().size(), 9);
    QCOMPARE(editor->alarmMenu()->currentText(), u"提前 15 分钟"_s);

    // The event's own alarm replaces the default on an editing sheet: -1200 seconds is 20 minutes
    // before, again an extra entry at the end.
    auto edit = rig.sheet(rig.addEvent(u"周会"_s, at(14, 0), {EventAlarm::relative(-1200)}));
    QCOMPARE(edit->alarmChoices().last().label, u"提前 20 分钟提醒"_s);
    QCOMPARE(edit->saveButton()->text(), u"保存"_s);
    QCOMPARE(edit->size(), QSize(540, 640));
    // An event without alarms shows "no reminder", not the default of 3 minutes.
    QCOMPARE(rig.sheet(rig.addEvent(u"例会"_s, at(15, 0)))->alarmMenu()->currentText(), u"不提醒"_s);
}

// Follows one form through a chain of changes, each starting from the last. Moving the start to
// 11:00 keeps the half hour, so the end becomes 11:30. The 90-minute chip moves the end to 12:30.
// An end of 11:25 leaves 25 minutes, which no chip matches, so none is selected.
void MeetingEditorTest::durationRules()
{
    EditorRig rig;
    auto editor = rig.sheet();
    QCOMPARE(editor->selectedDuration(), std::optional<int>(30));
    editor->setStart(at(11, 0));
    QCOMPARE(editor->end(), at(11, 30)); // the end follows the start
    editor->chooseDuration(90);
    QCOMPARE(editor->end(), at(12, 30));
    QCOMPARE(editor->endDetail()->text(), u"共 1 小时 30 分钟"_s);
    QCOMPARE(editor->durationChip(90)->text(), u"1小时30分钟"_s);
    editor->setEnd(at(11, 25));
    QCOMPARE(editor->minutes(), 25);
    QCOMPARE(editor->selectedDuration(), std::nullopt);
    // The end never goes before the start; equal times cannot be saved.
    editor->setEnd(at(10, 0));
    QCOMPARE(editor->end(), at(11, 0));
    QCOMPARE(editor->endDetail()->text(), u"共 0 分钟"_s);
    QVERIFY(!editor->saveButton()->isEnabled());
    // Called directly, past the disabled button: save() has to refuse by itself, and the store
    // must see no write.
    QVERIFY(!editor->save());
    QCOMPARE(rig.store.saves, 0);
}

void MeetingEditorTest::saveNewMeeting()
{
    struct Case {
        QString title, location, notes;
        QString savedTitle;
        std::optional<QString> savedLocation, savedNotes;
    };
    // A title of nothing but spaces becomes the standard one, while other titles are saved with
    // their spaces untouched. Location and notes are stored as absent only when they are empty; a
    // single space is kept.
    const QList<Case> cases{
        {u"   "_s, QString(), QString(), u"会议"_s, std::nullopt, std::nullopt},
        {u" 周会 "_s, u" "_s, u" "_s, u" 周会 "_s, u" "_s, u" "_s},
        {u"评审"_s, u"3 号会议室"_s, u"带电脑"_s, u"评审"_s, u"3 号会议室"_s, u"带电脑"_s},
    };
    for (const Case &c : cases) {
        // A new rig for each case, so that only() finds the one event this case has saved.
        EditorRig rig;
        auto editor = rig.sheet();
        editor->setTitle(c.title);
        editor->setLocation(c.location);
        editor->setNotes(c.notes);
        // Not the default calendar, so the check below shows that the choice was used. The alarm
        // value -1 on the next line means no reminder and must give an empty list of alarms.
        editor->setCalendarID(u"home"_s);
        editor->chooseAlarm(-1);
        QVERIFY(editor->save());
        QCOMPARE(editor->result(), int(QDialog::Accepted));
        const EventRef event = rig.only();
        QVERIFY(event);
        QCOMPARE(event->title(), std::optional<QString>(c.savedTitle));
        QCOMPARE(event->location(), c.savedLocation);
        QCOMPARE(event->notes(), c.savedNotes);
        QCOMPARE(event->calendar()->id, u"home"_s);
        QCOMPARE(event->startDate(), at(10, 0));
        QVERIFY(event->alarms().isEmpty());
    }
}

// The menu shows a single alarm, but an event can hold several. Changing just the title must leave
// both, 10 and 60 minutes before, as they were. Once an alarm is chosen, it replaces the whole
// list: 15 minutes is stored as -900 seconds.
void MeetingEditorTest::saveKeepsOrTouchesAlarms()
{
    EditorRig rig;
    const QList<EventAlarm> two{EventAlarm::relative(-600), EventAlarm::relative(-3600)};
    rig.addEvent(u"周会"_s, at(14, 0), two);
    auto untouched = rig.sheet(rig.only());
    untouched->setTitle(u"周会（改）"_s);
    QVERIFY(untouched->save());
    QCOMPARE(rig.only()->title(), std::optional<QString>(u"周会（改）"_s));
    QCOMPARE(rig.only()->alarms(), two);

    auto touched = rig.sheet(rig.only());
    touched->chooseAlarm(15);
    QVERIFY(touched->save());
    QCOMPARE(rig.only()->alarms(), QList<EventAlarm>{EventAlarm::relative(-900)});
}

void MeetingEditorTest::failedSaveKeepsTheSheet()
{
    EditorRig rig;
    auto editor = rig.sheet();
    editor->setTitle(u"评审"_s);
    rig.store.failNextWrite = CalendarStoreError::store(CalendarStoreError::WriteFailed, u"写入日历文件失败"_s);
    QVERIFY(!editor->save());
    QCOMPARE(editor->error(), std::optional<QString>(u"写入日历文件失败"_s));
    // The sheet is never shown in this test, so isVisible() would be false in any case. isHidden()
    // tells whether the label itself was switched on.
    QVERIFY(!editor->errorLabel()->isHidden());
    QCOMPARE(editor->errorLabel()->text(), u"写入日历文件失败"_s);
    QCOMPARE(editor->title(), u"评审"_s);
    // Rejected is also the result of a dialog that has not been finished, so this says that the
    // sheet was not accepted.
    QCOMPARE(editor->result(), int(QDialog::Rejected));

    // An edit into a calendar the store no longer has must not look saved.
    const EventRef event = rig.addEvent(u"周会"_s, at(14, 0));
    auto edit = rig.sheet(event);
    edit->setCalendarID(u"gone"_s);
    edit->setTitle(u"周会（改）"_s);
    QVERIFY(!edit->save());
    QCOMPARE(edit->error(), std::optional<QString>(u"找不到目标日历"_s));
    // Read again from the store by its identifier. The old title shows that the refused edit has
    // written nothing, not even the fields that were valid.
    QCOMPARE(rig.store.event(event->eventIdentifier())->title(), std::optional<QString>(u"周会"_s));
}

void MeetingEditorTest::quickFill_data()
{
    QTest::addColumn<ParseOutcome>("outcome");
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<QDateTime>("end");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("alarm");
    QTest::addColumn<bool>("touched");
    QTest::addColumn<QString>("note");

    // The form starts at 10:00–11:30 (a 90-minute chip chosen), alarm 5.
    MeetingDraft full;
    full.title = u"产品评审"_s;
    // Counted from Thursday the 5th, this is Friday the 6th. With 15:00 and 60 minutes the meeting
    // runs until 16:00. The calendar hint matches no calendar, so work stays selected, and without
    // an alarm in the draft the preset of 5 stays untouched.
    full.day = DaySpec::weekday(5);
    full.time = TimeSpec{15, 0};
    full.durationMinutes = 60;
    full.calendarHint = u"不存在的日历"_s;
    QTest::newRow("weekday, time, an hour") << created(full) << at(15, 0, 6) << at(16, 0, 6) << u"产品评审"_s << 5
                                            << false << u"已由离线规则识别，确认后添加"_s;

    // A day without a time gives ten o'clock on that day. With no length in the draft the meeting
    // lasts 30 minutes, not the 90 chosen before. Switching the alarm off counts as touching it.
    MeetingDraft dayOnly;
    dayOnly.day = DaySpec::relative(1);
    dayOnly.alarm = AlarmSpec::none();
    QTest::newRow("day only, alarm off") << created(dayOnly, ParseSource::cloud(u"DeepSeek-Chat"_s)) << at(10, 0, 6)
                                         << at(10, 30, 6) << QString() << -1 << true
                                         << u"已由DeepSeek识别，确认后添加"_s;

    // With neither day nor time the start stays, but the length still goes back to 30 minutes. The
    // note names the model as it was given, where the row above shows a shorter name, and puts the
    // outcome's own remark in brackets.
    MeetingDraft nothing;
    nothing.alarm = AlarmSpec::minutesBefore(20);
    nothing.location = u"3 号会议室"_s;
    QTest::newRow("neither day nor time")
        << created(nothing, ParseSource::cloud(u"qwen-max"_s), u"模型超时"_s) << at(10, 0) << at(10, 30) << QString()
        << 20 << true << u"已由qwen-max识别，确认后添加（模型超时）"_s;
}

void MeetingEditorTest::quickFill()
{
    QFETCH(ParseOutcome, outcome);
    QFETCH(QDateTime, start);
    QFETCH(QDateTime, end);
    QFETCH(QString, title);
    QFETCH(int, alarm);
    QFETCH(bool, touched);
    QFETCH(QString, note);
    EditorRig rig;
    auto editor = rig.sheet();
    // The chosen length and the notes are set beforehand to see what the answer overwrites: the
    // length is replaced, while notes the draft does not mention are kept.
    editor->chooseDuration(90);
    editor->setNotes(u"原有备注"_s);
    editor->setQuick(u"  明天下午三点产品评审  "_s);
    QVERIFY(editor->quickButton()->isEnabled());
    editor->quickFill();
    // The parser gets the text without the surrounding spaces, although the field keeps them.
    QCOMPARE(rig.asked, u"明天下午三点产品评审"_s);
    QVERIFY(editor->parsing());
    // This call is the parser's answer. Until then the sheet reports that it is parsing and the
    // form is unchanged.
    rig.pending(outcome);
    QVERIFY(!editor->parsing());
    QCOMPARE(editor->start(), start);
    QCOMPARE(editor->end(), end);
    QCOMPARE(editor->title(), title);
    QCOMPARE(editor->alarm(), alarm);
    QCOMPARE(editor->alarmTouched(), touched);
    QCOMPARE(editor->calendarID(), u"work"_s);
    QCOMPARE(editor->notes(), u"原有备注"_s);
    QCOMPARE(editor->parseNote(), std::optional<QString>(note));
    QCOMPARE(editor->quick(), u"  明天下午三点产品评审  "_s); // kept for another try
}

void MeetingEditorTest::quickFillHints()
{
    EditorRig rig;
    auto editor = rig.sheet();
    editor->setQuick(u" \t "_s);
    QVERIFY(!editor->quickButton()->isEnabled());
    // Called directly, past the disabled button. An empty pending shows that the parser was never
    // asked for a blank text.
    editor->quickFill();
    QVERIFY(!rig.pending);

    // Only an intent to create a meeting fills the form. A cancel request gets a hint that points
    // to the right place; a query or an empty intent gets the general one.
    const QList<std::pair<CommandIntent, QString>> cases{
        {CommandIntent::cancelMeeting({}), u"这里用来新建会议。改已有的会，可以对小球说，或在列表里点编辑"_s},
        {CommandIntent::queryMeetings(QueryRange::upcoming()), u"没识别出会议信息，换个说法试试"_s},
        {CommandIntent{}, u"没识别出会议信息，换个说法试试"_s},
    };
    for (const auto &[intent, hint] : cases) {
        editor->setQuick(u"取消明天的周会"_s);
        editor->quickFill();
        rig.pending({intent, ParseSource::local(), std::nullopt});
        QCOMPARE(editor->parseNote(), std::optional<QString>(hint));
        // Start, end and alarm must still be the defaults after an answer that creates nothing.
        QCOMPARE(editor->start(), at(10, 0));
        QCOMPARE(editor->end(), at(10, 30));
        QCOMPARE(editor->alarm(), 5);
    }

    // A sheet closed before the answer shows nothing more.
    editor->quickFill();
    editor->reject();
    MeetingDraft draft;
    draft.title = u"迟到的结果"_s;
    // The sheet object still exists here, so the late answer does reach it. Being closed is what
    // must keep the title empty.
    rig.pending(created(draft));
    QCOMPARE(editor->title(), QString());
}

// A QDialog passes an unhandled Return on to its default button, so each field needs its own
// check: Return in the quick field asks the parser, in the notes it starts a new line, and in the
// title it saves.
void MeetingEditorTest::returnKey()
{
    EditorRig rig;
    auto editor = rig.sheet();
    // The fields can take the focus only in a window that is shown.
    editor->show();
    editor->setQuick(u"明天下午三点开会"_s);
    editor->quickField()->setFocus();
    QTest::keyClick(editor->quickField(), Qt::Key_Return);
    QVERIFY(rig.pending);
    QCOMPARE(rig.store.saves, 0);

    editor->notesField()->setFocus();
    QTest::keyClicks(editor->notesField(), u"a"_s);
    QTest::keyClick(editor->notesField(), Qt::Key_Return);
    QCOMPARE(editor->notes(), u"a\n"_s);
    QCOMPARE(rig.store.saves, 0);

    editor->titleField()->setFocus();
    // The title is still empty and the quick request unanswered. Neither holds up the save, and
    // this is the first write to reach the store.
    QTest::keyClick(editor->titleField(), Qt::Key_Return);
    QCOMPARE(rig.store.saves, 1);
    QCOMPARE(editor->result(), int(QDialog::Accepted));
}

QTEST_MAIN(MeetingEditorTest)
#include "MeetingEditorTest.moc"
