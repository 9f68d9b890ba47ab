/*
 * Compares a freshly drawn picture with the one on show, tile by tile, and copies over only what
 * differs. Work runs one row of tiles at a time: the requested region is cut into pieces within
 * single tiles, each piece is compared in device pixels, and tiles with a difference are flagged.
 * Flagged neighbours are then joined into one rectangle of the answer, in logical pixels.
 */
#include "Support/Painting/ChangedTiles.h"

#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace vellora {

QRegion copyChangedTiles(const QImage &drawn, QImage &shown, const QRegion &where, int tile)
{
    // Rows are compared and copied as raw bytes, which needs equal layouts and whole bytes per
    // pixel. On a mismatch nothing is copied and the answer is empty.
    if (drawn.size() != shown.size() || drawn.format() != shown.format() || drawn.depth() % 8 != 0 || tile <= 0)
        return {};
    const double ratio = shown.devicePixelRatio();
    const QSize pixels = shown.size();
    // Rounded up so that a partly filled last logical pixel counts: 101 device pixels at ratio 2
    // make 51.
    const QRect logical(0, 0, int(std::ceil(pixels.width() / ratio)), int(std::ceil(pixels.height() / ratio)));
    // Cutting to the picture also keeps coordinates from being negative, so the divisions by tile
    // give valid indices.
    const QRect reach = where.boundingRect() & logical;
    if (reach.isEmpty())
        return {};
    const int bytesPerPixel = drawn.depth() / 8;
    const uchar *from = drawn.constBits();
    uchar *to = shown.bits();
    const qsizetype fromStride = drawn.bytesPerLine();
    const qsizetype toStride = shown.bytesPerLine();
    const int columns = (logical.width() + tile - 1) / tile;
    const int firstRow = reach.top() / tile;
    const int lastRow = reach.bottom() / tile;
    std::vector<bool> changed(static_cast<size_t>(columns));
    QRegion answer;
    for (int row = firstRow; row <= lastRow; ++row) {
        std::fill(changed.begin(), changed.end(), false);
        const QRegion band = where & QRect(0, row * tile, logical.width(), tile);
        for (const QRect &part : band) {
            for (int column = part.left() / tile; column <= part.right() / tile; ++column) {
                const QRect piece = part & QRect(column * tile, row * tile, tile, tile);
                // Rounded outward, so at a fractional ratio device pixels that are only partly
                // covered are compared too: x 1 to 2 at ratio 1.5 is 1.5 to 3, taken as 1 to 3.
                const QRect device = QRectF(piece.x() * ratio, piece.y() * ratio, piece.width() * ratio,
                                            piece.height() * ratio)
                                         .toAlignedRect()
                    & QRect(QPoint(0, 0), pixels);
                if (device.isEmpty())
                    continue;
                const size_t offset = size_t(device.x()) * bytesPerPixel;
                const size_t length = size_t(device.width()) * bytesPerPixel;
                int y = device.top();
                // Stops at the first differing row; running past the bottom means the piece is
                // unchanged.
                while (y <= device.bottom()
                       && std::memcmp(from + y * fromStride + offset, to + y * toStride + offset, length) == 0)
                    ++y;
                if (y > device.bottom())
                    continue;
                // Rows above the first difference are equal already.
                for (; y <= device.bottom(); ++y)
                    std::memcpy(to + y * toStride + offset, from + y * fromStride + offset, length);
                // Several parts of the region can fall into one tile; a change in one of them is
                // enough to report it.
                changed[size_t(column)] = true;
            }
        }
        for (int column = 0; column < columns;) {
            if (!changed[size_t(column)]) {
                ++column;
                continue;
            }
            const int start = column;
            while (column < columns && changed[size_t(column)])
                ++column;
            // With tiles of 16, changed columns 2 to 4 become one rectangle at x 32, 48 wide.
            answer += QRect(start * tile, row * tile, (column - start) * tile, tile) & logical;
        }
    }
    return answer;
}

} // namespace vellora
