/*
 * Drives BalloonEggController through holding, waiting, deflating, bursting and ending, and checks
 * what this does to the ball's panel and to the overlay window. One ManualTimerSource supplies
 * both the timers and the clock, so a balloon only moves on when a case calls advance. A case
 * starts with beginHold, or jumps to a burst with debugShow, then reads the model for phase,
 * progress and puffs. Real mouse events come in only in the overlay case.
 */
#include "Assistant/AssistantModel.h"
#include "Ball/BallWindowController.h"
#include "Ball/BalloonEggController.h"
#include "Ball/BalloonEggView.h"
#include "Platform/FloatingPanel.h"
#include "Support/SettingsStore.h"
#include "Support/TimerSource.h"

#include <QApplication>
#include <QMouseEvent>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace vellora;
using namespace Qt::StringLiterals;
using Phase = BalloonEggModel::Phase;
using Effect = BalloonEgg::Effect;

// The balloon's state machine on a real ball window, offscreen, with time
// moved by hand.
class BalloonEggControllerTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs init before and cleanup after every case, so each starts with a fresh
    // controller and no memory of earlier effects.
    void init();
    void cleanup();
    void heldPressBurstsAndGivesTheBallBack();
    void releaseDeflatesAfterTheWait();
    void pressDuringWaitResumesWithOnePuff();
    void pressDuringBurstIsIgnored();
    void hiddenBallStartsNothing();
    void burstsNeverRepeatAnEffect();
    void endCancelsTheLastBurstsPendingWork();
    void overlayTakesOnlyPressesOnTheBalloon();

private:
    // Advances in small steps until the phase is reached; the time it took.
    double advanceUntil(Phase phase, double limit);

    // Declared in the order init builds them: the later objects are constructed from references to
    // the earlier ones.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<SettingsStore> m_settings;
    std::unique_ptr<AssistantModel> m_model;
    std::unique_ptr<BallWindowController> m_ball;
    std::unique_ptr<ManualTimerSource> m_timers;
    std::unique_ptr<BalloonEggController> m_egg;
    QStringList m_sounds;
};

void BalloonEggControllerTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_settings = std::make_unique<SettingsStore>(
        std::make_unique<QSettings>(m_dir->filePath(u"prefs.conf"_s), QSettings::IniFormat));
    m_model = std::make_unique<AssistantModel>();
    m_ball = std::make_unique<BallWindowController>(*m_model, *m_settings, [] { return QList<FanItem>(); });
    // The ball has to be on screen, because a hold on a hidden ball starts nothing.
    m_ball->panel().orderFront();
    m_timers = std::make_unique<ManualTimerSource>();
    // The clock lambda keeps this raw pointer, so the timer source must outlive the controller.
    ManualTimerSource *timers = m_timers.get();
    m_egg = std::make_unique<BalloonEggController>(*m_ball, *m_settings, *timers, [timers] { return timers->now(); });
    m_sounds.clear();
    m_egg->playSound = [this](const QString &name) { m_sounds.append(name); };
}

void BalloonEggControllerTest::cleanup()
{
    // The reverse of init. The controller goes first, as it was built on the ball, the settings
    // and the timers; the settings go before the folder that holds their file.
    m_egg.reset();
    m_timers.reset();
    m_ball.reset();
    m_model.reset();
    m_settings.reset();
    m_dir.reset();
}

double BalloonEggControllerTest::advanceUntil(Phase phase, double limit)
{
    // The result is a multiple of the 0.01 s step, and 0 if the phase is already reached. Reaching
    // the limit is no failure here, so callers check the time or the state themselves.
    const double start = m_timers->now();
    while (m_egg->model().phase() != phase && m_timers->now() - start < limit)
        m_timers->advance(0.01);
    return m_timers->now() - start;
}

