/*
 * Paints the balloon and its burst effects into images of 400 × 300 points and checks them in
 * three ways: single pixels against known colours, shapes and poses against their rules, and whole
 * frames against another drawing of the same frame. The views take position, effect and particles
 * from a BalloonEggModel and the time as an argument, so a test fills the model first and then
 * paints the moment it wants. Large shapes and bands can bypass the ordinary painter, and the
 * painter's own picture is the measure for them.
 */
#include "Ball/BalloonBall.h"
#include "Ball/BalloonEggController.h"
#include "Ball/BalloonEggView.h"
#include "Ball/BalloonEggModel.h"
#include "Ball/BurstFlash.h"
#include "Ball/ConfettiView.h"
#include "Ball/KissView.h"
#include "Ball/PoopView.h"
#include "Ball/ZombieView.h"

#include <QImage>
#include <QPainter>
#include <QtTest>

#include <functional>

using namespace vellora;

Q_DECLARE_METATYPE(halvero::BalloonEgg::Effect)

// Pixel probes on offscreen frames of the balloon and its burst effects.
class BalloonDrawingTest : public QObject {
    Q_OBJECT

private slots:
    void probes_data();
    void probes();
    void cracksStartAtTheCentre();
    void grownCracksStayAndFade();
    void splatsDependOnlyOnTheirSeed();
    void poopSitsOnItsPose();
    void lungingZombieFadesAsOnePicture();
    void zombieArmsLeftOutOnlyWhenHidden_data();
    void zombieArmsLeftOutOnlyWhenHidden();
    void lipsPopAndSmack();
    void largeShapesMatchThePainters_data();
    void largeShapesMatchThePainters();
    void bandedFramesMatchThePainters_data();
    void bandedFramesMatchThePainters();
    void framesHideTheLastFrame_data();
    void framesHideTheLastFrame();
};

