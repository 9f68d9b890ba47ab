/*
 * Lays out a column of tilted drawers beside the ball and tests which points belong to the fan or
 * to a single drawer. FanLayout::compute picks the side, stacks the frames and gives each an angle
 * and an anchor; contains and itemAt then work from that result and keep nothing themselves. The y
 * axis points up, with item 0 at the top. Frames are stored unturned, and the turn is about the
 * drawer's centre.
 */
#include "geometry/FanLayout.h"

#include <QtTest>

#include <cmath>
#include <numbers>

using namespace halvero;

namespace {

// The fan menu's own values: ten drawers of 138 × 30 in three groups.
FanLayout::Result menuLayout(QPointF center, QRectF screen = {0, 0, 960, 640})
{
    // Drawers are 5 apart, with 9 more after items 0 and 6. The column is therefore 10 × 30 + 9 ×
    // 5 + 2 × 9 = 363 high. The final 8 is the margin kept to the screen edge.
    return FanLayout::compute(center, 28, QList<QSizeF>(10, QSizeF(138, 30)), {0, 6}, screen, 5, 9, 20, 40, 16, 8);
}

bool near(double a, double b, double tolerance = 0.01) { return std::abs(a - b) <= tolerance; }

} // namespace

class FanLayoutTest : public QObject {
    Q_OBJECT
private slots:
    void menuTable_data();
    void menuTable();
    void anchorFacesTheBall();
    void noItems();
    void tallColumnKeepsBottomMargin();
    void crowdedRightHalfStaysLeft();
    void containsCorridor();
    void itemAtPicksNearestCentreLine();
    void mismatchedAnglesBecomeZero();
};

// Left and right mirror each other: the frame's inner edge is 57.44 from the ball's centre in both
// first rows, and the angle only changes sign. A ball exactly in the middle gets its fan on the
// right.
void FanLayoutTest::menuTable_data()
{
    QTest::addColumn<QPointF>("center");
    QTest::addColumn<bool>("left");
    QTest::addColumn<QPointF>("item0");
    QTest::addColumn<double>("angle0");
    QTest::addColumn<QPointF>("item4");
    QTest::addColumn<QPointF>("item9");
    QTest::newRow("right half") << QPointF(880, 200) << true << QPointF(684.56, 351.50) << 13.984
                                << QPointF(654.34, 202.50) << QPointF(684.56, 18.50);
    QTest::newRow("left half") << QPointF(100, 320) << false << QPointF(157.44, 471.50) << -13.984
                               << QPointF(187.66, 322.50) << QPointF(157.44, 138.50);
    QTest::newRow("exact middle") << QPointF(480, 320) << false << QPointF(537.44, 471.50) << -13.984
                                  << QPointF(567.66, 322.50) << QPointF(537.44, 138.50);
    // The top stops at 640 - 8 = 632, so item 0 starts at 602. Its centre, 617, is then almost
    // level with the ball at 620, which leaves hardly any tilt.
    QTest::newRow("pushed down from the top") << QPointF(880, 620) << true << QPointF(654.00, 602.00) << -0.133
                                              << QPointF(661.13, 453.00) << QPointF(688.84, 269.00);
    QTest::newRow("pushed up from the bottom") << QPointF(200, 20) << false << QPointF(253.16, 341.00) << -14.933
                                               << QPointF(277.21, 192.00) << QPointF(288.00, 8.00);
}

void FanLayoutTest::menuTable()
{
    QFETCH(QPointF, center);
    QFETCH(bool, left);
    QFETCH(QPointF, item0);
    QFETCH(double, angle0);
    QFETCH(QPointF, item4);
    QFETCH(QPointF, item9);
    const auto layout = menuLayout(center);
    QCOMPARE(layout.side, left ? FanLayout::Side::left : FanLayout::Side::right);
    QCOMPARE(layout.frames.size(), 10);
    QCOMPARE(layout.anchors.size(), 10);
    for (const QRectF &frame : layout.frames)
        QCOMPARE(frame.size(), QSizeF(138, 30));
    auto check = [](const QRectF &frame, QPointF expected) {
        // A failed QVERIFY2 returns from the lambda only, so the checks after it still run and
        // report.
        QVERIFY2(near(frame.x(), expected.x()) && near(frame.y(), expected.y()),
                 qPrintable(QStringLiteral("(%1, %2) ≠ (%3, %4)")
                                .arg(frame.x()).arg(frame.y()).arg(expected.x()).arg(expected.y())));
    };
    check(layout.frames[0], item0);
    check(layout.frames[4], item4);
    check(layout.frames[9], item9);
    QVERIFY(near(layout.angles[0] * 180 / std::numbers::pi, angle0, 0.001));
    // Column height 363: top of item 0 to bottom of item 9.
    QVERIFY(near(layout.frames[0].y() + 30 - layout.frames[9].y(), 363));
}

