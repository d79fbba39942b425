// The integer scan-line rasteriser under the plain and depth-tested 2D
// drawers: pixels, spans, lines, circles, images and polygon sets written
// straight into a RasterTarget's 32-bit pixels, clipped to the target. Two
// polygon fills: an active-edge scan over an EdgeTable, and per-row sorted
// crossing lists whose nodes come from 512-node blocks reused every fill.
// A second apparatus, per-row span buffers with installable edge walkers and
// span fillers (flat, translucent, textured, modulated), completes the class;
// the program itself creates and frees its buffers only. The target and the
// depth buffer are borrowed. UI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "graphics/CrossingRows.h"
#include "graphics/EdgeTable.h"
#include "graphics/PointList.h"
#include "graphics/RasterizerBase.h"

// One crossing of a polygon edge with a row; a row's head node holds the
// row's only crossing itself, or links to its sorted list.
struct CrossingNode {
    int32_t x = 0;  // 16.16
    int32_t spare[2] = {0, 0};
    int32_t z = 0;                 // 16.16, depth fills only
    CrossingNode* last = nullptr;  // heads: the most recently inserted crossing
    CrossingNode* next = nullptr;
    CrossingNode* prev = nullptr;
    int32_t count = 0;  // heads: crossings in the row
};

// One row of a span buffer, all 16.16.
struct SpanEntry {
    int32_t x = 0;
    int32_t u = 0;
    int32_t v = 0;
    int32_t z = 0;
};

// What an edge walker consumes: an edge from the start row over count rows.
struct EdgeWalk {
    int32_t startRow = 0;
    int32_t rowCount = 0;
    int32_t x0 = 0, x1 = 0;  // integers (the walkers make them 16.16)
    int32_t z0 = 0, z1 = 0;  // integers
    int32_t u0 = 0, u1 = 0;  // 16.16
    int32_t v0 = 0, v1 = 0;  // 16.16
    int32_t cutStart = 0;    // rows cut off at the start, resp. the end
    int32_t cutEnd = 0;
    int32_t row0 = 0, row1 = 0;  // clamped rows of the two end points
};

// The routines a fill mode installs.
enum class SpanRoutine : uint8_t {
    kNone,
    kWalkEdge,
    kWalkEdgeClipped,
    kWalkEdgeUV,
    kWalkEdgeUVClipped,
    kFillSpansFlat,
    kFillSpansFlatClipped,
    kFillSpansTranslucent,
    kFillSpansTextured,
    kFillSpansTexturedClipped,
    kFillSpansBilinear,
    kFillSpansBilinearClipped,
    kFillSpansModulated,
    kFillSpansTexturedAlpha,
    kFillSpansModulatedAlpha,
    kInsertCrossings,
    kFillCrossingSpans,
};

// Nodes per block of the crossing-node pool.
inline constexpr int32_t kCrossingBlock = 512;

class ScanRasterizer : public RasterizerBase {
public:
    ScanRasterizer();
    ~ScanRasterizer() override;