namespace {

// The diagonal is 500 points and the centre is (200, 150); the probes and limits below count on
// both.
const QSize frameSize(400, 300);

QImage frame(const std::function<void(QPainter &)> &draw)
{
    QImage image(frameSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    draw(painter);
    return image;
}

QImage effectAt(BalloonEgg::Effect effect, double t)
{
    BalloonEggModel model;
    model.setCenter(QPointF(200, 150));
    model.setEffect(effect);
    std::unique_ptr<BurstEffect> view;
    // A new effect needs a case of its own here, or view stays null and there is nothing to paint
    // with.
    switch (effect) {
    case BalloonEgg::Effect::confetti:
        view = std::make_unique<ConfettiView>(model, frameSize);
        break;
    case BalloonEgg::Effect::poop:
        view = std::make_unique<PoopView>(model, frameSize);
        break;
    case BalloonEgg::Effect::kiss:
        view = std::make_unique<KissView>(model, frameSize);
        break;
    case BalloonEgg::Effect::zombie:
        view = std::make_unique<ZombieView>(model, frameSize);
        break;
    }
    return frame([&](QPainter &p) { view->paint(p, t); });
}

QImage balloonWithMood(int mood)
{
    // s = 2: the first sweat drop sits at (36, -30) from the centre at t = 0.
    return frame([mood](QPainter &p) { BalloonBall{BallColor::ink(), mood, 0, 112, 0}.paint(p, QPointF(200, 150)); });
}

// Draws twice, straight into an image and through the painter alone (a
// clip keeps the row-by-row and banded drawing out), and compares: gradient
// steps may round one level apart all over, but a shifted or mis-scaled
// shape puts hundreds of edge pixels far off.
void compareWithPainter(double pixelRatio, const std::function<void(QPainter &)> &draw)
{
    // The image holds frameSize times pixelRatio device pixels, 800 × 600 at ratio 2, while draw
    // keeps working in the same 400 × 300 points.
    auto picture = [&](bool clipped) {
        QImage image(frameSize * pixelRatio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(pixelRatio);
        image.fill(Qt::transparent);
        QPainter p(&image);
        // The clip is the whole frame and so cuts nothing away; its presence alone sends the
        // drawing through the painter.
        if (clipped)
            p.setClipRect(QRect(QPoint(), frameSize));
        draw(p);
        return image;
    };
    const QImage direct = picture(false);
    const QImage painted = picture(true);
    long off = 0;
    double total = 0;
    for (int y = 0; y < direct.height(); ++y) {
        const auto *a = reinterpret_cast<const QRgb *>(direct.constScanLine(y));
        const auto *b = reinterpret_cast<const QRgb *>(painted.constScanLine(y));
        for (int x = 0; x < direct.width(); ++x) {
            const int d = std::max({std::abs(qRed(a[x]) - qRed(b[x])), std::abs(qGreen(a[x]) - qGreen(b[x])),
                                    std::abs(qBlue(a[x]) - qBlue(b[x])), std::abs(qAlpha(a[x]) - qAlpha(b[x]))});
            total += d;
            off += d > 40;
        }
    }
    const double pixels = double(direct.width()) * direct.height();
    // Both limits must hold: a mean difference under one level, and fewer than one pixel in a
    // thousand more than 40 levels off, which is fewer than 120 of the 120,000 at ratio 1. A
    // failure returns from this helper only, so callers should do nothing after calling it.
    QVERIFY2(total / pixels < 1 && off < pixels / 1000,
             qPrintable(QStringLiteral("mean difference %1, %2 pixels off").arg(total / pixels).arg(off)));
}

bool near(const QColor &a, const QColor &b, int tolerance)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance && std::abs(a.alpha() - b.alpha()) <= tolerance;
}

} // namespace

void BalloonDrawingTest::probes_data()
{
    // The frames are painted while the rows are built, and the test itself only reads one pixel of
    // each. Rows with matches false check that a colour is absent.
    QTest::addColumn<QImage>("image");
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<QColor>("expected");
    QTest::addColumn<bool>("matches");

    const QColor white55 = QColor(255, 255, 255, 140);
    // The flashes are probed in the corners of the frame, about 250 points from the burst's
    // centre, as far away as the frame allows.
    QTest::newRow("confetti flash at 0") << effectAt(BalloonEgg::Effect::confetti, 0) << QPoint(0, 0) << white55 << true;
    QTest::newRow("confetti flash gone at 0.35")
        << effectAt(BalloonEgg::Effect::confetti, 0.35) << QPoint(0, 0) << white55 << false;
    QTest::newRow("poop flash at 0") << effectAt(BalloonEgg::Effect::poop, 0) << QPoint(399, 299)
                                     << QColor(0xF3, 0xE2, 0xC4, 128) << true;
    QTest::newRow("poop clear at 1") << effectAt(BalloonEgg::Effect::poop, 1) << QPoint(399, 299)
                                     << QColor(0, 0, 0, 0) << true;
    QTest::newRow("kiss flash at 0") << effectAt(BalloonEgg::Effect::kiss, 0) << QPoint(0, 299)
                                     << QColor(0xFF, 0xD6, 0xE0, 128) << true;
    QTest::newRow("zombie flash at 0") << effectAt(BalloonEgg::Effect::zombie, 0) << QPoint(399, 0)
                                       << QColor(0xD8, 0xF0, 0xC0, 128) << true;
    const QColor sweat(0x9F, 0xD8, 0xFF);
    // The drop at (36, -30) from the balloon's centre (200, 150) lands on pixel (236, 120).
    QTest::newRow("sweat drop at mood 3") << balloonWithMood(3) << QPoint(236, 120) << sweat << true;
    QTest::newRow("no sweat drop at mood 0") << balloonWithMood(0) << QPoint(236, 120) << sweat << false;
}

void BalloonDrawingTest::probes()
{
    QFETCH(QImage, image);
    QFETCH(QPoint, at);
    QFETCH(QColor, expected);
    QFETCH(bool, matches);
    // The image is premultiplied, but pixelColor undoes that, so the expected colours are written
    // with plain channels and their alpha beside them. A row that expects no match passes once a
    // single channel is more than 24 levels away.
    const QColor actual = image.pixelColor(at);
    QVERIFY2(near(actual, expected, 24) == matches, qPrintable(actual.name(QColor::HexArgb)));
}

void BalloonDrawingTest::cracksStartAtTheCentre()
{
    const QRectF rect(0, 0, 400, 300);
    // With no spread the path still has its elements, only folded into the centre. Without the
    // count check an empty path would pass the loop unnoticed.
    const QPainterPath none = ZombieView::cracks(rect, 1, 0);
    QVERIFY(none.elementCount() > 0);
    for (int i = 0; i < none.elementCount(); ++i)
        QCOMPARE(QPointF(none.elementAt(i)), rect.center());
    const QPainterPath spread = ZombieView::cracks(rect, 1, 1);
    QCOMPARE(spread, ZombieView::cracks(rect, 1, 1));
    QVERIFY(spread != ZombieView::cracks(rect, 2, 1));
    // Fully spread, no crack reaches further than 0.42 of the diagonal.
    for (int i = 0; i < spread.elementCount(); ++i) {
        const QPointF d = QPointF(spread.elementAt(i)) - rect.center();
        // The diagonal of 400 × 300 is 500, so the limit is 210 points; the 1e-6 takes up
        // rounding.
        QVERIFY(std::hypot(d.x(), d.y()) <= 0.42 * 500 + 1e-6);
    }
}

void BalloonDrawingTest::grownCracksStayAndFade()
{
    BalloonEggModel model;
    model.setCenter(QPointF(200, 150));
    auto paintAt = [](const ZombieView &view, double t) { return frame([&](QPainter &p) { view.paint(p, t); }); };
    auto strongest = [](const QImage &image) {
        int alpha = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                alpha = std::max(alpha, qAlpha(image.pixel(x, y)));
        return alpha;
    };
    // Past the lunge, its flash and the big zombie's fade: only cracks.
    const double grown = BalloonEgg::lungeAt + BalloonEgg::lungeDuration + 0.5;
    ZombieView view(model, frameSize);
    // The cracks are still spreading 0.45 s earlier. Painting this frame first also means that
    // view has a past when it paints the next one.
    const QImage growing = paintAt(view, grown - 0.45);
    const QImage full = paintAt(view, grown);
    QVERIFY(growing != full);
    // A view that has painted an earlier frame must give the same picture as one that starts at
    // this moment, so nothing kept from the growing cracks may linger.
    QCOMPARE(full, paintAt(ZombieView(model, frameSize), grown));
    const int shown = strongest(full);
    QVERIFY(shown > 200);
    // Halfway through the fade.
    QVERIFY(std::abs(strongest(paintAt(view, 4.8)) - shown / 2) <= 8);
    QCOMPARE(strongest(paintAt(view, 5.2)), 0);
}

void BalloonDrawingTest::splatsDependOnlyOnTheirSeed()
{
    const QRectF rect(0, 0, 60, 50);
    QCOMPARE(PoopView::splat(rect, 0), PoopView::splat(rect, 0));
    QVERIFY(PoopView::splat(rect, 0) != PoopView::splat(rect, 1));
    // The outline ends on its first point.
    const QPainterPath path = PoopView::splat(rect, 3);
    QCOMPARE(QPointF(path.elementAt(path.elementCount() - 1)), QPointF(path.elementAt(0)));
}

void BalloonDrawingTest::poopSitsOnItsPose()
{
    BalloonEgg::Piece piece;
    piece.size = 0.12;
    piece.restX = 0.5;
    piece.restY = 0.55;
    piece.spin = 50;
    piece.fadeDelay = 1;
    BalloonEggModel model;
    model.setCenter(QPointF(200, 150));
    // There is one piece only, so the opaque pixels searched for below belong to a single emoji.
    model.setPieces({piece});
    const PoopView view(model, frameSize);
    // The centre of the opaque emoji, less the pose's position.
    auto offset = [&](double t) {
        // The pose is in fractions of the frame: x = 0.5 means 200 points across, y = 0.5 means
        // 150 down. Taking it off the measured centre leaves the emoji's offset from its pose,
        // which movement of the pose must not change.
        const BalloonEgg::PoopPose pose = BalloonEgg::poopPose(piece, t, 0.5, 0.5);
        const QImage image = frame([&](QPainter &p) { view.paint(p, t); });
        // A null rectangle united with another gives the other, so the box starts at the first
        // opaque pixel. Asking for an alpha of 255 keeps out the stink lines, which are drawn at
        // 0.7.
        QRect box;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(image.pixel(x, y)) == 255)
                    box |= QRect(x, y, 1, 1);
        return QRectF(box).center() - QPointF(pose.x * frameSize.width(), pose.y * frameSize.height());
    };
    // Still squashing at 0.79 s, at rest from 0.8 s on: the emoji turned
    // once must sit where the turned one sat.
    const QPointF landing = offset(0.79);
    for (double t : {0.8, 1.5, 2.0}) {
        const QPointF d = offset(t) - landing;
        QVERIFY2(std::abs(d.x()) <= 1.5 && std::abs(d.y()) <= 1.5, qPrintable(QString::number(t)));
    }

