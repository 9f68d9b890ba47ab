/*
 * Checks how the floating ball answers clicks, drags, long presses, hovering and right clicks, and
 * where its panel ends up on the screen. Each test gets its own settings file, model and
 * controller from init. The send helper delivers events straight to the ball's view, and the
 * controller's callbacks fill counters and lists that the test compares afterwards. Expected
 * places are worked out from the main screen's visible frame, where y grows upward, while points
 * inside the view grow downward.
 */
#include "Assistant/AssistantModel.h"
#include "Ball/BallWindowController.h"
#include "Ball/FanMenuController.h"
#include "Ball/ScreenSpace.h"
#include "Platform/FloatingPanel.h"
#include "Support/SettingsStore.h"

#include <QApplication>
#include <QMouseEvent>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace vellora;
using namespace Qt::StringLiterals;

// Drives the ball's press state machine with synthetic mouse events, offscreen.
class BallWindowControllerTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void defaultPlacement();
    void clickAndCornerPress();
    void dragThreshold_data();
    void dragThreshold();
    void longPress();
    void doubleClick();
    void hoverDwell_data();
    void hoverDwell();
    void clampsWithOverhang();
    void rightClickTogglesStickyFan();
    void clickRightAfterOutsideDismissIsIgnored();

private:
    void send(QEvent::Type type, QPointF local, Qt::MouseButton button = Qt::LeftButton);
    void moveTo(QPointF local) { send(QEvent::MouseMove, local, Qt::NoButton); }

    // Declared in the order they need one another: the settings file lies in the directory, and
    // the controller is built on the model and the settings. Destruction runs in reverse.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<SettingsStore> m_settings;
    std::unique_ptr<AssistantModel> m_model;
    std::unique_ptr<BallWindowController> m_ball;
    int m_clicks = 0;
    int m_doubleClicks = 0;
    // Gets true when a long press begins and false when it ends, in the order they came.
    QList<bool> m_longPresses;
    QList<int> m_order; // 1 click, 2 double click
};

void BallWindowControllerTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_settings = std::make_unique<SettingsStore>(
        std::make_unique<QSettings>(m_dir->filePath(u"prefs.conf"_s), QSettings::IniFormat));
    m_model = std::make_unique<AssistantModel>();
    m_ball = std::make_unique<BallWindowController>(*m_model, *m_settings, [] {
        QList<FanItem> items;
        for (int i = 0; i < 3; ++i) {
            FanItem item;
            item.id = QUuid::createUuid();
            item.icon = u"circle"_s;
            item.title = QString::number(i);
            items.append(item);
        }
        return items;
    });
    // Qt Test runs the test functions and their data rows on one object, so counts from the test
    // before would carry over.
    m_clicks = m_doubleClicks = 0;
    m_longPresses.clear();
    m_order.clear();
    m_ball->ballClicked = [this] {
        ++m_clicks;
        m_order.append(1);
    };
    m_ball->ballDoubleClicked = [this] {
        ++m_doubleClicks;
        m_order.append(2);
    };
    m_ball->onLongPress = [this](bool began) { m_longPresses.append(began); };
    m_ball->panel().orderFront();
    QVERIFY(QTest::qWaitForWindowExposed(&m_ball->panel()));
}

void BallWindowControllerTest::cleanup()
{
    // The controller goes before the model and settings it was given, and the settings go before
    // their directory, because QSettings may still write its file when it is destroyed.
    m_ball.reset();
    m_model.reset();
    m_settings.reset();
    m_dir.reset();
}

void BallWindowControllerTest::send(QEvent::Type type, QPointF local, Qt::MouseButton button)
{
    BallHostingView &view = m_ball->hosting();
    const QPointF global = QPointF(view.mapToGlobal(QPoint(0, 0))) + local;
    // A mouse event reports the buttons held after it happened: a press has its own button, a
    // release has none, and a move has the left one only while the view remembers where a press
    // began.
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease || type == QEvent::MouseMove
                                         ? (type == QEvent::MouseMove && view.downLocation ? Qt::LeftButton : Qt::NoButton)
                                         : Qt::MouseButtons(button);
    QMouseEvent event(type, local, local, global, button, buttons, Qt::NoModifier);
    QApplication::sendEvent(&view, &event);
}

void BallWindowControllerTest::defaultPlacement()
{
    const QRectF visible = *ScreenSpace::mainVisibleFrame();
    const QRectF frame = ScreenSpace::frame(m_ball->panel());
    // On a visible frame that starts at x = 0 and is 800 points wide this gives 800 - 104 - 16 =
    // 680, a gap of 16 at the right edge. The panel's lower edge sits 120 above the frame's.
    QCOMPARE(frame.x(), visible.x() + visible.width() - 104 - 16);
    QCOMPARE(frame.y(), visible.y() + 120);
    QCOMPARE(frame.size(), QSizeF(104, 104));
}

