#include "Assistant/AssistantModel.h"
#include "Ball/EyeTracker.h"
#include "Ball/ScreenSpace.h"
#include "Platform/FloatingPanel.h"
#include "Support/SettingsStore.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <deque>
#include <memory>

using namespace vellora;
using namespace Qt::StringLiterals;

// The tracker on a hand-moved clock and pointer, its random draws scripted.
class EyeTrackerTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void initialState();
    void followsThePointer_data();
    void followsThePointer();
    void glancesAtTheBubble();
    void sleepsAndWakes_data();
    void sleepsAndWakes();
    void blinks();
    void noBlinkWhileAlert();
    void fidgetsNeverRepeat();
    void noFidgetWhileHovered();
    void previewWhileListeningDoesNothing();
    void restsBetweenEvents();
    void readsThePointerOnlyAfterItMoves_data();
    void readsThePointerOnlyAfterItMoves();
    void confirmsThePointerStillAfterAsking();
    void expressionRestsAfterItsFidget();

private:
    void step(double seconds, int ticks = 1);
    std::unique_ptr<EyeTracker> make();

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<SettingsStore> m_settings;
    std::unique_ptr<AssistantModel> m_model;
    std::unique_ptr<FloatingPanel> m_window;
    double m_now = 1000;
    QPointF m_pointer;
    std::deque<double> m_draws; // fractions 0…1 of each range; 0.5 when empty
    std::unique_ptr<EyeTracker> m_tracker;
};

void EyeTrackerTest::init()
{
    // The previous case's settings write their file back when destroyed:
    // gone before their folder, or they make it again and it stays behind.
    m_tracker.reset();
    m_settings.reset();
    m_dir = std::make_unique<QTemporaryDir>();
    m_settings = std::make_unique<SettingsStore>(
        std::make_unique<QSettings>(m_dir->filePath(u"prefs.conf"_s), QSettings::IniFormat));
    m_model = std::make_unique<AssistantModel>();
    m_window = std::make_unique<FloatingPanel>(QSize(104, 104), false);
    ScreenSpace::setOrigin(*m_window, {300, 300});
    m_now = 1000;
    m_pointer = ScreenSpace::frame(*m_window).center();
    m_draws.clear();
    m_tracker = make();
}

std::unique_ptr<EyeTracker> EyeTrackerTest::make()
{
    auto tracker = std::make_unique<EyeTracker>(
        *m_model, *m_settings, [this] { return m_now; }, [this] { return m_pointer; },
        [this](double low, double high) {
            double f = 0.5;
            if (!m_draws.empty()) {
                f = m_draws.front();
                m_draws.pop_front();
            }
            return low + (high - low) * f;
        });
    tracker->window = m_window.get();
    return tracker;
}

void EyeTrackerTest::step(double seconds, int ticks)
{
    for (int i = 0; i < ticks; ++i) {
        m_now += seconds;
        m_tracker->tick();
    }
}

void EyeTrackerTest::initialState()
{
    QCOMPARE(m_tracker->openness(), 1.0);
    QCOMPARE(m_tracker->gaze(), QPointF(0, 0));
    QCOMPARE(m_tracker->nextBlink(), m_now + 3);
    QCOMPARE(m_tracker->nextFidget(), m_now + 55); // 40…70 at the middle draw
}

void EyeTrackerTest::followsThePointer_data()
{
    QTest::addColumn<QPointF>("offset"); // from the ball's centre, y up
    QTest::addColumn<QPointF>("target"); // face units, y down
    QTest::newRow("110 right") << QPointF(110, 0) << QPointF(0.5, 0);
    QTest::newRow("440 right") << QPointF(440, 0) << QPointF(1, 0);
    QTest::newRow("220 above") << QPointF(0, 220) << QPointF(0, -1);
    QTest::newRow("on the centre") << QPointF(0, 0) << QPointF(0, 0);
}

void EyeTrackerTest::followsThePointer()
{
    QFETCH(QPointF, offset);
    QFETCH(QPointF, target);
    m_pointer = ScreenSpace::frame(*m_window).center() + offset;
    step(1.0 / 30, 120);
    QVERIFY2(std::abs(m_tracker->gaze().x() - target.x()) < 0.02 && std::abs(m_tracker->gaze().y() - target.y()) < 0.02,
             qPrintable(u"(%1, %2)"_s.arg(m_tracker->gaze().x()).arg(m_tracker->gaze().y())));
}

