// 32-bit pixels of the program's bitmaps as the tests write them.
#pragma once

#include <cstdint>

// A pixel from its bytes in memory order: red, green, blue, alpha.
constexpr uint32_t Rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a = 0xFF) {
    return r | (g << 8) | (b << 16) | (a << 24);
}
