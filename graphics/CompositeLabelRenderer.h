// Draws a composite label (several road numbers packed into one label text,
// see mapdata/LabelPartReader.h) as a row of boxed texts into a surface of
// its own, for the road information display. Each part gets a rectangle in
// its part style's box colours, vertically centred, and its name in the
// style's font and colour on the box's bottom baseline; at most three parts
// are drawn, one pixel apart. Every part is drawn as a box whatever its
// style's kind (kind 0 only sends the part to the table's style 0).
//
// Label texts come from the map data: a text that is not composite draws
// nothing, a part without '_' ends the parts, and boxes and text running
// past the surface are cut at its edges. The surface and the font engine
// are borrowed. UI thread only.
#pragma once

#include <cstdint>
#include <string_view>

#include "graphics/DrawerAA.h"
#include "graphics/RasterTarget.h"

class FontEngine;
class PartStyleTable;
class Surface;

class CompositeLabelRenderer {
public:
    // Draws with the process-wide font engine.
    CompositeLabelRenderer();
    explicit CompositeLabelRenderer(FontEngine& fonts);
    ~CompositeLabelRenderer();
    CompositeLabelRenderer(const CompositeLabelRenderer&) = delete;
    CompositeLabelRenderer& operator=(const CompositeLabelRenderer&) = delete;

    // Draws into the surface from now on; called again after the surface is
    // created anew or resized. Always true.
    bool SetTarget(Surface& surface);

    // Draws the boxes of the label from x onwards (the caller cleared the
    // surface) and answers the x after them: x unchanged for a text that is
    // not composite, x + 4 when it has no part, else x + 2, each box's
    // width + 1, and 2 more. 0 when a part's font cannot be loaded (the
    // boxes before it stay drawn). The style of a part is the table's
    // record of group x 100 + the part's code; size is the font size.
    // Nothing is drawn before SetTarget, but the answer is the same.
    int32_t Draw(int32_t x, std::string_view text, int32_t group, int32_t size,
                 const PartStyleTable& table);

    // The closed rectangle of the last box drawn: five points (x, y).
    const int32_t* Box() const { return box_; }

private:
    int32_t box_[10] = {};
    RasterTarget target_;
    DrawerAA drawer_;
    Surface* surface_ = nullptr;
    FontEngine& fonts_;
};
