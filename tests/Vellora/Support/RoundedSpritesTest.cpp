/*
 * Compares RoundedSprites::fill with filling the continuousRoundedRect path directly, and requires
 * identical pixels. A data row gives the scale, shape and colour, and the number of sprites
 * expected afterwards: 1 where the three fills share a copy, 0 where the path is filled instead.
 * One RoundedSprites object serves the three fills, so the later ones can reuse what the first
 * left.
 */
#include "Support/ContinuousCorners.h"
#include "Support/RoundedSprites.h"

#include <QImage>
#include <QPainter>
#include <QTest>

using namespace vellora;

class RoundedSpritesTest : public QObject {
    Q_OBJECT

private slots:
    void copiesBlendLikeTheFill_data();
    void copiesBlendLikeTheFill();
};

void RoundedSpritesTest::copiesBlendLikeTheFill_data()
{
    QTest::addColumn<double>("scale");
    QTest::addColumn<QRectF>("rect");
    QTest::addColumn<double>("radius");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<int>("sprites");

    const QColor faded = QColor::fromRgbF(0.18f, 0.42f, 0.37f, 0.55f);
    QTest::newRow("bar") << 2.0 << QRectF(8, 32, 3, 12) << 1.0 << QColor(0x2F6B5E) << 1;
    QTest::newRow("faded bar") << 2.0 << QRectF(8, 51, 3, 12) << 1.0 << faded << 1;
    QTest::newRow("chip fill") << 2.0 << QRectF(4, 29, 134, 18) << 4.0 << QColor(47, 107, 94, 41) << 1;
    // The size comes to 267.5 by 36.5 device pixels, but the corner lies on a whole one, at (8,
    // 58), and that is enough for a sprite.
    QTest::newRow("half-pixel size") << 2.0 << QRectF(4, 29, 133.75, 18.25) << 4.0 << faded << 1;
    // Placed between device pixels or scaled otherwise, a copy would be
    // resampled: the path is filled.
    QTest::newRow("between pixels") << 2.0 << QRectF(8.25, 32, 3, 12) << 1.0 << faded << 0;
    // The corner is on a whole pixel here too; the scale alone rules the sprite out.
    QTest::newRow("scale 1") << 1.0 << QRectF(8, 32, 3, 12) << 1.0 << faded << 0;
    QTest::newRow("scale 1.5") << 1.5 << QRectF(8, 32, 3, 12) << 1.0 << faded << 0;
}

// Three fills of one shape in different places over a patterned ground
// must leave the same pixels as filling the path each time.
void RoundedSpritesTest::copiesBlendLikeTheFill()
{
    QFETCH(double, scale);
    QFETCH(QRectF, rect);
    QFETCH(double, radius);
    QFETCH(QColor, colour);
    QFETCH(int, sprites);

    const auto ground = [scale] {
        QImage image(QSize(160, 120) * scale, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(scale);
        image.fill(QColor(0xFB, 0xFB, 0xFC));
        QPainter painter(&image);
        // The chip rows start at x 4 and are 134 wide, so they cross the edge at x 80 and blend
        // over both tones.
        painter.fillRect(QRectF(0, 0, 80, 120), QColor(0x25, 0x25, 0x28, 200));
        return image;
    };
    // Whole-unit moves keep the shape's alignment to device pixels. They also keep the fills
    // apart: the 18 high chip lands at y 29, 48 and 67.
    const QList<QPointF> moves{{0, 0}, {17, 19}, {1, 38}};
    QImage filled = ground();
    QImage copied = ground();
    RoundedSprites shapes;
    for (const QPointF &move : moves) {
        QPainter by(&filled);
        by.setRenderHint(QPainter::Antialiasing);
        by.fillPath(continuousRoundedRect(rect.translated(move), radius), colour);
        QPainter with(&copied);
        with.setRenderHint(QPainter::Antialiasing);
        shapes.fill(with, rect.translated(move), radius, colour);
    }
    // The position must not count as part of the shape: three places still give one sprite.
    QCOMPARE(shapes.size(), sprites);
    QCOMPARE(copied, filled);
}

QTEST_MAIN(RoundedSpritesTest)
#include "RoundedSpritesTest.moc"
