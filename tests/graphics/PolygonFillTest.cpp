#include <gtest/gtest.h>

#include <array>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "graphics/CrossingRows.h"
#include "graphics/EdgeTable.h"
#include "graphics/FillStyle.h"
#include "graphics/RasterCanvas.h"
#include "graphics/ScanRasterizer.h"
#include "graphics/ScratchArena.h"

namespace {

constexpr uint32_t kFill = 0xFF0000FF;
constexpr uint32_t kOutline = 0xFF00FF00;
const std::map<uint32_t, char> kLegend{{0, '.'}, {kFill, 'F'}, {kOutline, 'O'}};
using Picture = std::vector<std::string>;

// Records the outline segments instead of drawing them, so the fills can be
// seen on their own.
class OutlineRecorder : public ScanRasterizer {
public:
    int DrawLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t, uint32_t) override {
        outlines.push_back({x0, y0, x1, y1});
        return 1;
    }
    std::vector<std::vector<int32_t>> outlines;
};

FillStyle Style() {
    FillStyle style;
    style.fillColour = kFill;
    style.border.colour = kOutline;
    return style;
}

enum class Fill { kActiveEdges, kCrossings };

int Draw(ScanRasterizer& r, Fill fill, const PointListSet& set) {
    if (fill == Fill::kActiveEdges) return r.FillPolygons(set, Style());
    r.FillPolygonsCrossing(set, Style());
    return -1;
}

class PolygonFillTest : public testing::Test {
protected:
    void TearDown() override { ResetScratchPools(); }
};

