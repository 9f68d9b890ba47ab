/*
 * Exercises the floating ball, its halo, the fan menu and the bubble as real windows on the
 * screen. The first pass puts the ball at five places, opens the fan directly and checks its
 * layout, its stacking and what a click chooses; the second repeats the places with pointer clicks
 * through the X server while a bubble is showing. Every action is followed by a wait before its
 * outcome is read, so the steps depend on their order. Menu actions report through one shared
 * optional title, and frames are kept with y pointing up.
 */
#include "FanSelfTest.h"

#include "Assistant/AssistantModel.h"
#include "Ball/BallHaloWindow.h"
#include "Ball/BallWindowController.h"
#include "Ball/EyeTracker.h"
#include "Ball/FanMenuController.h"
#include "Ball/ScreenSpace.h"
#include "Bubble/BubbleWindowController.h"
#include "Platform/FloatingPanel.h"
#include "App/Developer/SelfTestKit.h"
#include "Support/SettingsStore.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QUuid>

#include <cmath>
#include <cstdio>
#include <optional>

namespace vellora {

namespace {

// The order counts: run clicks the entry at index 4 and expects its title, and makeItems puts the
// gaps after indexes 0 and 6.
const QStringList titles = {
    QStringLiteral("语音添加会议"), QStringLiteral("会议日程"), QStringLiteral("会议纪要"), QStringLiteral("待办清单"),
    QStringLiteral("灵感日记"),     QStringLiteral("Duo 笔记"), QStringLiteral("我的宇宙"), QStringLiteral("设置"),
    QStringLiteral("隐藏悬浮球"),   QStringLiteral("退出"),
};

using SelfTest::check;
using SelfTest::wait;

// Each action keeps a reference to the caller's optional, which must therefore outlive the items;
// the title is copied into the action.
QList<FanItem> makeItems(std::optional<QString> &chosen, bool withGaps)
{
    QList<FanItem> items;
    for (int i = 0; i < titles.size(); ++i) {
        FanItem item;
        item.id = QUuid::createUuid();
        item.icon = QStringLiteral("circle");
        item.title = titles[i];
        item.gapAfter = withGaps && (i == 0 || i == 6);
        item.action = [&chosen, title = titles[i]] { chosen = title; };
        items.append(item);
    }
    return items;
}

struct Position {
    QString name;
    QPointF origin; // lower-left corner, y up
};

// Where one panel stands in the X server's stacking, front first; -1 when
// it is not on screen.
int depth(const QList<quint64> &order, const FloatingPanel &panel)
{
    // A smaller number is nearer the front. Since -1 would also compare as smaller, callers check
    // for >= 0 as well as for the order.
    const quint64 window = panel.screenWindow();
    return window ? int(order.indexOf(window)) : -1;
}

// A click on the ball shows a bubble (as the conversation does) and a right
// click then opens the fan, both through the X server, so the window manager
// sees them as a user's clicks and raises the ball on them. The fan opens
// over the bubble, directly under the ball, whose halo stays above it; once
// an outside click has closed the fan the bubble is in front of ball and
// halo again.
bool fanOverBubble(BallWindowController &ball, AssistantModel &model, const QRectF &V,
                   const QList<Position> &positions)
{
    BubbleWindowController bubble(&model, nullptr, &ball.panel());
    FloatingPanel &bubblePanel = *bubble.panel();
    FanMenuController &fan = ball.fan();
    FloatingPanel &halo = ball.halo().panel();
    MessageBubble message;
    message.icon = QStringLiteral("checkmark");
    message.title = QStringLiteral("已创建");
    message.text = QStringLiteral("明天 15:00 产品评审会，提前 5 分钟提醒你。");
    const QList<std::pair<QString, BubbleContent>> contents = {
        {QStringLiteral("气泡"), BubbleContent{message}},
        {QStringLiteral("提醒卡片"), BubbleContent{SelfTest::sampleReminder()}},
    };

    bool passed = true;
    for (const auto &[contentName, content] : contents) {
        // Replaced for each kind of content and holding its own copy of it, so that a left click
        // on the ball brings up the bubble under test.
        ball.ballClicked = [&model, content = content] { model.show(content); };
        for (const Position &position : positions) {
            const QString P = position.name + u' ' + contentName;
            ScreenSpace::setOrigin(ball.panel(), position.origin);
            const QPointF centre = ScreenSpace::fromUp(ScreenSpace::frame(ball.panel()).center());
            // Beside the screen edge away from the ball: on neither the fan
            // nor the bubble.
            const QPointF away = ScreenSpace::fromUp(
                {centre.x() > V.center().x() ? V.left() + 4 : V.right() - 4, V.center().y()});
            wait(0.7);
            // Only this click's result is kept. A right click that fails shows up below as a fan
            // that is not open. The resting point is 4 units inside the left edge for a ball right
            // of the middle, otherwise 4 inside the right edge, and it serves again as the outside
            // click.
            const bool clicked = SelfTest::click(centre, 1);
            SelfTest::movePointer(away);
            wait(0.6);
            SelfTest::click(centre, 3);
            SelfTest::movePointer(away);
            wait(0.5);

            // All four depths come from one reading of the stacking, so they can be compared with
            // one another.
            const QList<quint64> order = FloatingPanel::screenOrderFrontToBack();
            const int haloAt = depth(order, halo);
            const int ballAt = depth(order, ball.panel());
            const int fanAt = depth(order, fan.panel());
            const int bubbleAt = depth(order, bubblePanel);
            const QRectF overlap = ScreenSpace::frame(fan.panel()) & ScreenSpace::frame(bubblePanel);
            const QString where = QStringLiteral("星河 %1 小球 %2 菜单 %3 气泡 %4，重叠 %5×%6")
                                      .arg(haloAt)
                                      .arg(ballAt)
                                      .arg(fanAt)
                                      .arg(bubbleAt)
                                      .arg(overlap.width())
                                      .arg(overlap.height());
            // A window can be visible while still nearly transparent, hence the opacity test as
            // well.
            const bool shown = fan.isOpen() && bubblePanel.isVisible() && bubblePanel.windowOpacity() > 0.9;
            // The order halo 0, ball 1, fan 2, bubble 3 passes both checks. The next one wants the
            // fan exactly one place behind the ball, while the halo may be anywhere in front of
            // it. As check is an operand of &=, it runs and reports even after an earlier failure.
            passed &= check(clicked && shown && haloAt >= 0 && ballAt >= 0 && fanAt >= 0 && bubbleAt >= 0
                                && fanAt < bubbleAt,
                            P + QStringLiteral("：右键展开的菜单在气泡上面"), where);
            passed &= check(haloAt >= 0 && haloAt < ballAt && fanAt == ballAt + 1,
                            P + QStringLiteral("：菜单紧挨在小球下面，星河在小球上面"), where);

            SelfTest::click(away, 1);
            wait(0.4);
            const QList<quint64> after = FloatingPanel::screenOrderFrontToBack();
            const int bubbleAfter = depth(after, bubblePanel);
            const int haloAfter = depth(after, halo);
            passed &= check(!fan.panel().isVisible() && bubbleAfter >= 0 && haloAfter >= 0 && bubbleAfter < haloAfter,
                            P + QStringLiteral("：点外面收起菜单后气泡回到星河前面"),
                            QStringLiteral("气泡 %1 星河 %2").arg(bubbleAfter).arg(haloAfter));
            // The bubble has to be gone before the next place, where a new click must bring it up
            // by itself.
            model.hideBubble();
            wait(0.3);
        }
    }
    // The ball outlives this function and its bubble, so the handler is cleared before returning.
    ball.ballClicked = nullptr;
    return passed;
}

} // namespace

bool FanSelfTest::run()
{
    // Having no screen counts as a failure, not as a skipped test.
    const auto visibleFrame = ScreenSpace::mainVisibleFrame();
    if (!visibleFrame) {
        std::fputs("no screen\n", stdout);
        return false;
    }
    const QRectF V = *visibleFrame;
    std::optional<QString> chosen;
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QSize size = screen->geometry().size();
        std::printf("屏幕 %d×%d 点，缩放 %g\n", size.width(), size.height(), screen->devicePixelRatio());
        std::fflush(stdout);
    }