    // Caches the pixel pointer and sets the clip bounds to the whole target;
    // when the height differs from the last one, rebuilds the edge table and
    // the crossing lists for it. A null target detaches.
    void AttachSurface(RasterTarget* target) override;
    void SetPixel(int32_t x, int32_t y) override;
    void SetPixelDepth(int32_t x, int32_t y, uint32_t depth) override;
    void DrawLineUnclipped(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colour,
                           uint32_t endColour) override;
    void HorizontalSpan(int32_t x0, int32_t x1, int32_t y) override;
    void HorizontalSpanDepth(int32_t x0, int32_t x1, int32_t y, uint8_t depth) override;
    void VerticalSpan(int32_t y0, int32_t y1, int32_t x) override;
    void VerticalSpanDepth(int32_t y0, int32_t y1, int32_t x, uint8_t depth) override;
    // End pixels at depth + 64 (the first without wrapping, the last modulo
    // 256); leaves the pen colour at endColour.
    void DrawLineDepthUnclipped(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colour,
                                uint32_t endColour, uint8_t depth) override;
    void DrawLineTwoEndsUnclipped(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colour,
                                  uint32_t startColour, uint32_t endColour, uint8_t depth) override;
    void DrawCircleUnclipped(int32_t x, int32_t y, int32_t radius) override;
    int FillPolygons(const PointListSet& set, const FillStyle& style) override;
    int FillPolygonsDepth(const PointListSet& set, uint8_t ignored1, uint8_t ignored2,
                          const FillStyle& style) override;
    void Clear(uint32_t colour) override;
    // The image centred at (x, y), cut to the clip bounds; a missing image
    // (null, wrong format, no pixels) becomes a black disc of radius 3 and
    // leaves the pen colour black.
    void DrawImage(int32_t x, int32_t y, const ImageView* image) override;
    void SetColour(uint32_t colour) override { penColour_ = colour; }
    void FillPolygonsCrossing(const PointListSet& set, const FillStyle& style) override;
    // Zeroed span buffers of rows entries (none for 2^28 rows or more); the
    // flat walkers and fillers installed, no texture, span-buffer mode.
    void CreateSpanBuffers(int32_t rows) override;
    // Zeroed row heads (none for 2^27 rows or more) and the first node
    // block; the crossing routines installed, the span routines cleared,
    // crossing mode.
    void CreateCrossingLists(int32_t rows) override;
    void FreeSpanBuffers() override;
    void FreeCrossingLists() override;
    // Modes 0..10 as the fill-mode table gives them; other modes do nothing.
    void SetFillMode(int32_t mode, int32_t argument) override;
    // Takes effect at the next SetFillMode(2).
    void SetBilinear(uint8_t flag) override { bilinear_ = flag; }
    int CompareRows(const int32_t* a, const int32_t* b) override;
    bool CrossingBefore(const CrossingNode& a, const CrossingNode& b) override;
    // Bilinear texel of the attached texture at 16.16 (u, v), byte 3 zero.
    uint32_t SampleBilinear(int32_t u, int32_t v) override;

    // Fills the depth buffer with 0xFFFFFFFF over the target's size.
    void ClearDepthBuffer();
    // width x height depth words laid out like the pixels (row stride =
    // width); borrowed. Depth operations do nothing without one.
    void SetDepthBuffer(uint32_t* depth) { depth_ = depth; }

    // Inserts the crossings of every edge of rings (clipped already) into
    // the crossing lists: each edge covers its upper end row, not its lower.
    void InsertRingCrossings(const PointList* rings, int32_t count);
    // Calls span(row, xa, xb) (xa <= xb, inside the target's columns) for
    // each pair of crossings of each row touched since the last call whose
    // rounded columns differ, bottom row first, and empties the lists.
    template <typename Span>
    void TakeCrossingSpans(Span span) {
        const int32_t top = minRow_ < 0 ? 0 : minRow_;
        for (int32_t r = (maxRow_ < crossingRowCount_ ? maxRow_ : crossingRowCount_) - 1; r >= top;
             --r) {
            CrossingNode& head = crossingRows_[r];
            if (head.count >= 2) {
                for (CrossingNode* a = head.next; a != nullptr && a->next != nullptr;
                     a = a->next->next) {
                    SpanBetweenCrossings(r,
                                         static_cast<int32_t>((int64_t{a->x} + 0x8000) >> 16),
                                         static_cast<int32_t>((int64_t{a->next->x} + 0x8000) >> 16),
                                         width_, span);
                }
            }
            head.next = nullptr;
            head.count = 0;
        }
        nodeCount_ = 0;
        minRow_ = rows_;
        maxRow_ = 0;
    }

    // The next node of the crossing pool, adding a block of 512 when the
    // pool is used up; null when no block could be allocated.
    CrossingNode* NextCrossingNode();
    int32_t CrossingBlockCount() const { return static_cast<int32_t>(blocks_.size()); }
    int32_t CrossingNodesInUse() const { return nodeCount_; }

    uint32_t PenColour() const { return penColour_; }
    uint32_t FillColour() const { return fillColour_; }
    void SetFillColour(uint32_t colour) { fillColour_ = colour; }
    int32_t PolygonCount() const { return polygonCount_; }
    const EdgeTable* Edges() const { return edgeTable_.get(); }

