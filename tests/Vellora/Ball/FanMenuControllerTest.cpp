/*
 * Checks how FanMenuController opens, tracks the pointer, takes clicks and closes, along with two
 * static helpers of FanMenuView that need no window. The controller reads its clock and pointer
 * through hooks that return m_now and m_pointer, so a case sets these and then calls track or
 * click. Delayed actions and the hiding of the panel run on real time instead, which is why some
 * cases also wait on the event loop. Positions are in ScreenSpace coordinates, where y grows
 * upward.
 */
#include "Ball/FanMenuController.h"
#include "Ball/ScreenSpace.h"
#include "Platform/FloatingPanel.h"
#include "Support/SettingsStore.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace vellora;
using namespace Qt::StringLiterals;

class FanMenuControllerTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void appear_data();
    void appear();
    void accent();
    void opensBelowTheBall();
    void clicks();
    void hoverModeLeaves();
    void trackingTicks();
    void closeTwiceAndReopen();

private:
    QList<FanItem> items(int count);

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<SettingsStore> m_settings;
    std::unique_ptr<FloatingPanel> m_ball;
    std::unique_ptr<FanMenuController> m_fan;
    // Titles of the items whose action ran, in order.
    QStringList m_ran;
    // Not reset by init, so it carries on from case to case; the cases rely on differences only.
    double m_now = 100;
    QPointF m_pointer;
};

void FanMenuControllerTest::init()
{
    // Replacing the folder deletes the previous one, whose settings cleanup has already destroyed.
    m_dir = std::make_unique<QTemporaryDir>();
    m_settings = std::make_unique<SettingsStore>(
        std::make_unique<QSettings>(m_dir->filePath(u"prefs.conf"_s), QSettings::IniFormat));
    m_ball = std::make_unique<FloatingPanel>(QSize(104, 104), false);
    const QRectF visible = *ScreenSpace::mainVisibleFrame();
    // Half of the 104 point panel is 52, so the ball's centre lands in the middle of the visible
    // screen.
    ScreenSpace::setOrigin(*m_ball, visible.center() - QPointF(52, 52));
    m_ball->orderFront();
    m_fan = std::make_unique<FanMenuController>(*m_settings);
    // The hooks read the fields at each call, so a change to m_now or m_pointer counts from the
    // next track on.
    m_fan->clock = [this] { return m_now; };
    m_fan->pointer = [this] { return m_pointer; };
    m_ran.clear();
    // Far from the ball and its drawers, so nothing is hovered until a case moves the pointer.
    m_pointer = {-1000, -1000};
}

void FanMenuControllerTest::cleanup()
{
    // The fan goes before the ball it was opened on and the settings it was built with.
    m_fan.reset();
    m_ball.reset();
    m_settings.reset();
}

QList<FanItem> FanMenuControllerTest::items(int count)
{
    QList<FanItem> list;
    for (int i = 0; i < count; ++i) {
        FanItem item;
        item.id = QUuid::createUuid();
        item.icon = u"circle"_s;
        item.title = QString::number(i);
        // Wider gaps follow items 0 and 6, so a list of ten falls into three groups and one of up
        // to six into two.
        item.gapAfter = i == 0 || i == 6;
        item.action = [this, i] { m_ran.append(QString::number(i)); };
        list.append(item);
    }
    return list;
}

void FanMenuControllerTest::appear_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<double>("sinceOpen");
    QTest::addColumn<double>("sinceClose"); // negative: not closing
    QTest::addColumn<double>("expected");
    // 0.875 is 1 − 0.5³, a cubic ease-out at its half-way point. The next rows show that later
    // items start later, and the last two that closing overrides an item long since open.
    QTest::newRow("item 0 at 0.15 s") << 0 << 0.15 << -1.0 << 0.875;
    QTest::newRow("item 5 before its start") << 5 << 0.10 << -1.0 << 0.0;
    QTest::newRow("item 5 done") << 5 << 0.41 << -1.0 << 1.0;
    QTest::newRow("half closed") << 3 << 2.0 << 0.07 << 0.5;
    QTest::newRow("closed") << 3 << 2.0 << 0.14 << 0.0;
}

