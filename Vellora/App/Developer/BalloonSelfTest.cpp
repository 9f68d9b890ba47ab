/*
 * Exercises the balloon over a real ball window and saves pictures of its overlay. Both entry
 * points set up the same Stage, which puts the ball and halo on the desktop and clears them away
 * in its destructor. The test sends synthetic mouse events to the ball's view, waits while the
 * controller's phases run in real time, then compares phase, opacity and click count. A failed
 * check only lowers the result, so the later steps still run. The snapshot run skips the mouse and
 * puts the controller straight into chosen moments.
 */
#include "BalloonSelfTest.h"

#include "Assistant/AssistantModel.h"
#include "Ball/BallHaloWindow.h"
#include "Ball/BallWindowController.h"
#include "Ball/BalloonEggController.h"
#include "Ball/EyeTracker.h"
#include "Ball/FanMenuController.h"
#include "Platform/FloatingPanel.h"
#include "App/Developer/SelfTestKit.h"
#include "Support/SettingsStore.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPixmap>

#include <cstdio>
#include <optional>

namespace vellora::BalloonSelfTest {

namespace {

using SelfTest::check;
using SelfTest::wait;
using Phase = BalloonEggModel::Phase;

// A press or release at the ball panel's centre, handed straight to the
// ball's hosting view.
void send(BallWindowController &ball, QEvent::Type type)
{
    BallHostingView &view = ball.hosting();
    if (!view.window())
        return;
    // The position is given three times, as local, scene and global; the view's own centre serves
    // for the first two.
    const QPointF local = QRectF(view.rect()).center();
    const QPointF global = QPointF(view.mapToGlobal(local.toPoint()));
    // Qt reports the buttons still held after the event, so a release carries the left button as
    // its cause but none as held.
    QMouseEvent event(type, local, local, global, Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::MouseButtons(Qt::LeftButton) : Qt::NoButton,
                      Qt::NoModifier);
    // Delivered synchronously: the view's handlers have run by the time this returns, so a check
    // may follow directly.
    QApplication::sendEvent(&view, &event);
}

} // namespace

// A real ball on the desktop with its halo and eye tracker, and a balloon
// controller over it; put away again at the end of the run.
struct Stage {
    // The order of these members matters. The ball refers to the model and the balloon to the
    // ball, so they are built in this order and destroyed in reverse. The fan's provider returns
    // an empty list, as no fan entries are needed here.
    AssistantModel model;
    BallWindowController ball{model, SettingsStore::shared(), [] { return QList<FanItem>(); }};
    FloatingPanel &panel = ball.panel();
    BalloonEggController egg{ball};