void EyeTrackerTest::glancesAtTheBubble()
{
    m_model->setMood(BallMood::asking);
    MessageBubble question;
    question.text = u"几点？"_s;
    m_model->show({question});
    m_model->setBubbleOnRight(false);
    step(1.0 / 30, 120);
    QVERIFY(std::abs(m_tracker->gaze().x() + 0.7) < 0.02 && std::abs(m_tracker->gaze().y() + 0.1) < 0.02);
    m_model->hideBubble();
    m_model->setMood(BallMood::asking);
    step(1.0 / 30, 120);
    QVERIFY(std::abs(m_tracker->gaze().x()) < 0.02 && std::abs(m_tracker->gaze().y()) < 0.02);
}

void EyeTrackerTest::sleepsAndWakes_data()
{
    QTest::addColumn<bool>("fidgets");
    QTest::addColumn<bool>("byTyping");
    QTest::addColumn<bool>("yawns");
    QTest::newRow("pointer, fidgets on") << true << false << true;
    QTest::newRow("pointer, fidgets off") << false << false << false;
    QTest::newRow("typing") << true << true << false;
}

void EyeTrackerTest::sleepsAndWakes()
{
    QFETCH(bool, fidgets);
    QFETCH(bool, byTyping);
    QFETCH(bool, yawns);
    m_settings->setBallFidgets(false); // no idle fidget in the way of sleep
    m_tracker->tick();
    // Jitter within 1 point is no activity.
    for (int i = 0; i < 119; ++i) {
        m_pointer += QPointF(i % 2 ? 0.9 : -0.9, 0);
        step(1);
    }
    QCOMPARE(m_model->mood(), BallMood::idle);
    step(1.5);
    QCOMPARE(m_model->mood(), BallMood::sleeping);
    step(1.0 / 30);
    QCOMPARE(m_tracker->openness(), 0.0);

    m_settings->setBallFidgets(fidgets);
    bool typing = false;
    m_tracker->typing = [&typing] { return typing; };
    if (byTyping)
        typing = true;
    else
        m_pointer += QPointF(5, 0);
    step(1.0 / 30);
    QCOMPARE(m_model->mood(), BallMood::idle);
    QCOMPARE(m_tracker->fidget() == BallFidget::yawn, yawns);
}

void EyeTrackerTest::blinks()
{
    m_settings->setBallFidgets(false);
    m_draws = {0.1}; // the double-blink draw
    step(3.0);
    QCOMPARE(m_tracker->openness(), 0.08);
    step(0.14);
    QCOMPARE(m_tracker->openness(), 1.0);
    step(0.17); // 0.31 s after the first began
    QCOMPARE(m_tracker->openness(), 0.08);
}

void EyeTrackerTest::noBlinkWhileAlert()
{
    m_model->setMood(BallMood::alert);
    step(1.0 / 30, 200);
    QCOMPARE(m_tracker->openness(), 1.0);
    m_model->setMood(BallMood::idle);
    step(1.0 / 30);
    QCOMPARE(m_tracker->openness(), 0.08);
}

void EyeTrackerTest::fidgetsNeverRepeat()
{
    // Every draw picks the first choice; the last fidget is left out.
    std::optional<BallFidget> last;
    for (int round = 0; round < 4; ++round) {
        m_draws = {0.0};
        m_pointer += QPointF(3, 0); // keeps the ball awake
        m_now = std::max(m_now, m_tracker->nextFidget()) + 0.01;
        m_tracker->tick();
        QVERIFY(m_tracker->fidget());
        QVERIFY(m_tracker->fidget() != last);
        last = m_tracker->fidget();
        QVERIFY(m_tracker->expression());
        step(4);
        QVERIFY(!m_tracker->fidget());
        QVERIFY(!m_tracker->expression());
    }
}

void EyeTrackerTest::noFidgetWhileHovered()
{
    m_model->setBallHovering(true);
    m_now = m_tracker->nextFidget() + 1;
    m_tracker->tick();
    QVERIFY(!m_tracker->fidget());
    m_model->setBallHovering(false);
    m_tracker->tick();
    QVERIFY(m_tracker->fidget());
    // A mood change ends the expression at once.
    m_model->setMood(BallMood::thinking);
    m_tracker->tick();
    QVERIFY(!m_tracker->expression());
}

void EyeTrackerTest::previewWhileListeningDoesNothing()
{
    m_model->setMood(BallMood::listening);
    m_tracker->previewFidget();
    QVERIFY(!m_tracker->fidget());
    m_model->setMood(BallMood::sleeping);
    m_settings->setBallFidgets(false);
    m_tracker->previewFidget();
    QCOMPARE(m_model->mood(), BallMood::idle);
    QVERIFY(m_tracker->fidget());
}

