// The image record that the drawers place centred at a point (icons, POI
// symbols), and the blit they share. UI thread only.
#pragma once

#include <cstdint>

#include "graphics/ClipBounds.h"

struct RasterTarget;

// The only format tag the drawers accept: 32-bit pixels.
inline constexpr int32_t kImageFormat32 = 24;

struct ImageView {
    int32_t width = 0;
    int32_t height = 0;
    int32_t reserved = 0;  // always 0
    int32_t format = kImageFormat32;
    const uint32_t* pixels = nullptr;  // width x height, rows back to back
    // Same shape; per pixel, set bits take the source, clear bits keep the
    // destination. Null: pixels are blended by their byte 3 instead.
    const uint32_t* mask = nullptr;
};

// A 5 x 5 round black dot with a grey rim and transparent corners, drawn in
// place of a missing image.
extern const ImageView DefaultDotImage;

// True when the drawers can draw the image: not null, format 32-bit, pixels
// present.
bool IsDrawableImage(const ImageView* image);

// Draws image with its centre at (x, y) (rounded to the left and top) into
// target, cut to bounds and to the target. Through the mask when it has one,
// else blended by the source's byte 3; the destination's byte 3 is never
// changed by a blend. An image the drawers cannot draw is replaced by
// DefaultDotImage.
void BlitImage(const RasterTarget& target, const ClipBounds& bounds, int32_t x, int32_t y,
               const ImageView* image);
