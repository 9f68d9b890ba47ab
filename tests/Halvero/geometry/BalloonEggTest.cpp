/*
 * Covers the balloon from inflating to the effect that follows its burst: growth and strain as
 * functions of progress, the choice of an effect, and the pieces and walkers that effect shows.
 * Pieces and walkers are generated from a count and a seed, then posed by time alone, so equal
 * arguments have to give equal pictures. Progress normally runs from 0 to 1, positions are
 * fractions of the area and times are seconds. The tests pin exact numbers at the turning points
 * and ranges for the random fields.
 */
#include "geometry/BalloonEgg.h"

#include <QtTest>

#include <cmath>
#include <limits>

using namespace halvero;
using Effect = BalloonEgg::Effect;

// The optional needs its own registration beside the plain enum, because the "after" column holds
// an empty value when no effect came before.
Q_DECLARE_METATYPE(std::optional<halvero::BalloonEgg::Effect>)
Q_DECLARE_METATYPE(halvero::BalloonEgg::Effect)

namespace {
// The default suits values computed by a short formula; the generator test passes a tighter limit.
bool near(double a, double b, double eps = 1e-9) { return std::abs(a - b) < eps; }
} // namespace

class BalloonEggTest : public QObject {
    Q_OBJECT
private slots:
    void growth();
    void strain_data();
    void strain();
    void pick_data();
    void pick();
    void neverTheSameTwice();
    void effects();
    void generatorIsPinned();
    void palettes();
    void poses();
    void walkers();
};

void BalloonEggTest::growth()
{
    QCOMPARE(BalloonEgg::inflate(1, 0.5), 1.0);
    QCOMPARE(BalloonEgg::inflate(1, 1e9), 1.0);
    // Near empty the rate is 1.25 / 3.264, about 0.383 per second. Kept up, that would fill the
    // balloon in 2.6 s; the hold below takes 3.33 s, so growth has to slow down on the way.
    QVERIFY(near(BalloonEgg::inflate(0, 0.1), 0.1 * 1.25 / 3.264));
    QVERIFY(BalloonEgg::inflate(-0.2, 0.1) < 0); // no lower limit: a deflating balloon may pass 0

    // A hold that never lets go fills the balloon in about 3.33 s.
    double progress = 0;
    int ticks = 0;
    // The tick limit ends the loop even if progress never reaches 1; the check after it then fails
    // with the count. Anything from 99 to 101 ticks passes.
    while (progress < 1 && ticks < 1000) {
        progress = BalloonEgg::inflate(progress, 1.0 / 30);
        ++ticks;
    }
    QVERIFY2(std::abs(ticks / 30.0 - 3.33) < 0.05, qPrintable(QString::number(ticks)));

    QCOMPARE(BalloonEgg::diameter(0, 56, 2203), 56.0);
    QVERIFY(near(BalloonEgg::diameter(1, 56, 2203), 1.05 * 2203));
    // Progress outside 0 to 1 is clamped, and NaN falls back to the smallest diameter, so a bad
    // value can't reach the window size.
    QCOMPARE(BalloonEgg::diameter(-1, 56, 2203), 56.0);
    QVERIFY(near(BalloonEgg::diameter(7, 56, 2203), 1.05 * 2203));
    QCOMPARE(BalloonEgg::diameter(std::numeric_limits<double>::quiet_NaN(), 56, 2203), 56.0);
    QVERIFY(BalloonEgg::diameter(0.5, 56, 2203) < (56 + 1.05 * 2203) / 2); // swells slowly at first
}