void EyeTrackerTest::restsBetweenEvents()
{
    m_settings->setBallFidgets(false);
    step(1.0 / 30, 30); // the gaze settles on the centred pointer
    QCOMPARE(m_tracker->nextDelay(), EyeTracker::restingInterval);
    // The next blink is 3 s after start: the tick lands on it exactly.
    m_now = m_tracker->nextBlink() - 0.1;
    m_tracker->tick();
    QVERIFY(std::abs(m_tracker->nextDelay() - 0.1) < 1e-9);
    m_now += m_tracker->nextDelay();
    m_tracker->tick();
    QCOMPARE(m_tracker->openness(), 0.08);
    // A closed eye holds still: the next tick is the one that opens it.
    QVERIFY(std::abs(m_tracker->nextDelay() - 0.13) < 1e-9);
    m_now += m_tracker->nextDelay();
    m_tracker->tick();
    QCOMPARE(m_tracker->openness(), 1.0);
    // Pointer movement brings back the full rate.
    step(0.2, 2);
    m_pointer += QPointF(50, 0);
    step(0.2);
    QCOMPARE(m_tracker->nextDelay(), EyeTracker::busyInterval);
}

void EyeTrackerTest::readsThePointerOnlyAfterItMoves_data()
{
    QTest::addColumn<bool>("watch");  // the display can tell when the pointer moves
    QTest::addColumn<QPointF>("move"); // where the pointer goes once the face rests
    QTest::addColumn<int>("reads");    // pointer reads over six resting ticks; -1: some
    QTest::newRow("still, watched") << true << QPointF() << 0;
    QTest::newRow("still, unwatched") << false << QPointF() << 6;
    QTest::newRow("moved, watched") << true << QPointF(110, 0) << -1;
    QTest::newRow("moved, unwatched") << false << QPointF(110, 0) << 6;
}

void EyeTrackerTest::readsThePointerOnlyAfterItMoves()
{
    QFETCH(bool, watch);
    QFETCH(QPointF, move);
    QFETCH(int, reads);
    m_settings->setBallFidgets(false);
    bool watching = false;
    m_tracker->watchPointer = [&watching, watch](bool on) { return watching = on && watch; };
    step(1.0 / 30, 30); // settles, asks for the watch, then confirms the pointer still
    QCOMPARE(watching, watch);
    QCOMPARE(m_tracker->nextDelay(), EyeTracker::restingInterval);

    QSignalSpy gaze(m_tracker.get(), &EyeTracker::gazeChanged);
    QSignalSpy openness(m_tracker.get(), &EyeTracker::opennessChanged);
    const int before = m_tracker->pointerReads();
    if (!move.isNull()) {
        m_pointer += move;
        if (watching) {
            watching = false; // the watch reports one move and stops
            m_tracker->pointerMoved();
        }
    }
    step(1.0 / 3, 6); // before the first blink, 3 s after start
    if (reads >= 0)
        QCOMPARE(m_tracker->pointerReads() - before, reads);
    else
        QVERIFY(m_tracker->pointerReads() > before);
    QCOMPARE(openness.count(), 0);
    if (move.isNull()) {
        // Nothing to redraw the face for.
        QCOMPARE(gaze.count(), 0);
    } else {
        QVERIFY(gaze.count() > 0);
        QVERIFY2(m_tracker->gaze().x() > 0.3, qPrintable(QString::number(m_tracker->gaze().x())));
    }
}

void EyeTrackerTest::confirmsThePointerStillAfterAsking()
{
    // A move made just before the display takes the request is never
    // reported: the read on the tick after asking still catches it.
    m_settings->setBallFidgets(false);
    bool watching = false;
    m_tracker->watchPointer = [&watching](bool on) { return watching = on; };
    m_tracker->tick();
    while (!watching)
        step(1.0 / 30);
    m_pointer += QPointF(110, 0);
    const int before = m_tracker->pointerReads();
    step(1.0 / 3);
    QCOMPARE(m_tracker->pointerReads(), before + 1);
    QCOMPARE(m_tracker->nextDelay(), EyeTracker::busyInterval);
    step(1.0 / 30, 60);
    QVERIFY(m_tracker->gaze().x() > 0.45);
}

void EyeTrackerTest::expressionRestsAfterItsFidget()
{
    m_settings->setBallFidgets(false);
    m_tracker->play(BallFidget::bounce);
    const double end = m_now + BallFidgets::duration(BallFidget::bounce);
    while (m_now < end)
        step(1.0 / 30);
    QVERIFY(m_tracker->expression());
    // The face stands still until the expression goes, and a tick lands on
    // that moment.
    step(1.0 / 30);
    QCOMPARE(m_tracker->nextDelay(), EyeTracker::restingInterval);
    while (m_tracker->expression()) {
        m_now += m_tracker->nextDelay();
        m_tracker->tick();
    }
    QVERIFY(std::abs(m_now - (end + 0.6)) < 1e-9);
}

QTEST_MAIN(EyeTrackerTest)
#include "EyeTrackerTest.moc"
