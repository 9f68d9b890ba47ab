// Strokes written straight into the frame must look like the painter's own:
// the same ink in the same place, nothing outside the clip, and the parts of
// one line that overlap never doubled.
#include "Support/Painting/StrokeRaster.h"

#include <QPainter>
#include <QTest>

#include <cmath>

using namespace vellora;

namespace {

// The size is in points: 160 by 120 at ratio 2 gives 320 by 240 pixels, and the ratio set on the
// image lets both painters keep drawing in points. The dark opaque fill leaves room for light ink
// to raise the channels.
QImage ground(QSize size, double ratio, QImage::Format format = QImage::Format_RGB32)
{
    QImage image(size * ratio, format);
    image.setDevicePixelRatio(ratio);
    image.fill(QColor(20, 30, 50));
    return image;
}

struct Compared {
    int worst = 0;     // largest channel difference of one pixel
    double ink = 0;    // relative difference of all the light added
};

// Walks device pixels by the size of the first image, so all three must be equally large.
Compared compare(const QImage &mine, const QImage &theirs, const QImage &before)
{
    Compared result;
    double mineInk = 0;
    double theirInk = 0;
    for (int y = 0; y < mine.height(); ++y)
        for (int x = 0; x < mine.width(); ++x) {
            const QRgb a = mine.pixel(x, y);
            const QRgb b = theirs.pixel(x, y);
            const QRgb o = before.pixel(x, y);
            result.worst = std::max({result.worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                     std::abs(qBlue(a) - qBlue(b))});
            // The sum is signed, so edge pixels that come out a little lighter or darker cancel,
            // while missing, widened or doubled ink adds up. Green stands for all the ink.
            mineInk += qGreen(a) - qGreen(o);
            theirInk += qGreen(b) - qGreen(o);
        }
    // The floor of 1 keeps the division defined when the painter's stroke added no light.
    result.ink = std::abs(mineInk - theirInk) / std::max(theirInk, 1.0);
    return result;
}

} // namespace

class StrokeRasterTest : public QObject {
    Q_OBJECT

private slots:
    void looksLikeThePaintersStroke_data();
    void looksLikeThePaintersStroke();
    void staysInsideTheClip();
    void leavesWhatItCannotHonourToThePainter();
};

void StrokeRasterTest::looksLikeThePaintersStroke_data()
{
    QTest::addColumn<QPolygonF>("line");
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("ratio");
    QPolygonF zigzag;
    // The 23 points run from x = 10 to 153, and the alternating 1.7 puts a bend at each inner
    // point, so many joins are tested.
    for (int i = 0; i <= 22; ++i)
        zigzag.append(QPointF(10 + 6.5 * i, 60 + 30 * std::sin(i * 0.3) + (i % 2 ? 1.7 : -1.7)));
    // Doubles back over itself: a doubled overlap would show as brighter ink.
    const QPolygonF hairpin({QPointF(20, 20), QPointF(140, 90), QPointF(30, 24)});
    QTest::newRow("glow 7") << zigzag << 7.0 << 1.0;
    QTest::newRow("core 1") << zigzag << 1.0 << 1.0;
    QTest::newRow("glow 3, doubled screen") << zigzag << 3.0 << 2.0;
    QTest::newRow("hairpin") << hairpin << 3.0 << 1.0;
    // Width 0 is a hairline of one device pixel at either ratio; the second row would catch one
    // that grew with the scale.
    QTest::newRow("hairline") << QPolygonF({QPointF(5.3, 110.2), QPointF(150.7, 12.9)}) << 0.0 << 1.0;
    QTest::newRow("hairline, doubled screen") << QPolygonF({QPointF(5.3, 110.2), QPointF(150.7, 12.9)}) << 0.0 << 2.0;
}

