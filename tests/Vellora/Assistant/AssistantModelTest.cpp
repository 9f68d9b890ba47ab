/*
 * Checks the ball's model on its own: which mood and bubble it holds, and when either goes away by
 * itself. Most tests give the model the scheduler of a ManualQueue and move that queue's time by
 * hand, so delays of many seconds pass without waiting. A queued item can also be run out of turn
 * with runStale, which plays a timer that fires after its reason has gone. In those tests the
 * queue is declared before the model, so it outlives the model that schedules on it.
 */
#include "Assistant/AssistantModel.h"
#include "ManualQueue.h"

#include <QtTest>

#include <memory>
#include <vector>

using namespace vellora;
using vellora::test::ManualQueue;
using namespace Qt::StringLiterals;

namespace {

BubbleContent message(const QString &text)
{
    MessageBubble bubble;
    bubble.icon = u"info.circle"_s;
    bubble.text = text;
    return {bubble};
}

} // namespace

class AssistantModelTest : public QObject {
    Q_OBJECT
private slots:
    void initialState();
    // Qt Test runs a slot ending in _data first, to fill the table for the slot of the same name
    // without the ending.
    void autoHideDelays_data();
    void autoHideDelays();
    void newBubbleCancelsOldAutoHide();
    void hoveringPausesAndRestartsAutoHide();
    void hoveringWithoutDelaySchedulesNothing();
    void moodRevert();
    void hideBubbleCalmsTransientMoods_data();
    void hideBubbleCalmsTransientMoods();
    void releasedModelIgnoresLateWork();
};

void AssistantModelTest::initialState()
{
    AssistantModel model;
    QCOMPARE(model.mood(), BallMood::idle);
    QVERIFY(!model.bubble());
    QVERIFY(!model.bubbleToken().isNull());
    QCOMPARE(model.bubbleTailY(), 40.0);
    QVERIFY(!model.ballHovering() && !model.menuOpen() && !model.ballPressed() && !model.bubbleHovering());
    QVERIFY(!model.bubbleOnRight());
}

void AssistantModelTest::autoHideDelays_data()
{
    QTest::addColumn<double>("delay");
    QTest::addColumn<double>("hiddenAfter");
    // A delay under 2.5 s is lengthened to 2.5 s, so 1.2 keeps the bubble until 2.5; longer delays
    // are taken as they are.
    QTest::newRow("raised to the floor") << 1.2 << 2.5;
    QTest::newRow("at the floor") << 2.5 << 2.5;
    QTest::newRow("longer") << 8.0 << 8.0;
}

void AssistantModelTest::autoHideDelays()
{
    QFETCH(double, delay);
    QFETCH(double, hiddenAfter);
    ManualQueue queue;
    AssistantModel model(queue.scheduler());
    const QUuid before = model.bubbleToken();
    model.show(message(u"你好"_s), delay);
    QVERIFY(model.bubbleToken() != before);
    // Stops 10 ms short of the expected moment and then steps onto it, so that hiding too early
    // fails as well as hiding too late.
    queue.advance(hiddenAfter - 0.01);
    QVERIFY(model.bubble());
    queue.advance(0.01);
    QVERIFY(!model.bubble());
}

void AssistantModelTest::newBubbleCancelsOldAutoHide()
{
    ManualQueue queue;
    AssistantModel model(queue.scheduler());
    model.show(message(u"A"_s), 3);
    queue.advance(2);
    model.show(message(u"B"_s), 8);
    queue.runStale(0); // A's item arrives late: it finds another token
    QVERIFY(model.bubble());
    // B came at 2 s and is due to go at 10 s. This stops at 9.9 s, long after A's end at 3 s.
    queue.advance(7.9);
    QVERIFY(model.bubble());
    queue.advance(0.1);
    QVERIFY(!model.bubble());

    model.show(message(u"C"_s)); // no delay: stays
    queue.advance(100);
    QVERIFY(model.bubble());
}

