/*
 * Checks how BallColor reads hex text, clamps channels and shifts a colour until it is readable on
 * a light or dark page, and how RemoteNav sorts places into rows and moves a focus index. Slots
 * with a table get their rows from the slot of the same name ending in _data; the others hold
 * their cases inline. The inputs are constants and no state passes from one slot to the next.
 */
#include "geometry/BallColor.h"
#include "remote/RemoteNav.h"
#include "TestPrinting.h"

#include <QTest>

#include <cmath>

using namespace halvero;
using namespace Qt::StringLiterals;

class BallColorTest : public QObject {
    Q_OBJECT

private slots:
    void hexRoundTrip_data();
    void hexRoundTrip();
    void accentContrast();
    void channelsClamped();
    void accentSteps_data();
    void accentSteps();
    void readingOrder();
    void moveFocus();
};

// Six characters must remain once outer blanks and one leading hash are gone. A sign counts as one
// of the six: +0FFFF is read as 0xFFFF and comes back as #00FFFF, while -00001 is refused for
// being below zero.
void BallColorTest::hexRoundTrip_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("hex"); // empty: not a colour

    QTest::newRow("ink") << u"#323D57"_s << u"#323D57"_s;
    QTest::newRow("no hash, lower, spaces") << u" ff8000\t"_s << u"#FF8000"_s;
    QTest::newRow("line break after") << u"#323D57\n"_s << QString();
    QTest::newRow("blank inside") << u"#32 D57"_s << QString();
    QTest::newRow("plus sign") << u"+0FFFF"_s << u"#00FFFF"_s;
    QTest::newRow("minus before zero") << u"-00000"_s << u"#000000"_s;
    QTest::newRow("minus before a value") << u"-00001"_s << QString();
    QTest::newRow("two signs") << u"+-0000"_s << QString();
    QTest::newRow("sign inside") << u"00+000"_s << QString();
    QTest::newRow("0x prefix") << u"0x3D57"_s << QString();
    QTest::newRow("five digits") << u"#12345"_s << QString();
    QTest::newRow("seven digits") << u"#1234567"_s << QString();
    QTest::newRow("two hashes") << u"##123456"_s << QString();
    QTest::newRow("not hex") << u"#12345G"_s << QString();
    QTest::newRow("hash, then sign") << u"#+12345"_s << u"#012345"_s;
    QTest::newRow("empty") << QString() << QString();
}

void BallColorTest::hexRoundTrip()
{
    QFETCH(QString, text);
    QFETCH(QString, hex);
    const std::optional<BallColor> colour = BallColor::fromHex(text);
    QCOMPARE(colour.has_value(), !hex.isEmpty());
    if (colour)
        QCOMPARE(colour->hex(), hex);
}

void BallColorTest::accentContrast()
{
    // Works the ratio out from luminance instead of calling contrast(), so the accent is measured
    // independently. Taking max and min makes the argument order irrelevant.
    auto ratio = [](const BallColor &a, const BallColor &b) {
        const double la = a.luminance(), lb = b.luminance();
        return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
    };
    const BallColor yellow = *BallColor::fromHex(u"#FFD60A"_s);
    QVERIFY(ratio(yellow.accent(false), BallColor::white()) >= 4.5);
    // Ink is readable on white already and unreadable on the dark page.
    QCOMPARE(BallColor::ink().accent(false), BallColor::ink());
    const BallColor dark = BallColor::ink().accent(true);
    QVERIFY(ratio(dark, *BallColor::fromHex(u"#1F1F22"_s)) >= 4.5);
    // White on white darkens step by step until it reads, and no further.
    const BallColor grey = BallColor::white().accent(false);
    QVERIFY(ratio(grey, BallColor::white()) >= 4.5);
    // Dividing by 0.92 undoes the last darkening step. That lighter grey has to miss 4.5, which
    // proves accent() stopped at the first step that passed.
    QVERIFY(ratio(BallColor{grey.r / 0.92, grey.g / 0.92, grey.b / 0.92}, BallColor::white()) < 4.5);
}

