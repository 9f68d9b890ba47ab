#include "Assistant/AssistantModel.h"
#include "Ball/BallHaloWindow.h"
#include "Ball/BallSphere.h"
#include "Ball/BallWindowController.h"
#include "Ball/FanMenuController.h"
#include "Ball/ScreenSpace.h"
#include "Bubble/BubbleRoot.h"
#include "Bubble/BubbleWindowController.h"
#include "Platform/FloatingPanel.h"
#include "Services/VoiceInput.h"
#include "Support/SettingsStore.h"

#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <memory>

using namespace vellora;
using namespace Qt::StringLiterals;

// The floating panels on a desktop without a compositing manager (the
// session is started with DESKTOP_COMPOSITOR=none), where every clear pixel
// of a translucent window is drawn black: only what each panel draws may
// cover the wallpaper. The test starts a compositing manager itself and
// stops it again, and the panels follow while they stay shown.
class PanelShapesDesktopTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void onlyWhatIsDrawnCoversTheDesktop();
    void followsACompositorStartingAndStopping();

private:
    // Fails the test at the first point that is not as the phase wants it.
    void verifyBare(const QString &phase);
    QList<FloatingPanel *> panels() const;

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<SettingsStore> m_settings;
    std::unique_ptr<AssistantModel> m_model;
    std::unique_ptr<VoiceInput> m_voice;
    std::unique_ptr<BallWindowController> m_ball;
    std::unique_ptr<BubbleWindowController> m_bubble;
};