void StrokeRasterTest::looksLikeThePaintersStroke()
{
    QFETCH(QPolygonF, line);
    QFETCH(double, width);
    QFETCH(double, ratio);
    // The ink must be translucent for doubling to show: painted twice, 0.6 would cover 1 - 0.4 *
    // 0.4 = 0.84 of the ground.
    const QColor colour = QColor::fromRgbF(0.4f, 0.85f, 0.6f, 0.6f);
    const QImage before = ground(QSize(160, 120), ratio);
    QImage theirs = before;
    {
        QPainter painter(&theirs);
        painter.setRenderHint(QPainter::Antialiasing);
        QPen pen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        // Only the hairline ignores the scale; other widths are in points and double on a doubled
        // screen.
        pen.setCosmetic(width == 0);
        painter.setPen(pen);
        painter.drawPolyline(line);
    }
    QImage mine = before;
    {
        QPainter painter(&mine);
        StrokeRaster raster(painter);
        QVERIFY(raster.usable());
        const StrokeRaster::Layer layer{colour, width};
        raster.stroke(line, {&layer, 1});
    }
    const Compared compared = compare(mine, theirs, before);
    QVERIFY2(compared.ink < 0.03, qPrintable(QString::number(compared.ink)));
    // Edges are antialiased a little differently.
    QVERIFY2(compared.worst <= 64, qPrintable(QString::number(compared.worst)));
}

void StrokeRasterTest::staysInsideTheClip()
{
    QImage image = ground(QSize(100, 100), 2, QImage::Format_ARGB32_Premultiplied);
    const QImage before = image;
    // Two separate rectangles, in points. The diagonal crosses both and the level line at y = 70
    // only the second, so clipping to their common bounds would leave ink in the gap and fail.
    const QRegion clip = QRegion(10, 10, 30, 30) + QRegion(60, 50, 20, 40);
    {
        QPainter painter(&image);
        painter.setClipRegion(clip);
        StrokeRaster raster(painter);
        QVERIFY(raster.usable());
        const StrokeRaster::Layer layer{Qt::white, 9};
        raster.stroke(QPolygonF({QPointF(0, 0), QPointF(100, 100)}), {&layer, 1});
        raster.stroke(QPolygonF({QPointF(0, 70), QPointF(100, 70)}), {&layer, 1});
    }
    int inside = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const bool changed = image.pixel(x, y) != before.pixel(x, y);
            // Halving turns device pixels back into the clip's points: pixels 20 to 79 fall on
            // points 10 to 39.
            if (!clip.contains(QPoint(x / 2, y / 2)))
                QVERIFY2(!changed, qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
            inside += changed;
        }
    // Without this, a raster that drew nothing at all would pass.
    QVERIFY(inside > 1000);
}

void StrokeRasterTest::leavesWhatItCannotHonourToThePainter()
{
    QImage rgb32 = ground(QSize(20, 20), 1);
    QImage rgb888 = ground(QSize(20, 20), 1, QImage::Format_RGB888);
    // The change is made before the raster is constructed, so the raster meets the painter in its
    // final state. Each call gets a new painter, so no case inherits another's settings.
    const auto usable = [](QImage &image, const std::function<void(QPainter &)> &set) {
        QPainter painter(&image);
        set(painter);
        return StrokeRaster(painter).usable();
    };
    QVERIFY(usable(rgb32, [](QPainter &) {}));
    // A shift, even by a fraction of a point, is still accepted; the rotation below is not.
    QVERIFY(usable(rgb32, [](QPainter &p) { p.translate(3.5, 2); }));
    QVERIFY(!usable(rgb888, [](QPainter &) {}));
    QVERIFY(!usable(rgb32, [](QPainter &p) { p.rotate(10); }));
    QVERIFY(!usable(rgb32, [](QPainter &p) { p.setOpacity(0.5); }));
    QVERIFY(!usable(rgb32, [](QPainter &p) { p.setCompositionMode(QPainter::CompositionMode_Plus); }));
}

QTEST_MAIN(StrokeRasterTest)
#include "StrokeRasterTest.moc"