// Three scales start at different points. Mood steps up at thresholds, and 0.12 itself already
// belongs to the next mood. Redden grows from 0.3 as 0.75 × (p - 0.3) / 0.7, shake from 0.55 as
// 0.012 × (p - 0.55) / 0.45. At 0.85 the shake is 0.012 × 0.3 / 0.45 = 0.008.
void BalloonEggTest::strain_data()
{
    QTest::addColumn<double>("progress");
    QTest::addColumn<int>("mood");
    QTest::addColumn<double>("shake");
    QTest::addColumn<double>("redden");
    QTest::newRow("start") << 0.0 << 0 << 0.0 << 0.0;
    QTest::newRow("just below first") << 0.1199 << 0 << 0.0 << 0.0;
    QTest::newRow("0.12") << 0.12 << 1 << 0.0 << 0.0;
    QTest::newRow("0.3") << 0.3 << 1 << 0.0 << 0.0;
    QTest::newRow("0.35") << 0.35 << 2 << 0.0 << 0.75 * 0.05 / 0.7;
    QTest::newRow("0.55") << 0.55 << 2 << 0.0 << 0.75 * 0.25 / 0.7;
    QTest::newRow("0.6") << 0.6 << 3 << 0.012 * 0.05 / 0.45 << 0.75 * 0.3 / 0.7;
    QTest::newRow("0.85") << 0.85 << 4 << 0.012 * 0.3 / 0.45 << 0.75 * 0.55 / 0.7;
    QTest::newRow("full") << 1.0 << 4 << 0.012 << 0.75;
}

void BalloonEggTest::strain()
{
    QFETCH(double, progress);
    QFETCH(int, mood);
    QFETCH(double, shake);
    QFETCH(double, redden);
    QCOMPARE(BalloonEgg::mood(progress), mood);
    QVERIFY(near(BalloonEgg::shake(progress), shake));
    QVERIFY(near(BalloonEgg::redden(progress), redden));
}

void BalloonEggTest::pick_data()
{
    QTest::addColumn<std::optional<Effect>>("after");
    QTest::addColumn<double>("roll");
    QTest::addColumn<Effect>("expected");
    QTest::newRow("first, roll 0") << std::optional<Effect>() << 0.0 << Effect::confetti;
    QTest::newRow("first, roll 0.999") << std::optional<Effect>() << 0.999 << Effect::zombie;
    // The previous effect is taken out before the roll is scaled. Without kiss, confetti, poop and
    // zombie remain, and 0.5 × 3 = 1.5 cuts down to index 1, poop.
    QTest::newRow("after kiss, 0.5") << std::optional<Effect>(Effect::kiss) << 0.5 << Effect::poop;
    QTest::newRow("after zombie, 0.999") << std::optional<Effect>(Effect::zombie) << 0.999 << Effect::kiss;
    QTest::newRow("after confetti, 0") << std::optional<Effect>(Effect::confetti) << 0.0 << Effect::poop;
    // A roll of 1 would index one past the end, so it is held at the last candidate, as are larger
    // rolls.
    QTest::newRow("roll of 1 gives the last") << std::optional<Effect>(Effect::zombie) << 1.0 << Effect::kiss;
    QTest::newRow("roll above 1") << std::optional<Effect>() << 3.0 << Effect::zombie;
}

void BalloonEggTest::pick()
{
    QFETCH(std::optional<Effect>, after);
    QFETCH(double, roll);
    QFETCH(Effect, expected);
    QCOMPARE(BalloonEgg::pick(after, roll), expected);
}

void BalloonEggTest::neverTheSameTwice()
{
    for (Effect after : BalloonEgg::allCases)
        for (int i = 0; i <= 1000; ++i)
            QVERIFY(BalloonEgg::pick(after, i / 1000.0) != after);
}

void BalloonEggTest::effects()
{
    QCOMPARE(BalloonEgg::fromRawValue("confetti"), std::optional<Effect>(Effect::confetti));
    QCOMPARE(BalloonEgg::fromRawValue("zombie"), std::optional<Effect>(Effect::zombie));
    QCOMPARE(BalloonEgg::fromRawValue("Confetti"), std::nullopt);
    QCOMPARE(BalloonEgg::fromRawValue(""), std::nullopt);
    for (Effect effect : BalloonEgg::allCases)
        QCOMPARE(BalloonEgg::fromRawValue(BalloonEgg::rawValue(effect)), std::optional<Effect>(effect));
    QCOMPARE(BalloonEgg::duration(Effect::confetti), 6.96);
    QCOMPARE(BalloonEgg::duration(Effect::poop), 6.96);
    QCOMPARE(BalloonEgg::duration(Effect::kiss), 4.6);
    QCOMPARE(BalloonEgg::duration(Effect::zombie), 5.2);
}

