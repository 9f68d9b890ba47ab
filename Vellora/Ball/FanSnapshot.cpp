/*
 * Renders the fan menu to PNG pictures in a directory, one per scene, without opening a window.
 * Each scene gets its own model, tracker and menu state, while the items and the shared settings
 * serve them all. Backdrop, ball, halo and drawers are painted in that order onto one image, so
 * the drawers lie on top. The menu's times are set relative to one moment, which is also the
 * moment drawn.
 */
#include "Ball/FanSelfTest.h"

#include "Assistant/AssistantModel.h"
#include "Ball/BallClock.h"
#include "Ball/BallHaloWindow.h"
#include "Ball/BallView.h"
#include "Ball/EyeTracker.h"
#include "Ball/FanMenuView.h"
#include "Support/SettingsStore.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

#include <cstdio>

namespace vellora {

namespace {

struct Scene {
    QString name;
    bool dark;
    std::optional<int> hovered;
};

// Ids are fresh on each call, so run() calls this once and hands the same list to each scene.
QList<FanItem> snapshotItems()
{
    struct Row {
        const char *icon;
        QString title;
        bool gap;
        std::optional<QString> shortcut;
    };
    const Row rows[] = {
        {"mic", QStringLiteral("语音添加会议"), true, {}},
        {"calendar", QStringLiteral("会议日程"), false, {}},
        {"doc.text", QStringLiteral("会议纪要"), false, {}},
        {"checklist", QStringLiteral("待办清单"), false, {}},
        {"sparkles", QStringLiteral("灵感日记"), false, {}},
        {"square.and.pencil", QStringLiteral("Duo 笔记"), false, {}},
        {"circle.hexagongrid", QStringLiteral("我的宇宙"), true, {}},
        {"gearshape", QStringLiteral("设置"), false, QStringLiteral("Ctrl+,")},
        {"eye.slash", QStringLiteral("隐藏悬浮球"), false, {}},
        {"power", QStringLiteral("退出"), false, QStringLiteral("Ctrl+Q")},
    };
    QList<FanItem> items;
    for (const Row &row : rows) {
        FanItem item;
        item.id = QUuid::createUuid();
        item.icon = QString::fromLatin1(row.icon);
        item.title = row.title;
        item.gapAfter = row.gap;
        item.shortcut = row.shortcut;
        item.action = [] {};
        items.append(item);
    }
    return items;
}

} // namespace

void FanSnapshot::run(const QString &path)
{
    QDir().mkpath(path);
    const QList<FanItem> items = snapshotItems();
    // The number is an index into the rows above: 4 hovers the "sparkles" drawer, 6 the
    // "circle.hexagongrid" one, which has a gap after it.
    const Scene scenes[] = {
        {QStringLiteral("fan-hover"), false, 4},
        {QStringLiteral("fan-hover-dark"), true, 6},
        {QStringLiteral("fan-open"), false, std::nullopt},
    };
    const QRectF sceneRect(0, 0, 520, 500);
    const QPointF ballCenter(420, 230);
    SettingsStore &settings = SettingsStore::shared();

    for (const Scene &scene : scenes) {
        AssistantModel model;
        model.setBallHovering(true);
        model.setMenuOpen(true);
        EyeTracker tracker(model, settings);
        tracker.setPose(1.0, {-0.7, 0.1}, 1.0, std::nullopt);

        FanMenuState state;
        state.frame = sceneRect;
        state.ballCenter = ballCenter;
        state.items = items;
        QList<QSizeF> sizes(items.size(), QSizeF(138, 30));
        // {0, 6} are the indices of the rows with a gap in snapshotItems(); adding or moving rows
        // there means changing them here too.
        state.layout = FanLayout::compute(ballCenter, state.ballRadius, sizes, {0, 6}, sceneRect, 5, 9, 20, 40, 16, 8);
        const double now = monotonicNow();
        state.openedAt = now - 2;
        state.setHovered(scene.hovered);
        // Must follow setHovered(), which stamps hoverSince itself when the index changes and
        // would overwrite this value.
        state.hoverSince = now - 0.25;

        BallView ball(model, tracker, settings);
        BallHaloView halo(model, settings, false);
        FanMenuView fan(state, settings);
        // The view's own clock is frozen at the moment passed to paintMenu(), so both agree.
        fan.clock = [now] { return now; };

        // 520 by 500 units at ratio 2. The pixels start undefined; the opaque backdrop below
        // covers them all.
        QImage image(QSize(1040, 1000), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient background(sceneRect.topLeft(), sceneRect.bottomRight());
        background.setColorAt(0, scene.dark ? QColor(43, 50, 64) : QColor(201, 214, 230));
        background.setColorAt(1, scene.dark ? QColor(20, 23, 31) : QColor(233, 227, 216));
        p.fillRect(sceneRect, background);
        // Scene coordinates run upward and the painter's downward: y 230 becomes 500 - 230 = 270.
        const QPointF viewCentre(ballCenter.x(), sceneRect.height() - ballCenter.y());
        ball.paintBall(p, viewCentre);
        p.save();
        p.translate(viewCentre - QPointF(BallHaloView::side / 2, BallHaloView::side / 2));
        // The halo follows the stored settings, so the pictures can differ between two setups.
        if (settings.ballHalo() && settings.visualEffects())
            halo.draw(p, BallHaloView::side, 40, halo.energy());
        p.restore();
        fan.paintMenu(p, now);
        p.end();
        image.save(QDir(path).filePath(scene.name + QStringLiteral(".png")), "PNG");
    }
    const QString line = QStringLiteral("fan -> ") + QFileInfo(path).absoluteFilePath() + u'\n';
    std::fputs(line.toUtf8().constData(), stdout);
}

} // namespace vellora
