#pragma once

#include <cstdint>

namespace vellora {

// x with every channel scaled by a / 255, rounded, for premultiplied ARGB
// pixels: two channels per multiply.
[[gnu::always_inline]] inline uint32_t byteMul(uint32_t x, uint32_t a)
{
    uint32_t t = (x & 0xff00ff) * a;
    t = ((t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8) & 0xff00ff;
    x = ((x >> 8) & 0xff00ff) * a;
    x = (x + ((x >> 8) & 0xff00ff) + 0x800080) & 0xff00ff00;
    return x | t;
}

// src laid over dst, both premultiplied.
inline uint32_t over(uint32_t dst, uint32_t src) { return src + byteMul(dst, 255 - (src >> 24)); }

} // namespace vellora
