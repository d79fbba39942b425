// The polygon fills of ScanRasterizer: the active-edge scan over the edge
// table and the crossing-list scan.
#include <algorithm>
#include <new>

#include "graphics/FillStyle.h"
#include "graphics/PixelFill.h"
#include "graphics/ScanRasterizer.h"

namespace {

// Nearest integer of a 16.16 value, halves upwards: 0x18000 (1.5) gives 2. The sum is 64-bit so
// that large values do not overflow.
int32_t Round16(int32_t v) { return static_cast<int32_t>((int64_t{v} + 0x8000) >> 16); }

// Calls edge(x0, y0, x1, y1) for every consecutive point pair of the rings.
template <typename Edge>
void ForEachRingEdge(const PointList* rings, int32_t count, Edge edge) {
    // A ring of n points yields n - 1 edges; nothing joins the last point to the first, so a
    // closed ring has to end on its starting point.
    for (int32_t r = 0; r < count; ++r) {
        const int32_t* p = rings[r].points;
        for (int32_t k = 0; k + 1 < rings[r].count; ++k, p += 2) edge(p[0], p[1], p[2], p[3]);
    }
}

}  // namespace

int32_t ScanRasterizer::ClipToScratch(const PointListSet& set) {
    if (set.count <= 0) return 0;
    if (clipped_.size() < static_cast<size_t>(set.count)) clipped_.resize(set.count);
    return ClipRingsToBounds(clip_, set, clipped_.data());
}

// Walks the edge table row by row, keeping the edges that cross the current row in active_ and
// passing each pair's inclusive column range to span. Edges are advanced in place, which uses the
// table up: BuildEdgeTable has to run before every scan.
template <typename Span>
void ScanRasterizer::ScanActiveEdges(Span span) {
    EdgeTable& table = *edgeTable_;
    active_.clear();
    const int32_t first = std::max(table.MinRow(), 0);
    const int32_t end = std::min(table.MaxRow(), table.Rows());
    for (int32_t r = first; r < end; ++r) {
        // endRow is exclusive: an edge with endRow 7 is last drawn in row 6, so at a shared vertex
        // it does not count together with the edge that takes over there.
        std::erase_if(active_, [&](int32_t e) { return table.Edge(e).endRow <= r; });
        for (int32_t e = table.First(r); e >= 0; e = table.Edge(e).next) {
            const PolygonEdge& added = table.Edge(e);
            // The list runs from right to left: with edges at 9 and 4, a new one at 6 goes between
            // them. At equal x the larger dx comes first, since that edge will be further right in
            // the next row.
            auto at = std::find_if(active_.begin(), active_.end(), [&](int32_t other) {
                const PolygonEdge& o = table.Edge(other);
                return o.x < added.x || (o.x == added.x && o.dx <= added.dx);
            });
            active_.insert(at, e);
        }
        // Pairs in list order; the list is not re-sorted when edges cross.
        for (size_t i = 0; i + 1 < active_.size(); i += 2) {
            PolygonEdge& a = table.Edge(active_[i]);
            PolygonEdge& b = table.Edge(active_[i + 1]);
            // Columns are cut to 16 bits, so they must lie in -32768..32767. The left partner
            // usually comes second in the list, hence the swap.
            int32_t xa = static_cast<int16_t>(Round16(a.x));
            int32_t xb = static_cast<int16_t>(Round16(b.x));
            if (xb < xa) std::swap(xa, xb);
            // Rings lie inside the clip bounds, so this only guards memory.
            xa = std::max(xa, clip_.xMin);
            xb = std::min(xb, clip_.xMax);
            if (xa <= xb) span(r, xa, xb);
            a.x += a.dx;
            b.x += b.dx;
            a.z += a.dz;
            b.z += b.dz;
        }
    }
}

// Clips, builds the edge table, fills, then draws the outline over the fill. Drawing an outline
// leaves the pen colour at the border colour.
int ScanRasterizer::FillPolygons(const PointListSet& set, const FillStyle& style) {
    if (pixels_ == nullptr || !edgeTable_) return 0;
    const int32_t kept = ClipToScratch(set);
    if (kept == 0) return 0;
    ++polygonCount_;
    BuildEdgeTable(*edgeTable_, clipped_.data(), kept);
    const uint32_t colour = style.fillColour;
    ScanActiveEdges([&](int32_t row, int32_t xa, int32_t xb) {
        FillPixels(Row(row) + xa, xb - xa + 1, colour);
    });
    const uint32_t outline = style.border.colour;
    ForEachRingEdge(clipped_.data(), kept, [&](int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
        if (!IsOnClipBorder(clip_, x0, y0, x1, y1)) DrawLine(x0, y0, x1, y1, outline, outline);
    });
    return 1;
}

