// The drawer with anti-aliased edges and no depth test. One-pixel lines
// blend two pixels across their minor axis; every filled shape (polygon
// sets, thick-line segments, decoration symbols, circle interiors) is filled
// in one colour and then outlined by a one-pixel anti-aliased border in its
// border colour, which smooths its edges. Thick lines are drawn segment by
// segment as outlines from the embedded LineShapeBuilder. Line strips,
// single segments and less-or-equal fills do nothing here. The target is
// borrowed; UI thread only; a drawer has one owner.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "graphics/CrossingRows.h"
#include "graphics/Drawer.h"
#include "graphics/LineShapeBuilder.h"
#include "graphics/PointList.h"
#include "graphics/RasterTarget.h"

class DrawerAA : public Drawer {
public:
    DrawerAA() = default;

    // Caches the pixels, resets the clip to the whole target and, when the
    // height changed, rebuilds the per-row tables. A null target detaches.
    void AttachSurface(RasterTarget* target) override;
    // Every pixel of the target, whatever the clip.
    void Clear(uint32_t colour) override;
    void DrawLineStrip(const PointList&, const LineWidths&, const Pen&) override {}
    // Width below 2 gives anti-aliased one-pixel lines; thicker lines are
    // outlines of half-width max(width / 2, 2) filled and bordered in the
    // pen's outline colour, the last segment ending in an arrow with
    // arrowEnd; a decoration flag draws symbols instead (dots, squares,
    // dashes, arrowheads, stripes: the first set wins). The pattern is not
    // read.
    void DrawPolyline(const PointList& list, const Pen& pen, int32_t patternLength,
                      const int32_t* pattern) override;
    void DrawSegment(int32_t, int32_t, int32_t, int32_t, const Pen&) override {}
    // Even-odd fill of the rings, cut to the clip, then an anti-aliased
    // border on every edge not made by the clip. Always true.
    bool FillPolygon(const PointListSet& set, const FillStyle& style, int32_t patternLength,
                     const int32_t* pattern) override;
    void FillPolygonLessEqual(const PointListSet&, const FillStyle&) override {}
    void DrawBitmap(int32_t x, int32_t y, const ImageView* image) override;
    // Horizontal spans in the fill colour, then the outline in the border
    // colour.
    void FillCircle(int32_t x, int32_t y, int32_t radius, const FillStyle& style) override;
    // A midpoint circle, each pixel only inside the clip.
    void DrawCircle(int32_t x, int32_t y, int32_t radius, const uint32_t* colour) override;
    // Inclusive rectangles cut to the clip; a DrawRect side outside the clip
    // lies on the clip border. Nothing when x1 < x0 or y1 < y0 after the cut.
    void FillRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const uint32_t* colour) override;
    void DrawRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const uint32_t* colour) override;
    // Every depth of the depth target 0xFFFFFFFF; nothing without one.
    void ClearDepth() override;

    // The anti-aliased one-pixel line in pen.colour; both ends must lie in
    // the target (callers clip first). The end pixels get full colour.
    void DrawLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const Pen& pen);
    // A convex ring of n points (closed) filled in the style's fill colour,
    // then bordered in its border colour.
    void FillConvexPolygon(const int32_t* points, int32_t n, const FillStyle& style);
    // The polygon-set fill of FillPolygon.
    void FillRings(const PointListSet& set, const FillStyle& style);
    // Blends the dot image prepared by the shape builder count times,
    // advancing between stamps, cut to the target.
    void StampDecorationImage(int32_t count);

    LineShapeBuilder& Shapes() { return shapes_; }

protected:
    // How spans and one-pixel lines are tested against the depth target.
    enum class DepthTest : uint8_t {
        kNone,       // plain writes
        kLess,       // spans: nearer than stored; lines: nearer, or own stamp
        kLessEqual,  // nearer or equal, stamps not consulted
    };

    // The line with the given test and depth (pen depth for lines).
    void Line(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colour, uint32_t depth,
              DepthTest test);
    // Clips the segment and draws it with the line test in force.
    void ClippedLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colour,
                     uint32_t depth);
    // The polyline body shared with the depth drawer: decorations, one-pixel
    // lines or thick outlines, each ring through FillShape.
    void DrawDecorations(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const Pen& pen,
                         int32_t size, bool stripesBeforeArrowheads, bool blackWhiteStripes,
                         const FillStyle& base);
    // False when there is nothing to draw into (no target pixels, or a
    // depth-tested drawer without its buffers).
    virtual bool CanDraw() const { return pixels_ != nullptr; }
    // A decoration or outline ring: FillConvexPolygon here.
    virtual void FillShape(const int32_t* points, int32_t n, const FillStyle& style) {
        FillConvexPolygon(points, n, style);
    }
    void FillConvex(const int32_t* points, int32_t n, const FillStyle& style, DepthTest spans,
                    DepthTest lines);
    void FillRingsWith(const PointListSet& set, const FillStyle& style, DepthTest spans,
                       DepthTest lines, bool borderAlways);
    void Span(int32_t y, int32_t xa, int32_t xb, DepthTest test);
    // Line's walk with the test fixed, so that no pixel asks which test
    // is in force.
    template <DepthTest kTest>
    void TestedLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t c, uint32_t depth);
    uint32_t* Row(int32_t y) const {
        return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(pixels_) +
                                           static_cast<int64_t>(y) * stride_);
    }
    // Inline: the line and span loops ask for these per pixel or per row.
    uint32_t* DepthRow(int32_t y) const {
        return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(depthTarget_->pixels) +
                                           static_cast<int64_t>(y) * depthTarget_->stride);
    }
    // The clip bounds cut to the target: a clip set wider than the target
    // never lets a drawing write outside it.
    ClipBounds Bounds() const {
        return {std::max(clip_.xMin, 0), std::min(clip_.xMax, width_ - 1), std::max(clip_.yMin, 0),
                std::min(clip_.yMax, height_ - 1)};
    }
    uint16_t* StampRow(int32_t y) const {
        return reinterpret_cast<uint16_t*>(reinterpret_cast<uint8_t*>(stampTarget_->pixels) +
                                           static_cast<int64_t>(y) * stampTarget_->stride);
    }

    uint32_t* pixels_ = nullptr;
    int32_t width_ = 0;
    int32_t height_ = 0;
    int64_t stride_ = 0;
    LineShapeBuilder shapes_;
    std::vector<int32_t> leftX_;   // 16.16 per row, convex fill
    std::vector<int32_t> rightX_;  // 16.16 per row, convex fill
    int32_t maxRow_ = 0;
    int32_t minRow_ = 0;
    uint32_t fillColour_ = 0;
    uint32_t fillDepth_ = 0;
    DepthTest lineTest_ = DepthTest::kNone;  // borders and one-pixel lines
    DepthTest spanTest_ = DepthTest::kNone;  // convex and crossing spans
    int32_t lastHeight_ = -1;
    // Crossings of the polygon fill, gathered per row.
    CrossingRows crossings_;
    std::vector<PointList> clipped_;
};
