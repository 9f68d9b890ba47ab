/*
 * Renders a fixed ten-entry fan menu beside the ball in three scenes and saves each as a PNG. For
 * every scene, run builds a fresh model, tracker and menu state, sets pose, layout and hover by
 * hand, and passes them by reference to a FanScene window. It then lets the event loop run for 400
 * ms and grabs the widget. FanScene paints gradient, ball, halo and menu in one paint event
 * through the views' own drawing methods, so the views themselves stay hidden. The state has to be
 * complete before the window is shown and must outlive it.
 */
#include "App/Developer/FanSelfTest.h"

#include "Assistant/AssistantModel.h"
#include "Support/MonotonicClock.h"
#include "Ball/BallHaloWindow.h"
#include "Ball/BallView.h"
#include "Ball/EyeTracker.h"
#include "Ball/FanMenuView.h"
#include "Support/SettingsStore.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QTimer>

#include <cstdio>

namespace vellora {

namespace {

// base is the file name without its extension; an empty hovered means no entry is marked.
struct Scene {
    QString base;
    bool darkBackground;
    std::optional<int> hovered;
};

// The ball, its halo and the open fan on the scene's gradient: the window
// whose picture is taken. Only the gradient changes with the scene; the
// views are drawn in the desktop's own appearance, at the moment drawn.
class FanScene : public QWidget {
public:
    FanScene(AssistantModel &model, EyeTracker &tracker, FanMenuState &state, SettingsStore &settings,
             bool darkBackground, QRectF scene, QPointF ballCenter)
        : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint)
        , m_ball(model, tracker, settings, this)
        , m_halo(model, settings, false, this)
        , m_fan(state, settings, this)
        , m_settings(settings)
        , m_darkBackground(darkBackground)
        , m_scene(scene)
        , m_ballCenter(ballCenter)
    {
        // Children are shown together with their parent unless they were hidden explicitly. Left
        // visible, they would paint themselves a second time at their own positions, over what
        // paintEvent has drawn.
        for (QWidget *layer : {static_cast<QWidget *>(&m_ball), static_cast<QWidget *>(&m_halo),
                               static_cast<QWidget *>(&m_fan)})
            layer->hide();
        // Keeps the window that is in use on the desktop active while the scenes come and go.
        setAttribute(Qt::WA_ShowWithoutActivating);
        // paintEvent uses scene coordinates as widget coordinates, which holds because the scene
        // starts at 0, 0 and the window has exactly its size.
        setFixedSize(scene.size().toSize());
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient background(m_scene.topLeft(), m_scene.bottomRight());
        background.setColorAt(0, m_darkBackground ? QColor(43, 50, 64) : QColor(201, 214, 230));
        background.setColorAt(1, m_darkBackground ? QColor(20, 23, 31) : QColor(233, 227, 216));
        p.fillRect(m_scene, background);
        // The menu's y grows upward; the view's downward.
        const QPointF viewCentre(m_ballCenter.x(), m_scene.height() - m_ballCenter.y());
        // In a scene 500 high, a ball centre at y 230 is painted at y 270.
        m_ball.paintBall(p, viewCentre);
        p.save();
        // Moves the origin to the corner of the halo's square so that its middle falls on the
        // ball. The restore below undoes this, because the menu is painted in scene coordinates.
        p.translate(viewCentre - QPointF(BallHaloView::side / 2, BallHaloView::side / 2));
        if (m_settings.ballHalo() && m_settings.visualEffects())
            m_halo.draw(p, BallHaloView::side, 40, m_halo.energy());
        p.restore();
        m_fan.paintMenu(p, monotonicNow());
    }

private:
    BallView m_ball;
    BallHaloView m_halo;
    FanMenuView m_fan;
    SettingsStore &m_settings;
    bool m_darkBackground;
    QRectF m_scene;
    QPointF m_ballCenter;
};

// The ids are random on each call, so run calls this once and gives all scenes the same list.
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
        // An empty callable, so triggering an entry does nothing.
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
    const Scene scenes[] = {
        {QStringLiteral("fan-hover"), false, 4},
        {QStringLiteral("fan-hover-dark"), true, 6},
        {QStringLiteral("fan-open"), false, std::nullopt},
    };
    const QRectF sceneRect(0, 0, 520, 500);
    const QPointF ballCenter(420, 230);
    SettingsStore &settings = SettingsStore::shared();

    for (const Scene &item : scenes) {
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
        // Every entry counts as 138 by 30 here instead of being measured. The pair {0, 6} names
        // the positions of the two rows in snapshotItems whose gap is true, so moving those rows
        // means changing it too.
        state.layout = FanLayout::compute(ballCenter, state.ballRadius, sizes, {0, 6}, sceneRect, 5, 9, 20, 40, 16, 8);
        const double now = monotonicNow();
        // Dated back on the clock paintMenu is given: by the time of the grab the menu has been
        // open for about 2.4 s.
        state.openedAt = now - 2;
        state.setHovered(item.hovered);
        // Written after setHovered so that this value stands whatever that call does. With the 400
        // ms wait, the hover is about 0.65 s old in the picture.
        state.hoverSince = now - 0.25;

        // The window itself, shown for a moment so its first frames have
        // run, then copied as it stands.
        FanScene window(model, tracker, state, settings, item.darkBackground, sceneRect, ballCenter);
        window.show();
        QEventLoop wait;
        QTimer::singleShot(400, &wait, &QEventLoop::quit);
        wait.exec();
        // grab paints the widget into a pixmap through paintEvent, so other windows lying over it
        // do not get into the picture.
        const QImage picture = window.grab().toImage();
        if (!picture.isNull())
            picture.save(QDir(path).filePath(item.base + QStringLiteral(".png")), "PNG");
        window.close();
    }
    const QString line = QStringLiteral("fan -> ") + QFileInfo(path).absoluteFilePath() + u'\n';
    std::fputs(line.toUtf8().constData(), stdout);
}

} // namespace vellora