// Runs like FillPolygons, but the whole interior shares style.depth, while the border has its own
// depth, of which only the low byte is used.
int ScanRasterizer::FillPolygonsDepth(const PointListSet& set, uint8_t, uint8_t,
                                      const FillStyle& style) {
    if (pixels_ == nullptr || !edgeTable_ || depth_ == nullptr) return 0;
    const int32_t kept = ClipToScratch(set);
    if (kept == 0) return 0;
    ++polygonCount_;
    BuildEdgeTable(*edgeTable_, clipped_.data(), kept);
    const uint32_t colour = style.fillColour;
    const uint32_t depth = style.depth;
    ScanActiveEdges(
        [&](int32_t row, int32_t xa, int32_t xb) { DepthSpan(row, xa, xb, colour, depth); });
    const uint32_t outline = style.border.colour;
    const auto outlineDepth = static_cast<uint8_t>(style.border.depth);
    ForEachRingEdge(clipped_.data(), kept, [&](int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
        if (!IsOnClipBorder(clip_, x0, y0, x1, y1)) {
            DrawLineDepth(x0, y0, x1, y1, outline, outline, outlineDepth);
        }
    });
    return 1;
}

// Collects each row's crossings, fills between them and draws the outline last. The two scan
// phases run only while their selectors hold the values CreateCrossingLists sets; fillColour_
// carries the colour to FillCrossingSpans.
void ScanRasterizer::FillPolygonsCrossing(const PointListSet& set, const FillStyle& style) {
    fillColour_ = style.fillColour;
    if (pixels_ == nullptr || crossingRows_ == nullptr) return;
    const int32_t kept = ClipToScratch(set);
    if (kept == 0) return;
    if (crossingWalker_ == SpanRoutine::kInsertCrossings) InsertRingCrossings(clipped_.data(), kept);
    if (crossingFiller_ == SpanRoutine::kFillCrossingSpans) FillCrossingSpans();
    minRow_ = rows_;
    maxRow_ = 0;
    const uint32_t outline = style.border.colour;
    ForEachRingEdge(clipped_.data(), kept, [&](int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
        if (ClipSegmentToBounds(clip_, x0, y0, x1, y1) && !IsOnClipBorder(clip_, x0, y0, x1, y1)) {
            DrawLine(x0, y0, x1, y1, outline, outline);
        }
    });
}

void ScanRasterizer::InsertRingCrossings(const PointList* rings, int32_t count) {
    if (crossingRows_ == nullptr) return;
    const int32_t height = std::min(height_, crossingRowCount_);
    ForEachRingEdge(rings, count, [&](int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
        if (y0 == y1) return;
        // Looking at y0 alone is enough on a closed ring, where every point starts an edge; a
        // skipped horizontal run ends in a point that starts a sloping one.
        maxRow_ = std::min(std::max(maxRow_, y0), height - 1);
        minRow_ = std::max(std::min(minRow_, y0), 0);
        EdgeWalk walk;
        int side0 = 0, side1 = 0;  // -1 above the rows, 1 below
        // Ends outside the table move to its border row, and the rows cut off are remembered. With
        // 100 rows, an edge from y = -5 to 20 gets row0 = 0, cutStart = 5 and rowCount = 25, and
        // InsertCrossings fills rows 0 to 19.
        walk.row0 = std::clamp(y0, 0, height - 1);
        walk.row1 = std::clamp(y1, 0, height - 1);
        if (y0 < 0) walk.cutStart = -y0, side0 = -1;
        if (y0 > height - 1) walk.cutStart = y0 - (height - 1), side0 = 1;
        if (y1 < 0) walk.cutEnd = -y1, side1 = -1;
        if (y1 > height - 1) walk.cutEnd = y1 - (height - 1), side1 = 1;
        if ((side0 != 0 && side0 == side1) || walk.row0 == walk.row1) return;
        walk.startRow = walk.row0;
        walk.rowCount = std::abs(y1 - y0);
        walk.x0 = x0;
        walk.x1 = x1;
        InsertCrossings(walk, walk.row0 < walk.row1 ? 0 : 1);
    });
}

// Steps x down the edge from its upper end, leaving out the lower end's row so that a vertex
// between two edges counts once. From (10, 2) to (20, 7) dx is 2.0 and rows 2 to 6 get 10, 12, 14,
// 16 and 18.
void ScanRasterizer::InsertCrossings(const EdgeWalk& walk, int direction) {
    int32_t xs = walk.x0, xe = walk.x1, cutStart = walk.cutStart, cutEnd = walk.cutEnd;
    int32_t row = walk.startRow;
    if (direction == 1) {
        // Edges drawn upwards are walked downwards from their upper end.
        std::swap(xs, xe);
        std::swap(cutStart, cutEnd);
        row = walk.row1;
    }
    int32_t count = walk.rowCount;
    if (count <= 0) return;
    int32_t x = static_cast<int32_t>(int64_t{xs} * 65536);
    const auto dx = static_cast<int32_t>((int64_t{xe} - xs) * 65536 / count);
    if (cutStart > 0) {
        x = static_cast<int32_t>(x + int64_t{dx} * cutStart);
        count -= cutStart;
    }
    count -= cutEnd;
    for (int32_t i = 0; i < count; ++i, ++row, x += dx) {
        if (row < 0 || row >= crossingRowCount_) break;
        InsertCrossing(row, x);
    }
}