void BalloonEggTest::generatorIsPinned()
{
    // These digits fix the number sequence itself: a change to the generator's arithmetic, or to
    // which draw feeds which field, shows up here. value(0) gives a default piece for an empty
    // list, so that case fails a check instead of reading out of bounds.
    const auto first = BalloonEgg::pieces(1, 1, 0).value(0);
    const double eps = 1e-12;
    QVERIFY(near(first.angle, 1.1024461257364018, eps));
    QVERIFY(near(first.size, 0.05623525805855882, eps));
    QVERIFY(near(first.restX, 0.6860406272095335, eps));
    QVERIFY(near(first.restY, 0.7123905738388799, eps));
    QVERIFY(near(first.speed, 0.9034128050277086, eps));
    QCOMPARE(first.face, 3);
    QVERIFY(near(first.spin, 23.13084618303233, eps));
    QVERIFY(near(first.fadeDelay, 0.06411592045153602, eps));

    QCOMPARE(BalloonEgg::pieces(90, 12, 1234567), BalloonEgg::pieces(90, 12, 1234567));
    QVERIFY(BalloonEgg::pieces(90, 12, 1234567) != BalloonEgg::pieces(90, 12, 1234568));
    QVERIFY(BalloonEgg::pieces(0, 12, 1).isEmpty());
    QVERIFY(BalloonEgg::pieces(-3, 12, 1).isEmpty());
    // Ranges include the lower bound and exclude the upper one, except face, a whole number from 0
    // to 7.
    for (const auto &piece : BalloonEgg::pieces(500, 5, 99)) {
        QVERIFY(piece.angle >= 0 && piece.angle < 2 * M_PI);
        QVERIFY(piece.size >= 0.018 && piece.size < 0.128);
        QVERIFY(piece.restX >= 0.04 && piece.restX < 0.96);
        QVERIFY(piece.restY >= 0.05 && piece.restY < 0.95);
        QVERIFY(piece.speed >= 0.6 && piece.speed < 2.0);
        QVERIFY(piece.face >= 0 && piece.face <= 7);
        QVERIFY(piece.spin >= -25 && piece.spin < 25);
        QVERIFY(piece.fadeDelay >= 0 && piece.fadeDelay < 1);
    }
}

void BalloonEggTest::palettes()
{
    // Without colours there is nothing to take a remainder by, so size 0 has to yield index 0 like
    // size 1.
    for (int paletteSize : {0, 1})
        for (const auto &piece : BalloonEgg::pieces(20, paletteSize, 7))
            QCOMPARE(piece.color, 0);
    // Colours are dealt in turn, not drawn: 26 pieces go twice round the 12 and end on 0 and 1.
    const auto pieces = BalloonEgg::pieces(26, 12, 7);
    for (int i = 0; i < pieces.size(); ++i)
        QCOMPARE(pieces[i].color, i % 12);
}

