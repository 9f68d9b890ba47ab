/*
 * Samples the ball's fidget animations at chosen times and compares offset, squash, rotation, gaze
 * and timing with fixed numbers. A fidget and a time in seconds go into BallFidgets::pose or gaze,
 * and the answer depends on nothing kept between calls, so the slots need no set-up or order. The
 * easing curves and the raw names are checked on their own.
 */
#include "geometry/BallFidget.h"

#include <QtTest>

#include <cmath>

using namespace halvero;

// Test data columns store their cells by metatype. The macro has to stand outside any namespace,
// hence the full name.
Q_DECLARE_METATYPE(halvero::BallFidget)

namespace {
// An absolute tolerance, because the relative one QCOMPARE uses for doubles would reject a tiny
// rounding residue where 0 is expected.
bool near(double a, double b) { return std::abs(a - b) < 1e-9; }
} // namespace

class BallFidgetTest : public QObject {
    Q_OBJECT
private slots:
    void poses_data();
    void poses();
    void durations();
    void eases();
    void gaze();
    void rawValues();
    void scaleX();
};

void BallFidgetTest::poses_data()
{
    QTest::addColumn<BallFidget>("fidget");
    QTest::addColumn<double>("t");
    QTest::addColumn<double>("dy");
    QTest::addColumn<double>("dx");
    QTest::addColumn<double>("squash");
    QTest::newRow("bounce start is rest") << BallFidget::bounce << 0.0 << 0.0 << 0.0 << 1.0;
    QTest::newRow("bounce end is rest") << BallFidget::bounce << 1.6 << 0.0 << 0.0 << 1.0;
    QTest::newRow("bounce top") << BallFidget::bounce << 0.36 << -0.26 << 0.0 << 1.0;
    // The tracks of one fidget run on their own timing: at 0.05 s the ball is already squashed to
    // 0.86 but has not left the ground.
    QTest::newRow("bounce first key holds 0") << BallFidget::bounce << 0.05 << 0.0 << 0.0 << 0.86;
    QTest::newRow("hop rising") << BallFidget::hop << 0.22 << -0.2625 << 0.0 << 1.126;
    QTest::newRow("shake after dx ends") << BallFidget::shake << 1.0 << 0.0 << 0.0 << 1.0;
    QTest::newRow("negative time") << BallFidget::jelly << -0.1 << 0.0 << 0.0 << 1.0;
}

void BallFidgetTest::poses()
{
    QFETCH(BallFidget, fidget);
    QFETCH(double, t);
    QFETCH(double, dy);
    QFETCH(double, dx);
    QFETCH(double, squash);
    const Pose pose = BallFidgets::pose(fidget, t);
    QVERIFY2(near(pose.dy, dy), qPrintable(QString::number(pose.dy)));
    QVERIFY(near(pose.dx, dx));
    QVERIFY2(near(pose.squash, squash), qPrintable(QString::number(pose.squash)));
}

void BallFidgetTest::durations()
{
    QCOMPARE(BallFidgets::duration(BallFidget::bounce), 1.6);
    QCOMPARE(BallFidgets::duration(BallFidget::shake), 1.3);
    QCOMPARE(BallFidgets::duration(BallFidget::jelly), 1.2);
    QCOMPARE(BallFidgets::duration(BallFidget::hop), 1.1);
    QCOMPARE(BallFidgets::duration(BallFidget::yawn), 2.6);
    QCOMPARE(BallFidgets::duration(BallFidget::lookAround), 2.5);
    // The expression outlasts the movement: 3.2 s against the yawn's own 2.6 s.
    QVERIFY(near(BallFidgets::expressionDuration(BallFidget::yawn), 3.2));
    QCOMPARE(BallFidgets::expression(BallFidget::jelly), BallFidgets::Expression::wink);
    QCOMPARE(BallFidgets::expression(BallFidget::lookAround), BallFidgets::Expression::curious);
    // Shake's rotation is on its closing spring at 1.0 s.
    const double rotation = BallFidgets::pose(BallFidget::shake, 1.0).rotation;
    QVERIFY(rotation != 0 && std::abs(rotation) < 3);
}

void BallFidgetTest::eases()
{
    // The spring has to arrive at its target at 1, otherwise a track closing on it would jump when
    // it ends.
    QVERIFY(near(applyEase(Ease::spring, 1), 1));
    QVERIFY(near(applyEase(Ease::spring, 0), 0));
    QVERIFY(near(applyEase(Ease::inOut, 0.5), 0.5));
    // Cubic curves: 1 - 0.5^3 = 0.875 for out and 0.5^3 = 0.125 for in.
    QVERIFY(near(applyEase(Ease::out, 0.5), 0.875));
    QVERIFY(near(applyEase(Ease::in, 0.5), 0.125));
}

void BallFidgetTest::gaze()
{
    QCOMPARE(BallFidgets::gaze(BallFidget::lookAround, 0), std::optional<QPointF>(QPointF(0, -0.15)));
    const auto across = BallFidgets::gaze(BallFidget::lookAround, 1.2);
    // Strictly between the two extremes, so the eyes are caught while crossing and not resting at
    // a side.
    QVERIFY(across && across->x() > -0.85 && across->x() < 0.85);
    QCOMPARE(BallFidgets::gaze(BallFidget::lookAround, 0.7)->x(), -0.85);
    // The end is exclusive: at exactly the duration, 2.5 s, there is no gaze left, whereas pose()
    // still answers with rest.
    QVERIFY(!BallFidgets::gaze(BallFidget::lookAround, 2.5));
    QVERIFY(!BallFidgets::gaze(BallFidget::bounce, 0.5));
}

void BallFidgetTest::rawValues()
{
    QCOMPARE(BallFidgets::fromRawValue(QStringLiteral("lookAround")), std::optional(BallFidget::lookAround));
    QVERIFY(!BallFidgets::fromRawValue(QStringLiteral("LookAround")));
    for (BallFidget fidget : BallFidgets::allCases)
        QCOMPARE(BallFidgets::fromRawValue(BallFidgets::rawValue(fidget)), std::optional(fidget));
}

void BallFidgetTest::scaleX()
{
    // The width makes up for 0.7 of the change in height: 1 + 0.7 × 0.2 = 1.14 when squashed to
    // 0.8, and 1 - 0.7 × 0.14 = 0.902 when stretched to 1.14.
    QVERIFY(near(Pose{0, 0, 0, 0.8}.scaleX(), 1.14));
    QVERIFY(near(Pose{0, 0, 0, 1.14}.scaleX(), 0.902));
    QCOMPARE(Pose::rest(), (Pose{0, 0, 0, 1}));
}

QTEST_APPLESS_MAIN(BallFidgetTest)
#include "BallFidgetTest.moc"