    // The stink lines are where the piece's outline puts them.
    const double t = 1.5;
    const BalloonEgg::PoopPose pose = BalloonEgg::poopPose(piece, t, 0.5, 0.5);
    const QPointF at(pose.x * frameSize.width(), pose.y * frameSize.height());
    // For this piece v is 300 × (0.9 × 0.12 + 0.035) = 42.9, which makes the pen 0.04 × 42.9 = 1.7
    // wide, just over its minimum of 1.5.
    const double v = frameSize.height() * (0.9 * piece.size + 0.035);
    const QImage lines = frame([&](QPainter &p) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor::fromRgbF(141 / 255.f, 163 / 255.f, 74 / 255.f, 0.7f), std::max(0.04 * v, 1.5),
                      Qt::SolidLine, Qt::RoundCap));
        p.drawPath(PoopView::stink(QRectF(at.x() - 0.4 * v, at.y() - 1.4 * v, 0.8 * v, 0.9 * v), t, 0));
    });
    const QImage drawn = frame([&](QPainter &p) { view.paint(p, t); });
    int compared = 0;
    // The box of the lines runs from 1.4 v to 0.5 v above the piece's position. Only the part
    // higher than 0.8 v is compared, which leaves out the stretch nearest the piece.
    for (int y = 0; y < int(at.y() - 0.8 * v); ++y) {
        for (int x = 0; x < lines.width(); ++x) {
            // A pixel fully under the pen has an alpha of 0.7 × 255, about 178. Below 150 it is a
            // soft edge or empty.
            if (qAlpha(lines.pixel(x, y)) < 150)
                continue;
            ++compared;
            QVERIFY2(near(drawn.pixelColor(x, y), lines.pixelColor(x, y), 2), qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
        }
    }
    QVERIFY(compared > 50);
}

