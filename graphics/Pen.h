// How a line is drawn: its colours, width and depth, and the style flags
// copied from the line style.
#pragma once

#include <cstdint>

// A side-stripe colour meaning "no stripe".
inline constexpr uint32_t kNoSideColour = 0xFFFFFFFF;

struct Pen {
    uint32_t colour = 0;         // body of the line
    uint32_t outlineColour = 0;  // anti-aliased border; second colour of stripes
    int32_t width = 0;           // pixels; the anti-aliased drawers treat < 2 as 1
    uint32_t depth = 0;          // for the depth-tested drawers; smaller is nearer
    // Style flags. Of the decoration kinds (dots .. stripes) the first set one
    // wins, except that the depth-tested anti-aliased drawer takes stripes
    // before arrowheads.
    bool directionArrows = false;  // white arrows with a black border instead of the body
    bool arrowEnd = false;         // the last segment ends in an arrow head
    bool dots = false;
    bool squares = false;
    bool dashes = false;
    bool arrowheads = false;
    bool stripes = false;
    uint32_t leftColour = kNoSideColour;
    uint32_t rightColour = kNoSideColour;
};
