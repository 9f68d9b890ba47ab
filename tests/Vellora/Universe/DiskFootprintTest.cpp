// The strips cut from a turned picture's outline must hold every pixel that
// drawing the picture changes, whatever the turn, squash, place and pixel
// ratio, and must never share a row and column (a pixel drawn twice would
// be blended twice); a picture with nothing visible has no strips.
#include "Universe/DiskFootprint.h"

#include <QPainter>
#include <QRadialGradient>
#include <QTest>

using namespace vellora;

namespace {

// Mostly clear, like the nebula: a soft disc, a faint blob poking into one
// corner and a single faint pixel on the opposite rim.
QImage picture()
{
    QImage image(160, 160, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QRadialGradient disc(QPointF(80, 80), 60);
    // The disc fades to alpha 0 exactly at its radius of 60, so its visible edge is soft and has
    // no hard outline to follow.
    disc.setColorAt(0, QColor(255, 240, 220, 220));
    disc.setColorAt(1, QColor(120, 140, 220, 0));
    painter.setBrush(disc);
    painter.drawEllipse(QPointF(80, 80), 60, 60);
    painter.setBrush(QColor(180, 160, 240, 40));
    // Spans x 136 to 164 and y 2 to 22, so the image's right edge at 160 cuts it off.
    painter.drawEllipse(QPointF(150, 12), 14, 10);
    painter.end();
    // The value is stored premultiplied, so no colour channel may exceed the alpha of 3. It is
    // written after the painter has ended, as a direct pixel with no antialiasing.
    image.setPixel(3, 120, qRgba(2, 2, 2, 3));
    return image;
}

QImage ground(double ratio)
{
    // The size is in device pixels: a ratio of 2 gives 600 x 440 pixels that still measure 300 x
    // 220 to a painter.
    QImage image(QSize(300, 220) * ratio, QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(QColor(10, 14, 26));
    return image;
}

} // namespace

class DiskFootprintTest : public QObject {
    Q_OBJECT

private slots:
    void stripsHoldEveryChangedPixel_data();
    void stripsHoldEveryChangedPixel();
    void clearPictureHasNoStrips();
};

// The turn is in radians, the centre in logical units, and rows is the greatest height a strip may
// have.
void DiskFootprintTest::stripsHoldEveryChangedPixel_data()
{
    QTest::addColumn<double>("turn");
    QTest::addColumn<double>("squash");
    QTest::addColumn<QPointF>("centre");
    QTest::addColumn<double>("ratio");
    QTest::addColumn<int>("rows");
    QTest::newRow("upright") << 0.0 << 1.0 << QPointF(150, 110) << 1.0 << 32;
    QTest::newRow("barely turned") << 0.004 << 0.62 << QPointF(150.3, 109.6) << 1.0 << 32;
    QTest::newRow("turned, squashed") << 1.3 << 0.62 << QPointF(140.7, 100.2) << 1.0 << 32;
    // 3.1 radians is about 177.6 degrees, so the edges lie slightly off the axes; the low limit of
    // 7 rows cuts the outline into many more strips.
    QTest::newRow("half a turn") << 3.1 << 0.62 << QPointF(150, 110) << 1.0 << 7;
    QTest::newRow("doubled ratio") << 2.2 << 0.62 << QPointF(151.25, 108.5) << 2.0 << 32;
    QTest::newRow("partly off the ground") << 0.7 << 0.62 << QPointF(20, 15) << 1.0 << 16;
}

void DiskFootprintTest::stripsHoldEveryChangedPixel()
{
    QFETCH(double, turn);
    QFETCH(double, squash);
    QFETCH(QPointF, centre);
    QFETCH(double, ratio);
    QFETCH(int, rows);
    QImage source = picture();
    source.setDevicePixelRatio(ratio);
    // The logical size: 160 pixels at ratio 2 measure 80 units.
    const QSizeF side = QSizeF(source.size()) / ratio;
    QTransform place;
    place.translate(centre.x(), centre.y());
    place.scale(1, squash);
    // QTransform applies the latest call first, so a point is turned, then squashed, then moved to
    // the centre. Swapping the calls would squash along the picture's own axis instead of the
    // ground's.
    place.rotate(turn * 180 / M_PI);

    const QImage before = ground(ratio);
    QImage drawn = before;
    {
        // The inner block ends the painter before any pixel is read. Painting detaches drawn from
        // before, which keeps the untouched ground.
        QPainter painter(&drawn);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setTransform(place);
        painter.drawImage(QPointF(-side.width() / 2, -side.height() / 2), source);
    }
    // Repeats in one matrix what the painter does with both ratios, mapping source pixels to
    // device pixels, applied left to right. At ratio 2 the source point (80, 80) becomes (40, 40),
    // then (0, 0), then the centre (151.25, 108.5), and ends at (302.5, 217).
    const QTransform toDevice = QTransform::fromScale(1 / ratio, 1 / ratio)
        * QTransform::fromTranslate(-side.width() / 2, -side.height() / 2) * place * QTransform::fromScale(ratio, ratio);
    const QList<QRect> strips = DiskFootprint(source).strips(toDevice, rows);
    QVERIFY(!strips.isEmpty());
    for (qsizetype i = 0; i < strips.size(); ++i) {
        QVERIFY(strips[i].height() <= rows);
        // Starting at i + 1 tests each pair once. Strips may touch edge to edge, since
        // intersects() needs a shared pixel.
        for (qsizetype j = i + 1; j < strips.size(); ++j)
            QVERIFY2(!strips[i].intersects(strips[j]), "two strips share pixels");
    }
    int changed = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x) {
            // The check runs one way: a strip may hold unchanged pixels, but a changed pixel may
            // not lie outside the strips. Parts of the picture beyond the ground are not looked
            // at.
            if (drawn.pixel(x, y) == before.pixel(x, y))
                continue;
            ++changed;
            const bool held = std::any_of(strips.begin(), strips.end(), [&](const QRect &s) { return s.contains(x, y); });
            if (!held)
                QFAIL(qPrintable(QStringLiteral("pixel (%1, %2) changed outside every strip").arg(x).arg(y)));
        }
    // If drawing had changed nothing, the loop would skip every pixel and prove nothing.
    QVERIFY(changed > 0);
}

void DiskFootprintTest::clearPictureHasNoStrips()
{
    QImage clear(64, 64, QImage::Format_ARGB32_Premultiplied);
    clear.fill(Qt::transparent);
    const DiskFootprint footprint(clear);
    QVERIFY(footprint.isEmpty());
    // The transform is a plain move, so the empty result comes from the picture and not from a
    // degenerate mapping.
    QVERIFY(footprint.strips(QTransform::fromTranslate(10, 10), 32).isEmpty());
}

QTEST_MAIN(DiskFootprintTest)
#include "DiskFootprintTest.moc"
