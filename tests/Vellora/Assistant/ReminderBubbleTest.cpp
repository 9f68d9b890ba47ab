#include "ConversationRig.h"

#include "Bubble/BubbleRoot.h"
#include "Bubble/BubbleWindowController.h"
#include "Bubble/CreatedView.h"
#include "Bubble/ReminderView.h"
#include "Platform/FloatingPanel.h"
#include "Support/Appearance.h"

#include <QEnterEvent>
#include <QTest>

using namespace vellora;
using namespace vellora::test;
using namespace Qt::StringLiterals;

// The dialogue and the bubble's window together: what the pointer does on
// a card must not keep a due reminder off the screen.
class ReminderBubbleTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { Motion::setReduced(true); }
    void dueReminderReplacesTheHoveredCreatedCard();
};

void ReminderBubbleTest::dueReminderReplacesTheHoveredCreatedCard()
{
    const QDateTime start(QDate(2026, 3, 2), QTime(4, 40));
    ConversationRig rig(start);
    rig.addCalendar(u"work"_s, u"工作"_s);
    FloatingPanel ball(QSize(104, 104), false);
    ball.move(40, 60);
    ball.orderFront();
    BubbleWindowController bubble(rig.model.get(), rig.voice.get(), &ball);

    rig.input(u"今天4点43分开会，提前1分钟提醒"_s);
    QVERIFY(rig.controller->lastCreatedID());
    QTRY_VERIFY(bubble.revealed());
    BubbleRoot *root = bubble.root();
    root->rebuild();
    QVERIFY(qobject_cast<CreatedView *>(root->card()));

    // The pointer comes to rest on the card and stays there.
    const QPointF inside(root->width() / 2.0, root->height() / 2.0);
    QEnterEvent enter(inside, inside, root->mapToGlobal(inside));
    QCoreApplication::sendEvent(root, &enter);
    QVERIFY(rig.model->bubbleHovering());
    rig.queue.advance(60);
    QVERIFY(qobject_cast<CreatedView *>(root->card()));

    // 04:42: the meeting's one-minute reminder falls due.
    MeetingReminder due;
    due.id = *rig.controller->lastCreatedID() + u"@alarm"_s;
    due.eventID = *rig.controller->lastCreatedID();
    due.title = u"会议"_s;
    due.start = start.addSecs(180);
    due.end = due.start.addSecs(3600);
    due.fireDate = due.start.addSecs(-60);
    rig.controller->presentReminder(due);

    QTRY_VERIFY(qobject_cast<ReminderView *>(root->card()));
    QVERIFY(bubble.shown());
    QCOMPARE(rig.model->mood(), BallMood::alert);
    QVERIFY(rig.model->bubbleHovering());
    // The pointer still on it: the reminder stays, as it has no auto-hide.
    rig.queue.advance(30);
    root->rebuild();
    QVERIFY(qobject_cast<ReminderView *>(root->card()));
}

QTEST_MAIN(ReminderBubbleTest)
#include "ReminderBubbleTest.moc"