void BalloonDrawingTest::lungingZombieFadesAsOnePicture()
{
    // At 3.3 s the white flash is over and the grown zombie is at 0.4.
    const double t = 3.3;
    BalloonEggModel model;
    model.setCenter(QPointF(200, 150));
    const QImage image = frame([&](QPainter &p) { ZombieView(model, frameSize).paint(p, t); });
    // k turns the zombie's drawing units into pixels: 0.3 × 300 / 56 is about 1.61, times the
    // scale of the lunge at this moment.
    const double k = 0.3 * frameSize.height() * BalloonEgg::lungeScale(t) / 56;
    // The X eye: where its two bars cross, and on one bar only.
    const QPointF xEye(200 + 11 * k, 150 - 3 * k);
    const QColor crossing = image.pixelColor((xEye + QPointF(0, 0.5 * k)).toPoint());
    const QColor bar = image.pixelColor((xEye + QPointF(2.5 * k, 2.5 * k)).toPoint());
    // Were the parts faded one by one, the crossing would be denser than the bar: two layers at
    // 0.4 make 1 - 0.6 × 0.6 = 0.64, an alpha of 163. Faded as one picture, both stay at 0.4 × 255
    // = 102.
    QVERIFY2(near(crossing, bar, 2), qPrintable(crossing.name(QColor::HexArgb) + bar.name(QColor::HexArgb)));
    QVERIFY(std::abs(crossing.alpha() - 102) <= 2);
}