    AssistantModel model;
    // The ball's own provider builds the menu with gaps, while the loop below opens the fan with
    // lists that have none. The optional is declared before the ball because the provider and its
    // items refer to it.
    BallWindowController ball(model, SettingsStore::shared(), [&chosen] { return makeItems(chosen, true); });
    FloatingPanel &panel = ball.panel();
    FanMenuController &fan = ball.fan();
    panel.orderFront();
    ball.halo().attach(panel);
    ball.tracker().start();
    wait(0.2);

    // The halo is taken from the panel's children, so it must have been attached by now. Without
    // children the pointer is null, which later uses allow for.
    const QList<FloatingPanel *> children = panel.childPanels();
    FloatingPanel *halo = children.isEmpty() ? nullptr : children.first();
    bool passed = check(halo && halo->ignoresMouseEvents(), QStringLiteral("星河是小球的子窗口且不挡鼠标"));

    // Origins are lower-left corners. In a visible frame of 1920 × 1040 at (0, 0) they are (1800,
    // 16), (1800, 920), (16, 16), (16, 920) and (908, 468).
    const QList<Position> positions = {
        {QStringLiteral("右下"), {V.right() - 120, V.y() + 16}},
        {QStringLiteral("右上"), {V.right() - 120, V.y() + V.height() - 120}},
        {QStringLiteral("左下"), {V.x() + 16, V.y() + 16}},
        {QStringLiteral("左上"), {V.x() + 16, V.y() + V.height() - 120}},
        {QStringLiteral("中间"), {V.center().x() - 52, V.center().y() - 52}},
    };
    for (const auto &position : positions) {
        const QString &P = position.name;
        ScreenSpace::setOrigin(panel, position.origin);
        fan.open(makeItems(chosen, false), panel, FanMenuController::Mode::sticky);
        wait(0.45);
        // A copy, so the side it records can still be used below, after this menu has closed and
        // another has opened at the same place.
        const FanLayout::Result layout = fan.state().layout;

        passed &= check(fan.isOpen() && fan.panel().isVisible(), P + QStringLiteral("：菜单展开"));

        bool inside = true;
        // One unit of slack on each side, so a frame that overshoots the edge by a fraction still
        // passes.
        const QRectF grown = V.adjusted(-1, -1, 1, 1);
        for (const QRectF &frame : layout.frames)
            inside &= grown.contains(frame);
        passed &= check(inside, P + QStringLiteral("：抽屉都在屏幕内"));

        const QList<quint64> order = FloatingPanel::screenOrderFrontToBack();
        const int menuIndex = int(order.indexOf(fan.panel().screenWindow()));
        const int ballIndex = int(order.indexOf(panel.screenWindow()));
        passed &= check(menuIndex >= 0 && ballIndex >= 0 && ballIndex < menuIndex,
                        P + QStringLiteral("：菜单在小球下面，不挡小球"),
                        QStringLiteral("菜单 %1 小球 %2").arg(menuIndex).arg(ballIndex));

        const QRectF haloFrame = halo ? ScreenSpace::frame(*halo) : QRectF();
        const QPointF ballCentre = ScreenSpace::frame(panel).center();
        passed &= check(std::abs(haloFrame.center().x() - ballCentre.x()) < 1
                            && std::abs(haloFrame.center().y() - ballCentre.y()) < 1,
                        P + QStringLiteral("：星河跟着小球"));

        // The offset handed to rotated lies 8 units short of half the frame's width, towards the
        // fan's side: for a width of 200 it is 92, or -92 when the side is not right. With fewer
        // than five frames the point stays at the origin, and the check below fails on the count.
        const double s = layout.side == FanLayout::Side::right ? 1 : -1;
        QPointF point;
        if (layout.frames.size() >= 5)
            point = layout.rotated(4, {(layout.frames[4].width() / 2 - 8) * s, 0});
        // Cleared first, so that a title left from an earlier place cannot pass for this click's
        // result.
        chosen.reset();
        fan.click(point);
        wait(0.3);
        passed &= check(layout.frames.size() >= 5 && chosen == titles[4],
                        P + QStringLiteral("：点到“") + titles[4] + QStringLiteral("”"),
                        QStringLiteral("实际：") + chosen.value_or(QStringLiteral("无")));
        passed &= check(!fan.panel().isVisible(), P + QStringLiteral("：选完收起"));

        fan.open(makeItems(chosen, false), panel, FanMenuController::Mode::sticky);
        wait(0.3);
        chosen.reset();
        // 600 units from the middle of the screen towards the fan's side. The check needs both the
        // menu hidden and no title recorded, so closing by running an entry would fail.
        fan.click({V.center().x() + 600 * s, V.center().y()});
        wait(0.3);
        passed &= check(!fan.panel().isVisible() && !chosen, P + QStringLiteral("：点外面收起且不执行"));
    }

    passed &= fanOverBubble(ball, model, V, positions);

    fan.close(false);
    ball.halo().detach();
    panel.orderOut();
    // Still reads the halo through the pointer taken at the start, so detaching must leave that
    // panel alive.
    const bool last = check(halo && !halo->isVisible(), QStringLiteral("隐藏小球时星河也隐藏"));
    return passed && last;
}

} // namespace vellora