//        x 6 . . . 10. . . 14
//   row 2        apex
//   row 6  base ---------
// Lower end rows are exclusive, so the base row stays empty. At the apex both
// edges start at x = 10: the active-edge pair fills that one pixel, the two
// crossings with equal rounded x fill nothing.
TEST_F(PolygonFillTest, ApexAndBaseRulesOfBothFills) {
    Lists triangle({{10, 2, 14, 6, 6, 6, 10, 2}});
    struct Case {
        const char* name;
        Fill fill;
        const char* apexRow;
    };
    const Case cases[] = {
        {"active edges", Fill::kActiveEdges, "....F...."},
        {"crossings", Fill::kCrossings, "........."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RasterCanvas canvas(20, 10);
        OutlineRecorder r;
        r.AttachSurface(&canvas.target);
        Draw(r, c.fill, triangle.Set());
        EXPECT_EQ(
            canvas.Picture(6, 1, 14, 6, kLegend),
            (Picture{".........", c.apexRow, "...FFF...", "..FFFFF..", ".FFFFFFF.", "........."}));
        EXPECT_EQ(r.outlines.size(), 3u);  // the base is outlined too: it is not on the border
    }
}

TEST_F(PolygonFillTest, PolygonsOutsideTheTargetDrawNothing) {
    Lists outside({{-30, 2, -5, 4, -9, 9, -30, 2}});
    for (Fill fill : {Fill::kActiveEdges, Fill::kCrossings}) {
        RasterCanvas canvas(20, 10);
        ScanRasterizer r;
        r.AttachSurface(&canvas.target);
        const int result = Draw(r, fill, outside.Set());
        if (fill == Fill::kActiveEdges) {
            EXPECT_EQ(result, 0);
        }
        EXPECT_EQ(canvas.pixels, std::vector<uint32_t>(200, 0));
    }
}

// A rectangle from x = -5 to 5: its left side is cut at x = 0 and must not be
// outlined there, with either fill.
TEST_F(PolygonFillTest, EdgesMadeByClippingGetNoOutline) {
    Lists cut({{-5, 2, 5, 2, 5, 6, -5, 6, -5, 2}});
    for (Fill fill : {Fill::kActiveEdges, Fill::kCrossings}) {
        SCOPED_TRACE(fill == Fill::kActiveEdges ? "active edges" : "crossings");
        RasterCanvas canvas(10, 9);
        ScanRasterizer r;
        r.AttachSurface(&canvas.target);
        Draw(r, fill, cut.Set());
        EXPECT_EQ(
            canvas.Picture(0, 1, 6, 7, kLegend),
            (Picture{".......", "OOOOOO.", "FFFFFO.", "FFFFFO.", "FFFFFO.", "OOOOOO.", "......."}));
    }
}

TEST_F(PolygonFillTest, RingDirectionAndHolesDoNotChangeTheFill) {
    // An outer ring with a hole, then the same with both rings reversed. Only
    // the fills are compared: a line's pixels depend on its direction.
    Lists forward({{2, 2, 30, 4, 26, 25, 3, 20, 2, 2}, {10, 8, 18, 8, 18, 15, 10, 15, 10, 8}});
    Lists backward({{2, 2, 3, 20, 26, 25, 30, 4, 2, 2}, {10, 8, 10, 15, 18, 15, 18, 8, 10, 8}});
    for (Fill fill : {Fill::kActiveEdges, Fill::kCrossings}) {
        SCOPED_TRACE(fill == Fill::kActiveEdges ? "active edges" : "crossings");
        RasterCanvas a(32, 28), b(32, 28);
        OutlineRecorder ra, rb;
        ra.AttachSurface(&a.target);
        rb.AttachSurface(&b.target);
        Draw(ra, fill, forward.Set());
        Draw(rb, fill, backward.Set());
        EXPECT_EQ(a.pixels, b.pixels);
        EXPECT_EQ(a.At(14, 12), 0u);    // inside the hole
        EXPECT_EQ(a.At(6, 12), kFill);  // between the rings
    }
}

TEST_F(PolygonFillTest, CrossingPoolGrowsByWholeBlocksAndEveryFillStartsAtNodeZero) {
    RasterCanvas canvas(400, 320);
    ScanRasterizer r;
    r.AttachSurface(&canvas.target);
    CrossingNode* first = r.NextCrossingNode();
    r.FillPolygonsCrossing(Lists({{5, 5, 10, 5, 10, 9, 5, 5}}).Set(), Style());
    EXPECT_EQ(r.CrossingBlockCount(), 1);
    EXPECT_EQ(r.CrossingNodesInUse(), 0);

    // Two triangles over 300 rows: four crossings per row take four nodes
    // (the row head holds the first), 1200 in all: three blocks of 512.
    Lists tall({{10, 10, 150, 310, 20, 310, 10, 10}, {200, 10, 390, 310, 210, 310, 200, 10}});
    r.FillPolygonsCrossing(tall.Set(), Style());
    EXPECT_EQ(r.CrossingBlockCount(), 3);
    EXPECT_EQ(r.CrossingNodesInUse(), 0);
    EXPECT_EQ(r.NextCrossingNode(), first);

    // The crossing fill agrees with the active-edge fill away from the apex
    // rows, where the two differ by design.
    RasterCanvas reference(400, 320);
    ScanRasterizer active;
    active.AttachSurface(&reference.target);
    active.FillPolygons(tall.Set(), Style());
    for (int32_t y = 11; y < 320; ++y) {
        for (int32_t x = 0; x < 400; ++x) {
            ASSERT_EQ(canvas.At(x, y), reference.At(x, y)) << x << "," << y;
        }
    }
}

// More crossings than one row head and one block: crossings of equal rounded
// x keep their arrival order, and the row is filled pair by pair.
TEST_F(PolygonFillTest, CrossingsAreSortedByRoundedX) {
    RasterCanvas canvas(40, 10);
    ScanRasterizer r;
    r.AttachSurface(&canvas.target);
    // Three separate boxes over rows 2..5, given right to left.
    Lists boxes({{30, 2, 36, 2, 36, 6, 30, 6, 30, 2},
                 {16, 2, 22, 2, 22, 6, 16, 6, 16, 2},
                 {2, 2, 8, 2, 8, 6, 2, 6, 2, 2}});
    r.FillPolygonsCrossing(boxes.Set(), Style());
    EXPECT_EQ(canvas.Picture(0, 4, 39, 4, kLegend),
              Picture{"..OFFFFFO.......OFFFFFO.......OFFFFFO..."});
    CrossingNode a, b;
    a.x = (5 << 16) + 0x7FFF;  // rounds to 5
    b.x = (6 << 16) - 0x8000;  // rounds to 6
    EXPECT_TRUE(r.CrossingBefore(a, b));
    EXPECT_FALSE(r.CrossingBefore(b, a));
    b.x = (5 << 16) - 0x8000;  // rounds to 5
    EXPECT_FALSE(r.CrossingBefore(a, b));
    EXPECT_FALSE(r.CrossingBefore(b, a));
}

TEST_F(PolygonFillTest, DepthFillWritesOnlyWhereNearer) {
    RasterCanvas canvas(12, 8);
    ScanRasterizer r;
    r.AttachSurface(&canvas.target);
    r.SetDepthBuffer(canvas.depth.data());
    for (int32_t x = 0; x < 12; ++x) canvas.depth[3 * 12 + x] = 5;  // row 3 is nearer
    FillStyle style = Style();
    style.depth = 10;
    style.border.depth = 10 + 128;
    Lists box({{1, 1, 10, 1, 10, 6, 1, 6, 1, 1}});
    EXPECT_EQ(r.FillPolygonsDepth(box.Set(), 0, 0, style), 1);
    EXPECT_EQ(canvas.At(5, 2), kFill);
    EXPECT_EQ(canvas.DepthAt(5, 2), 10u);
    EXPECT_EQ(canvas.At(5, 3), 0u);
    // The outline lies behind the fill and behind the nearer row; it shows
    // on the base row, which the fill leaves out.
    EXPECT_EQ(canvas.At(1, 3), 0u);
    EXPECT_EQ(canvas.At(1, 2), kFill);
    EXPECT_EQ(canvas.At(5, 6), kOutline);
    EXPECT_EQ(canvas.DepthAt(5, 6), 138u);
    EXPECT_EQ(r.PolygonCount(), 1);
}

TEST(EdgeTableTest, BucketsOrderByXThenDxDescendingAndRowsSpanSinceCreation) {
    EdgeTable table(10);
    auto edge = [](int32_t x, int32_t dx, int32_t endRow) {
        PolygonEdge e;
        e.x = x;
        e.dx = dx;
        e.endRow = endRow;
        return e;
    };
    table.Insert(4, edge(10, 0, 8));
    EXPECT_EQ(table.MinRow(), 4);
    EXPECT_EQ(table.MaxRow(), 4);  // the first insertion sets both to its start row
    table.Insert(4, edge(20, 0, 6));
    table.Insert(4, edge(10, 5, 9));
    table.Insert(4, edge(10, -5, 7));
    table.Insert(2, edge(1, 0, 3));
    std::vector<std::pair<int32_t, int32_t>> order;
    for (int32_t e = table.First(4); e >= 0; e = table.Edge(e).next) {
        order.emplace_back(table.Edge(e).x, table.Edge(e).dx);
    }
    EXPECT_EQ(order,
              (std::vector<std::pair<int32_t, int32_t>>{{20, 0}, {10, 5}, {10, 0}, {10, -5}}));
    EXPECT_EQ(table.MinRow(), 2);
    EXPECT_EQ(table.MaxRow(), 9);
    table.Clear();
    EXPECT_EQ(table.First(4), -1);
    EXPECT_EQ(table.MaxRow(), 9);
}

using Spans = std::vector<std::array<int32_t, 3>>;

// Random closed rings: spiky, self-crossing, with horizontal and vertical
// edges and repeated points, some reaching past the target's rows and
// columns (the drawers clip first, but the gathering must not depend on it).
std::vector<std::vector<int32_t>> RandomRings(std::mt19937& random, int32_t width,
                                              int32_t height, bool overhang) {
    const int32_t margin = overhang ? 20 : 0;
    std::uniform_int_distribution<int32_t> xs(-margin, width - 1 + margin);
    std::uniform_int_distribution<int32_t> ys(-margin, height - 1 + margin);
    std::uniform_int_distribution<int32_t> points(3, 12), rings(1, 3), coin(0, 3);
    std::vector<std::vector<int32_t>> out(static_cast<size_t>(rings(random)));
    for (auto& ring : out) {
        const int32_t n = points(random);
        for (int32_t k = 0; k < n; ++k) {
            int32_t x = xs(random), y = ys(random);
            // Repeat a coordinate now and then: horizontal and vertical
            // edges, and crossings sharing a column.
            if (k > 0 && coin(random) == 0) y = ring[ring.size() - 1];
            if (k > 0 && coin(random) == 1) x = ring[ring.size() - 2];
            ring.push_back(x);
            ring.push_back(y);
        }
        ring.push_back(ring[0]);
        ring.push_back(ring[1]);
    }
    return out;
}

std::vector<PointList> ListsOver(std::vector<std::vector<int32_t>>& rings) {
    std::vector<PointList> lists;
    for (auto& ring : rings) lists.push_back({static_cast<int32_t>(ring.size() / 2), ring.data()});
    return lists;
}

// The per-row crossing lists give the same spans, in the same order, for
// thousands of random ring sets, one after another on the same gatherers
// (what one fill leaves must not reach the next).
TEST(CrossingRowsTest, SpansMatchTheCrossingListsOfTheScanRasterizer) {
    constexpr int32_t kWidth = 61, kHeight = 47;
    RasterCanvas canvas(kWidth, kHeight);
    ScanRasterizer lists;
    lists.AttachSurface(&canvas.target);
    CrossingRows rows;
    rows.Resize(kHeight, kWidth);
    std::mt19937 random(20261216);
    int32_t spansSeen = 0;
    for (int trial = 0; trial < 4000; ++trial) {
        auto rings = RandomRings(random, kWidth, kHeight, trial % 2 == 1);
        std::vector<PointList> set = ListsOver(rings);
        Spans expected, got;
        lists.InsertRingCrossings(set.data(), static_cast<int32_t>(set.size()));
        lists.TakeCrossingSpans(
            [&](int32_t r, int32_t xa, int32_t xb) { expected.push_back({r, xa, xb}); });
        rows.Gather(set.data(), static_cast<int32_t>(set.size()));
        rows.TakeSpans([&](int32_t r, int32_t xa, int32_t xb) { got.push_back({r, xa, xb}); });
        ASSERT_EQ(got, expected) << "trial " << trial;
        spansSeen += static_cast<int32_t>(got.size());
    }
    EXPECT_GT(spansSeen, 40000);
}

// A triangle by hand: the lower end row is left out, the slope's halves
// round up, and the apex row, whose two crossings share a column, draws
// nothing.
TEST(CrossingRowsTest, RowsPairCrossingsInColumnOrderAndSkipEmptyPairs) {
    CrossingRows rows;
    rows.Resize(10, 20);
    std::vector<std::vector<int32_t>> rings{{2, 1, 12, 5, 2, 5, 2, 1}};
    std::vector<PointList> set = ListsOver(rings);
    Spans got;
    rows.Gather(set.data(), 1);
    rows.TakeSpans([&](int32_t r, int32_t xa, int32_t xb) { got.push_back({r, xa, xb}); });
    // Bottom row first.
    const Spans expected{{4, 2, 10}, {3, 2, 7}, {2, 2, 5}};
    EXPECT_EQ(got, expected);
    // Nothing is left for the next take.
    got.clear();
    rows.TakeSpans([&](int32_t r, int32_t xa, int32_t xb) { got.push_back({r, xa, xb}); });
    EXPECT_TRUE(got.empty());
}

}  // namespace
