/*
 * Points a raster target straight at the clipped part of a bitmap's pixels, without copying them.
 */
#include "mapscreen/BitmapTarget.h"

#include "graphics/Bitmap.h"
#include "graphics/RowPointers.h"

BitmapTarget::BitmapTarget(Bitmap& bitmap, const UiRect& rect) {
    uint32_t* pixels = bitmap.Pixels();
    const UiRect area = UiRect::Intersect(rect, {0, 0, bitmap.width, bitmap.FrameHeight()});
    if (pixels == nullptr || area.width <= 0 || area.height <= 0) return;
    origin_ = {area.x, area.y};
    target_.width = area.width;
    target_.height = area.height;
    // Bytes of a whole bitmap row, not of the clipped width, so rows stay aligned.
    target_.stride = bitmap.width * 4;
    target_.bitsPerPixel = 32;
    target_.pixels = pixels + int64_t{area.y} * bitmap.width + area.x;
    BuildRowPointers(target_);
}
