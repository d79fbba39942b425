// How a polygon is filled.
#pragma once

#include <cstdint>

#include "graphics/Pen.h"

struct FillStyle {
    uint32_t fillColour = 0;
    // border.colour is the border colour; border.depth is depth + 128, so a
    // border lies behind fills of the same depth in the depth-tested drawers.
    Pen border;
    uint32_t depth = 0;
};