// Adds one crossing to a row, sorted by rounded column. A lone crossing sits in the head itself;
// the second moves both into pool nodes, and the list then starts at head.next. Adding columns 30,
// 10 and 20 gives 30 in the head, then 10, 30, then 10, 20, 30.
void ScanRasterizer::InsertCrossing(int32_t row, int32_t x) {
    CrossingNode& head = crossingRows_[row];
    if (head.count == 0) {
        head.x = x;
        head.last = &head;
        head.next = nullptr;
        head.count = 1;
        return;
    }
    if (head.count == 1) {
        CrossingNode* old = NextCrossingNode();
        CrossingNode* added = NextCrossingNode();
        if (old == nullptr || added == nullptr) return;
        old->x = head.x;
        added->x = x;
        CrossingNode* first = CrossingBefore(*added, *old) ? added : old;
        CrossingNode* second = first == added ? old : added;
        head.next = first;
        first->prev = &head;
        first->next = second;
        second->prev = first;
        second->next = nullptr;
        head.count = 2;
        head.last = added;
        return;
    }
    CrossingNode* added = NextCrossingNode();
    if (added == nullptr) return;
    added->x = x;
    head.last = added;
    ++head.count;
    // Before the first crossing it rounds left of, so equal columns keep
    // their arrival order.
    CrossingNode* at = &head;
    while (at->next != nullptr && !CrossingBefore(*added, *at->next)) at = at->next;
    added->next = at->next;
    added->prev = at;
    if (at->next != nullptr) at->next->prev = added;
    at->next = added;
}

void ScanRasterizer::FillCrossingSpans() {
    const uint32_t colour = fillColour_;
    TakeCrossingSpans([&](int32_t r, int32_t xa, int32_t xb) {
        FillPixels(Row(r) + xa, xb - xa + 1, colour);
    });
}

// Hands out the next pool node, whose fields the caller has to set. Growth adds a block without
// moving the others, so links between nodes stay valid.
CrossingNode* ScanRasterizer::NextCrossingNode() {
    const int32_t index = nodeCount_;
    // nodeCapacity_ is the highest usable index, not a count; -1 means there is no block yet.
    if (index > nodeCapacity_) {
        auto* block = new (std::nothrow) CrossingNode[kCrossingBlock];
        if (block == nullptr) return nullptr;
        blocks_.emplace_back(block);
        nodeCapacity_ += kCrossingBlock;
    }
    ++nodeCount_;
    blockIndex_ = index / kCrossingBlock;
    return &blocks_[blockIndex_][index % kCrossingBlock];
}

// Compares rounded columns: 1.6 and 2.4 both become 2, so neither comes before the other.
bool ScanRasterizer::CrossingBefore(const CrossingNode& a, const CrossingNode& b) {
    return ((int64_t{a.x} + 0x8000) & ~int64_t{0xFFFF}) <
           ((int64_t{b.x} + 0x8000) & ~int64_t{0xFFFF});
}

void ScanRasterizer::CreateCrossingLists(int32_t rows) {
    FreeCrossingLists();
    if (rows >= 0 && rows < (1 << 27)) {
        crossingRows_.reset(new (std::nothrow) CrossingNode[static_cast<size_t>(rows)]);
        if (crossingRows_ != nullptr) crossingRowCount_ = rows;
    }
    crossingWalker_ = SpanRoutine::kInsertCrossings;
    crossingFiller_ = SpanRoutine::kFillCrossingSpans;
    walker_ = clippedWalker_ = spanFiller_ = clippedSpanFiller_ = SpanRoutine::kNone;
    textureMode_ = 0;
    maxRow_ = 0;
    minRow_ = rows;
    rows_ = rows;
    nodeCount_ = 0;
    blockIndex_ = 0;
    nodeCapacity_ = -1;
    auto* block = new (std::nothrow) CrossingNode[kCrossingBlock];
    // If this allocation fails, nodeCapacity_ stays -1 and NextCrossingNode tries again at the
    // first request.
    if (block != nullptr) {
        blocks_.emplace_back(block);
        nodeCapacity_ = kCrossingBlock - 1;
    }
    crossingMode_ = 1;
}

// Rows and blocks go together, because the row heads point into the blocks.
void ScanRasterizer::FreeCrossingLists() {
    crossingRows_.reset();
    crossingRowCount_ = 0;
    blocks_.clear();
    nodeCount_ = 0;
    nodeCapacity_ = -1;
}
