#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "mapdata/Geometry.h"
#include "mapdata/LabelStyle.h"
#include "maprender/LabelCandidate.h"
#include "maprender/LabelQueue.h"

namespace {

// Layers are only compared by address here: these are never read.
const MapLayer* Layer(uintptr_t address) { return reinterpret_cast<const MapLayer*>(address); }

LabelRequest Request(const std::string& text, const MapLayer* layer, int32_t priority,
                     int64_t objectId, const Geometry& geometry) {
    LabelRequest r;
    r.text = text;
    r.layer = layer;
    r.priority = priority;
    r.objectId = objectId;
    r.geometry = &geometry;
    r.textWidth = 40;
    r.textHeight = 10;
    return r;
}

std::vector<std::string> Order(LabelQueue& queue) {
    std::vector<std::string> out;
    queue.Begin();
    while (LabelCandidate* c = queue.Next())
        out.push_back(c->text + "/" + std::to_string(c->priority));
    return out;
}

TEST(LabelQueueTest, SameTextMergesWithinALayerOnly) {
    const SegmentGeometry road1(0, 0, 50, 0), road2(0, 20, 50, 20);
    LabelQueue queue;
    queue.Add(Request("Main St", Layer(0x1000), 3, 1, road1));
    queue.Add(Request("Main St", Layer(0x1000), 3, 2, road2));
    ASSERT_EQ(queue.Count(), 1);
    queue.Begin();
    LabelCandidate* merged = queue.Next();
    ASSERT_NE(merged, nullptr);
    EXPECT_EQ(merged->anchors.size(), 2u);
    EXPECT_EQ(queue.Next(), nullptr);

    // The same object again adds no anchor; the same name in another layer
    // is another candidate.
    queue.Add(Request("Main St", Layer(0x1000), 3, 2, road2));
    queue.Add(Request("Main St", Layer(0x2000), 3, 3, road1));
    EXPECT_EQ(queue.Count(), 2);
    EXPECT_EQ(merged->anchors.size(), 2u);
    queue.Clear();
    EXPECT_EQ(queue.Count(), 0);
    queue.Begin();
    EXPECT_EQ(queue.Next(), nullptr);
}

TEST(LabelQueueTest, ALowerPriorityMovesTheCandidateForwardInItsGroup) {
    const SegmentGeometry g(0, 0, 50, 0);
    LabelQueue queue;
    queue.Add(Request("Alpha", Layer(0x1000), 5, 1, g));
    queue.Add(Request("Beta", Layer(0x1000), 3, 2, g));
    EXPECT_EQ(Order(queue), (std::vector<std::string>{"Beta/3", "Alpha/5"}));
    queue.Add(Request("Alpha", Layer(0x1000), 1, 3, g));
    EXPECT_EQ(Order(queue), (std::vector<std::string>{"Alpha/1", "Beta/3"}));
}

// Names of one priority come out in the order they were first asked for,
// whatever addresses their candidates got: frames after the first reuse the
// memory the last one freed, and the same view must place the same names in
// every run.
TEST(LabelQueueTest, NamesOfOnePriorityKeepTheOrderTheyWereAskedFor) {
    const SegmentGeometry g(0, 0, 50, 0);
    const std::vector<std::string> names = {"Quai", "Rue", "Port", "Parc", "Place", "Avenue"};
    std::vector<std::string> expected;
    for (const std::string& n : names) expected.push_back(n + "/4");
    LabelQueue queue;
    for (int frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE(frame);
        queue.Clear();
        int64_t id = 1;
        for (const std::string& n : names) queue.Add(Request(n, Layer(0x1000), 4, id++, g));
        EXPECT_EQ(Order(queue), expected);
    }
}

TEST(LabelQueueTest, LayersWhoseAddressesShareTheLow32BitsStayApart) {
    if (sizeof(uintptr_t) < 8) GTEST_SKIP() << "needs 64-bit addresses";
    const auto low = Layer(static_cast<uintptr_t>(0x100000010ull));
    const auto high = Layer(static_cast<uintptr_t>(0x200000010ull));
    const SegmentGeometry g(0, 0, 50, 0);
    LabelQueue queue;
    queue.Add(Request("A", low, 5, 1, g));
    queue.Add(Request("C", low, 7, 2, g));
    queue.Add(Request("B", high, 6, 3, g));
    queue.Add(Request("A", high, 8, 4, g));
    // Two candidates named A, and each layer's group whole and in order:
    // cut to 32 bits the layers would share one group (A, B, C by priority)
    // and one A.
    EXPECT_EQ(queue.Count(), 4);
    EXPECT_EQ(Order(queue), (std::vector<std::string>{"A/5", "C/7", "B/6", "A/8"}));
}

TEST(LabelQueueTest, RequestsNeedAMiddleSegmentLongEnoughForALabel) {
    PolylineGeometry shortMiddle, longMiddle, multi(0);
    // Middle segment of 4 points: points 1 to 2.
    for (auto [x, y] : {std::pair{0, 0}, {100, 0}, {106, 3}, {200, 0}})
        shortMiddle.AppendPoint(x, y);
    for (auto [x, y] : {std::pair{0, 0}, {3, 0}, {9, 4}, {12, 0}}) longMiddle.AppendPoint(x, y);
    const PointGeometry single(30, 30);
    const SegmentGeometry tooShort(10, 10, 16, 13), justLongEnough(10, 10, 16, 14);
    struct MultiLine : PolylineGeometry {
        MultiLine() : PolylineGeometry(kGeometryMultiPolyline, 2) {
            AppendPoint(0, 0);
            AppendPoint(100, 0);
        }
    } multiPolyline;
    const EmptyGeometry empty;
    struct Case {
        const char* name;
        const Geometry* geometry;
        bool queued;
    } cases[] = {
        {"|dx| + |dy| = 9", &tooShort, false},
        {"|dx| + |dy| = 10", &justLongEnough, true},
        {"short middle of a long line", &shortMiddle, false},
        {"long middle of short ends", &longMiddle, true},
        {"a single point", &single, true},
        {"a multi-polyline", &multiPolyline, false},
        {"no points", &empty, false},
        {"no geometry", nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LabelQueue queue;
        LabelRequest r = Request("Road", Layer(0x1000), 1, 1, single);
        r.geometry = c.geometry;
        queue.Add(r);
        EXPECT_EQ(queue.Count(), c.queued ? 1 : 0);
    }
}

// A candidate at (100, 100) with a 40 x 10 text, turned along p1 -> p2.
LabelCandidate Along(LabelPoint p1, LabelPoint p2, const LabelStyle& style) {
    LabelCandidate c;
    c.style = &style;
    c.textWidth = 40;
    c.textHeight = 10;
    c.x = 100;
    c.y = 100;
    c.SetDirection(p1, p2, -1);
    c.ComputeBox();
    return c;
}

TEST(LabelCandidateTest, RotatedTextFollowsItsSegmentAndIsNeverUpsideDown) {
    LabelStyle rotated;
    rotated.rotated = true;
    struct Case {
        const char* name;
        LabelPoint p1, p2;
        int32_t angle;
        bool mirrored;
    } cases[] = {
        {"horizontal", {0, 0}, {50, 0}, 0, false},
        {"horizontal, reversed", {50, 0}, {0, 0}, 0, true},
        {"vertical, second point lower", {0, 0}, {0, 50}, 2700, false},
        {"vertical, second point higher", {0, 50}, {0, 0}, 900, true},
        {"falling to the right", {0, 0}, {40, 40}, 3150, false},
        {"falling to the right, reversed", {40, 40}, {0, 0}, 3150, false},
        {"rising to the right", {0, 40}, {40, 0}, 450, true},
        {"rising to the right, reversed", {40, 0}, {0, 40}, 450, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LabelCandidate l = Along(c.p1, c.p2, rotated);
        // Within a tenth of a degree: the angle comes from whole-pixel extents.
        EXPECT_NEAR(l.angle, c.angle, 1);
        EXPECT_EQ(l.mirrored, c.mirrored);
    }
    LabelStyle upright;
    EXPECT_EQ(Along({0, 0}, {0, 50}, upright).angle, 0);
}

TEST(LabelCandidateTest, BoxesAlignToTheirAnchorsWithATwoPixelMargin) {
    struct Case {
        const char* name;
        int32_t horizontal, vertical, offsetX, offsetY;
        LabelPoint topLeft;  // box point 0; the box is 44 x 14
    } cases[] = {
        {"centred", 1, 1, 0, 0, {78, 93}},
        {"right of and above the position", 0, 0, 0, 0, {98, 88}},
        {"left of and below the position", 2, 2, 0, 0, {58, 98}},
        {"offsets: right 3, up 4", 1, 1, 3, 4, {81, 89}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LabelStyle s;
        s.horizontalAnchor = c.horizontal;
        s.verticalAnchor = c.vertical;
        s.horizontalOffset = c.offsetX;
        s.verticalOffset = c.offsetY;
        const LabelCandidate l = Along({0, 0}, {50, 0}, s);
        const LabelPoint tl = c.topLeft;
        EXPECT_EQ(l.box[0], tl);
        EXPECT_EQ(l.box[2], (LabelPoint{tl.x + 44, tl.y + 14}));
        EXPECT_EQ(l.box[4], tl);
        EXPECT_EQ(l.box[LabelCandidate::kTextOrigin], (LabelPoint{tl.x + 2, tl.y + 12}));
        EXPECT_EQ(l.quad[1], l.box[1]);
        EXPECT_EQ(l.quad[3], l.box[3]);
    }
}

TEST(LabelCandidateTest, CompositeQuadsCoverThreeTimesTheTextAndGrowByOnePixel) {
    LabelStyle rotated;
    rotated.rotated = true;
    LabelCandidate c;
    c.style = &rotated;
    c.composite = true;
    c.textWidth = 30;
    c.textHeight = 20;
    c.x = 200;
    c.y = 200;
    c.SetDirection({0, 0}, {40, 40}, -1);
    c.ComputeBox();
    EXPECT_EQ(c.angle, 0);  // composite labels are never turned
    EXPECT_EQ(c.quad[2].x - c.quad[0].x, 3 * 30 + 4);
    EXPECT_EQ(c.quad[2].y - c.quad[0].y, 3 * 20 + 4);
    EXPECT_EQ(c.box[2].x - c.box[0].x, 30 + 4);
    const LabelPoint before = c.quad[0];
    c.GrowQuad();
    EXPECT_EQ(c.quad[0], (LabelPoint{before.x - 1, before.y - 1}));
    EXPECT_EQ(c.quad[2].x - c.quad[0].x, 3 * 30 + 6);
    EXPECT_EQ(c.quad[4], c.quad[0]);
}

}  // namespace

namespace {

// Towns on an 8 x 8 grid over a 400 x 400 screen, asked for row by row from
// the top, as a country's blocks are read. Spread with room for 20 texts
// and 3 a cell: the top rows fill the room, every cell of the 4 x 4 still
// gets its share, the first candidates of a priority come one from each
// cell, and a city finds room in a full cell.
TEST(LabelQueueTest, SpreadCandidatesTakeTurnsOverTheScreensCells) {
    std::vector<std::unique_ptr<PointGeometry>> points;
    for (int row = 0; row < 8; ++row) {
        for (int column = 0; column < 8; ++column) {
            points.push_back(std::make_unique<PointGeometry>(25 + 50 * column, 25 + 50 * row));
        }
    }
    const PointGeometry cityPoint(30, 30);
    const auto cellOf = [](const LabelCandidate& c) {
        const LabelSegment& s = c.anchors.begin()->screen;
        return (s.x0 / 100) * 4 + s.y0 / 100;
    };
    struct Case {
        const char* name;
        int32_t width;  // 0: not spread
        size_t queued;
        size_t firstCells;  // distinct cells among the first 16 towns
    };
    // Spread: the two top rows of towns fill 16 of the room of 20 (4 in
    // each top cell), the next 4 towns fill it; then each other cell takes
    // up to its share of 3: 4 x 4 + 12 x 3 towns, and the city.
    for (const Case& c :
         {Case{"as asked", 0, 65, 4}, Case{"spread", 400, 4 * 4 + 12 * 3 + 1, 16}}) {
        SCOPED_TRACE(c.name);
        LabelQueue queue;
        queue.SetSpread(c.width, 400, 20, 3);
        queue.Clear();
        for (size_t i = 0; i < points.size(); ++i) {
            queue.Add(Request("Town " + std::to_string(i), Layer(0x1000), 4,
                              static_cast<int64_t>(i + 1), *points[i]));
        }
        queue.Add(Request("City", Layer(0x1000), 1, 100, cityPoint));
        EXPECT_EQ(static_cast<size_t>(queue.Count()), c.queued);
        queue.Begin();
        const LabelCandidate* first = queue.Next();
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->text, "City");
        std::set<int> cells;
        std::map<int, int> perCell;
        for (int i = 0; i < 16; ++i) cells.insert(cellOf(*queue.Next()));
        EXPECT_EQ(cells.size(), c.firstCells);
        queue.Begin();
        while (const LabelCandidate* t = queue.Next()) ++perCell[cellOf(*t)];
        for (const auto& [cell, count] : perCell) {
            const int towns = c.width == 0 || cell % 4 == 0 ? 4 : 3;
            EXPECT_EQ(count, towns + (cell == 0 ? 1 : 0)) << "cell " << cell;
        }
    }
}

}  // namespace