void BalloonDrawingTest::zombieArmsLeftOutOnlyWhenHidden_data()
{
    QTest::addColumn<double>("diameter");
    QTest::addColumn<QPointF>("center");
    // A 100 × 100 view inside a 1000 × 1000 one, at (450, 450).
    QTest::newRow("body covers the view") << 300.0 << QPointF(500, 500);
    // In the row above, the view's corners are 71 from the centre, well inside the radius of 150.
    // Here the far corner (550, 550) is 139 from the centre, beyond the radius of 100, so the body
    // leaves part of the view open.
    QTest::newRow("an arm reaches into the view") << 200.0 << QPointF(430, 480);
}

void BalloonDrawingTest::zombieArmsLeftOutOnlyWhenHidden()
{
    QFETCH(double, diameter);
    QFETCH(QPointF, center);
    const ZombieBall zombie{diameter, 0.4, true};
    // The reference is painted with plenty of room around the view and cut down to it later. An
    // arm wrongly left out of the small picture then shows up as a difference.
    QImage whole(1000, 1000, QImage::Format_ARGB32_Premultiplied);
    whole.fill(Qt::transparent);
    {
        QPainter p(&whole);
        zombie.paint(p, center);
    }
    QImage part(100, 100, QImage::Format_ARGB32_Premultiplied);
    part.fill(Qt::transparent);
    {
        QPainter p(&part);
        p.translate(-450, -450);
        zombie.paint(p, center);
    }
    const QImage expected = whole.copy(450, 450, 100, 100);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            QVERIFY2(near(part.pixelColor(x, y), expected.pixelColor(x, y), 4), qPrintable(QStringLiteral("%1,%2 %3 %4").arg(x).arg(y).arg(part.pixelColor(x, y).name(QColor::HexArgb), expected.pixelColor(x, y).name(QColor::HexArgb))));
}

void BalloonDrawingTest::lipsPopAndSmack()
{
    struct Case {
        double t;
        double scale;
    };
    // The lips grow past full size to 1.12 at 0.3 s and settle at 0.45 s; the smack swells them to
    // 1.07 and lets them return to 1 by 2.2 s.
    for (const Case c : {Case{0, 0}, Case{0.3, 1.12}, Case{0.45, 1}, Case{1, 1}, Case{1.15, 1.07}, Case{1.75, 1.07},
                         Case{2.2, 1}, Case{4, 1}})
        QVERIFY2(std::abs(KissView::lipsScale(c.t) - c.scale) < 1e-9, qPrintable(QString::number(c.t)));
    // The cases above pin single moments; this walks through the smack in steps of 0.01 s to catch
    // a dip under full size in between.
    for (double t = 1; t <= 2.2; t += 0.01)
        QVERIFY(KissView::lipsScale(t) >= 1);
}

void BalloonDrawingTest::framesHideTheLastFrame_data()
{
    // The column is an int and not the enum, so that -1 can mean the balloon before any burst.
    QTest::addColumn<int>("effect");
    QTest::addColumn<double>("progress");
    QTest::addColumn<double>("t");
    QTest::addColumn<double>("pixelRatio");
    QTest::addColumn<bool>("puffed");

    const int balloon = -1;
    QTest::newRow("small balloon") << balloon << 0.3 << 10.05 << 1.0 << false;
    QTest::newRow("balloon larger than the frame") << balloon << 0.97 << 10.05 << 1.0 << false;
    QTest::newRow("balloon, pixel ratio 2") << balloon << 0.8 << 10.05 << 2.0 << false;
    QTest::newRow("puffed balloon") << balloon << 0.8 << 10.05 << 1.0 << true;
    QTest::newRow("confetti in the flash") << int(BalloonEgg::Effect::confetti) << 1.0 << 0.1 << 1.0 << false;
    QTest::newRow("confetti after the flash") << int(BalloonEgg::Effect::confetti) << 1.0 << 1.0 << 1.0 << false;
    QTest::newRow("kiss, pixel ratio 2") << int(BalloonEgg::Effect::kiss) << 1.0 << 0.2 << 2.0 << false;
    QTest::newRow("poop") << int(BalloonEgg::Effect::poop) << 1.0 << 2.0 << 1.0 << false;
    QTest::newRow("zombie lunging") << int(BalloonEgg::Effect::zombie) << 1.0 << 3.2 << 1.0 << false;
}