void BalloonEggTest::poses()
{
    BalloonEgg::Piece piece;
    piece.restX = 0.9;
    piece.restY = 0.2;
    piece.size = 0.05;
    piece.spin = 20;
    piece.fadeDelay = 0.5;

    const auto start = BalloonEgg::pose(piece, 0, 0.5, 0.5, 16.0 / 9);
    QCOMPARE(start.x, 0.5);
    QCOMPARE(start.y, 0.5);
    QCOMPARE(start.scale, 0.0);
    QCOMPARE(start.opacity, 1.0);

    // The flight ends at 0.55 s exactly on the rest point. From there the piece sinks 0.012 per
    // second, so two seconds later y has grown by 0.024.
    const auto landed = BalloonEgg::pose(piece, 0.55, 0.5, 0.5, 1);
    QVERIFY(near(landed.x, 0.9));
    QVERIFY(near(landed.y, 0.2));
    QCOMPARE(landed.scale, 1.0);
    const auto later = BalloonEgg::pose(piece, 2.55, 0.5, 0.5, 1);
    QVERIFY(near(later.y, 0.2 + 0.024));
    QVERIFY(near(BalloonEgg::pose(piece, 0.18, 0.5, 0.5, 1).scale, 1.15));
    QVERIFY(BalloonEgg::pose(piece, 0.34, 0.5, 0.5, 1).x > 0.9); // overshoot
    // Fades from 5.4 s (its delay) over 0.96 s, shrinking to 65 %.
    QCOMPARE(BalloonEgg::pose(piece, 5.4, 0.5, 0.5, 1).opacity, 1.0);
    const auto gone = BalloonEgg::pose(piece, 6.36, 0.5, 0.5, 1);
    QVERIFY(near(gone.opacity, 0));
    QVERIFY(near(gone.scale, 0.65));

    QVERIFY(near(BalloonEgg::poopPose(piece, 0.62, 0.5, 0.5).squash, 0.65));
    QCOMPARE(BalloonEgg::poopPose(piece, 0.8, 0.5, 0.5).squash, 1.0);
    QCOMPARE(BalloonEgg::poopPose(piece, 0.4, 0.5, 0.5).squash, 1.0);
    // The turn is spin × time up to 0.5 s and then stops: 20 × 0.3 = 6, and 20 × 0.5 = 10 however
    // late it is asked.
    QVERIFY(near(BalloonEgg::poopPose(piece, 0.3, 0.5, 0.5).angle, 6));
    QVERIFY(near(BalloonEgg::poopPose(piece, 3, 0.5, 0.5).angle, 10));
    const auto sliding = BalloonEgg::poopPose(piece, 1.8, 0.5, 0.5);
    // Two movements add up at 1.8 s: the sinking since 0.55 s (0.012 × 1.25 = 0.015) and a slide
    // since 0.8 s whose speed grows with size (0.004 + 0.12 × 0.05 = 0.01). Together y is 0.225.
    QVERIFY(near(sliding.y, 0.2 + 0.012 * 1.25 + 1.0 * (0.004 + 0.12 * 0.05)));
}

void BalloonEggTest::walkers()
{
    const auto walkers = BalloonEgg::zombies(6, 42);
    QCOMPARE(walkers.size(), 6);
    QCOMPARE(walkers, BalloonEgg::zombies(6, 42));
    QVERIFY(BalloonEgg::zombies(0, 42).isEmpty());
    for (int i = 0; i < walkers.size(); ++i) {
        const auto &w = walkers[i];
        // Each walker stays in the first 70 % of its own sector.
        QVERIFY(w.angle >= 2 * M_PI * i / 6 && w.angle < 2 * M_PI * (i + 0.7) / 6);
        QVERIFY(w.size >= 0.07 && w.size < 0.13);
        QVERIFY(w.delay >= 0.5 && w.delay < 1.4);
        QVERIFY(w.speed >= 0.22 && w.speed < 0.42);
        QVERIFY(w.gait >= 5 && w.gait < 9);
        QCOMPARE(BalloonEgg::zombieDistance(w, 0), 0.04);
        // The walker waits at 0.04 through its whole delay and only then sets off.
        QCOMPARE(BalloonEgg::zombieDistance(w, w.delay), 0.04);
        QVERIFY(BalloonEgg::zombieDistance(w, w.delay + 1) > 0.04);
    }
    QCOMPARE(BalloonEgg::lungeScale(0), 1.0);
    QCOMPARE(BalloonEgg::lungeScale(2.6), 1.0);
    // The lunge takes 0.55 s from 2.6 s and then holds its scale of 8.
    QVERIFY(near(BalloonEgg::lungeScale(3.15), 8));
    QCOMPARE(BalloonEgg::lungeScale(10), 8.0);
}

QTEST_APPLESS_MAIN(BalloonEggTest)
#include "BalloonEggTest.moc"
