/*
 * Places a speech bubble beside the ball and checks its frame, its side and the height of its
 * tail. The y axis points up, so a frame's y is its lower edge, while tailY is counted downwards
 * from the top of the bubble inside its 16 margin. Each row gives the measured size, the ball
 * window and the visible area; the side is chosen first, then the frame is kept on the screen, and
 * the tail follows the final frame.
 */
#include "geometry/BubblePlacement.h"

#include <QTest>

using namespace halvero;

class BubblePlacementTest : public QObject {
    Q_OBJECT
private slots:
    void place_data();
    void place();
    void tailMoved();
};

namespace {
// A ball window of 104 x 104 whose centre is at (x, y).
QRectF ballAt(double x, double y)
{
    return QRectF(x - 52, y - 52, 104, 104);
}
const QRectF screen(0, 0, 1440, 900);
} // namespace

void BubblePlacementTest::place_data()
{
    QTest::addColumn<QSizeF>("measured");
    QTest::addColumn<QRectF>("ball");
    QTest::addColumn<QRectF>("visible");
    QTest::addColumn<QRectF>("frame");
    QTest::addColumn<bool>("onRight");
    QTest::addColumn<double>("tailY");

    // The frame starts 16 right of the ball's centre (152 + 16 = 168) and its top lies 56 above
    // it: 752 + 56 - 200 = 608. The tail is then 808 - 16 - 752 = 40 down.
    QTest::newRow("left half, upper: right side, hanging")
        << QSizeF(336, 200) << ballAt(152, 752) << screen << QRectF(168, 608, 336, 200) << true << 40.0;
    QTest::newRow("right half, upper: left side")
        << QSizeF(336, 200) << ballAt(1000, 752) << screen << QRectF(648, 608, 336, 200) << false << 40.0;
    QTest::newRow("exactly in the middle: left side")
        << QSizeF(336, 200) << ballAt(720, 752) << screen << QRectF(368, 608, 336, 200) << false << 40.0;
    QTest::newRow("lower half, tall: rising, tail 40 above the bottom")
        << QSizeF(336, 200) << ballAt(152, 152) << screen << QRectF(168, 96, 336, 200) << true << 128.0;
    // At 112 hanging and rising meet: 152 + 56 - 112 and 152 - 56 are both 96.
    QTest::newRow("lower half, 112 tall: rising")
        << QSizeF(336, 112) << ballAt(152, 152) << screen << QRectF(168, 96, 336, 112) << true << 40.0;
    QTest::newRow("lower half, 100 tall: still hanging")
        << QSizeF(336, 100) << ballAt(152, 152) << screen << QRectF(168, 108, 336, 100) << true << 40.0;
    // The body is 90 - 32 = 58 high, too low for 40 above and 24 below the tail, so the tail goes
    // to 29.
    QTest::newRow("shorter than 96: tail in the middle")
        << QSizeF(336, 90) << ballAt(152, 752) << screen << QRectF(168, 718, 336, 90) << true << 29.0;
    QTest::newRow("ball at the top: pushed down, tail kept 40 below the top")
        << QSizeF(336, 200) << ballAt(1372, 890) << screen << QRectF(1020, 716, 336, 200) << false << 40.0;
    // Rising would start at 20 - 56 = -36, but -16 is the limit, where just the margin is off
    // screen. The tail would need 148 and is held at 168 - 24 = 144.
    QTest::newRow("ball at the bottom: pushed up, tail kept 24 above the bottom")
        << QSizeF(336, 200) << ballAt(152, 20) << screen << QRectF(168, -16, 336, 200) << true << 144.0;
    QTest::newRow("ball near the bottom: tail slides to the ball")
        << QSizeF(336, 300) << ballAt(152, 30) << screen << QRectF(168, -16, 336, 300) << true << 238.0;
    QTest::newRow("narrow screen: margin hangs over the left edge")
        << QSizeF(336, 200) << ballAt(200, 752) << QRectF(0, 0, 400, 900) << QRectF(-16, 608, 336, 200) << false << 40.0;
    // The limits contradict each other here: the left one asks for at least -16, the right one for
    // at most 400 + 16 - 500 = -84.
    QTest::newRow("wider than the screen: the right limit wins")
        << QSizeF(500, 200) << ballAt(200, 752) << QRectF(0, 0, 400, 900) << QRectF(-84, 608, 500, 200) << false << 40.0;
    QTest::newRow("taller than the screen: the top limit wins")
        << QSizeF(336, 1000) << ballAt(152, 752) << screen << QRectF(168, -84, 336, 1000) << true << 148.0;
    QTest::newRow("second screen to the right: rooms from its own edges")
        << QSizeF(336, 200) << ballAt(1500, 752) << QRectF(1440, 0, 1920, 1080) << QRectF(1516, 608, 336, 200) << true << 40.0;
}

void BubblePlacementTest::place()
{
    QFETCH(QSizeF, measured);
    QFETCH(QRectF, ball);
    QFETCH(QRectF, visible);
    QFETCH(QRectF, frame);
    QFETCH(bool, onRight);
    QFETCH(double, tailY);

    const auto result = BubblePlacement::place(measured, ball, visible);
    QCOMPARE(result.frame, frame);
    QCOMPARE(result.onRight, onRight);
    QCOMPARE(result.tailY, tailY);
}

void BubblePlacementTest::tailMoved()
{
    // A shift has to exceed 0.5, in either direction, to count; exactly 0.5 does not.
    QVERIFY(!BubblePlacement::tailMoved(40, 40.5));
    QVERIFY(BubblePlacement::tailMoved(40, 40.51));
    QVERIFY(BubblePlacement::tailMoved(40, 39.4));
    // Mirroring twice gives the rectangle back, and keeps sizes.
    const QRectF rect(10, 20, 30, 40);
    QCOMPARE(BubblePlacement::flipped(BubblePlacement::flipped(rect)), rect);
    // The new y is the negated top edge, -(20 + 40) = -60, which turns a y-up rectangle into a
    // y-down one.
    QCOMPARE(BubblePlacement::flipped(rect), QRectF(10, -60, 30, 40));
}

QTEST_APPLESS_MAIN(BubblePlacementTest)
#include "BubblePlacementTest.moc"