void BallColorTest::channelsClamped()
{
    QCOMPARE(BallColor(1.2, -0.1, 0.5), BallColor(1, 0, 0.5));
    const BallColor fromNaN(std::nan(""), 0.5, std::nan(""));
    QCOMPARE(fromNaN, BallColor(0, 0.5, 0));
    QCOMPARE(fromNaN.hex(), u"#008000"_s); // 127.5 rounds up
    // Black agrees with the rule above that a NaN channel becomes 0.
    QCOMPARE(BallColor::white().mix(BallColor::black(), std::nan("")), BallColor::black());
    QCOMPARE(BallColor::ink().mix(BallColor::white(), 2), BallColor::white());
    // The extremes of the scale: (1 + 0.05) / (0 + 0.05) = 21, and equal colours give 1.
    QCOMPARE(BallColor::white().contrast(BallColor::black()), 21.0);
    QCOMPARE(BallColor::ink().contrast(BallColor::ink()), 1.0);
    QVERIFY(BallColor::white().wantsDarkFace() && !BallColor::ink().wantsDarkFace());
    QCOMPARE(BallColor::presets().size(), 8);
    for (const auto &[name, colour] : BallColor::presets())
        QCOMPARE(colour.wantsDarkFace(), name == u"芥黄"_s || name == u"樱粉"_s);
}

void BallColorTest::accentSteps_data()
{
    QTest::addColumn<QString>("colour");
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QString>("accent");
    // Ten steps of 0.92: 255 × 0.92^10 is about 110.8, rounded to 111, or 6F. Coral needs three
    // steps (224 becomes 174, AE) and mustard six (226 becomes 137, 89).
    QTest::newRow("white on light") << u"#FFFFFF"_s << false << u"#6F6F6F"_s;
    // On dark the channels rise towards white: nine steps that each close 8 % of the gap give 255
    // × (1 - 0.92^9), about 134.6, hence 87.
    QTest::newRow("black on dark") << u"#000000"_s << true << u"#878787"_s;
    QTest::newRow("white on dark") << u"#FFFFFF"_s << true << u"#FFFFFF"_s;
    QTest::newRow("coral on light") << u"#E0765C"_s << false << u"#AE5C48"_s;
    QTest::newRow("coral on dark") << u"#E0765C"_s << true << u"#E0765C"_s;
    QTest::newRow("mustard on light") << u"#E2B33C"_s << false << u"#896D24"_s;
}

void BallColorTest::accentSteps()
{
    QFETCH(QString, colour);
    QFETCH(bool, dark);
    QFETCH(QString, accent);
    QCOMPARE(BallColor::fromHex(colour)->accent(dark).hex(), accent);
}

void BallColorTest::readingOrder()
{
    using RemoteNav::Place;
    // Row one: b (left 10) and a (left 100), centres 30 and 27; row two: c.
    const QList<Place> places = {{22, 100, 10}, {20, 10, 20}, {60, 5, 20}};
    // The result holds indices into the input. Centres 3 apart are below half the smaller height,
    // 5, so the first two share a row and sort by left edge.
    QCOMPARE(RemoteNav::readingOrder(places), (QList<int>{1, 0, 2}));
    // Centres 10 and 20 with heights 20 and 16: 10 is not below half of 16.
    QCOMPARE(RemoteNav::readingOrder({{0, 50, 20}, {12, 0, 16}}), (QList<int>{0, 1}));
    QVERIFY(RemoteNav::readingOrder({}).isEmpty());
}

void BallColorTest::moveFocus()
{
    QCOMPARE(RemoteNav::moveFocus(0, 0, 1), std::nullopt);
    QCOMPARE(RemoteNav::moveFocus(3, std::nullopt, 1), 0);
    QCOMPARE(RemoteNav::moveFocus(3, std::nullopt, -1), 2);
    // An index outside the list counts as no focus, so a step forward starts at 0. Clamping 7 to
    // the last item would have given 2. At either end the focus stays put and does not wrap.
    QCOMPARE(RemoteNav::moveFocus(3, 7, 1), 0);
    QCOMPARE(RemoteNav::moveFocus(3, 2, 1), 2);
    QCOMPARE(RemoteNav::moveFocus(3, 0, -1), 0);
    QCOMPARE(RemoteNav::moveFocus(3, 1, 1), 2);
}

QTEST_APPLESS_MAIN(BallColorTest)
#include "BallColorTest.moc"
