// Pixel arithmetic shared by the 3D rasteriser's span routines and outline
// lines: fixed-point conversions, channel blends and modulation. Pure
// functions, callable from any thread.
#pragma once

#include <cstdint>

namespace raster3d {

inline int32_t Wrap32(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }

// Whole pixel of a 16.16 position, halves upward.
inline int32_t ToPixel(int32_t x) {
    return static_cast<int32_t>((static_cast<int64_t>(x) + 0x8000) >> 16);
}

// Blends the three colour channels of d toward c by w (0..255); byte 3 of d
// stays.
inline uint32_t BlendColour(uint32_t d, uint32_t c, int32_t w) {
    uint32_t out = d & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        const int32_t dc = static_cast<int32_t>((d >> shift) & 0xFFu);
        const int32_t cc = static_cast<int32_t>((c >> shift) & 0xFFu);
        const int32_t t = (cc - dc) * w;
        const int32_t r = dc + ((t + (t >> 8) + 128) >> 8);
        out |= (static_cast<uint32_t>(r) & 0xFFu) << shift;
    }
    return out;
}

// Each colour channel of the texel times the colour's, over 256; byte 3 of
// the texel stays.
inline uint32_t Modulate(uint32_t texel, uint32_t colour) {
    uint32_t out = texel & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t m = (((texel >> shift) & 0xFFu) * ((colour >> shift) & 0xFFu)) >> 8;
        out |= m << shift;
    }
    return out;
}

// The 16.16 linear depth of an inverse depth w > 0 (2^28 / z).
inline uint32_t LinearFromInverse(int32_t w) {
    return static_cast<uint32_t>((static_cast<int64_t>(1) << 56) / w >> 12);
}

// The 16.16 texel coordinate of an interpolated t' = t * (size - 1) / z *
// 2^20 at inverse depth w; 0 where w is too small to divide by.
inline int32_t TexelFromOverZ(int32_t t, int32_t w) {
    const int64_t divisor = w >> 8;
    if (divisor <= 0) return 0;
    return Wrap32(((static_cast<int64_t>(t) * (int64_t{1} << 20)) / divisor) >> 4);
}

}  // namespace raster3d
