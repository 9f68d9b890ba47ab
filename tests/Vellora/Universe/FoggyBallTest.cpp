// The fog on a doubled screen is made another way than at one pixel a
// point; it must still land where the fog of a plain screen lands. The
// wisps are so soft that a shift of a few points moves no pixel by much:
// this finds wisps lost or drawn far off, not a point astray.
#include "Universe/FoggyBall.h"

#include "support/PixelDiff.h"

#include <QImage>
#include <QPainter>
#include <QTest>

using namespace vellora;

class FoggyBallTest : public QObject {
    Q_OBJECT
private slots:
    void doubledFogLandsWhereThePlainOneDoes();
};

void FoggyBallTest::doubledFogLandsWhereThePlainOneDoes()
{
    const QSize points(520, 400);
    // Off the pixel grid, and at several moments: the wisps circle and turn.
    const QPointF centre(261.3, 198.6);
    for (const double t : {0.0, 7.5, 31.0}) {
        const auto paint = [&](double ratio) {
            QImage image(points * ratio, QImage::Format_RGB32);
            image.setDevicePixelRatio(ratio);
            image.fill(Qt::black);
            QPainter painter(&image);
            FoggyBall ball;
            ball.t = t;
            ball.prepare(ratio);
            ball.paint(painter, centre);
            return image;
        };
        QImage plain = paint(1);
        QImage doubled = paint(2).scaled(points, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        doubled.setDevicePixelRatio(1);
        // Only the fog around the ball: the sphere's and the face's sharp
        // edges differ between the two by their antialiasing.
        for (QImage *image : {&plain, &doubled}) {
            QPainter cover(image);
            cover.setPen(Qt::NoPen);
            cover.setBrush(Qt::black);
            const double r = 0.7 * FoggyBall::ballSize;
            cover.drawEllipse(centre, r, r);
        }
        const int worst = test::worstChannel(plain, doubled);
        QVERIFY2(worst <= 6, qPrintable(QStringLiteral("t %1: %2").arg(t).arg(worst)));
    }
}

QTEST_MAIN(FoggyBallTest)
#include "FoggyBallTest.moc"
