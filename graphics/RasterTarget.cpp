/*
 * Wraps a surface's pixels without copying or owning them, and builds the row table last because
 * rows derive from pixels and stride.
 */
#include "graphics/RasterTarget.h"

#include "graphics/RowPointers.h"
#include "graphics/Surface.h"

std::unique_ptr<RasterTarget> MakeRasterTarget(const Surface& surface) {
    auto target = std::make_unique<RasterTarget>();
    target->width = surface.width;
    target->height = surface.height;
    target->stride = surface.width * 4;
    target->bitsPerPixel = 32;
    target->pixels = surface.Pixels();
    BuildRowPointers(*target);
    return target;
}