void FanMenuControllerTest::appear()
{
    QFETCH(int, index);
    QFETCH(double, sinceOpen);
    QFETCH(double, sinceClose);
    QFETCH(double, expected);
    FanMenuState state;
    state.openedAt = 10;
    const double now = 10 + sinceOpen;
    // A negative value leaves closingAt unset. For "half closed", now is 12 and closingAt 11.93,
    // so 0.07 s of the closing has passed and 0.5 is expected.
    if (sinceClose >= 0)
        state.closingAt = now - sinceClose;
    QVERIFY(std::abs(FanMenuView::appear(state, index, now) - expected) < 1e-9);
}

void FanMenuControllerTest::accent()
{
    const BallColor ink = BallColor::ink();
    QCOMPARE(FanMenuView::accent(ink), ink.mix(BallColor::white(), 0.42));
    const BallColor light = *BallColor::fromHex(u"#E2E2E2"_s);
    // Confirms first that the colour really is a light one, so a failure below points to accent,
    // which must leave light colours unmixed.
    QVERIFY(light.luminance() > 0.55);
    QCOMPARE(FanMenuView::accent(light), light);
}

void FanMenuControllerTest::opensBelowTheBall()
{
    bool openFlag = false;
    m_fan->onOpenChange = [&](bool open) { openFlag = open; };
    m_fan->open(items(10), *m_ball, FanMenuController::Mode::hover);
    QVERIFY(m_fan->isOpen());
    QVERIFY(openFlag);
    // A reference on purpose: the checks after the repeated opens must see the live state.
    const FanMenuState &state = m_fan->state();
    QCOMPARE(state.layout.frames.size(), 10);
    QCOMPARE(state.ballCenter, ScreenSpace::frame(*m_ball).center());
    // The panel covers the ball and every drawer with 28 points to spare.
    const QRectF frame = ScreenSpace::frame(m_fan->panel());
    QCOMPARE(frame, state.frame);
    for (const QRectF &drawer : state.layout.frames)
        QVERIFY(frame.adjusted(28, 28, -28, -28).contains(drawer));
    QVERIFY(!m_fan->monitorsInstalled());

    // Opening again in hover mode changes nothing; sticky only adds monitors.
    const double opened = state.openedAt;
    // The clock moves on and the lists below have three items instead of ten, so a menu that was
    // rebuilt would show in openedAt or in the number of frames.
    m_now += 1;
    m_fan->open(items(3), *m_ball, FanMenuController::Mode::hover);
    QCOMPARE(state.layout.frames.size(), 10);
    m_fan->open(items(3), *m_ball, FanMenuController::Mode::sticky);
    QCOMPARE(state.openedAt, opened);
    QCOMPARE(m_fan->mode(), FanMenuController::Mode::sticky);
    QVERIFY(m_fan->monitorsInstalled());
    m_fan->close(false);
    QVERIFY(!m_fan->monitorsInstalled());
    QVERIFY(!openFlag);
}

void FanMenuControllerTest::clicks()
{
    m_fan->open(items(10), *m_ball, FanMenuController::Mode::sticky);
    // A copy, as its points are still used after the menu has closed.
    const FanLayout::Result layout = m_fan->state().layout;
    // Between drawers 1 and 2, inside the fan: nothing.
    const QPointF gap(layout.frames[1].center().x(), layout.frames[1].y() - 2.5);
    m_fan->click(gap);
    QVERIFY(m_fan->isOpen());
    // On drawer 4: the menu closes first, the action runs 0.05 s later.
    m_fan->click(layout.frames[4].center());
    QVERIFY(!m_fan->isOpen());
    QVERIFY(m_ran.isEmpty());
    QTRY_COMPARE(m_ran, QStringList{u"4"_s});

    // Outlasts the fold-back, which is over after 0.14 s, so the next open starts from a hidden
    // panel.
    QTest::qWait(200);
    m_fan->open(items(10), *m_ball, FanMenuController::Mode::sticky);
    // Further out on the side the fan opened to, so the point lies beyond the drawers and not
    // across the ball.
    const QPointF outside = layout.frames[4].center() + QPointF(layout.side == FanLayout::Side::left ? -400 : 400, 0);
    m_fan->click(outside);
    QVERIFY(!m_fan->isOpen());
    // Twice the 0.05 s delay of an action, so one wrongly started by the outside click would have
    // run by now.
    QTest::qWait(100);
    QCOMPARE(m_ran, QStringList{u"4"_s});
}

