// The blend of the anti-aliased lines: each colour byte of a pixel moved
// towards a colour by a weight w of 0..255, p + ((t + (t >> 8) + 128) >> 8)
// with t = (c - p) * w (an arithmetic shift: t may be negative), the alpha
// byte kept. The three colour bytes are worked out side by side in 21-bit
// lanes of one 64-bit word, which gives every byte exactly what the formula
// gives it: each lane's difference is first raised by 256 and its product by
// 65536, so that no lane ever borrows from the next, and both raises fall
// out again in whole multiples of 256.
#pragma once

#include <cstdint>

namespace pixel_blend {

inline constexpr uint64_t kLanes = 1 | (uint64_t{1} << 21) | (uint64_t{1} << 42);
inline constexpr uint64_t kLow13 = kLanes * 0x1FFF;

// The three colour bytes of v, one to a lane.
inline uint64_t Spread(uint32_t v) {
    return (v & 0xFF) | (uint64_t{v & 0xFF00} << 13) | (uint64_t{v & 0xFF0000} << 26);
}

}  // namespace pixel_blend

// w must lie in 0..255.
inline uint32_t BlendTowards(uint32_t p, uint32_t c, int32_t w) {
    using pixel_blend::kLanes;
    using pixel_blend::kLow13;
    const uint64_t lanesP = pixel_blend::Spread(p);
    const auto weight = static_cast<uint64_t>(w);
    // (c - p + 256) * w + 65536 - 256 * w = t + 65536, in 511..130561.
    const uint64_t t =
        (pixel_blend::Spread(c) + 256 * kLanes - lanesP) * weight + (65536 - 256 * weight) * kLanes;
    // t + (t >> 8) + 128, then >> 8: the formula's step plus 257 per lane.
    const uint64_t s = t + ((t >> 8) & kLow13) + 128 * kLanes;
    // p + step + 256: the byte wanted in the low eight bits of each lane.
    const uint64_t v = lanesP + ((s >> 8) & kLow13) - kLanes;
    return (p & 0xFF000000u) | static_cast<uint32_t>(v & 0xFF) |
           static_cast<uint32_t>((v >> 13) & 0xFF00) | static_cast<uint32_t>((v >> 26) & 0xFF0000);
}