void FanLayoutTest::anchorFacesTheBall()
{
    const auto layout = menuLayout({880, 200});
    QVERIFY(near(layout.anchors[0].x(), 820.51) && near(layout.anchors[0].y(), 349.83));
    // The anchor is the inner edge's midpoint turned with the drawer.
    QCOMPARE(layout.rotated(0, {69, 0}), layout.anchors[0]);
}

void FanLayoutTest::noItems()
{
    const auto layout = FanLayout::compute({100, 100}, 28, {}, {}, {0, 0, 960, 640}, 5, 9, 20, 40, 16, 8);
    QCOMPARE(layout.side, FanLayout::Side::left);
    QVERIFY(layout.frames.isEmpty() && layout.anchors.isEmpty() && layout.angles.isEmpty());
    // With no drawers just the disc round the ball counts: radius 28 plus 12 of slack reaches 40,
    // edge included.
    QVERIFY(FanLayout::contains({100, 140}, {100, 100}, 28, layout, 12));
    QVERIFY(!FanLayout::contains({100, 141}, {100, 100}, 28, layout, 12));
}

void FanLayoutTest::tallColumnKeepsBottomMargin()
{
    // 363 plus the margin of 8 does not fit into 300. The bottom margin wins and the column runs
    // out at the top, up to 371.
    const auto layout = menuLayout({200, 100}, {0, 0, 960, 300});
    QVERIFY(near(layout.frames.last().y(), 8));
    QVERIFY(layout.frames.first().y() + 30 > 300);
}

void FanLayoutTest::crowdedRightHalfStaysLeft()
{
    // Needs 48 + 40 + 138 + 8 = 234 either side; neither side has it and
    // the right has no more room than the left.
    const auto layout = menuLayout({201, 100}, {0, 0, 400, 640});
    QCOMPARE(layout.side, FanLayout::Side::left);
    // A crowded left half keeps the column on the right.
    const auto right = menuLayout({150, 100}, {0, 0, 310, 640});
    QCOMPARE(right.side, FanLayout::Side::right);
}

void FanLayoutTest::containsCorridor()
{
    const QPointF center(100, 320);
    const auto layout = menuLayout(center);
    const QRectF &top = layout.frames[0];
    // The column reaches up to 501.5, and 25 above it still counts as the way to the fan, while 40
    // above does not. This lets the pointer travel from the ball without leaving the area.
    const QPointF aboveTop(center.x() + 30, top.y() + 30 + 25); // between ball and column, above the top drawer
    QVERIFY(FanLayout::contains(aboveTop, center, 28, layout, 12));
    QVERIFY(!FanLayout::contains({aboveTop.x() + 600, aboveTop.y()}, center, 28, layout, 12));
    QVERIFY(!FanLayout::contains({center.x() + 30, top.y() + 30 + 40}, center, 28, layout, 12));
    // A point in the gap between two drawers is in the fan but on no drawer.
    const QPointF gap(layout.frames[0].center().x(), layout.frames[0].y() - 7);
    QVERIFY(FanLayout::contains(gap, center, 28, layout, 12));
    QVERIFY(!FanLayout::itemAt(gap, layout, 2));
    QCOMPARE(FanLayout::itemAt(layout.frames[4].center(), layout, 2), std::optional<int>(4));
}

void FanLayoutTest::itemAtPicksNearestCentreLine()
{
    // The frames overlap from 20 to 30, with centres at 15 and 35. Opposite angles of equal size
    // scale both distances alike, so y = 25 remains a true tie.
    const FanLayout::Result layout(FanLayout::Side::right, {QRectF(0, 0, 100, 30), QRectF(0, 20, 100, 30)}, {},
                                   {0.05, -0.05});
    QCOMPARE(FanLayout::itemAt({50, 30}, layout, 0), std::optional<int>(1)); // nearer the upper item's centre line
    QCOMPARE(FanLayout::itemAt({50, 25}, layout, 0), std::optional<int>(0)); // tie: the earlier one
    QCOMPARE(FanLayout::itemAt({50, 20}, layout, 0), std::optional<int>(0));
}

void FanLayoutTest::mismatchedAnglesBecomeZero()
{
    // Two angles for three frames can't be matched up, so the whole list is replaced by zeros, one
    // per frame; angles can then be indexed like frames.
    const FanLayout::Result layout(FanLayout::Side::left, QList<QRectF>(3, QRectF(0, 0, 10, 10)), {}, {0.1, 0.2});
    QCOMPARE(layout.angles, QList<double>({0, 0, 0}));
}

QTEST_APPLESS_MAIN(FanLayoutTest)
#include "FanLayoutTest.moc"
