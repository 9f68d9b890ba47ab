#pragma once
// How far apart two pictures are: the largest difference of one colour
// channel of one pixel.
#include <QImage>

#include <algorithm>
#include <cstdlib>

namespace vellora::test {

// 256 for pictures of different sizes.
inline int worstChannel(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return 256;
    int most = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            most = std::max({most, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                             std::abs(qBlue(p) - qBlue(q))});
        }
    return most;
}

} // namespace vellora::test
