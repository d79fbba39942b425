/*
 * Allocates, wraps or replaces the pixel block of a Surface through AllocatePixels and UsePixels,
 * and records the size asked for.
 */
#include "graphics/Surface.h"

#include "graphics/Bitmap.h"

Surface::Surface(int32_t width, int32_t height, int32_t frameCount)
    : width(width), height(height), frameCount(frameCount) {
    AllocatePixels(pixels, width, height);
}

Surface::Surface(int32_t width, int32_t height, MemBlock& block, bool adopt, int32_t frameCount)
    : width(width), height(height), frameCount(frameCount) {
    UsePixels(pixels, block, adopt);
}

void Surface::Resize(int32_t newWidth, int32_t newHeight) {
    if (newWidth == width && newHeight == height) return;
    width = newWidth;
    height = newHeight;
    // Pointers taken from Pixels() before this must be fetched again.
    AllocatePixels(pixels, width, height);  // releases the old block first
}