// The overlay draws each frame over the last one without clearing it first,
// in bands on several threads; nothing of an earlier frame may show through,
// and the bands meet without seams.
void BalloonDrawingTest::framesHideTheLastFrame()
{
    QFETCH(int, effect);
    QFETCH(double, progress);
    QFETCH(double, t);
    QFETCH(double, pixelRatio);
    QFETCH(bool, puffed);

    BalloonEggModel model;
    // This is only 70 points from the right edge and 60 from the bottom, so larger shapes are cut
    // off by the frame.
    model.setCenter(QPointF(330, 240));
    model.setProgress(progress);
    // A puff 0.05 s before the frame: the balloon is squashed.
    BalloonEggView view(model, 56, [t] { return t - 0.05; });
    view.resize(frameSize);
    if (effect < 0) {
        model.setPhase(BalloonEggModel::Phase::inflating);
        if (puffed)
            model.addPuff();
    } else {
        model.setEffect(BalloonEgg::Effect(effect));
        BalloonEggController::fillParticles(model, BalloonEgg::Effect(effect), 1765900000000);
        model.setBurstAt(0);
        model.setPhase(BalloonEggModel::Phase::burst);
    }

    QImage reused(frameSize * pixelRatio, QImage::Format_ARGB32_Premultiplied);
    reused.setDevicePixelRatio(pixelRatio);
    // Opaque green plays the frame before. A pixel that renderFrame leaves alone where the new
    // frame is transparent ends up 255 levels off in alpha.
    reused.fill(QColor(0x20, 0xFF, 0x40));
    view.renderFrame(reused, t);

    QImage fresh(reused.size(), QImage::Format_ARGB32_Premultiplied);
    fresh.setDevicePixelRatio(pixelRatio);
    fresh.fill(Qt::transparent);
    {
        // The measure is the same moment painted in one go on an empty image. The block ends the
        // painter before the pixels are read.
        QPainter p(&fresh);
        view.paintFrame(p, t);
    }
    // Drawn in bands, Qt's antialiased edges may round a level or two apart
    // where a band ends; a pixel of the old frame is far off.
    int worst = 0;
    for (int y = 0; y < fresh.height(); ++y) {
        const auto *a = reinterpret_cast<const QRgb *>(reused.constScanLine(y));
        const auto *b = reinterpret_cast<const QRgb *>(fresh.constScanLine(y));
        for (int x = 0; x < fresh.width(); ++x)
            worst = std::max({worst, std::abs(qRed(a[x]) - qRed(b[x])), std::abs(qGreen(a[x]) - qGreen(b[x])),
                              std::abs(qBlue(a[x]) - qBlue(b[x])), std::abs(qAlpha(a[x]) - qAlpha(b[x]))});
    }
    QVERIFY2(worst <= 3, qPrintable(QStringLiteral("a pixel %1 levels off").arg(worst)));
}


