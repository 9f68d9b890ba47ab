/*
 * Runs copyChangedTiles() on a drawn and a shown frame, and checks both the region it returns and
 * the pixels it leaves in the shown frame. Each row gives a pixel ratio, the region to look at and
 * the device pixels to change. The regions are in logical pixels, the changes in device pixels.
 */
#include "Support/Painting/ChangedTiles.h"

#include <QImage>
#include <QtTest>

using namespace vellora;

class ChangedTilesTest : public QObject {
    Q_OBJECT

private slots:
    void onlyChangedTilesAreCopiedAndReported_data();
    void onlyChangedTilesAreCopiedAndReported();
};

void ChangedTilesTest::onlyChangedTilesAreCopiedAndReported_data()
{
    QTest::addColumn<int>("ratio");
    QTest::addColumn<QRegion>("where");
    // Device pixels the new frame changes.
    QTest::addColumn<QList<QPoint>>("changes");
    QTest::addColumn<QRegion>("expected");

    const QRegion all(0, 0, 100, 50);
    QTest::newRow("nothing changed") << 1 << all << QList<QPoint>{} << QRegion();
    QTest::newRow("one pixel, its tile") << 1 << all << QList<QPoint>{{20, 5}} << QRegion(16, 0, 16, 16);
    QTest::newRow("neighbouring tiles in one rectangle")
        << 1 << all << QList<QPoint>{{20, 5}, {40, 15}} << QRegion(16, 0, 32, 16);
    // Tiles are cut at the image's edge: the one at (96, 48) has only 4 by 2 pixels left in a 100
    // by 50 image.
    QTest::newRow("tiles apart stay apart")
        << 1 << all << QList<QPoint>{{0, 0}, {99, 49}} << (QRegion(0, 0, 16, 16) + QRegion(96, 48, 4, 2));
    QTest::newRow("a change outside where is not read")
        << 1 << QRegion(0, 0, 50, 50) << QList<QPoint>{{70, 5}} << QRegion();
    // The whole tile repaints; beyond where it holds what was shown.
    QTest::newRow("where cuts the tile") << 1 << QRegion(0, 0, 20, 20) << QList<QPoint>{{18, 18}, {25, 18}}
                                         << QRegion(16, 16, 16, 16);
    QTest::newRow("a region of several rectangles")
        << 1 << (QRegion(0, 0, 10, 10) + QRegion(60, 30, 5, 5)) << QList<QPoint>{{62, 33}, {30, 30}}
        << QRegion(48, 32, 16, 16);
    // With ratio 2, device pixel (41, 11) is logical (20, 5), which lies in the tile at (16, 0).
    QTest::newRow("doubled pixels, logical tiles")
        << 2 << all << QList<QPoint>{{41, 11}, {199, 99}} << (QRegion(16, 0, 16, 16) + QRegion(96, 48, 4, 2));
}

void ChangedTilesTest::onlyChangedTilesAreCopiedAndReported()
{
    QFETCH(int, ratio);
    QFETCH(QRegion, where);
    QFETCH(QList<QPoint>, changes);
    QFETCH(QRegion, expected);

    QImage before(QSize(100, 50) * ratio, QImage::Format_RGB32);
    // No two pixels share a colour, so a copy that lands in the wrong place shows.
    for (int y = 0; y < before.height(); ++y)
        for (int x = 0; x < before.width(); ++x)
            before.setPixel(x, y, qRgb(x % 256, y % 256, (x * y) % 256));
    before.setDevicePixelRatio(ratio);
    QImage drawn = before.copy();
    // Flipping the lowest bit of green and blue guarantees a different colour, yet by the smallest
    // step.
    for (const QPoint &at : changes)
        drawn.setPixel(at, drawn.pixel(at) ^ 0x000101);
    QImage shown = before.copy();

    QCOMPARE(copyChangedTiles(drawn, shown, where), expected);
    // The new pixels inside where, the old ones elsewhere.
    for (const QPoint &at : changes) {
        const bool inside = where.contains(QPoint(at.x() / ratio, at.y() / ratio));
        QCOMPARE(shown.pixel(at), inside ? drawn.pixel(at) : before.pixel(at));
    }
    // With the changed pixels put back, any difference left is a pixel that should not have been
    // touched.
    QImage rest = shown.copy();
    for (const QPoint &at : changes)
        rest.setPixel(at, before.pixel(at));
    QCOMPARE(rest, before);
}

QTEST_MAIN(ChangedTilesTest)
#include "ChangedTilesTest.moc"
