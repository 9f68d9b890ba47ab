/*
 * Checks the ball pile and the scattered spots of JarLayout, together with the seeded generator
 * both draw on. Known ids must give known draws and coordinates, while crowded, narrow and empty
 * areas are tested by their limits. The tests call JarLayout's static functions directly and share
 * no state, so their order does not matter. Heights are centres measured up from the floor.
 */
#include <QTest>

#include <charconv>
#include <cmath>

#include "geometry/JarLayout.h"

using namespace halvero;
using namespace Qt::StringLiterals;

namespace {

// Scales, rounds to a whole number and scales back: 31.3874 at three places becomes 31387 / 1000 =
// 31.387.
double rounded(double value, int places = 3)
{
    const double scale = std::pow(10.0, places);
    return std::round(value * scale) / scale;
}

QByteArray shortest(double value)
{
    // The shortest form of a double takes at most 24 characters, so 32 always suffice and the
    // error code needs no check. to_chars writes no terminating zero, which is why the length
    // comes from result.ptr.
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return QByteArray(buffer, int(result.ptr - buffer));
}

QList<QString> numberedIDs(int count)
{
    QList<QString> ids;
    for (int i = 0; i < count; ++i)
        ids.append(u"idea-"_s + QString::number(i));
    return ids;
}

} // namespace

class JarLayoutTest : public QObject {
    Q_OBJECT
private slots:
    void seedAndDraws();
    void threeBallsOnTheFloor();
    void singleBallColumnComesFromItsSeed();
    void crowdedJarPressesAgainstTheTop();
    void narrowArea();
    void emptyInputs();
    void spots_data();
    void spots();
};

void JarLayoutTest::seedAndDraws()
{
    QCOMPARE(JarLayout::seed(QString()), 14695981039346656037ULL);
    QCOMPARE(JarLayout::seed(u"abc"_s), 16654208175385433931ULL);
    // The generator advances with each next(), so the two comparisons below must keep their order.
    JarLayout::Generator generator(JarLayout::seed(u"abc"_s));
    // Exactly the printed digits: the shortest text that reads back the same.
    QCOMPARE(shortest(generator.next()), "0.77553824367428");
    QCOMPARE(shortest(generator.next()), "0.46631370147505014");
}

void JarLayoutTest::threeBallsOnTheFloor()
{
    const QList<JarLayout::Ball> balls = JarLayout::pile({u"a"_s, u"b"_s, u"c"_s}, 180.4, 199.5, 40, 15);
    QCOMPARE(balls.size(), 3);
    const double xs[] = {31.387, 71.279, 108.115};
    const double ys[] = {20.0, 21.338, 20.0};
    for (int i = 0; i < 3; ++i) {
        // Three balls fit at the full size of 40, so nothing may shrink. A ball on the floor then
        // has its centre at 20, half its diameter.
        QCOMPARE(balls[i].diameter, 40.0);
        QCOMPARE(rounded(balls[i].x), xs[i]);
        QCOMPARE(rounded(balls[i].y), ys[i]);
        QVERIFY(balls[i].pick >= 0 && balls[i].pick < 1);
        QVERIFY(balls[i].pick2 >= 0 && balls[i].pick2 < 1);
    }
    // The layout is a function of its input alone.
    QCOMPARE(JarLayout::pile({u"a"_s, u"b"_s, u"c"_s}, 180.4, 199.5, 40, 15), balls);
}

void JarLayoutTest::singleBallColumnComesFromItsSeed()
{
    // In a wide area one ball takes the column its own coin tosses pick: over
    // a few ids, not every one lands in column 0.
    QSet<int> columns;
    for (const QString &id : numberedIDs(12)) {
        // An area of 400 holds ten columns for balls of 40, so x / 40 cut to a whole number is the
        // column. The bound on y leaves 1.6 above the floor position of 20.
        const QList<JarLayout::Ball> balls = JarLayout::pile({id}, 400, 40, 40, 15);
        QCOMPARE(balls.size(), 1);
        QVERIFY(balls[0].y <= 21.6);
        columns.insert(int(balls[0].x / 40));
    }
    QVERIFY(columns.size() > 1);
}

