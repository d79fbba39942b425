// The row table of a raster target.
#pragma once

#include "graphics/RasterTarget.h"

// Refills target.rows with pixels + y * stride bytes for y = 0 .. height - 1
// (no rows for height < 1, or when the target has no pixels).
void BuildRowPointers(RasterTarget& target);
// Frees the row table and leaves it empty.
void ReleaseRowPointers(RasterTarget& target);
