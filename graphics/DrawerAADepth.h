// The anti-aliased drawer with a 32-bit depth test, used when the canvas
// draws map objects by their drawing priority (a smaller depth is nearer):
// a pixel is written only where the primitive is nearer than the stored
// depth. A 16-bit stamp buffer, owned by the drawer and cleared with the
// picture, records which primitive filled each pixel, so that a shape's own
// border and lines pass over its fill. On top of DrawerAA it draws tapered
// line strips, road segments with traffic side stripes, white one-way arrows
// on wide roads, and polygon bands with traffic stripes along their sides.
// The depth target is the canvas's, borrowed; without one (or without
// pixels, or smaller than the target, or when the stamp buffer could not be
// allocated) the depth-tested operations draw nothing until the next
// successful attach. UI thread only.
#pragma once

#include <array>
#include <cstdint>

#include "base/MemBlock.h"
#include "graphics/DrawerAA.h"
#include "graphics/RasterTarget.h"

// The traffic colours of polygon-band stripes, indexed by the 3-bit codes of
// a fill pattern; 0xFFFFFFFF (no stripe) in every entry until the canvas
// sets them.
extern std::array<uint32_t, 8> StripeColours;

class DrawerAADepth : public DrawerAA {
public:
    DrawerAADepth();

    // As DrawerAA, plus a zeroed stamp buffer of the target's size,
    // allocated afresh on every attach of another picture (the same picture
    // attached again keeps its stamps).
    void AttachSurface(RasterTarget* target) override;
    void ReleaseStamps() override;
    // The colour into every pixel, the stamps zeroed, the primitive counter
    // back to 0.
    void Clear(uint32_t colour) override;
    // One tapered outline per segment from the per-point half-widths (no
    // clipping), filled at the pen depth, bordered 128 behind.
    void DrawLineStrip(const PointList& list, const LineWidths& widths, const Pen& pen) override;
    // As DrawerAA with depth: stripes before arrowheads and in black and
    // white (the last one black); with directionArrows only white one-way
    // arrows at least 80 px apart on segments of width 16 and more.
    void DrawPolyline(const PointList& list, const Pen& pen, int32_t patternLength,
                      const int32_t* pattern) override;
    // One road segment: decorations, an arrow end, one-way arrows, or the
    // body with side stripes in leftColour / rightColour (none for
    // kNoSideColour), 10 behind the body and in front of its border.
    void DrawSegment(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const Pen& pen) override;
    // Traffic stripes along the two sides of each band ring from the
    // pattern (first side: none with an end point in rows 0..99), then the
    // rings at their own depth. Always true.
    bool FillPolygon(const PointListSet& set, const FillStyle& style, int32_t patternLength,
                     const int32_t* pattern) override;
    // The polygon fill where the depth is nearer or equal.
    void FillPolygonLessEqual(const PointListSet& set, const FillStyle& style) override;

    // The one-pixel line: full pixels where the pen is nearer or the stamp
    // is the current primitive's, blended ones also at equal depth; written
    // pixels take the pen depth, the stamps stay.
    void DrawLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const Pen& pen);
    // Every pixel where the pen depth is nearer or equal; stamps ignored.
    void DrawLineLessEqual(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const Pen& pen);
    void FillConvexPolygon(const int32_t* points, int32_t n, const FillStyle& style);
    void FillConvexPolygonLessEqual(const int32_t* points, int32_t n, const FillStyle& style);
    // Borders only when the border pen's width is not 0.
    void FillRings(const PointListSet& set, const FillStyle& style);

private:
    bool CanDraw() const override;
    void FillShape(const int32_t* points, int32_t n, const FillStyle& style) override {
        FillConvexPolygon(points, n, style);
    }
    // The arrow rings of the last SegmentOutline, white with a black border
    // at the pen depth, drawn nearer-or-equal.
    void DrawArrows(const int32_t* head, const int32_t* shaft, const Pen& pen);
    void Stripe(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colour, uint32_t depth);

    RasterTarget stamps_;
    MemBlock stampPixels_;
};