void BallWindowControllerTest::clickAndCornerPress()
{
    // A corner of the square, 40 points from the centre: not the ball.
    send(QEvent::MouseButtonPress, {12, 12});
    QVERIFY(!m_model->ballPressed());
    send(QEvent::MouseButtonRelease, {12, 12});
    QCOMPARE(m_clicks, 0);

    // The handler keeps a pressed state once it has seen one, so the test also shows that the
    // change was announced and not merely stored.
    bool pressedSeen = false;
    connect(m_model.get(), &AssistantModel::ballPressedChanged, this,
            [&] { pressedSeen |= m_model->ballPressed(); });
    send(QEvent::MouseButtonPress, {52, 52 + 34});
    QVERIFY(m_model->ballPressed());
    send(QEvent::MouseButtonRelease, {52, 52 + 34});
    QVERIFY(pressedSeen);
    QVERIFY(!m_model->ballPressed());
    QCOMPARE(m_clicks, 1);
    QVERIFY(m_longPresses.isEmpty());
}

void BallWindowControllerTest::dragThreshold_data()
{
    // Pointer positions arrive in whole points.
    QTest::addColumn<QPointF>("offset");
    QTest::addColumn<bool>("drags");
    // Whole-point offsets have no length between 2.83 and 3, so the first two rows hold the limit
    // from both sides and show that 3 itself already drags.
    QTest::newRow("2.83 points is a click") << QPointF(-2, 2) << false;
    QTest::newRow("3 points is a drag") << QPointF(-3, 0) << true;
    QTest::newRow("far") << QPointF(-40, 10) << true;
}

void BallWindowControllerTest::dragThreshold()
{
    QFETCH(QPointF, offset);
    QFETCH(bool, drags);
    const QPointF before = ScreenSpace::frame(m_ball->panel()).topLeft();
    send(QEvent::MouseButtonPress, {52, 52});
    moveTo(QPointF(52, 52) + offset);
    QCOMPARE(m_model->ballPressed(), !drags);
    send(QEvent::MouseButtonRelease, QPointF(52, 52) + offset);
    QCOMPARE(m_clicks, drags ? 0 : 1);
    QSettings &prefs = m_settings->preferences();
    // A drag stores the new place, and a click must leave the settings without one.
    QCOMPARE(prefs.contains(u"ballX"_s), drags);
    if (drags) {
        const QRectF frame = ScreenSpace::frame(m_ball->panel());
        // Screen offsets grow downward, the stored place upward.
        QCOMPARE(frame.topLeft(), before + QPointF(offset.x(), -offset.y()));
        QCOMPARE(prefs.value(u"ballX"_s).toDouble(), frame.x());
        QCOMPARE(prefs.value(u"ballY"_s).toDouble(), frame.y());
    }
}

