/*
 * Pins down how an idea's ball colour and category ink are derived. The ball colour comes from the
 * category and a seed hashed from the idea's id, so the first test searches for an id whose seed
 * gives a known result and compares the other cases with it.
 */
#include "Inspirations/InspoStyle.h"

#include "geometry/JarLayout.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using namespace vellora;
using halvero::BallColor;
using halvero::InspirationCategory;

class InspoStyleTest : public QObject {
    Q_OBJECT

private slots:
    void ballColours()
    {
        const BallColor none = *BallColor::fromHex(u"#F2B84B"_s);
        // An id at palette position 0 with no lightening: exactly a fifth of
        // the first palette colour in the base.
        QString plain;
        for (int n = 0; plain.isEmpty(); ++n) {
            const QString id = u"idea-%1"_s.arg(n);
            const std::uint64_t seed = halvero::JarLayout::seed(id);
            // The remainder of 6 picks the palette position, the next bits modulo 20 the
            // lightening; both must be zero.
            if (seed % 6 == 0 && (seed >> 8) % 20 == 0)
                plain = id;
        }
        const BallColor expected = none.mix(*BallColor::fromHex(InspirationCategory::palette().first()), 0.2);
        QCOMPARE(InspoStyle::ballColor(std::nullopt, plain), expected);
        // A five-digit colour cannot be read, so this category must count as none.
        const InspirationCategory broken{u"b"_s, u"坏颜色"_s, u"#12345"_s};
        QCOMPARE(InspoStyle::ballColor(broken, plain), expected);
        const InspirationCategory work{u"work"_s, u"工作灵感"_s, u"#7FA8F0"_s};
        QVERIFY(InspoStyle::ballColor(work, plain) != expected);
        // Only the name differs here, so a rename must leave the ball's colour alone.
        QCOMPARE(InspoStyle::ballColor(InspirationCategory{u"work"_s, u"改名了"_s, u"#7FA8F0"_s}, plain),
                 InspoStyle::ballColor(work, plain));

        double most = 0;
        for (int n = 0; n < 10000; ++n)
            most = std::max(most, InspoStyle::lightening(halvero::JarLayout::seed(QString::number(n))));
        QCOMPARE(most, 0.19);
    }

    void inkOfNoCategory()
    {
        const DynamicColor ink = InspoStyle::ink(std::nullopt);
        const BallColor base = *BallColor::fromHex(u"#D9A43A"_s);
        QCOMPARE(ink.dark, InspoStyle::toColor(base));
        // Rebuilt from the QColor because luminance and contrast are BallColor's.
        const BallColor light{ink.light.redF(), ink.light.greenF(), ink.light.blueF()};
        QVERIFY(light.luminance() < base.luminance());
        QVERIFY(light.contrast(BallColor::white()) >= 4.5);
        QCOMPARE(InspoStyle::noneColor(), QColor(u"#F2B84B"_s));
    }
};

QTEST_MAIN(InspoStyleTest)
#include "InspoStyleTest.moc"
