// A bare buffer of width x height 32-bit pixels (the program's pixel format,
// row stride = width) that the renderer, the drawers and the 3D rasteriser
// write directly.
#pragma once

#include <cstdint>

#include "base/MemBlock.h"

class Surface {
public:
    // width x height pixels, not initialised; a failed allocation leaves the
    // requested size with no pixel data.
    Surface(int32_t width, int32_t height, int32_t frameCount = 0);
    // Over an existing block of at least width x height pixels. adopt: the
    // surface takes the block over and the caller's block is left empty;
    // otherwise the pixels are borrowed and never freed by the surface.
    Surface(int32_t width, int32_t height, MemBlock& block, bool adopt, int32_t frameCount = 0);
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    // Nothing when the size is unchanged; otherwise a fresh, uninitialised
    // block of the new size (the old contents are gone; callers redraw).
    void Resize(int32_t width, int32_t height);

    uint32_t* Pixels() const { return static_cast<uint32_t*>(pixels.data); }

    int32_t width;
    int32_t height;
    int32_t frameCount;  // the frame count of the image a surface wraps, else 0
    MemBlock pixels;
};