void JarLayoutTest::crowdedJarPressesAgainstTheTop()
{
    const QList<JarLayout::Ball> balls = JarLayout::pile(numberedIDs(300), 100, 100, 40, 15);
    QCOMPARE(balls.size(), 300);
    // 300 balls cannot fit here even at the smallest size of 15, so shrinking has to stop near
    // that size and the surplus is held at the top. The first ball's diameter serves for the
    // limits of all the others.
    const double d = balls[0].diameter;
    QVERIFY(d <= 15 && d > 14.5);
    QCOMPARE(balls.last().y, 100 - d / 2);
    for (const JarLayout::Ball &ball : balls) {
        QVERIFY(ball.y <= 100 - d / 2);
        QVERIFY(ball.x >= d / 2 && ball.x <= 100 - d / 2);
    }
}

void JarLayoutTest::narrowArea()
{
    // Balls are held to the right limit here. One of 15 would sit at 10 - 7.5 = 2.5, less than its
    // own radius from the left edge: when both limits cannot hold, the right one wins.
    const QList<JarLayout::Ball> balls = JarLayout::pile(numberedIDs(4), 10, 200, 40, 15);
    QCOMPARE(balls.size(), 4);
    for (int i = 0; i < balls.size(); ++i)
        QCOMPARE(balls[i].x, 10 - balls[i].diameter / 2);
    // One ball per row: each sits higher than the one before.
    for (int i = 1; i < balls.size(); ++i)
        QVERIFY(balls[i].y > balls[i - 1].y || balls[i].y == 200 - balls[i].diameter / 2);
}

void JarLayoutTest::emptyInputs()
{
    // No ids, no width and no height each give an empty pile.
    QVERIFY(JarLayout::pile({}, 100, 100, 40, 15).isEmpty());
    QVERIFY(JarLayout::pile({u"a"_s}, 0, 100, 40, 15).isEmpty());
    QVERIFY(JarLayout::pile({u"a"_s}, 100, 0, 40, 15).isEmpty());
    // A smallest size of zero must not shrink forever.
    QVERIFY(JarLayout::pile(numberedIDs(50), 10, 10, 40, 0).isEmpty());
}

void JarLayoutTest::spots_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("count");
    QTest::addColumn<double>("centre");
    // The centre depends on the count as well as the index: the last of nine stays at 0.45, while
    // the last of thirty reaches 0.95.
    QTest::newRow("single") << 0 << 1 << 0.1;
    QTest::newRow("last of nine") << 8 << 9 << 0.45;
    QTest::newRow("last of thirty") << 29 << 30 << 0.95;
}

void JarLayoutTest::spots()
{
    QFETCH(int, index);
    QFETCH(int, count);
    QFETCH(double, centre);
    for (const QString &id : numberedIDs(40)) {
        const JarLayout::Spot spot = JarLayout::spot(id, index, count);
        // A spot may stray 0.09 from its centre but stays within 0.04 and 0.96. For the centre
        // 0.95 the window is therefore 0.86 to 0.96, not up to 1.04.
        QVERIFY2(spot.y >= std::max(0.04, centre - 0.09) && spot.y <= std::min(0.96, centre + 0.09),
                 qPrintable(QString::number(spot.y)));
        QVERIFY(spot.x >= 0.1 && spot.x < 0.9);
        QVERIFY(spot.size >= 0.7 && spot.size < 1.3);
        QVERIFY(spot.phase >= 0 && spot.phase < 1);
    }
    // Replays the generator from the id's own seed to show that y uses its first draw: about
    // 0.7755 for abc, so 0.1 + 0.2755 * 0.18, or about 0.1496. Taking another draw before it would
    // move every spot.
    JarLayout::Generator generator(JarLayout::seed(u"abc"_s));
    const double r1 = generator.next();
    QCOMPARE(JarLayout::spot(u"abc"_s, 0, 1).y, 0.1 + (r1 - 0.5) * 0.18);
}

// No application object is created. The moc include after this must stay, because Q_OBJECT stands
// in a .cpp file.
QTEST_APPLESS_MAIN(JarLayoutTest)
#include "JarLayoutTest.moc"
