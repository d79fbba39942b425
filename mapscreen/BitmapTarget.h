// A raster target over the part of a bitmap's current frame that lies
// inside a rectangle, so that a 2D drawer writes nowhere else: the drawer
// draws at (x - Origin().x, y - Origin().y) for a bitmap pixel (x, y). The
// bitmap's pixels are borrowed and must outlive the target. UI thread only.
#pragma once

#include <cstdint>

#include "graphics/RasterTarget.h"
#include "graphics/UiRect.h"

class Bitmap;

class BitmapTarget {
public:
    // The rectangle is clipped to the frame; an empty result (or a bitmap
    // without pixels) gives a target with no rows, on which drawers draw
    // nothing.
    BitmapTarget(Bitmap& bitmap, const UiRect& rect);
    BitmapTarget(const BitmapTarget&) = delete;
    BitmapTarget& operator=(const BitmapTarget&) = delete;

    RasterTarget* Target() { return &target_; }
    UiPoint Origin() const { return origin_; }
    bool IsEmpty() const { return target_.rows.empty(); }

private:
    RasterTarget target_;
    UiPoint origin_{0, 0};
};
