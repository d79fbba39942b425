// The view of a 32-bit pixel buffer that the drawers and rasterisers draw
// into. Drawers address rows 0 .. height - 1 only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class Surface;

struct RasterTarget {
    int32_t width = 0;
    int32_t height = 0;
    int32_t stride = 0;          // bytes per row; width * 4 for every target the program builds
    uint16_t bitsPerPixel = 0;   // informational only
    uint32_t* pixels = nullptr;  // not owned
    // rows[y] = pixels + y * stride bytes (BuildRowPointers); owned.
    std::vector<uint32_t*> rows;
};

// A target over the surface's pixels: its size, stride width * 4, 32 bits
// per pixel, rows built.
std::unique_ptr<RasterTarget> MakeRasterTarget(const Surface& surface);
