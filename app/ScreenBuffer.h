#pragma once
// A 32-bit picture of the screen (bytes red, green, blue, alpha per pixel)
// that dialogs paint into and the main window converts for the display.

#include <cstddef>
#include <cstdint>
#include <vector>

struct ScreenBuffer {
    ScreenBuffer(int w, int h) : width(w), height(h), pixels(size_t(w) * size_t(h), 0) {}
    uint32_t* Pixels() { return pixels.data(); }
    const uint32_t* Pixels() const { return pixels.data(); }
    uint32_t& At(int x, int y) { return pixels[size_t(y) * width + x]; }
    uint32_t At(int x, int y) const { return pixels[size_t(y) * width + x]; }
    void Fill(uint32_t value) { pixels.assign(pixels.size(), value); }

    int width;
    int height;
    std::vector<uint32_t> pixels;
};

// The 32-bit pixel of a colour: bytes red, green, blue, alpha in memory.
constexpr uint32_t PackRgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 0xFF) {
    return uint32_t(r) | (uint32_t(g) << 8) | (uint32_t(b) << 16) | (uint32_t(a) << 24);
}
