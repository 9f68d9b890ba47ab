/*
 * Exercises a complete launch, first for the greeting and then for a typed meeting that is written
 * to disk and undone. Both scenarios build their own AppDelegate but share the process-wide
 * settings, the environment and the temporary home that initTestCase prepares before either runs.
 * Qt Test runs the private slots in the order they are declared, so the greeting check leaves its
 * flag set and the meeting scenario starts without a welcome bubble. Results are read from the
 * widgets and again from the .ics files, so the card and the disk must agree.
 */
#include "App/AppDelegate.h"
#include "Assistant/AssistantModel.h"
#include "Ball/BallWindowController.h"
#include "Bubble/BubbleRoot.h"
#include "Bubble/BubbleText.h"
#include "Bubble/BubbleWindowController.h"
#include "Bubble/ChipRow.h"
#include "Bubble/CreatedView.h"
#include "Bubble/InputRow.h"
#include "Bubble/MessageView.h"
#include "Platform/IcsCalendarStore.h"
#include "Platform/Keychain.h"
#include "Support/SettingsStore.h"

#include <QApplication>
#include <QDir>
#include <QInputMethodEvent>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTest>

using namespace vellora;

// The main road through the real application objects, offscreen, on a
// temporary iCalendar folder with two calendars: click the ball, type a
// meeting into the bubble, pick the calendar from the question's chips, see
// the created card and the event with its alarm, then undo it.
class MainRoadTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void greetsOnlyTheFirstLaunch();
    void typeAMeetingAndUndoIt();

private:
    QTemporaryDir home;
    QString calendars;
};

