// The interface of the scan-line rasteriser, operations in their fixed slot
// order, and the composite operations every rasteriser shares: clipped
// lines, thick lines swept from one-pixel cross-sections, polylines over a
// PointListSet, circles and rectangles, each built on the primitives a
// concrete rasteriser supplies (pixels, spans, unclipped lines). Everything
// here is integer arithmetic. Colours are written unchanged; depth values are
// unsigned and a smaller one is nearer. Line, span and thick-line depths are
// bytes; end pixels and rims lie 64 behind. UI thread only.
#pragma once

#include <cstdint>

#include "graphics/ClipBounds.h"

struct CrossingNode;
struct FillStyle;
struct ImageView;
struct PointListSet;
struct RasterTarget;

// Widths of thick lines are clamped to this many pixels.
inline constexpr int32_t kMaxLineWidth = 40;
// An edge colour meaning "the line colour" for the Auto forms.
inline constexpr uint32_t kSameAsLineColour = 0xFFFFFFFF;

class RasterizerBase {
public:
    RasterizerBase() = default;
    RasterizerBase(const RasterizerBase&) = delete;
    RasterizerBase& operator=(const RasterizerBase&) = delete;
    virtual ~RasterizerBase() = default;

    // Starts drawing into target (not owned); the clip bounds become the
    // whole target.
    virtual void AttachSurface(RasterTarget* target) = 0;
    // Rows y0..y1 (none when y1 < y0) as clipped lines in colour; leaves the
    // pen colour at colour.
    virtual void FillRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colour);
    // The pen colour at (x, y) when it lies inside the clip bounds.
    virtual void SetPixel(int32_t x, int32_t y) = 0;
    // Also only where depth is smaller than the stored one (full 32 bits).
    virtual void SetPixelDepth(int32_t x, int32_t y, uint32_t depth) = 0;
    // A clipped line: the first and last pixels in endColour, the others in
    // colour; the pen colour becomes colour. 0 when nothing of it is inside
    // the clip bounds, else 1.
    virtual int DrawLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colour,
                         uint32_t endColour);
    // A line of width pixels (clamped to 1..40) whose long sides are one
    // pixel of edgeColour; width 1 is DrawLine with edge-coloured ends.
    // roundCaps adds discs with an edge-coloured rim at both ends.
    virtual void DrawThickLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t width,
                               uint32_t colour, uint32_t edgeColour, uint8_t roundCaps);
    virtual void DrawThickLineDepth(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t width,
                                    uint32_t colour, uint32_t edgeColour, uint8_t depth,
                                    uint8_t roundCaps);
    // As above, but the edge takes the line colour when width < 3 or
    // edgeColour is kSameAsLineColour.
    virtual void DrawThickLineAuto(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t width,
                                   uint32_t colour, uint32_t edgeColour, uint8_t roundCaps);
    virtual void DrawThickLineDepthAuto(int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                                        int32_t width, uint32_t colour, uint32_t edgeColour,
                                        uint8_t depth, uint8_t roundCaps);
    // DrawLine without the clip: the end points must lie inside the target.
    virtual void DrawLineUnclipped(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colour,
                                   uint32_t endColour) = 0;
    // Pen-coloured spans, end points in any order, cut to the clip bounds.
    virtual void HorizontalSpan(int32_t x0, int32_t x1, int32_t y) = 0;
    virtual void HorizontalSpanDepth(int32_t x0, int32_t x1, int32_t y, uint8_t depth) = 0;
    virtual void VerticalSpan(int32_t y0, int32_t y1, int32_t x) = 0;
    virtual void VerticalSpanDepth(int32_t y0, int32_t y1, int32_t x, uint8_t depth) = 0;
    // DrawLine at depth; the end pixels lie 64 behind. 0 when clipped away.
    virtual int DrawLineDepth(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colour,
                              uint32_t endColour, uint8_t depth);
    virtual void DrawLineDepthUnclipped(int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                                        uint32_t colour, uint32_t endColour, uint8_t depth) = 0;
    // A depth thick line whose two long sides have their own colours.
    virtual void DrawThickLineTwoEdges(int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                                       int32_t width, uint32_t colour, uint32_t startEdgeColour,
                                       uint32_t endEdgeColour, uint8_t depth);
    // A depth line whose first pixel is startColour and last endColour.
    virtual void DrawLineTwoEndsUnclipped(int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                                          uint32_t colour, uint32_t startColour, uint32_t endColour,
                                          uint8_t depth) = 0;
    virtual int DrawLineTwoEnds(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colour,
                                uint32_t startColour, uint32_t endColour, uint8_t depth);
    // Midpoint circles in the pen colour; DrawCircle takes the unclipped form
    // when the whole circle is inside the clip bounds.
    virtual void DrawCircle(int32_t x, int32_t y, int32_t radius);
    virtual void DrawCircleClipped(int32_t x, int32_t y, int32_t radius);
    virtual void DrawCircleUnclipped(int32_t x, int32_t y, int32_t radius) = 0;
    virtual void FillCircle(int32_t x, int32_t y, int32_t radius);
    virtual void FillCircleDepth(int32_t x, int32_t y, int32_t radius, uint32_t depth);
    // Four pen-coloured spans.
    virtual void DrawRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
    // Polylines of a set, one segment per consecutive point pair, plus the
    // segment from the last point back to the first when closed.
    virtual void DrawPolylines(const PointListSet& set, uint32_t colour, uint32_t endColour,
                               uint8_t closed);
    virtual void DrawPolylinesDepth(const PointListSet& set, uint32_t colour, uint32_t endColour,
                                    uint8_t depth, uint8_t closed);
    // Thick polylines with round joins (every point gets a disc with an
    // edge-coloured rim before the list's segments are drawn).
    virtual void DrawThickPolylines(const PointListSet& set, int32_t width, uint32_t colour,
                                    uint32_t edgeColour, uint8_t closed);
    // Depth thick polylines, without joins.
    virtual void DrawThickPolylinesDepth(const PointListSet& set, int32_t width, uint32_t colour,
                                         uint32_t edgeColour, uint8_t depth, uint8_t closed);
    virtual void DrawThickPolylinesAuto(const PointListSet& set, int32_t width, uint32_t colour,
                                        uint32_t edgeColour, uint8_t closed);
    virtual void DrawThickPolylinesDepthAuto(const PointListSet& set, int32_t width,
                                             uint32_t colour, uint32_t edgeColour, uint8_t depth,
                                             uint8_t closed);
    // Polygon sets of closed rings, filled by the active-edge scan and
    // outlined (except on edges made by clipping). 0 when no ring survives
    // clipping, else 1.
    virtual int FillPolygons(const PointListSet& set, const FillStyle& style) = 0;
    virtual int FillPolygonsDepth(const PointListSet& set, uint8_t ignored1, uint8_t ignored2,
                                  const FillStyle& style) = 0;
    virtual void DrawPolylinesTwoEnds(const PointListSet& set, uint32_t colour,
                                      uint32_t startColour, uint32_t endColour, uint8_t depth,
                                      uint8_t closed);
    virtual void DrawThickPolylinesTwoEdges(const PointListSet& set, int32_t width, uint32_t colour,
                                            uint32_t startEdgeColour, uint32_t endEdgeColour,
                                            uint8_t depth, uint8_t closed);
    // Every pixel of the target, ignoring the clip bounds.
    virtual void Clear(uint32_t colour) = 0;
    virtual void DrawImage(int32_t x, int32_t y, const ImageView* image) = 0;
    virtual void SetColour(uint32_t colour) = 0;
    // The same polygons filled through per-row crossing lists.
    virtual void FillPolygonsCrossing(const PointListSet& set, const FillStyle& style) = 0;
    virtual void CreateSpanBuffers(int32_t rows) = 0;
    virtual void CreateCrossingLists(int32_t rows) = 0;
    virtual void FreeSpanBuffers() = 0;
    virtual void FreeCrossingLists() = 0;
    virtual void SetFillMode(int32_t mode, int32_t argument) = 0;
    virtual void SetBilinear(uint8_t flag) = 0;
    // a and b are 16.16 values: 1 when a rounds to a smaller row than b, -1
    // when both round to the same row, 0 otherwise.
    virtual int CompareRows(const int32_t* a, const int32_t* b) = 0;
    // Whether a's crossing rounds to a column left of b's.
    virtual bool CrossingBefore(const CrossingNode& a, const CrossingNode& b) = 0;
    virtual uint32_t SampleBilinear(int32_t u, int32_t v) = 0;

    const ClipBounds& Clip() const { return clip_; }

protected:
    // The midpoint walk shared by circle outlines and fills: calls
    // step(i + 1, yo) for each step after the axis points.
    template <typename Step>
    static void WalkCircle(int32_t radius, Step step) {
        int32_t d = 1 - radius;
        int32_t yo = radius;
        for (int32_t i = 0; i < yo; ++i) {
            const int32_t before = yo;
            const bool negative = d < 0;
            if (!negative) --yo;
            step(i + 1, yo);
            d += negative ? 2 * i + 3 : 2 * i + 5 - 2 * before;
        }
    }

    ClipBounds clip_;
};