void BalloonEggControllerTest::heldPressBurstsAndGivesTheBallBack()
{
    // The effect is fixed because the 26 pieces checked below belong to it.
    m_egg->forcedEffect = Effect::kiss;
    m_egg->beginHold();
    QCOMPARE(m_egg->model().phase(), Phase::inflating);
    // The ball is made transparent and deaf to input, not ordered out, while the overlay shows the
    // balloon.
    QCOMPARE(m_ball->panel().windowOpacity(), 0.0);
    QVERIFY(!m_ball->panel().takesInput());
    QVERIFY(m_egg->window());

    const double took = advanceUntil(Phase::burst, 10);
    QVERIFY2(took > 3.3 && took < 3.6, qPrintable(QString::number(took)));
    QCOMPARE(m_egg->model().effect(), Effect::kiss);
    QCOMPARE(m_egg->model().pieces().size(), 26);
    QCOMPARE(m_sounds, QStringList{u"Purr"_s});
    // During the burst every click passes through the overlay.
    QVERIFY(!m_egg->window()->takesInput());
    QCOMPARE(m_egg->model().center(), QPointF(m_egg->window()->width() / 2.0, m_egg->window()->height() / 2.0));

    QCOMPARE(advanceUntil(Phase::idle, 10) > 4.5, true);
    QVERIFY(!m_egg->window());
    QCOMPARE(m_ball->panel().windowOpacity(), 1.0);
    QVERIFY(m_ball->panel().takesInput());
    QVERIFY(m_egg->model().pieces().isEmpty());
}

void BalloonEggControllerTest::releaseDeflatesAfterTheWait()
{
    m_egg->beginHold();
    while (m_egg->model().progress() < 0.5)
        m_timers->advance(0.01);
    m_egg->endHold();
    // Read after the release: 1.5 s is still inside the 1.6 s wait, so the progress must match
    // exactly.
    const double held = m_egg->model().progress();
    m_timers->advance(1.5);
    QCOMPARE(m_egg->model().progress(), held);
    // With held at 0.5 the whole way down is 1.6 + 0.5 / 0.45 = 2.71 s; 1.5 s of it has passed, so
    // about 1.21 s should remain.
    const double took = advanceUntil(Phase::idle, 10);
    // Still for 1.6 s after the release, then 0.45 a second.
    QVERIFY2(std::abs(1.5 + took - (1.6 + held / 0.45)) < 0.1, qPrintable(QString::number(took)));
    QCOMPARE(m_ball->panel().windowOpacity(), 1.0);
    // Back at idle, no timer may be left running.
    QCOMPARE(m_timers->pendingCount(), 0);
}

void BalloonEggControllerTest::pressDuringWaitResumesWithOnePuff()
{
    m_egg->beginHold();
    m_timers->advance(1.5);
    m_egg->endHold();
    m_timers->advance(2.0); // 0.4 s into the deflation
    // The deflation has taken about 0.4 × 0.45 = 0.18 off by now; the new press must go on from
    // what is left.
    const double progress = m_egg->model().progress();
    const int puffs = m_egg->model().puff();
    m_egg->beginHold();
    QCOMPARE(m_egg->model().puff(), puffs + 1);
    QVERIFY(m_egg->holding());
    m_timers->advance(0.1);
    QVERIFY(m_egg->model().progress() > progress);
}

void BalloonEggControllerTest::pressDuringBurstIsIgnored()
{
    // Goes straight to the burst, without a hold or any time passing.
    m_egg->debugShow(1, 0.0, Effect::zombie);
    QCOMPARE(m_egg->model().phase(), Phase::burst);
    QCOMPARE(m_egg->model().zombies().size(), 7);
    const int puffs = m_egg->model().puff();
    m_egg->beginHold();
    QCOMPARE(m_egg->model().phase(), Phase::burst);
    QVERIFY(!m_egg->holding());
    QCOMPARE(m_egg->model().puff(), puffs);
}

void BalloonEggControllerTest::hiddenBallStartsNothing()
{
    m_ball->panel().orderOut();
    m_egg->beginHold();
    QCOMPARE(m_egg->model().phase(), Phase::idle);
    QVERIFY(!m_egg->window());
}

void BalloonEggControllerTest::burstsNeverRepeatAnEffect()
{
    QList<Effect> seen;
    for (int i = 0; i < 10; ++i) {
        // Without a given effect the controller picks one itself. It has to remember the last pick
        // across end(), as only neighbouring picks are compared; an effect may return later.
        m_egg->debugShow(1, 0.0, std::nullopt);
        seen.append(m_egg->model().effect());
        m_egg->end();
    }
    for (int i = 1; i < seen.size(); ++i)
        QVERIFY(seen[i] != seen[i - 1]);
}