void FanMenuControllerTest::hoverModeLeaves()
{
    m_fan->open(items(5), *m_ball, FanMenuController::Mode::hover);
    m_pointer = m_fan->state().ballCenter + QPointF(0, 300);
    // The first track outside only notes the time of leaving; a later one compares against it.
    m_fan->track();
    m_now += 0.3;
    m_fan->track();
    QVERIFY(m_fan->isOpen()); // 0.3 s is not more than 0.3 s
    m_pointer = m_fan->state().ballCenter;
    m_fan->track();
    // The track after this move, 0.2 s on, is the first to see the pointer outside again and
    // restarts the count. The next finds 0.2 s and keeps the menu open; the last finds 0.4 s, more
    // than 0.3, and closes it.
    m_pointer += QPointF(0, 300);
    m_now += 0.2;
    m_fan->track();
    m_now += 0.2;
    m_fan->track();
    QVERIFY(m_fan->isOpen()); // came back in between: the clock started again
    m_now += 0.2;
    m_fan->track();
    QVERIFY(!m_fan->isOpen());

    // A sticky menu never closes on leaving.
    QTest::qWait(200);
    // The pointer is still 300 points from the ball, where a hover menu would have closed long
    // before 5 s.
    m_fan->open(items(5), *m_ball, FanMenuController::Mode::sticky);
    m_fan->track();
    m_now += 5;
    m_fan->track();
    QVERIFY(m_fan->isOpen());
}

void FanMenuControllerTest::trackingTicks()
{
    m_fan->open(items(10), *m_ball, FanMenuController::Mode::sticky);
    const FanLayout::Result layout = m_fan->state().layout;
    m_pointer = layout.frames[2].center();
    m_fan->track();
    // Tracking again on the same drawer must not tick again.
    m_fan->track();
    QCOMPARE(m_fan->state().hovered(), std::optional<int>(2));
    m_pointer = layout.frames[3].center();
    m_fan->track();
    m_pointer = QPointF(layout.frames[3].center().x(), layout.frames[3].y() - 2.5); // the gap
    m_fan->track();
    QCOMPARE(m_fan->state().hovered(), std::nullopt);
    // One tick on entering drawer 2 and one on entering drawer 3; moving into the gap adds none.
    QCOMPARE(m_fan->hapticTicks, 2);
}

void FanMenuControllerTest::closeTwiceAndReopen()
{
    m_fan->open(items(4), *m_ball, FanMenuController::Mode::hover);
    int closes = 0;
    // Set after the first open and counting only closes, so the reopening below does not change
    // the count.
    m_fan->onOpenChange = [&](bool open) { closes += open ? 0 : 1; };
    // The menu counts as closed at once, while its panel stays visible for the fold-back; the
    // second close falls into that time and must not be reported.
    m_fan->close(true);
    QVERIFY(!m_fan->isOpen());
    QVERIFY(m_fan->panel().isVisible()); // folding back
    m_fan->close(true);
    QCOMPARE(closes, 1);
    // Opening within the fold-back keeps the panel up.
    m_fan->open(items(4), *m_ball, FanMenuController::Mode::hover);
    // Long enough for a hide left over from the first close to fire; it must not take the reopened
    // menu away.
    QTest::qWait(250);
    QVERIFY(m_fan->isOpen());
    m_fan->close(true);
    // m_now stands still here, so the panel has to be hidden by real time passing, not by the
    // hooked clock.
    QTRY_VERIFY(!m_fan->panel().isVisible());
}

QTEST_MAIN(FanMenuControllerTest)
#include "FanMenuControllerTest.moc"