// Big balls, eyes and rings are filled row by row straight into the image; a
// clip makes the same drawing go through the painter, which must look alike:
// only the antialiased edges may differ a little.
void BalloonDrawingTest::largeShapesMatchThePainters_data()
{
    QTest::addColumn<double>("pixelRatio");
    QTest::addColumn<QSizeF>("stretch");
    // 0 is the balloon at 520, 1 is the balloon at 260, and 2 is the burst ring, which ignores the
    // stretch.
    QTest::addColumn<int>("what");

    QTest::newRow("balloon larger than the frame") << 1.0 << QSizeF(1, 1) << 0;
    QTest::newRow("balloon, pixel ratio 2") << 2.0 << QSizeF(1, 1) << 0;
    QTest::newRow("puffed balloon") << 1.0 << QSizeF(1.04, 1.07) << 0;
    QTest::newRow("whole balloon with its shadows") << 1.0 << QSizeF(1, 1) << 1;
    QTest::newRow("burst ring") << 1.0 << QSizeF(1, 1) << 2;
    QTest::newRow("burst ring, pixel ratio 2") << 2.0 << QSizeF(1, 1) << 2;
}

void BalloonDrawingTest::largeShapesMatchThePainters()
{
    QFETCH(double, pixelRatio);
    QFETCH(QSizeF, stretch);
    QFETCH(int, what);

    compareWithPainter(pixelRatio, [&](QPainter &p) {
        if (what == 2) {
            BurstFlash{0.3, QSizeF(frameSize), QPointF(180, 140), Qt::white, QColor(0x66, 0x70, 0x90), 0.55}.paint(p);
            return;
        }
        // The move comes before the stretch, so the stretch works outward from the balloon's
        // centre, which is painted at the origin and stays at (190, 160).
        p.translate(190, 160);
        p.scale(stretch.width(), stretch.height());
        // Mood 4 has the wide eyes with their rings; 260 shows the shadows.
        BalloonBall{BallColor::ink(), 4, 0.5, what == 1 ? 260.0 : 520.0, 0.3}.paint(p, QPointF());
    });
}

void BalloonDrawingTest::bandedFramesMatchThePainters_data()
{
    QTest::addColumn<BalloonEgg::Effect>("effect");
    QTest::addColumn<double>("t");
    QTest::addColumn<double>("pixelRatio");

    using Effect = BalloonEgg::Effect;
    QTest::newRow("poop in flight, flash and ring") << Effect::poop << 0.3 << 1.0;
    QTest::newRow("poop landed, sliding, stinking") << Effect::poop << 2.0 << 1.0;
    QTest::newRow("poop landed, pixel ratio 2") << Effect::poop << 2.0 << 2.0;
    QTest::newRow("poop fading") << Effect::poop << 3.5 << 1.0;
    QTest::newRow("walkers and the groan") << Effect::zombie << 1.2 << 1.0;
    QTest::newRow("zombie lunging") << Effect::zombie << 2.9 << 1.0;
    QTest::newRow("zombie fading over cracks and flash") << Effect::zombie << 3.2 << 1.0;
    QTest::newRow("zombie fading, pixel ratio 2") << Effect::zombie << 3.2 << 2.0;
    QTest::newRow("zombie fading, flash over") << Effect::zombie << 3.33 << 1.0;
}

// A frame drawn in bands of rows on several threads is the frame drawn in
// one go by the painter (which a clip forces).
void BalloonDrawingTest::bandedFramesMatchThePainters()
{
    QFETCH(BalloonEgg::Effect, effect);
    QFETCH(double, t);
    QFETCH(double, pixelRatio);

    BalloonEggModel model;
    model.setCenter(QPointF(230, 140));
    model.setEffect(effect);
    // The particles are filled once, outside the drawing function, so the direct and the clipped
    // picture show the same ones.
    BalloonEggController::fillParticles(model, effect, 1765900000000);
    compareWithPainter(pixelRatio, [&](QPainter &p) {
        // A fresh view each time: the views keep layers between frames.
        std::unique_ptr<BurstEffect> view;
        // Rows may name poop or zombie only, as the other branch takes any other effect for a
        // zombie.
        if (effect == BalloonEgg::Effect::poop)
            view = std::make_unique<PoopView>(model, frameSize, pixelRatio);
        else
            view = std::make_unique<ZombieView>(model, frameSize, pixelRatio);
        view->paint(p, t);
    });
}

QTEST_MAIN(BalloonDrawingTest)
#include "BalloonDrawingTest.moc"