void BalloonEggControllerTest::endCancelsTheLastBurstsPendingWork()
{
    // A burst already scheduled when the egg is ended must not pop the next balloon.
    m_egg->beginHold();
    // Nobody calls endHold here: the hold ends by itself at full size, with the phase still
    // inflating and the burst pending. That is the moment to end the egg.
    while (m_egg->holding())
        m_timers->advance(0.01);
    QCOMPARE(m_egg->model().phase(), Phase::inflating);
    m_egg->end();
    m_egg->beginHold();
    // A full inflation takes over 3.3 s, so a burst within 0.3 s could only come from the first
    // balloon.
    m_timers->advance(0.3);
    QCOMPARE(m_egg->model().phase(), Phase::inflating);
    m_egg->end();

    // Nor may the ball's fade-in of an ended burst show the ball beside a new balloon.
    m_egg->debugShow(1, 0.0, Effect::confetti);
    m_timers->advance(1.0);
    m_egg->end();
    m_egg->beginHold();
    m_timers->advance(0.5);
    // Advancing m_timers does not run the Qt event loop, so real time passes too, giving anything
    // driven by it a chance to raise the opacity.
    QTest::qWait(60);
    QCOMPARE(m_ball->panel().windowOpacity(), 0.0);
    QCOMPARE(m_egg->model().phase(), Phase::inflating);
}

void BalloonEggControllerTest::overlayTakesOnlyPressesOnTheBalloon()
{
    m_egg->beginHold();
    // Releasing at once leaves the balloon in its wait: the overlay is up but nothing is held, so
    // the press below has a hold to resume.
    m_egg->endHold();
    FloatingPanel *window = m_egg->window();
    QVERIFY(window);
    // From screen to overlay coordinates: a ball centre at (500, 400) in a window at (300, 250)
    // gives (200, 150).
    const QPointF ball = QRectF(m_ball->panel().geometry()).center() - window->geometry().topLeft();
    // Picks the corner away from the ball, 20 points in from both edges: in a window 600 wide, a
    // ball at x 400 gives x 20.
    const QPointF far(ball.x() > window->width() / 2.0 ? 20 : window->width() - 20,
                      ball.y() > window->height() / 2.0 ? 20 : window->height() - 20);
    QVERIFY(m_egg->isOnBalloon(ball));
    QVERIFY(!m_egg->isOnBalloon(far));
    // The window's input shape and the controller's own test must agree, or clicks would be lost
    // or swallowed beside the balloon.
    QVERIFY(window->inputShapeContains(ball));
    QVERIFY(!window->inputShapeContains(far));

    // A press on the balloon continues the hold, once per press.
    BalloonEggView *view = m_egg->view();
    const int puffs = m_egg->model().puff();
    QTest::mousePress(view, Qt::LeftButton, {}, ball.toPoint());
    QVERIFY(m_egg->holding());
    // Dragging with the button down must not count as another press, so the puffs grow by one in
    // all.
    QTest::mouseMove(view, (ball + QPointF(3, 0)).toPoint());
    QCOMPARE(m_egg->model().puff(), puffs + 1);
    QTest::mouseRelease(view, Qt::LeftButton, {}, ball.toPoint());
    QVERIFY(!m_egg->holding());
    // This event goes directly to the view, past the window's input shape, so the press has to be
    // refused by position as well.
    QTest::mousePress(view, Qt::LeftButton, {}, far.toPoint());
    QVERIFY(!m_egg->holding());
    QTest::mouseRelease(view, Qt::LeftButton, {}, far.toPoint());

    // The window pointer was fetched earlier, so this relies on debugShow keeping the overlay that
    // is already open.
    m_egg->debugShow(1, 0.0, Effect::poop);
    QVERIFY(!m_egg->isOnBalloon(ball));
    QVERIFY(!window->inputShapeContains(ball));
}

QTEST_MAIN(BalloonEggControllerTest)
#include "BalloonEggControllerTest.moc"