namespace {
// Builds a calendar as a folder holding its name and its colour in two small text files. A failing
// QVERIFY in here returns from this helper only: the failure is recorded, but the caller goes on.
void addCalendar(const QString &root, const QString &folder, const QString &title, const QString &colour)
{
    QDir().mkpath(root + u'/' + folder);
    for (const auto &[name, text] : {std::pair{u"displayname"_qs, title}, std::pair{u"color"_qs, colour}}) {
        QSaveFile file(root + u'/' + folder + u'/' + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
        // QSaveFile writes to a temporary file; without the commit neither displayname nor color
        // would appear in the folder.
        QVERIFY(file.commit());
    }
}

// Matches the exact title among the card's descendants. A missing card and a missing chip both
// give null, so the call can be polled while cards are being swapped.
ChipButton *chip(QWidget *card, const QString &title)
{
    if (!card)
        return nullptr;
    for (ChipButton *button : card->findChildren<ChipButton *>())
        if (button->action().title == title)
            return button;
    return nullptr;
}

// Looks one folder deep and counts *.ics files alone, so the displayname and color files do not
// disturb the expected counts of 1 and 0.
QList<QFileInfo> eventFiles(const QString &root)
{
    QList<QFileInfo> files;
    for (const QString &folder : QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        files += QDir(root + u'/' + folder).entryInfoList({u"*.ics"_qs}, QDir::Files);
    return files;
}
} // namespace

void MainRoadTest::initTestCase()
{
    QVERIFY(home.isValid());
    // Everything the application keeps goes into the temporary home; no
    // keyring, no recogniser, no model key.
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_DATA_HOME", home.filePath(u"data"_qs).toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath(u"config"_qs).toUtf8());
    qunsetenv("VELLORA_ASR_COMMAND");
    qunsetenv("DEEPSEEK_API_KEY");
    Keychain::disabled = true;
    calendars = IcsCalendarStore::defaultRootPath();
    // Must hold before the first calendar is written; a failure here ends the setup, and Qt Test
    // then skips the scenarios.
    QVERIFY(calendars.startsWith(home.path()));
    addCalendar(calendars, u"work"_qs, u"工作"_qs, u"#0A84FF"_qs);
    addCalendar(calendars, u"home"_qs, u"家庭"_qs, u"#34C759"_qs);
    // With two calendars present, this choice is what makes the bubble ask instead of writing
    // straight away.
    SettingsStore::shared().setCalendarChoice(CalendarChoice::ask);
    SettingsStore::shared().setDefaultAlarmMinutes(15);
}

void MainRoadTest::greetsOnlyTheFirstLaunch()
{
    SettingsStore::shared().preferences().remove(u"greeted"_qs);
    {
        // The inner scope destroys the first application before the second is built, as between
        // two launches.
        AppDelegate app;
        app.applicationDidFinishLaunching();
        // Looks the bubble up afresh on each call, and gives null when there is none or it holds
        // something other than a message.
        const auto greeting = [&]() -> const MessageBubble * {
            const auto &bubble = app.model().bubble();
            return bubble ? std::get_if<MessageBubble>(&bubble->value) : nullptr;
        };
        QTRY_VERIFY(greeting());
        QCOMPARE(greeting()->title, u"单击小球，说出会议安排"_qs);
        QCOMPARE(greeting()->actions.size(), 2);
        QCOMPARE(greeting()->actions[0].title, u"开始说话"_qs);
        QCOMPARE(greeting()->actions[1].title, u"设置大模型"_qs);
        QCOMPARE(app.model().mood(), BallMood::happy);
        QVERIFY(SettingsStore::shared().preferences().value(u"greeted"_qs).toBool());
    }
    AppDelegate again;
    again.applicationDidFinishLaunching();
    // An absence cannot be polled for, so a late greeting gets 200 ms to turn up before the check.
    QTest::qWait(200);
    QVERIFY(!again.model().bubble());
}

void MainRoadTest::typeAMeetingAndUndoIt()
{
    AppDelegate app;
    app.applicationDidFinishLaunching();
    BallWindowController *ball = app.ball();
    BubbleWindowController *bubble = app.bubble();
    QVERIFY(ball && bubble);

    // A click on the ball opens a turn; without a recogniser the bubble still
    // offers its typing row.
    BallHostingView &hosting = ball->hosting();
    QTest::mouseClick(&hosting, Qt::LeftButton, {}, hosting.rect().center());
    QTRY_VERIFY(bubble->revealed());
    InputRow *input = nullptr;
    // The search is repeated on each try because the card may not exist yet; the assignment keeps
    // the row that ended the wait.
    QTRY_VERIFY((input = bubble->root()->card() ? bubble->root()->card()->findChild<InputRow *>() : nullptr));

    QTest::mouseClick(input->field(), Qt::LeftButton);
    // Chinese arrives from the input method as committed text.
    QInputMethodEvent commit;
    commit.setCommitString(u"明天下午三点开会"_qs);
    QApplication::sendEvent(input->field(), &commit);
    QCOMPARE(input->field()->text(), u"明天下午三点开会"_qs);
    QTest::keyClick(input->field(), Qt::Key_Return);

    // Two calendars and no default chosen: the bubble asks which one.
    ChipButton *work = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((work = chip(bubble->root()->card(), u"工作"_qs)), 10000);
    QVERIFY(qobject_cast<MessageView *>(bubble->root()->card()));
    QVERIFY(chip(bubble->root()->card(), u"家庭"_qs));
    QTest::mouseClick(work, Qt::LeftButton);

    QTRY_VERIFY(qobject_cast<CreatedView *>(bubble->root()->card()));
    QCOMPARE(eventFiles(calendars).size(), 1);
    QCOMPARE(eventFiles(calendars).first().dir().dirName(), u"work"_qs);

    // A second store on the same folder reads the event back from disk, independently of what the
    // application holds in memory.
    IcsCalendarStore store(calendars);
    const QDateTime tomorrow = QDateTime(QDate::currentDate().addDays(1), QTime(15, 0));
    // The typed text means tomorrow at 15:00, so the range searched runs from 14:00 to 18:00.
    const QList<EventRef> events = store.events(tomorrow.addSecs(-3600), tomorrow.addSecs(3 * 3600));
    QCOMPARE(events.size(), 1);
    // The card shows the meeting that was written.
    const QString title = events.first()->title().value_or(QString());
    QVERIFY(!title.isEmpty());
    QStringList shown;
    for (BubbleText *text : bubble->root()->card()->findChildren<BubbleText *>())
        shown << text->text();
    QVERIFY2(shown.contains(title), qPrintable(shown.join(u'|')));
    QCOMPARE(events.first()->startDate(), tomorrow);
    QCOMPARE(events.first()->alarms().size(), 1);
    // The offset is in seconds from the start: the 15 minutes set in initTestCase become -900.
    QCOMPARE(events.first()->alarms().first().relativeOffset, -15 * 60);

    ChipButton *undo = chip(bubble->root()->card(), u"撤销"_qs);
    QVERIFY(undo);
    QTest::mouseClick(undo, Qt::LeftButton);
    // Undo must remove the file itself, not just the card; the card then gives way to a plain
    // message.
    QTRY_VERIFY(eventFiles(calendars).isEmpty());
    QTRY_VERIFY(qobject_cast<MessageView *>(bubble->root()->card()));
}

QTEST_MAIN(MainRoadTest)
#include "MainRoadTest.moc"