    Stage()
    {
        panel.orderFront();
        ball.halo().attach(panel);
        ball.tracker().start();
    }
    ~Stage()
    {
        // Runs while all members are still alive. The balloon is ended first, since it works on
        // the ball's panel, and the halo is taken off that panel before both are ordered out.
        egg.end();
        ball.fan().close(false);
        panel.removeChildPanel(&ball.halo().panel());
        ball.halo().panel().orderOut();
        panel.orderOut();
    }
};

bool run()
{
    Stage stage;
    AssistantModel &model = stage.model;
    BallWindowController &ball = stage.ball;
    FloatingPanel &panel = stage.panel;
    BalloonEggController &egg = stage.egg;
    BalloonEggModel &state = egg.model();
    int clicks = 0;
    // Routes the ball's long press to the balloon: true as the hold begins, false as it ends.
    ball.onLongPress = [&egg](bool began) {
        if (began)
            egg.beginHold();
        else
            egg.endHold();
    };
    ball.hosting().onClick = [&clicks] { ++clicks; };
    bool passed = true;

    // Held for 0.2 seconds, which has to stay below the long press: the balloon remains idle and
    // the click counter goes from 0 to 1.
    send(ball, QEvent::MouseButtonPress);
    wait(0.2);
    send(ball, QEvent::MouseButtonRelease);
    wait(0.3);
    passed &= check(state.phase() == Phase::idle && clicks == 1, QStringLiteral("短按小球不触发彩蛋，照常算单击"));

    send(ball, QEvent::MouseButtonPress);
    // Long enough for the hold to be recognised, yet short enough that the balloon is still
    // inflating when it is checked.
    wait(1.1);
    passed &= check(state.phase() == Phase::inflating, QStringLiteral("长按小球：开始吹气球"));
    passed &= check(panel.windowOpacity() == 0, QStringLiteral("气球接替小球（小球隐藏）"));
    passed &= check(!model.ballPressed(), QStringLiteral("长按时小球不算按下"));
    send(ball, QEvent::MouseButtonRelease);
    // The counter still holds the 1 from the short press, so an unchanged 1 shows that the long
    // press added no click.
    passed &= check(clicks == 1, QStringLiteral("长按松手不算单击"));
    wait(4.6);
    passed &= check(state.phase() == Phase::idle && panel.windowOpacity() == 1,
                    QStringLiteral("松手：泄完气，小球回来"));

    // Each effect is forced in turn and the press is held until the balloon bursts by itself. The
    // release and a further hold during the burst must leave the phase alone. Half a second beyond
    // the effect's own duration is allowed for the ball to come back.
    for (BalloonEgg::Effect effect : BalloonEgg::allCases) {
        const QString name = BalloonEgg::rawValue(effect);
        wait(0.3);
        egg.forcedEffect = effect;
        send(ball, QEvent::MouseButtonPress);
        wait(4.4);
        passed &= check(state.phase() == Phase::burst && state.effect() == effect && egg.window(),
                        QStringLiteral("一直按着：吹爆（") + name + QStringLiteral("）"));
        send(ball, QEvent::MouseButtonRelease);
        egg.beginHold();
        passed &= check(state.phase() == Phase::burst, QStringLiteral("爆炸中再按不理"));
        egg.endHold();
        wait(BalloonEgg::duration(effect) + 0.5);
        passed &= check(state.phase() == Phase::idle && !egg.window() && panel.windowOpacity() > 0.99,
                        name + QStringLiteral(" 放完收场，小球恢复"));
    }

    egg.forcedEffect.reset();
    QList<BalloonEgg::Effect> seen;
    for (int i = 0; i < 3; ++i) {
        // Full size and a burst at zero seconds with no effect named, so the controller picks one
        // itself.
        egg.debugShow(1, 0.0, std::nullopt);
        egg.forcedEffect.reset();
        seen.append(state.effect());
        egg.end();
    }
    // Only neighbours are compared: confetti, kiss, confetti passes, while confetti, confetti,
    // kiss fails.
    passed &= check(seen[0] != seen[1] && seen[1] != seen[2], QStringLiteral("随机效果不连续重复"));

    // A short hold leaves a partly blown balloon, and the overlay is examined right after the
    // release, before it has had time to deflate.
    egg.beginHold();
    wait(0.8);
    egg.endHold();
    if (FloatingPanel *overlay = egg.window()) {
        // The ball's centre is in desktop coordinates; subtracting the overlay's corner makes it
        // local to the overlay.
        const QPointF inside = QRectF(panel.geometry()).center() - QPointF(overlay->geometry().topLeft());
        // Picks a point 20 pixels from the edge on the far side of each axis. In an overlay 400
        // wide, a ball at x 300 gives 20 and one at x 100 gives 380.
        const QPointF outside(inside.x() > overlay->width() / 2.0 ? 20 : overlay->width() - 20,
                              inside.y() > overlay->height() / 2.0 ? 20 : overlay->height() - 20);
        passed &= check(overlay->inputShapeContains(inside), QStringLiteral("吹气时按住气球能接着吹"));
        passed &= check(!overlay->inputShapeContains(outside), QStringLiteral("气球以外的地方点击穿透到桌面"));
    } else {
        passed &= check(false, QStringLiteral("吹气时有气球窗口"));
    }

    egg.end();
    check(passed, passed ? QStringLiteral("气球彩蛋正常") : QStringLiteral("气球彩蛋有问题"));
    return passed;
}

} // namespace vellora::BalloonSelfTest

namespace vellora::BalloonSnapshot {

// Saves one PNG per moment into the folder, creating it if needed. A moment without an overlay
// produces no picture and no message.
void run(const QString &path)
{
    using Effect = BalloonEgg::Effect;
    struct Moment {
        const char *name;
        double progress;
        // Seconds since the burst; empty means the balloon is still whole.
        std::optional<double> burstAfter;
        std::optional<Effect> effect;
    };
    const Moment moments[] = {
        {"0", 0, std::nullopt, std::nullopt},
        {"2", 0.5, std::nullopt, std::nullopt},
        {"4", 0.97, std::nullopt, std::nullopt},
        {"confetti-2s", 1, 2.0, Effect::confetti},
        {"poop-0.3s", 1, 0.3, Effect::poop},
        {"poop-2s", 1, 2.0, Effect::poop},
        {"kiss-0.5s", 1, 0.5, Effect::kiss},
        {"kiss-1.6s", 1, 1.6, Effect::kiss},
        {"zombie-1.2s", 1, 1.2, Effect::zombie},
        {"zombie-2.9s", 1, 2.9, Effect::zombie},
        {"zombie-3.4s", 1, 3.4, Effect::zombie},
    };

    QDir().mkpath(path);
    const QDir folder(path);
    {
        // The stage lives in its own block, so its windows are put away before the result line is
        // printed.
        BalloonSelfTest::Stage stage;
        BalloonEggController &egg = stage.egg;
        // Without a burst the same overlay stays up and only its size
        // changes; the next moment bursts that balloon.
        for (const Moment &moment : moments) {
            egg.debugShow(moment.progress, moment.burstAfter, moment.effect);
            SelfTest::wait(0.5);
            if (FloatingPanel *overlay = egg.window())
                overlay->grab().save(
                    folder.filePath(QStringLiteral("balloon-%1.png").arg(QLatin1String(moment.name))), "PNG");
            if (moment.burstAfter)
                egg.end();
        }
    }
    const QString line = QStringLiteral("balloon -> ") + QFileInfo(path).absoluteFilePath() + u'\n';
    std::fputs(line.toUtf8().constData(), stdout);
    std::fflush(stdout);
}

} // namespace vellora::BalloonSnapshot