void AssistantModelTest::hoveringPausesAndRestartsAutoHide()
{
    ManualQueue queue;
    AssistantModel model(queue.scheduler());
    model.show(message(u"A"_s), 8);
    queue.advance(5);
    model.setBubbleHovering(true);
    // Only 3 s of the 8 were left, so 20 s would hide the bubble if the pointer did not hold it.
    queue.advance(20);
    QVERIFY(model.bubble());
    model.setBubbleHovering(false);
    queue.advance(7.9); // the full delay again, not what was left
    QVERIFY(model.bubble());
    queue.advance(0.1);
    QVERIFY(!model.bubble());
}

void AssistantModelTest::hoveringWithoutDelaySchedulesNothing()
{
    ManualQueue queue;
    AssistantModel model(queue.scheduler());
    model.show(message(u"A"_s));
    model.setBubbleHovering(true);
    model.setBubbleHovering(false);
    QVERIFY(queue.items.empty());
    // Hovering where no bubble is shown must not queue a hide either.
    model.hideBubble();
    model.setBubbleHovering(true);
    model.setBubbleHovering(false);
    QVERIFY(queue.items.empty());
}

void AssistantModelTest::moodRevert()
{
    ManualQueue queue;
    AssistantModel model(queue.scheduler());
    model.setMood(BallMood::confused, 4);
    queue.advance(2);
    model.setMood(BallMood::asking);
    // The revert of confused was due at 4 s and the time is now 5 s; asking, set without a delay,
    // must still hold.
    queue.advance(3);
    QCOMPARE(model.mood(), BallMood::asking);

    model.setMood(BallMood::happy, 3);
    queue.advance(2.9);
    QCOMPARE(model.mood(), BallMood::happy);
    queue.advance(0.1);
    QCOMPARE(model.mood(), BallMood::idle);

    // A stale revert finds a different mood and leaves it.
    model.setMood(BallMood::happy, 3);
    // The revert of happy was queued last. Its index is taken before the mood changes, so that it
    // can be run by hand afterwards.
    const size_t happyItem = queue.items.size() - 1;
    model.setMood(BallMood::alert);
    queue.runStale(happyItem);
    QCOMPARE(model.mood(), BallMood::alert);
}

void AssistantModelTest::hideBubbleCalmsTransientMoods_data()
{
    QTest::addColumn<BallMood>("mood");
    QTest::addColumn<BallMood>("after");
    QTest::newRow("listening") << BallMood::listening << BallMood::idle;
    QTest::newRow("thinking") << BallMood::thinking << BallMood::idle;
    QTest::newRow("asking") << BallMood::asking << BallMood::idle;
    QTest::newRow("happy") << BallMood::happy << BallMood::idle;
    QTest::newRow("confused") << BallMood::confused << BallMood::idle;
    // Alert and sleeping outlast the bubble; the moods in the rows above fall back to idle with
    // it.
    QTest::newRow("alert") << BallMood::alert << BallMood::alert;
    QTest::newRow("sleeping") << BallMood::sleeping << BallMood::sleeping;
    QTest::newRow("idle") << BallMood::idle << BallMood::idle;
}

void AssistantModelTest::hideBubbleCalmsTransientMoods()
{
    QFETCH(BallMood, mood);
    QFETCH(BallMood, after);
    ManualQueue queue;
    AssistantModel model(queue.scheduler());
    model.setMood(mood, 3);
    model.show(message(u"A"_s), 10);
    model.hideBubble();
    QVERIFY(!model.bubble());
    QCOMPARE(model.mood(), after);
    model.hideBubble(); // with no bubble the mood rule still holds
    QCOMPARE(model.mood(), after);
    // Goes past both the 3 s revert and the 10 s auto-hide that were asked for before the early
    // hide.
    queue.advance(20);
    QVERIFY(!model.bubble());
}

void AssistantModelTest::releasedModelIgnoresLateWork()
{
    ManualQueue queue;
    {
        AssistantModel model(queue.scheduler());
        model.show(message(u"A"_s), 3);
        model.setMood(BallMood::happy, 3);
    }
    // The model is destroyed, but its hide (0) and its mood revert (1) can still be run. Neither
    // may touch the dead object; there is nothing to compare, so running through is the test.
    queue.runStale(0);
    queue.runStale(1);
}

QTEST_MAIN(AssistantModelTest)
#include "AssistantModelTest.moc"
