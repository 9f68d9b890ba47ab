/*
 * Softens pictures in two ways, one for shadows and one for whole images. A shadow is a black
 * shape drawn on a clear picture, after which only its alpha is blurred, by repeated running
 * averages whose cost per pixel does not grow with the radius. The Gaussian blur weighs all four
 * channels with integer weights, first along the rows and then along the columns. The two treat
 * edges differently: the alpha blur repeats the border pixels outward, while the Gaussian counts
 * everything outside as clear.
 */
#include "Support/Painting/Blur.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRect>

#include <algorithm>
#include <cmath>
#include <vector>

namespace vellora {

// The fill is black, so its colour channels are zero at any opacity and the pixels stay validly
// premultiplied when only the alpha changes afterwards.
QImage shadowOf(const QPainterPath &shape, QSize size, double ratio, double alpha, int blur, QPointF offset)
{
    QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the blur reads and rewrites the image's pixels.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(shape.translated(offset), QColor(0, 0, 0, int(255 * alpha)));
    }
    // The blur is given in points but runs in pixels: 8 points at a ratio of 1.5 become a radius
    // of 12.
    blurAlpha(image, int(std::lround(blur * ratio)));
    return image;
}

// Reads each pixel as a 32-bit QRgb, so the image must be in a 32-bit ARGB format. The result is
// in device pixels, whatever the image's pixel ratio.
QRect visibleBounds(const QImage &image)
{
    // The bounds start inside out, so the first visible pixel sets all four; if none is found,
    // right stays at -1 and the answer is an empty rectangle.
    int left = image.width();
    int right = -1;
    int top = image.height();
    int bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(line[x]) == 0)
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

// Three box blurs in each direction come close to a Gaussian. The passes run
// on a copy of the alpha plane, a row at a time: walking the image's columns
// pixel by pixel cost more than a hundred milliseconds on a lips-sized sprite.
void blurAlpha(QImage &image, int radius)
{
    if (radius < 1)
        return;
    const int w = image.width(), h = image.height();
    if (w <= 0 || h <= 0)
        return;
    // Each pass averages a pixel with box neighbours on either side. A radius of 12 gives box 6
    // and span 13, and three such passes spread about as far as a Gaussian with a standard
    // deviation of 6.5 pixels. A radius of 1 still gets a box of 1.
    const int box = std::max(1, radius / 2);
    const int span = 2 * box + 1;
    // A window's sum is at most 255 per pixel in it; a table of the
    // quotients spares a division per pixel and pass.
    std::vector<uchar> mean(size_t(255 * span + 1));
    for (size_t sum = 0; sum < mean.size(); ++sum)
        mean[sum] = uchar(sum / span);
    // Each pass reads plane, writes blurred and swaps the two, so plane holds the latest result
    // whenever a pass ends.
    std::vector<uchar> plane(size_t(w) * h);
    std::vector<uchar> blurred(plane.size());
    for (int y = 0; y < h; ++y) {
        const uchar *line = image.constScanLine(y);
        uchar *row = plane.data() + size_t(y) * w;
        for (int x = 0; x < w; ++x)
            row[x] = line[x * 4 + 3];
    }
    auto across = [&] {
        for (int y = 0; y < h; ++y) {
            const uchar *in = plane.data() + size_t(y) * w;
            uchar *out = blurred.data() + size_t(y) * w;
            int sum = 0;
            // The window of the first pixel hangs over the left edge; clamping counts the border
            // pixel once for every place outside.
            for (int i = -box; i <= box; ++i)
                sum += in[std::clamp(i, 0, w - 1)];
            for (int i = 0; i < w; ++i) {
                out[i] = mean[size_t(sum)];
                // Sliding by one adds the pixel that enters on the right and drops the one that
                // leaves on the left, so sum again covers exactly span entries and stays within
                // the table.
                sum += in[std::min(i + box + 1, w - 1)] - in[std::max(i - box, 0)];
            }
        }
        plane.swap(blurred);
    };
    // One running sum per column lets the vertical pass move through memory row by row as well.
    std::vector<int> sums(size_t(w), 0);
    auto down = [&] {
        auto row = [&](int y) { return plane.data() + size_t(std::clamp(y, 0, h - 1)) * w; };
        std::fill(sums.begin(), sums.end(), 0);
        for (int i = -box; i <= box; ++i) {
            const uchar *in = row(i);
            for (int x = 0; x < w; ++x)
                sums[x] += in[x];
        }
        for (int y = 0; y < h; ++y) {
            uchar *out = blurred.data() + size_t(y) * w;
            // The same sliding step as across, for a whole row at once: row y + box + 1 enters and
            // row y - box leaves, both clamped to the picture.
            const uchar *enter = row(y + box + 1);
            const uchar *leave = row(y - box);
            for (int x = 0; x < w; ++x) {
                out[x] = mean[size_t(sums[x])];
                sums[x] += enter[x] - leave[x];
            }
        }
        plane.swap(blurred);
    };
    for (int n = 0; n < 3; ++n) {
        across();
        down();
    }
    // Only the alpha bytes are written back; the colour channels keep the values they had.
    for (int y = 0; y < h; ++y) {
        uchar *line = image.scanLine(y);
        const uchar *row = plane.data() + size_t(y) * w;
        for (int x = 0; x < w; ++x)
            line[x * 4 + 3] = row[x];
    }
}

} // namespace vellora

