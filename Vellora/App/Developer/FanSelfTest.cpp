#include "FanSelfTest.h"

#include "Assistant/AssistantModel.h"
#include "Ball/BallHaloWindow.h"
#include "Ball/BallWindowController.h"
#include "Ball/EyeTracker.h"
#include "Ball/FanMenuController.h"
#include "Ball/ScreenSpace.h"
#include "Platform/FloatingPanel.h"
#include "App/Developer/SelfTestKit.h"
#include "Support/SettingsStore.h"

#include <QEventLoop>
#include <QTimer>
#include <QUuid>

#include <cmath>
#include <cstdio>
#include <optional>

namespace vellora {

namespace {

const QStringList titles = {
    QStringLiteral("语音添加会议"), QStringLiteral("会议日程"), QStringLiteral("会议纪要"), QStringLiteral("待办清单"),
    QStringLiteral("灵感日记"),     QStringLiteral("Duo 笔记"), QStringLiteral("我的宇宙"), QStringLiteral("设置"),
    QStringLiteral("隐藏悬浮球"),   QStringLiteral("退出"),
};

using SelfTest::check;
using SelfTest::wait;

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

} // namespace

bool FanSelfTest::run()
{
    const auto visibleFrame = ScreenSpace::mainVisibleFrame();
    if (!visibleFrame) {
        std::fputs("no screen\n", stdout);
        return false;
    }
    const QRectF V = *visibleFrame;
    std::optional<QString> chosen;

    AssistantModel model;
    BallWindowController ball(model, SettingsStore::shared(), [&chosen] { return makeItems(chosen, true); });
    FloatingPanel &panel = ball.panel();
    FanMenuController &fan = ball.fan();
    panel.orderFront();
    ball.halo().attach(panel);
    ball.tracker().start();
    wait(0.2);

    const QList<FloatingPanel *> children = panel.childPanels();
    FloatingPanel *halo = children.isEmpty() ? nullptr : children.first();
    bool passed = check(halo && halo->ignoresMouseEvents(), QStringLiteral("星河是小球的子窗口且不挡鼠标"));

    const struct {
        QString name;
        QPointF origin;
    } positions[] = {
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
        const FanLayout::Result layout = fan.state().layout;

        passed &= check(fan.isOpen() && fan.panel().isVisible(), P + QStringLiteral("：菜单展开"));

        bool inside = true;
        const QRectF grown = V.adjusted(-1, -1, 1, 1);
        for (const QRectF &frame : layout.frames)
            inside &= grown.contains(frame);
        passed &= check(inside, P + QStringLiteral("：抽屉都在屏幕内"));

        const QList<quint64> order = FloatingPanel::stackingOrderFrontToBack();
        const int menuIndex = int(order.indexOf(quint64(fan.panel().winId())));
        const int ballIndex = int(order.indexOf(quint64(panel.winId())));
        passed &= check(menuIndex >= 0 && ballIndex >= 0 && ballIndex < menuIndex,
                        P + QStringLiteral("：菜单在小球下面，不挡小球"),
                        QStringLiteral("菜单 %1 小球 %2").arg(menuIndex).arg(ballIndex));

        const QRectF haloFrame = halo ? ScreenSpace::frame(*halo) : QRectF();
        const QPointF ballCentre = ScreenSpace::frame(panel).center();
        passed &= check(std::abs(haloFrame.center().x() - ballCentre.x()) < 1
                            && std::abs(haloFrame.center().y() - ballCentre.y()) < 1,
                        P + QStringLiteral("：星河跟着小球"));

        const double s = layout.side == FanLayout::Side::right ? 1 : -1;
        QPointF point;
        if (layout.frames.size() >= 5)
            point = layout.rotated(4, {(layout.frames[4].width() / 2 - 8) * s, 0});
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
        fan.click({V.center().x() + 600 * s, V.center().y()});
        wait(0.3);
        passed &= check(!fan.panel().isVisible() && !chosen, P + QStringLiteral("：点外面收起且不执行"));
    }

    fan.close(false);
    ball.halo().detach();
    panel.orderOut();
    const bool last = check(halo && !halo->isVisible(), QStringLiteral("隐藏小球时星河也隐藏"));
    return passed && last;
}

} // namespace vellora