    // The span-buffer apparatus, for callers that drive it themselves.
    SpanRoutine Walker() const { return walker_; }
    SpanRoutine ClippedWalker() const { return clippedWalker_; }
    SpanRoutine SpanFiller() const { return spanFiller_; }
    SpanRoutine ClippedSpanFiller() const { return clippedSpanFiller_; }
    int32_t TextureMode() const { return textureMode_; }
    bool CrossingMode() const { return crossingMode_ != 0; }
    SpanEntry* LeftSpans() { return leftSpans_.get(); }
    SpanEntry* RightSpans() { return rightSpans_.get(); }
    // Texels of a width x height texture (both powers of two), borrowed.
    // False, with nothing changed, for other sizes or no texels.
    bool SetTexture(const uint32_t* texels, int32_t width, int32_t height);
    // Runs the installed walker (clipped: the clipped one) on walk; side 1
    // writes the left buffer upwards from the start row, side 0 the right
    // buffer downwards.
    void RunWalker(const EdgeWalk& walk, int side, bool clipped);
    // Runs the installed span filler (clipped: the clipped one) over rows
    // maxRow down to minRow.
    void RunSpanFiller(int32_t minRow, int32_t maxRow, bool clipped);

private:
    uint32_t* Row(int32_t y) const { return pixels_ + static_cast<int64_t>(y) * pitch_; }
    uint32_t* DepthAt(int32_t x, int32_t y) const {
        return depth_ + static_cast<int64_t>(y) * width_ + x;
    }
    // Columns x0..x1 (inside the target) of row y in colour where depth is
    // nearer than the stored one.
    void DepthSpan(int32_t y, int32_t x0, int32_t x1, uint32_t colour, uint32_t depth);
    void InsertCrossing(int32_t row, int32_t x);
    void InsertCrossings(const EdgeWalk& walk, int direction);
    void FillCrossingSpans();
    template <typename Span>
    void ScanActiveEdges(Span span);
    int32_t ClipToScratch(const PointListSet& set);
    void Walk(SpanRoutine walker, const EdgeWalk& walk, int side);
    void FillSpans(SpanRoutine filler, int32_t minRow, int32_t maxRow);
    uint32_t Texel(int32_t u, int32_t v) const;

    RasterTarget* target_ = nullptr;
    uint32_t* depth_ = nullptr;
    std::unique_ptr<SpanEntry[]> leftSpans_;
    std::unique_ptr<SpanEntry[]> rightSpans_;
    std::unique_ptr<CrossingNode[]> crossingRows_;
    int32_t crossingRowCount_ = 0;  // length of crossingRows_
    int32_t rows_ = 0;
    int32_t maxRow_ = 0;
    int32_t minRow_ = 0;
    uint32_t fillColour_ = 0;
    int32_t textureMode_ = 0;
    uint32_t* pixels_ = nullptr;
    int64_t pitch_ = 0;
    int32_t width_ = 0;
    int32_t height_ = 0;
    uint32_t penColour_ = 0;
    const uint32_t* texels_ = nullptr;
    int32_t textureWidth_ = 0;
    int32_t uMask_ = 0;
    int32_t vMask_ = 0;
    int32_t lastHeight_ = -1;
    int32_t polygonCount_ = 0;
    SpanRoutine walker_ = SpanRoutine::kNone;
    SpanRoutine clippedWalker_ = SpanRoutine::kNone;
    SpanRoutine spanFiller_ = SpanRoutine::kNone;
    SpanRoutine clippedSpanFiller_ = SpanRoutine::kNone;
    SpanRoutine defaultWalker_ = SpanRoutine::kNone;
    SpanRoutine defaultSpanFiller_ = SpanRoutine::kNone;
    SpanRoutine defaultTranslucentFiller_ = SpanRoutine::kNone;
    SpanRoutine crossingWalker_ = SpanRoutine::kNone;
    SpanRoutine crossingFiller_ = SpanRoutine::kNone;
    std::vector<std::unique_ptr<CrossingNode[]>> blocks_;
    int32_t nodeCount_ = 0;
    int32_t blockIndex_ = 0;
    int32_t nodeCapacity_ = -1;
    std::unique_ptr<EdgeTable> edgeTable_;
    uint8_t bilinear_ = 0;
    uint8_t crossingMode_ = 0;
    // Clipped rings of the current fill and the active edges of the scan,
    // kept between fills.
    std::vector<PointList> clipped_;
    std::vector<int32_t> active_;
};