namespace vellora {

QImage gaussianBlur(const QImage &source, double sigma)
{
    QImage image = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (image.isNull() || sigma <= 0)
        return image;
    // Integer weights summing to 1 << 16 keep the result bit-identical on
    // every run and machine.
    const int radius = int(std::ceil(3 * sigma));
    // Weights reach three standard deviations to each side, beyond which a Gaussian is almost
    // nothing: sigma 2 gives radius 6 and 13 weights.
    std::vector<double> raw(size_t(2 * radius + 1));
    double total = 0;
    for (int i = -radius; i <= radius; ++i)
        total += raw[size_t(i + radius)] = std::exp(-double(i * i) / (2 * sigma * sigma));
    std::vector<quint32> weights(raw.size());
    quint32 sum = 0;
    for (size_t i = 0; i < raw.size(); ++i)
        sum += weights[i] = quint32(std::lround(raw[i] / total * 65536));
    // Rounding can leave the sum slightly off 65536, so the centre weight takes the difference. If
    // sum is too large, the unsigned subtraction wraps and the addition wraps back to the right
    // value.
    weights[size_t(radius)] += 65536 - sum;

    const int width = image.width();
    const int height = image.height();
    const auto pass = [&](const quint32 *in, quint32 *out, int count, int outStride) {
        for (int i = 0; i < count; ++i) {
            // Starting at half of 65536 makes the later shift by 16 round to nearest instead of
            // down.
            quint64 acc[4] = {32768, 32768, 32768, 32768};
            // Neighbours outside the line are skipped without rescaling the remaining weights,
            // which is what makes edges fade.
            const int lo = std::max(0, i - radius);
            const int hi = std::min(count - 1, i + radius);
            for (int j = lo; j <= hi; ++j) {
                const quint32 px = in[j];
                const quint64 w = weights[size_t(j - i + radius)];
                acc[0] += w * (px >> 24);
                acc[1] += w * ((px >> 16) & 0xFF);
                acc[2] += w * ((px >> 8) & 0xFF);
                acc[3] += w * (px & 0xFF);
            }
            const auto c = [](quint64 v) { return quint32(std::min<quint64>(v >> 16, 255)); };
            // Rounding may lift a colour channel over its alpha; clamp so the
            // pixel stays premultiplied.
            const quint32 a = c(acc[0]);
            out[i * outStride] = a << 24 | std::min(c(acc[1]), a) << 16 | std::min(c(acc[2]), a) << 8 | std::min(c(acc[3]), a);
        }
    };
    // The pass writes over the pixels it blurs, so it reads from this copy; the longer side makes
    // the buffer fit both rows and columns.
    std::vector<quint32> row(size_t(std::max(width, height)));
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<quint32 *>(image.scanLine(y));
        std::copy(line, line + width, row.begin());
        pass(row.data(), line, width, 1);
    }
    // The stride in whole pixels, since the vertical pass steps through 32-bit values to reach the
    // next row.
    const qsizetype stride = image.bytesPerLine() / 4;
    auto *bits = reinterpret_cast<quint32 *>(image.bits());
    for (int x = 0; x < width; ++x) {
        for (int y = 0; y < height; ++y)
            row[size_t(y)] = bits[y * stride + x];
        pass(row.data(), bits + x, height, int(stride));
    }
    return image;
}

} // namespace vellora