namespace {

const QColor wallpaper(0x3A, 0x7D, 0x44);

xcb_connection_t *connection() { return qApp->nativeInterface<QNativeInterface::QX11Application>()->connection(); }

void paintWallpaper()
{
    xcb_connection_t *c = connection();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const uint32_t pixel = wallpaper.rgb() & 0xFFFFFF;
    xcb_change_window_attributes(c, root, XCB_CW_BACK_PIXEL, &pixel);
    xcb_clear_area(c, 0, root, 0, 0, 0, 0);
    xcb_flush(c);
}

// Whether the panel's window has a shape of its own rather than its whole
// rectangle.
bool shaped(const FloatingPanel &panel)
{
    xcb_connection_t *c = connection();
    xcb_shape_query_extents_reply_t *reply =
        xcb_shape_query_extents_reply(c, xcb_shape_query_extents(c, xcb_window_t(panel.winId())), nullptr);
    const bool result = reply && reply->bounding_shaped;
    free(reply);
    return result;
}

int distance(QColor a, QColor b)
{
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

} // namespace

void PanelShapesDesktopTest::initTestCase()
{
    QVERIFY2(!FloatingPanel::compositingAvailable(), "runs on a desktop without a compositing manager");
    paintWallpaper();
    m_dir = std::make_unique<QTemporaryDir>();
    m_settings = std::make_unique<SettingsStore>(
        std::make_unique<QSettings>(m_dir->filePath(u"prefs.conf"_s), QSettings::IniFormat));
    m_model = std::make_unique<AssistantModel>();
    m_voice = std::make_unique<VoiceInput>();
    QList<FanItem> items;
    for (const QString &title : {u"新建待办"_s, u"会议日程"_s, u"灵感"_s}) {
        FanItem item;
        item.id = QUuid::createUuid();
        item.icon = u"circle"_s;
        item.title = title;
        items.append(item);
    }
    m_ball = std::make_unique<BallWindowController>(*m_model, *m_settings, [items] { return items; });
    FloatingPanel &ball = m_ball->panel();
    ball.move(700, 300);
    ball.orderFront();
    m_ball->halo().attach(ball);
    m_bubble = std::make_unique<BubbleWindowController>(m_model.get(), m_voice.get(), &ball);
    MessageBubble message;
    message.icon = u"checkmark"_s;
    message.tint = Qt::green;
    message.text = u"已添加到待办"_s;
    m_model->show(BubbleContent{message});
    QTRY_VERIFY_WITH_TIMEOUT(m_bubble->revealed(), 20000);
    m_ball->fan().open(items, ball, FanMenuController::Mode::sticky);
}

void PanelShapesDesktopTest::cleanupTestCase()
{
    m_bubble.reset();
    m_ball.reset();
}

QList<FloatingPanel *> PanelShapesDesktopTest::panels() const
{
    return {&m_ball->panel(), &m_ball->halo().panel(), m_bubble->panel(), &m_ball->fan().panel()};
}

void PanelShapesDesktopTest::verifyBare(const QString &phase)
{
    for (FloatingPanel *panel : panels())
        QVERIFY2(QTest::qWaitForWindowExposed(panel, 20000) || panel == &m_ball->halo().panel(), qPrintable(phase));
    QTest::qWait(800);
    const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    const auto at = [&screen](QPoint p) { return screen.pixelColor(p); };
    // The first point that is not as wanted, described.
    QString fault;
    const auto expect = [&](QPoint p, bool wallpaperWanted, const QString &what) {
        const QColor seen = at(p);
        if (fault.isEmpty() && (distance(seen, wallpaper) <= 2) != wallpaperWanted)
            fault = u"%1: %2 at (%3, %4) is %5"_s.arg(phase, what).arg(p.x()).arg(p.y()).arg(seen.name());
    };

    // Around the ball, inside its window and its halo's, the wallpaper; the
    // ball's body in the ball's colour.
    const QRect ball = m_ball->panel().geometry();
    const QPoint centre = ball.center();
    // (The bubble and the drawers lie on its left.)
    for (const QPoint &beside : {ball.topRight() + QPoint(-3, 3), ball.bottomRight() + QPoint(-3, -3),
                                 centre + QPoint(40, 0), centre + QPoint(0, -40), centre + QPoint(0, 40),
                                 centre + QPoint(75, 0), centre + QPoint(0, -75)})
        expect(beside, true, u"beside the ball"_s);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    const QColor body = at(centre + QPoint(-14, 10));
    QVERIFY2(distance(body, qColor(m_settings->ballColor())) < 70,
             qPrintable(u"%1: the ball's body is %2, its colour %3"_s.arg(phase, body.name(),
                                                                          qColor(m_settings->ballColor()).name())));

    // The bubble: its margin shows the wallpaper, its body its surface.
    const QRect bubble = m_bubble->panel()->geometry();
    expect(bubble.topLeft() + QPoint(3, 3), true, u"in the bubble's margin"_s);
    expect(bubble.bottomRight() - QPoint(3, 3), true, u"in the bubble's margin"_s);
    expect(QPoint(bubble.center().x(), bubble.bottom() - BubbleRoot::margin - 4), false, u"on the bubble's body"_s);

    // The fan: its pills, and the wallpaper between and around them.
    const FanMenuState &fan = m_ball->fan().state();
    const QRect menu = m_ball->fan().panel().geometry();
    QVERIFY2(!fan.layout.frames.isEmpty(), qPrintable(phase));
    for (const QRectF &frame : fan.layout.frames)
        expect(fan.toView(frame).center().toPoint() + menu.topLeft(), false, u"on a drawer"_s);
    expect(menu.topLeft() + QPoint(3, 3), true, u"beside the drawers"_s);
    expect(menu.bottomLeft() + QPoint(3, -3), true, u"beside the drawers"_s);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

void PanelShapesDesktopTest::onlyWhatIsDrawnCoversTheDesktop() { verifyBare(u"without a compositor"_s); }

// While a compositing manager runs, the panels are their whole windows again,
// blended as before; when it stops they take their outlines again, without
// being shown anew.
void PanelShapesDesktopTest::followsACompositorStartingAndStopping()
{
    QProcess compositor;
    compositor.start(u"picom"_s, {u"--backend"_s, u"xrender"_s});
    QVERIFY(compositor.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(FloatingPanel::compositingAvailable(), 20000);
    for (FloatingPanel *panel : panels())
        QTRY_VERIFY2(!shaped(*panel), qPrintable(panel->objectName()));

    compositor.terminate();
    QVERIFY(compositor.waitForFinished(10000));
    QTRY_VERIFY_WITH_TIMEOUT(!FloatingPanel::compositingAvailable(), 20000);
    for (FloatingPanel *panel : panels())
        QTRY_VERIFY(shaped(*panel));
    verifyBare(u"after the compositor stopped"_s);
}

QTEST_MAIN(PanelShapesDesktopTest)
#include "PanelShapesDesktopTest.moc"
