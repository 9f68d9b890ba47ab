/*
 * Blurs images in two ways, each splitting the work into a horizontal and a vertical pass.
 * blurAlpha changes only the alpha bytes, in place, with running box sums. gaussianBlur returns a
 * new premultiplied image filtered on all four channels with fixed-point weights; a null image or
 * a sigma of zero or less comes back converted but unblurred.
 */
#include "Support/Blur.h"

#include <QImage>

#include <algorithm>
#include <cmath>
#include <vector>

namespace vellora {

// Three box blurs in each direction come close to a Gaussian.
void blurAlpha(QImage &image, int radius)
{
    if (radius < 1)
        return;
    const int w = image.width(), h = image.height();
    // Radius 8 gives a box of 4, a window of 9 pixels; radius 1 would halve to 0, so at least 1 is
    // kept.
    const int box = std::max(1, radius / 2);
    std::vector<int> line(std::max(w, h));
    auto pass = [&](bool horizontal) {
        const int outer = horizontal ? h : w, inner = horizontal ? w : h;
        for (int o = 0; o < outer; ++o) {
            auto at = [&](int i) -> uchar & {
                // The alpha is taken as byte 3 of a four-byte pixel, so the image must be in a
                // 32-bit format with that layout.
                return horizontal ? image.scanLine(o)[i * 4 + 3] : image.scanLine(i)[o * 4 + 3];
            };
            // Later windows still need the original values that at(i) overwrites, so the line is
            // copied first.
            for (int i = 0; i < inner; ++i)
                line[i] = at(i);
            int sum = 0;
            for (int i = -box; i <= box; ++i)
                sum += line[std::clamp(i, 0, inner - 1)];
            for (int i = 0; i < inner; ++i) {
                at(i) = uchar(sum / (2 * box + 1));
                // Slides the window one pixel, so the cost does not grow with the box. With a box
                // of 1 the first sum is p0 + p0 + p1; adding p2 and dropping p0 leaves p0 + p1 +
                // p2. Past either end the edge pixel repeats.
                sum += line[std::min(i + box + 1, inner - 1)] - line[std::max(i - box, 0)];
            }
        }
    };
    for (int n = 0; n < 3; ++n) {
        pass(true);
        pass(false);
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
    // Three sigmas each side hold nearly all the weight: sigma 2 gives radius 6 and 13 weights.
    std::vector<double> raw(size_t(2 * radius + 1));
    double total = 0;
    for (int i = -radius; i <= radius; ++i)
        total += raw[size_t(i + radius)] = std::exp(-double(i * i) / (2 * sigma * sigma));
    std::vector<quint32> weights(raw.size());
    quint32 sum = 0;
    for (size_t i = 0; i < raw.size(); ++i)
        sum += weights[i] = quint32(std::lround(raw[i] / total * 65536));
    // The centre takes the rounding remainder. If the sum is 65538, the unsigned difference wraps
    // to -2 and the addition still comes out right.
    weights[size_t(radius)] += 65536 - sum;

    const int width = image.width();
    const int height = image.height();
    const auto pass = [&](const quint32 *in, quint32 *out, int count, int outStride) {
        for (int i = 0; i < count; ++i) {
            // Starting at half of 65536 makes the later shift by 16 round to nearest.
            quint64 acc[4] = {32768, 32768, 32768, 32768};
            // Pixels beyond the edge are skipped without rescaling the weights, so they count as
            // transparent and the borders fade.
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
    // Each pass reads from this copy, because it writes its results over the line it filters.
    std::vector<quint32> row(size_t(std::max(width, height)));
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<quint32 *>(image.scanLine(y));
        std::copy(line, line + width, row.begin());
        pass(row.data(), line, width, 1);
    }
    // Counted in pixels, so stepping by it moves down one row within a column.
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
