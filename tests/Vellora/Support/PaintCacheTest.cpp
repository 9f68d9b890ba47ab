/*
 * Draws one translucent picture through PaintCache::drawPicture and again with a plain drawImage,
 * and requires the two results to match pixel for pixel. A data row gives a pixel ratio and an
 * update region in the widget's own coordinates. The Pictured widget picks its drawing route from
 * a flag, and the parent renders it through the same region both times, so a difference can only
 * come from the route.
 */
#include "Support/Painting/PaintCache.h"

#include <QPainter>
#include <QtTest>

using namespace vellora;

namespace {

// Draws a picture of itself at its origin, either way.
class Pictured : public QWidget {
public:
    Pictured(bool throughRegion, QWidget *parent) : QWidget(parent), m_throughRegion(throughRegion) {}
    QImage picture;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        if (m_throughRegion)
            PaintCache::drawPicture(painter, picture);
        else
            painter.drawImage(QPointF(0, 0), picture);
    }

private:
    bool m_throughRegion;
};

} // namespace

class PaintCacheTest : public QObject {
    Q_OBJECT

private slots:
    void pictureThroughTheRegionIsThePicture_data();
    void pictureThroughTheRegionIsThePicture();
};

void PaintCacheTest::pictureThroughTheRegionIsThePicture_data()
{
    QTest::addColumn<int>("ratio");
    QTest::addColumn<QRegion>("region");
    // Scattered tiles and a tall column, as a page animating beneath asks.
    const QRegion tiles = QRegion(0, 0, 16, 16) + QRegion(48, 16, 32, 16) + QRegion(112, 0, 16, 200);
    QTest::newRow("whole") << 1 << QRegion(0, 0, 160, 200);
    QTest::newRow("tiles") << 1 << tiles;
    QTest::newRow("tiles, doubled pixels") << 2 << tiles;
    // The widget is 140 by 180, so only a 20 by 30 corner of this region lies on it.
    QTest::newRow("partly beyond the widget") << 1 << QRegion(120, 150, 100, 100);
}

void PaintCacheTest::pictureThroughTheRegionIsThePicture()
{
    QFETCH(int, ratio);
    QFETCH(QRegion, region);
    // The widgets sit off the parent's origin: the picture is drawn through
    // a translated painter.
    QWidget parent;
    parent.resize(180, 220);
    QImage picture(QSize(140, 180) * ratio, QImage::Format_ARGB32_Premultiplied);
    // Alpha changes from pixel to pixel, so a tile that is shifted, missing or blended twice shows
    // up in the comparison.
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qPremultiply(qRgba(x % 256, y % 256, 90, (x + y) % 256)));
    picture.setDevicePixelRatio(ratio);
    const auto render = [&](bool throughRegion) {
        auto *widget = new Pictured(throughRegion, &parent);
        widget->setGeometry(7, 5, 140, 180);
        widget->picture = picture;
        QImage out(QSize(180, 220) * ratio, QImage::Format_ARGB32_Premultiplied);
        out.setDevicePixelRatio(ratio);
        out.fill(Qt::darkBlue);
        // DrawChildren alone leaves out the parent's background, so the translucent picture blends
        // with the dark blue.
        parent.render(&out, QPoint(), region.translated(7, 5), QWidget::DrawChildren);
        // Gone before the next render, which would otherwise include this child too.
        delete widget;
        return out;
    };
    QCOMPARE(render(true), render(false));
}

QTEST_MAIN(PaintCacheTest)
#include "PaintCacheTest.moc"
