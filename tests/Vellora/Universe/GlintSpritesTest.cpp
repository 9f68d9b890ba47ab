// A glint drawn from its kept picture must look like the painter's own
// gradient or disc at that place (within a fraction of a pixel), on either
// side of the origin and at a doubled ratio; pictures kept for one look
// must never be handed out for another.
#include "Universe/GlintSprites.h"

#include "support/PixelDiff.h"

#include <QPainter>
#include <QRadialGradient>
#include <QTest>

using namespace vellora;

namespace {

struct Case {
    GlintSprites::Shape shape;
    QColor colour;
    double radius;
    QPointF at;
    double ratio;
    double opacity;
};

QImage ground(double ratio)
{
    QImage image(QSize(40, 30) * ratio, QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(QColor(12, 18, 34));
    return image;
}

QImage painted(const Case &c)
{
    QImage image = ground(c.ratio);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QColor colour = c.colour;
    colour.setAlphaF(float(c.opacity));
    if (c.shape == GlintSprites::Shape::glow) {
        QRadialGradient gradient(c.at, c.radius);
        QColor clear = colour;
        clear.setAlphaF(0);
        gradient.setColorAt(0, colour);
        gradient.setColorAt(1, clear);
        painter.setBrush(gradient);
    } else {
        painter.setBrush(colour);
    }
    painter.drawEllipse(c.at, c.radius, c.radius);
    return image;
}

QImage sprited(GlintSprites &sprites, const Case &c)
{
    QImage image = ground(c.ratio);
    QPainter painter(&image);
    const QList<GlintSprites::Glint> glints{sprites.make(c.shape, c.colour, c.radius, c.at, c.ratio, c.opacity)};
    GlintSprites::draw(painter, glints, c.ratio, QRectF(0, 0, 40, 30));
    return image;
}

const QList<Case> &cases()
{
    using Shape = GlintSprites::Shape;
    static const QList<Case> all{
        {Shape::glow, QColor(99, 190, 170), 10.24, QPointF(20.3, 14.8), 1, 0.55},
        {Shape::glow, QColor(99, 190, 170), 6.4, QPointF(20.3, 14.8), 1, 0.4675},
        {Shape::glow, QColor(169, 159, 240), 6.4, QPointF(20.3, 14.8), 1, 0.4675},
        {Shape::glow, QColor(169, 159, 240), 6.4, QPointF(20.8, 14.55), 1, 0.4675},
        // Left of and above the origin: whole parts round down there.
        {Shape::glow, Qt::white, 4.5, QPointF(-1.4, -0.9), 1, 0.3},
        {Shape::dot, Qt::white, 1.6, QPointF(12.625, 9.375), 1, 1},
        {Shape::dot, QColor(169, 159, 240), 3.4, QPointF(30.2, 8.9), 1, 0.8},
        {Shape::glow, QColor(244, 162, 126), 8.16, QPointF(18.1, 12.7), 2, 0.5},
        {Shape::dot, Qt::white, 1, QPointF(18.1, 12.7), 2, 0.85},
    };
    return all;
}

} // namespace

class GlintSpritesTest : public QObject {
    Q_OBJECT

private slots:
    void looksLikeThePaintersGlow();
    void unusedPicturesAreDropped();
};

void GlintSpritesTest::looksLikeThePaintersGlow()
{
    // One keeper for every case and two rounds: the second round takes
    // every picture from the keeper, so a look that found another look's
    // picture would show here.
    GlintSprites sprites;
    for (int round = 0; round < 2; ++round) {
        for (const Case &c : cases()) {
            const int off = test::worstChannel(sprited(sprites, c), painted(c));
            // A sixteenth of a pixel of a dot's sharp edge, an eighth of a
            // soft glow; a glint a whole pixel off differs by far more.
            if (off > (c.shape == GlintSprites::Shape::dot ? 32 : 6))
                QFAIL(qPrintable(QStringLiteral("round %1, radius %2 at (%3, %4) ×%5: off by %6")
                                     .arg(round)
                                     .arg(c.radius)
                                     .arg(c.at.x())
                                     .arg(c.at.y())
                                     .arg(c.ratio)
                                     .arg(off)));
        }
    }
    QCOMPARE(sprites.kept(), cases().size());
}

void GlintSpritesTest::unusedPicturesAreDropped()
{
    // A spark that moved on leaves its pictures behind; two seconds of
    // frames without them and they go, while a glint still drawn stays.
    GlintSprites sprites;
    sprites.make(GlintSprites::Shape::glow, Qt::white, 4, QPointF(10, 10), 1);
    for (int frame = 0; frame < 48; ++frame) {
        sprites.make(GlintSprites::Shape::dot, Qt::red, 2, QPointF(5, 5), 1);
        sprites.frameDone();
    }
    QCOMPARE(sprites.kept(), 2);
    for (int frame = 0; frame < 48; ++frame) {
        sprites.make(GlintSprites::Shape::dot, Qt::red, 2, QPointF(5, 5), 1);
        sprites.frameDone();
    }
    QCOMPARE(sprites.kept(), 1);
    QVERIFY(sprites.bytes() > 0);
}

QTEST_MAIN(GlintSpritesTest)
#include "GlintSpritesTest.moc"
