/*
 * Paints the two background images, a spiral disk in the ball's colours and a star field, and
 * hands them out together with the key they were made for. Both start from a clear image, turn the
 * y axis upward and scatter soft blobs and small discs over it. Each takes its chance from a
 * Random seeded on the spot, so the order of the draws is part of the picture: one added, removed
 * or moved changes everything after it. The disk is built in layers, with dust, dark lanes and a
 * blur first, then sharp stars and the bright core on top.
 */
#include "Universe/NebulaTextures.h"

#include "Support/Painting/Blur.h"

#include <QPainter>
#include <QRadialGradient>

#include <array>
#include <cmath>
#include <numbers>

namespace vellora {

using halvero::BallColor;

namespace {

QColor rgba(const BallColor &c, double alpha)
{
    return QColor::fromRgbF(float(c.r), float(c.g), float(c.b), float(std::clamp(alpha, 0.0, 1.0)));
}

// Meant for the colour literals below: the result is dereferenced at once, so the text has to
// parse.
BallColor hex(const char *text)
{
    return *BallColor::fromHex(QString::fromLatin1(text));
}

// A radial fall-off that keeps a third of its strength halfway out.
void softBlob(QPainter &painter, QPointF center, double radius, const BallColor &colour, double alpha)
{
    if (radius <= 0)
        return;
    QRadialGradient gradient(center, radius);
    gradient.setColorAt(0, rgba(colour, alpha));
    gradient.setColorAt(0.45, rgba(colour, 0.35 * alpha));
    gradient.setColorAt(1, rgba(colour, 0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawEllipse(center, radius, radius);
}

QImage clearImage(int width, int height)
{
    // A new QImage holds undefined pixels, hence the fill; one that could not be allocated is null
    // and goes back to the caller as it is.
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    if (!image.isNull())
        image.fill(Qt::transparent);
    return image;
}

// Pictures are composed with the origin at the lower left, as the band's
// and the spiral's formulas expect.
void yUp(QPainter &painter, double height)
{
    // Maps y to height - y: on a picture 1024 high, 0 lands on the bottom edge and 1024 on the top
    // one.
    painter.translate(0, height);
    painter.scale(1, -1);
}

} // namespace

double NebulaTextures::Random::u()
{
    // The product wraps at 64 bits, as the generator needs. The upper 53 bits, scaled by 2 to the
    // power -53, give a value from 0 up to but not including 1, so int(5 * u()) is a valid index
    // into five colours.
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return double(state >> 11) * 0x1.0p-53;
}

double NebulaTextures::Random::gauss()
{
    const double a = u();
    const double b = u();
    const double c = u();
    const double d = u();
    // The sum runs from 0 to just under 4; less 2 and halved, it lies around 0 and four draws of
    // 0.5 give exactly that.
    return (a + b + c + d - 2) * 0.5;
}

QString NebulaTextures::key(const BallColor &ball, QSizeF size)
{
    // Cut down, not rounded: 1399 × 899 points give 6x4.
    return ball.hex() + u'|' + QString::number(int(size.width() / 200)) + u'x'
           + QString::number(int(size.height() / 200));
}

QSizeF NebulaTextures::starField(QSizeF size)
{
    // Rounded up: 1250 × 700 points become 1400 × 800, and a side of 300 becomes 400.
    return {std::max(400.0, std::ceil(size.width() / 200) * 200), std::max(400.0, std::ceil(size.height() / 200) * 200)};
}

std::shared_ptr<const NebulaTextures> NebulaTextures::make(const BallColor &ball, QSizeF size)
{
    auto textures = std::make_shared<NebulaTextures>();
    textures->m_disk = makeDisk(ball, diskPixels);
    const QSizeF field = starField(size);
    textures->m_stars = makeStars(field.width(), field.height());
    // Taken from the canvas size, which UniverseCanvas compares it with. The rounded field can
    // fall into another bucket: 1399 points wide is bucket 6, its field of 1400 is 7.
    textures->m_key = key(ball, size);
    if (textures->m_disk.isNull() || textures->m_stars.isNull())
        return nullptr;
    return textures;
}

QImage NebulaTextures::makeDisk(const BallColor &ball, int px)
{
    QImage dust = clearImage(px, px);
    if (dust.isNull())
        return {};
    const double c = px / 2.0;
    const double S = px / 2.0;
    // Blob and star sizes below are given for a disk of 1024 pixels and scaled by this.
    const double k = px / 1024.0;
    const std::array<BallColor, 5> palette{ball.mix(BallColor::white(), 0.45), ball.mix(hex("#6CC6DA"), 0.6),
                                           ball.mix(hex("#9C8CF0"), 0.55), ball.mix(hex("#F4A27E"), 0.5),
                                           hex("#D8E4FF")};
    // The colour's channels, cut to 8 bits, go into the seed, so each tint scatters its dust
    // differently: red 1, green 0.5 and blue 0 add 0xFF7F00.
    Random rng{0x5EED0000ULL + quint64(int(255 * ball.r)) * 65536 + quint64(int(255 * ball.g)) * 256
               + quint64(int(255 * ball.b))};
    // An arm particle: ρ, the arm, then the two jitters, in that order.
    const auto spiral = [&](double rho, int arm, double angular, double radial) {
        // A logarithmic spiral: at ρ = 0.08 the logarithm is 0 and the two arms start half a turn
        // apart; by ρ = 0.96 each has wound 1.55 * ln 12, about 3.85 radians.
        const double theta = std::log(rho / 0.08) * 1.55 + arm * std::numbers::pi + angular;
        const double dist = (rho + radial) * S;
        return QPointF(c + std::cos(theta) * dist, c + std::sin(theta) * dist);
    };
    const auto arm = [&](double q, double spread) {
        const double rho = 0.08 + 0.88 * q;
        // Drawn one statement at a time, since C++ leaves the order of evaluation among call
        // arguments open and the picture would depend on it.
        const int a = int(2 * rng.u());
        const double angular = rng.gauss() * spread;
        const double radial = rng.gauss() * spread * 0.12;
        return spiral(rho, a, angular, radial);
    };

    {
        QPainter painter(&dust);
        painter.setRenderHint(QPainter::Antialiasing);
        yUp(painter, px);
        softBlob(painter, {c, c}, 0.98 * S, ball.mix(BallColor::white(), 0.3), 0.1);
        for (int i = 0; i < 420; ++i) {
            // An exponent below 1 pushes the dust outward: a draw of 0.5 becomes q = 0.57. Size
            // and opacity then shrink as q grows.
            const double q = std::pow(rng.u(), 0.8);
            const QPointF at = arm(q, 0.42);
            const BallColor colour = palette[size_t(int(5 * rng.u()))];
            const double radius = (1.1 - 0.45 * q) * (30 + 90 * rng.u()) * k;
            const double alpha = (1.15 - 0.55 * q) * (0.04 + 0.06 * rng.u());
            softBlob(painter, at, radius, colour, alpha);
        }
        for (int i = 0; i < 600; ++i) {
            const double q = std::pow(rng.u(), 0.9);
            const QPointF at = arm(q, 0.18);
            const BallColor colour = palette[size_t(int(5 * rng.u()))].mix(BallColor::white(), 0.2);
            const double radius = (4 + 14 * rng.u()) * k;
            const double alpha = 0.04 + 0.08 * rng.u();
            softBlob(painter, at, radius, colour, alpha);
        }
        // From here blobs erase dust by their alpha, and their colour does not matter. Done before
        // the blur and the stars, so the lanes get soft edges and cut no star.
        painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
        for (int i = 0; i < 260; ++i) {
            const double q = 0.1 + 0.8 * rng.u();
            QPointF at = arm(q, 0.12);
            // Pulls the lane 6% toward the centre, to the inner side of its arm: 400 pixels out
            // becomes 376.
            at -= 0.06 * (at - QPointF(c, c));
            const double radius = (6 + 22 * rng.u()) * k;
            const double alpha = 0.12 + 0.2 * rng.u();
            softBlob(painter, at, radius, BallColor::black(), alpha);
        }
    }
    const QImage blurred = gaussianBlur(dust, 5);
    QImage disk = clearImage(px, px);
    if (blurred.isNull() || disk.isNull())
        return {};
    QPainter painter(&disk);
    painter.setRenderHint(QPainter::Antialiasing);
    // Drawn before yUp(), as the dust is already stored the right way up and would be flipped a
    // second time.
    painter.drawImage(0, 0, blurred);
    yUp(painter, px);
    for (int i = 0; i < 240; ++i) {
        const double rho = 0.08 + 0.88 * rng.u();
        const int a = int(2 * rng.u());
        const double angular = rng.gauss() * 0.4;
        const double radial = rng.gauss() * 0.4 * 0.12;
        const QPointF at = spiral(rho, a, angular, radial);
        // Squaring favours faint stars: a draw of 0.5 gives b = 0.25, a diameter of 0.875 and an
        // opacity of 0.4.
        const double b = std::pow(rng.u(), 2);
        const double diameter = (0.5 + 1.5 * b) * k;
        const BallColor colour = b > 0.7 ? hex("#FFF1D6") : b > 0.4 ? hex("#DCE8FF") : BallColor::white();
        if (b > 0.75)
            softBlob(painter, at, 4 * diameter, colour, 0.18);
        // Set for every star, because softBlob() leaves its gradient as the brush.
        painter.setPen(Qt::NoPen);
        painter.setBrush(rgba(colour, 0.25 + 0.6 * b));
        painter.drawEllipse(at, diameter / 2, diameter / 2);
    }
    softBlob(painter, {c, c}, 0.36 * S, hex("#FFE9C9").mix(ball, 0.15), 0.55);
    softBlob(painter, {c, c}, 0.12 * S, BallColor::white(), 0.7);
    return disk;
}

QImage NebulaTextures::makeStars(double W, double H)
{
    QImage image = clearImage(int(starScale * W), int(starScale * H));
    if (image.isNull())
        return {};
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The flip works on the height in pixels, so it comes before the scale that lets the rest
    // count in points.
    yUp(painter, image.height());
    painter.scale(starScale, starScale);
    Random rng{0xC0FFEE};
    const std::array<BallColor, 3> band{hex("#8FA6D8"), hex("#B4A2E0"), hex("#E0C2B0")};
    for (int i = 0; i < 140; ++i) {
        const double s = rng.u();
        const double g = rng.gauss() * H * 0.12;
        const double radius = 40 + 120 * rng.u();
        const BallColor colour = band[size_t(int(3 * rng.u()))];
        const double alpha = 0.012 + 0.02 * rng.u();
        // With y upward, the band falls from 0.85 H at the left to 0.15 H at the right; g spreads
        // it across that line.
        softBlob(painter, {s * W + g / 2, 0.85 * H - 0.7 * H * s + g}, radius, colour, alpha);
    }
    const std::array<BallColor, 4> tints{BallColor::white(), hex("#CFE0FF"), hex("#FFE6C7"), hex("#FFD2C2")};
    // One star per 1700 square points: a field of 1400 × 800 gets 658.
    const int count = int(W * H / 1700);
    for (int n = 0; n < count; ++n) {
        double x = 0;
        double y = 0;
        // Every third star follows the band's line, the others fall anywhere.
        if (n % 3 == 0) {
            const double s = rng.u();
            x = s * W + 0.04 * W * rng.gauss();
            y = 0.85 * H - 0.7 * H * s + 0.1 * H * rng.gauss();
        } else {
            x = W * rng.u();
            y = H * rng.u();
        }
        // Steeper than on the disk: a draw of 0.5 gives b = 0.08, and only draws above about 0.87
        // pass 0.6 and get a halo.
        const double b = std::pow(rng.u(), 3.6);
        const double size = 0.3 + 1.4 * b;
        const BallColor colour = tints[size_t(int(4 * rng.u()))];
        if (b > 0.6)
            softBlob(painter, {x, y}, 3.5 * size, colour, 0.1 + 0.15 * b);
        painter.setPen(Qt::NoPen);
        painter.setBrush(rgba(colour, 0.12 + 0.75 * b));
        painter.drawEllipse(QPointF(x, y), size / 2, size / 2);
    }
    return image;
}

} // namespace vellora