void BallWindowControllerTest::longPress()
{
    const QPointF before = ScreenSpace::frame(m_ball->panel()).topLeft();
    send(QEvent::MouseButtonPress, {52, 52});
    // 450 ms is still too short for a long press; it may begin at any time in the second after
    // that.
    QTest::qWait(450);
    QVERIFY(m_longPresses.isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(m_longPresses, QList<bool>{true}, 1000);
    QVERIFY(!m_model->ballPressed());
    // A long press never moves the ball.
    moveTo({10, 52});
    QCOMPARE(ScreenSpace::frame(m_ball->panel()).topLeft(), before);
    send(QEvent::MouseButtonRelease, {10, 52});
    QCOMPARE(m_longPresses, (QList<bool>{true, false}));
    QCOMPARE(m_clicks, 0);
    QVERIFY(!m_settings->preferences().contains(u"ballX"_s));
}

void BallWindowControllerTest::doubleClick()
{
    // Qt sends a double click in place of the second press, so the order is press, release, double
    // click, release. The last release must not count as another click.
    send(QEvent::MouseButtonPress, {52, 52});
    send(QEvent::MouseButtonRelease, {52, 52});
    send(QEvent::MouseButtonDblClick, {52, 52});
    send(QEvent::MouseButtonRelease, {52, 52});
    QCOMPARE(m_order, (QList<int>{1, 2}));
}

void BallWindowControllerTest::hoverDwell_data()
{
    QTest::addColumn<bool>("hoverMenu");
    QTest::addColumn<bool>("pressed");
    QTest::addColumn<bool>("allowed");
    QTest::addColumn<bool>("opens");
    // Each row below changes one condition of this one, and that alone has to keep the fan closed.
    QTest::newRow("opens") << true << false << true << true;
    QTest::newRow("setting off") << false << false << true << false;
    QTest::newRow("pressed") << true << true << true << false;
    QTest::newRow("predicate refuses") << true << false << false << false;
}

void BallWindowControllerTest::hoverDwell()
{
    QFETCH(bool, hoverMenu);
    QFETCH(bool, pressed);
    QFETCH(bool, allowed);
    QFETCH(bool, opens);
    m_settings->setBallHoverMenu(hoverMenu);
    m_ball->canHoverOpen = [allowed] { return allowed; };

    // In and out within 0.4 s opens nothing.
    moveTo({52, 52});
    QVERIFY(m_model->ballHovering());
    QTest::qWait(200);
    moveTo({5, 52}); // outside the 68-point tracking square
    QVERIFY(!m_model->ballHovering());
    // 600 ms have now passed since the pointer came in, so a dwell that was not cancelled by
    // leaving would show.
    QTest::qWait(400);
    QVERIFY(!m_ball->fan().isOpen());

    moveTo({52, 52});
    // The press comes after the dwell has begun, so it has to stop an opening that is already
    // pending.
    if (pressed)
        m_model->setBallPressed(true);
    QTest::qWait(600);
    QCOMPARE(m_ball->fan().isOpen(), opens);
    if (opens) {
        QCOMPARE(m_ball->fan().mode(), FanMenuController::Mode::hover);
        QVERIFY(m_model->menuOpen());
    }
}

void BallWindowControllerTest::clampsWithOverhang()
{
    const QRectF visible = *ScreenSpace::mainVisibleFrame();
    // Puts the panel 60 points past the left edge and 54 past the top. Settling lets 20 points
    // hang over: on a visible frame 600 high from y = 0, y goes from 550 to 600 - 104 + 20 = 516.
    ScreenSpace::setOrigin(m_ball->panel(), {visible.x() - 60, visible.y() + visible.height() - 50});
    m_ball->settle();
    const QRectF frame = ScreenSpace::frame(m_ball->panel());
    QCOMPARE(frame.x(), visible.x() - 20);
    QCOMPARE(frame.y(), visible.y() + visible.height() - 104 + 20);
    QCOMPARE(m_settings->preferences().value(u"ballX"_s).toDouble(), frame.x());

    // A stored place is restored, then clamped.
    m_settings->preferences().setValue(u"ballX"_s, visible.x() + 300);
    // Only y is out of range, so x must come back unchanged while y rises from 500 below the frame
    // to the 20 points allowed.
    m_settings->preferences().setValue(u"ballY"_s, visible.y() - 500);
    m_ball->restorePosition();
    QCOMPARE(ScreenSpace::frame(m_ball->panel()).topLeft(), QPointF(visible.x() + 300, visible.y() - 20));
}

void BallWindowControllerTest::rightClickTogglesStickyFan()
{
    FanMenuController &fan = m_ball->fan();
    send(QEvent::MouseButtonPress, {52, 52}, Qt::RightButton);
    QVERIFY(fan.isOpen());
    QCOMPARE(fan.mode(), FanMenuController::Mode::sticky);
    send(QEvent::MouseButtonPress, {52, 52}, Qt::RightButton);
    QVERIFY(!fan.isOpen());

    // The press also counted as a click outside the menu: the next right
    // click within 0.6 s would only close.
    QTest::qWait(700);
    // A fan opened by hovering must turn sticky on a right click, where one that is already sticky
    // would close.
    fan.open(QList<FanItem>(), m_ball->panel(), FanMenuController::Mode::hover);
    send(QEvent::MouseButtonPress, {52, 52}, Qt::RightButton);
    QVERIFY(fan.isOpen());
    QCOMPARE(fan.mode(), FanMenuController::Mode::sticky);
    QVERIFY(fan.monitorsInstalled());
}

void BallWindowControllerTest::clickRightAfterOutsideDismissIsIgnored()
{
    FanMenuController &fan = m_ball->fan();
    // Sets the moment of dismissal by hand. With the dismissal just now the click is swallowed;
    // with it 0.7 s back the click counts again.
    fan.dismissedByClickAt = fan.clock();
    send(QEvent::MouseButtonPress, {52, 52});
    send(QEvent::MouseButtonRelease, {52, 52});
    QCOMPARE(m_clicks, 0);
    fan.dismissedByClickAt = fan.clock() - 0.7;
    send(QEvent::MouseButtonPress, {52, 52});
    send(QEvent::MouseButtonRelease, {52, 52});
    QCOMPARE(m_clicks, 1);
}

QTEST_MAIN(BallWindowControllerTest)
#include "BallWindowControllerTest.moc"
