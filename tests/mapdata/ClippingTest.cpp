/*
 * Checks the clipping of polygon rings, segments and polylines against a list of lines, where the
 * side kept is the one that holds the reference point (xr, yr). ClipToRegion and ClipPolylineParts
 * cut at the last line of the list and use the earlier ones to reject geometry, while
 * ClipPolylinePartsWithValues cuts at each line that does not pass through the reference. The
 * expected points in the tables are worked out by hand. Arrays for cut rings and polylines come
 * from an Arena, which has to outlive the results.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "mapdata/Clipping.h"
#include "mapdata/Geometry.h"

namespace {

// Frame-arena stand-in: arrays live until the arena goes, and it refuses once
// the given number of elements has been handed out.
class Arena : public PointStorage {
public:
    explicit Arena(int32_t limit = 1 << 20) : left_(limit) {}
    // A refused request leaves the budget as it was, so a smaller one can still succeed: with 12
    // elements left, 17 are refused and 9 are then granted.
    int32_t* AllocateElements(int32_t elements) override {
        if (elements > left_) return nullptr;
        left_ -= elements;
        // Each block has its own heap array, so pointers already handed out stay valid when the
        // vector grows.
        blocks_.push_back(std::make_unique<int32_t[]>(std::size_t(elements)));
        return blocks_.back().get();
    }

private:
    int32_t left_;
    std::vector<std::unique_ptr<int32_t[]>> blocks_;
};

// The vertical line x = k and the horizontal line y = k.
Line X(double k) { return {1.0, 0.0, -k}; }
Line Y(double k) { return {0.0, 1.0, -k}; }

using Pts = std::vector<std::pair<int32_t, int32_t>>;

std::vector<int32_t> PackedRing(const Pts& pts) {
    // The header word holds the point count above the low eight bits and the geometry kind in
    // them; the coordinates start at index 1.
    std::vector<int32_t> record{int32_t(uint32_t(pts.size()) << 8 | kGeometryPolygon)};
    for (auto [x, y] : pts) {
        record.push_back(x);
        record.push_back(y);
    }
    return record;
}

// The points of a counted array {n, x0, y0, ...}.
Pts CountedPoints(const int32_t* array) {
    Pts pts;
    for (int32_t i = 0; i < array[0]; ++i) pts.emplace_back(array[1 + 2 * i], array[2 + 2 * i]);
    return pts;
}

Pts BufferPoints(const PointBuffer& b) {
    Pts pts;
    for (int32_t i = 0; i < b.PointCount(); ++i) pts.emplace_back(b.X(i), b.Y(i));
    return pts;
}

PointBuffer Polyline(const Pts& pts) {
    PointBuffer b(true, 0);
    for (auto [x, y] : pts) b.AppendPoint(x, y);
    return b;
}

// The ring is open: the first corner is not repeated at the end. Four points make a packed record
// of nine elements.
const Pts kSquare{{0, 0}, {10, 0}, {10, 10}, {0, 10}};

}  // namespace

TEST(ClippingTest, HalfPlaneSideFollowsTheReferencePoint) {
    HalfPlane hp;
    // r is the line's value at the reference point: 1 * 0 + 0 * 0 - 5 = -5. A point is inside when
    // its own value has the same sign or is 0, so x = 4 gives -1 and is in, while x = 6 gives 1
    // and is out.
    hp.Fill(X(5), 0, 0);
    EXPECT_EQ(hp.r, -5.0);
    EXPECT_TRUE(hp.Inside(4, 100));
    EXPECT_TRUE(hp.Inside(5, 0));  // on the line
    EXPECT_FALSE(hp.Inside(6, 0));
    hp.Fill(X(5), 9, 0);
    EXPECT_TRUE(hp.Inside(6, 0));
    EXPECT_FALSE(hp.Inside(4, 0));
    // Reference on the line: only the line itself is inside.
    hp.Fill(X(5), 5, 3);
    EXPECT_TRUE(hp.Inside(5, -7));
    EXPECT_FALSE(hp.Inside(4, 0));
    EXPECT_FALSE(hp.Inside(6, 0));
}

TEST(ClippingTest, PolygonRings) {
    struct Case {
        const char* name;
        Pts ring;
        std::vector<Line> lines;
        double xr, yr;
        // Set when no cut is needed and the caller's record itself is returned.
        bool sameArray;
        Pts expected;  // when not the same array
    };
    // In the truncated crossing case the edge from (0,0) to (10,3) meets x = 5 at y = 1.5, stored
    // as 1, and the edge from (10,3) to (0,6) meets it at 4.5, stored as 4.
    const Case cases[] = {
        {"inside every line", kSquare, {X(20), Y(20), X(-5)}, 1, 1, true, {}},
        // Only the last line cuts; the cut ring is closed again.
        {"half inside the last line",
         kSquare,
         {Y(20), X(5)},
         1,
         1,
         false,
         {{0, 0}, {5, 0}, {5, 10}, {0, 10}, {0, 0}}},
        {"outside the first line, straddling the second", kSquare, {X(-1), X(5)}, -5, 1, false, {}},
        {"wholly outside the last line", kSquare, {X(-1)}, -5, 1, false, {}},
        // The edge back to the first point is not cut: a ring starting
        // outside loses the corner that edge would have given.
        {"first point outside",
         {{10, 0}, {10, 10}, {0, 10}, {0, 0}},
         {X(5)},
         1,
         1,
         false,
         {{5, 10}, {0, 10}, {0, 0}, {5, 10}}},
        // Intersections are truncated toward zero.
        {"truncated crossing",
         {{0, 0}, {10, 3}, {0, 6}},
         {X(5)},
         1,
         1,
         false,
         {{0, 0}, {5, 1}, {5, 4}, {0, 6}, {0, 0}}},
        {"reference point on the last line", kSquare, {X(5)}, 5, 1, false, {}},
        {"reference point on an earlier line", kSquare, {X(5), X(20)}, 5, 1, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Arena arena;
        HalfPlane scratch;
        std::vector<int32_t> record = PackedRing(c.ring);
        const int32_t* out =
            ClipToRegion(scratch, record.data(), c.lines, c.xr, c.yr, kClipPolygonRing, arena);
        // A ring that is clipped away entirely still gives an array, with a count of 0. Null is
        // the answer when the storage refuses, so callers have to tell the two apart.
        ASSERT_NE(out, nullptr);
        // The two results differ in layout. An untouched record still starts with its packed
        // header, whereas a cut ring starts with a plain count, so CountedPoints may be used only
        // on the latter.
        if (c.sameArray) {
            EXPECT_EQ(out, record.data());
            EXPECT_EQ(record, PackedRing(c.ring));  // untouched, no closing point
        } else {
            EXPECT_NE(out, record.data());
            EXPECT_EQ(CountedPoints(out), c.expected);
        }
    }
}

TEST(ClippingTest, Segments) {
    struct Case {
        const char* name;
        std::vector<int32_t> segment;
        std::vector<Line> lines;
        double xr;
        // For segments null means that nothing is left, unlike for rings.
        bool rejected;
        std::vector<int32_t> expected;
    };
    // The first two cases use the same segment and differ in line order: x = 20 shortens the
    // segment only when it comes last. As the earlier line it lets the end at x = 30 stand,
    // because the other end is inside.
    const Case cases[] = {
        {"crossing only the first line", {0, 0, 30, 0}, {X(20), X(40)}, 1, false, {0, 0, 30, 0}},
        {"end outside the last line", {0, 0, 30, 0}, {X(40), X(20)}, 1, false, {0, 0, 20, 0}},
        {"start outside the last line", {30, 5, 0, 5}, {X(20)}, 1, false, {20, 5, 0, 5}},
        {"outside the first line", {30, 0, 35, 0}, {X(20), X(40)}, 1, true, {}},
        {"outside the last line", {30, 0, 35, 0}, {X(40), X(20)}, 1, true, {}},
        // With the reference on the line only an end on the line survives.
        {"reference on the line, end on it", {20, 0, 30, 7}, {X(20)}, 20, false, {20, 0, 20, 0}},
        {"reference on the line, both off", {10, 0, 30, 0}, {X(20)}, 20, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Arena arena(0);  // segments are cut in place, without storage
        HalfPlane scratch;
        // A copy is needed because the clipper overwrites the end points of the array it is given.
        std::vector<int32_t> segment = c.segment;
        int32_t* out = ClipToRegion(scratch, segment.data(), c.lines, c.xr, 0, kClipSegment, arena);
        if (c.rejected) {
            EXPECT_EQ(out, nullptr);
        } else {
            EXPECT_EQ(out, segment.data());
            EXPECT_EQ(segment, c.expected);
        }
    }
}

TEST(ClippingTest, PolylineParts) {
    struct Case {
        const char* name;
        Pts line;
        std::vector<Line> lines;
        double xr;
        // One entry for each stretch that stays inside, in the order of travel along the line.
        std::vector<Pts> expected;
    };
    // In the first case the line leaves at (5,0) and comes back at (5,10). The corners at x = 10
    // are dropped and the two crossings end one part and begin the next.
    const Case cases[] = {
        {"leaves and re-enters the last line",
         {{0, 0}, {10, 0}, {10, 10}, {0, 10}},
         {X(5)},
         1,
         {{{0, 0}, {5, 0}}, {{5, 10}, {0, 10}}}},
        {"starts outside", {{10, 0}, {0, 0}, {0, 4}}, {X(5)}, 1, {{{5, 0}, {0, 0}, {0, 4}}}},
        {"only the last line cuts", {{0, 0}, {10, 0}}, {X(8), X(5)}, 1, {{{0, 0}, {5, 0}}}},
        {"outside an earlier line", {{0, 0}, {10, 0}}, {X(-2), X(5)}, -5, {}},
        {"outside the last line", {{6, 0}, {10, 0}}, {X(5)}, 1, {}},
        {"one point inside", {{3, 3}}, {X(5)}, 1, {{{3, 3}}}},
        {"reference on the last line", {{0, 0}, {10, 0}}, {X(5)}, 5, {}},
        // An earlier line through the reference keeps parts that touch it.
        {"reference on an earlier line, touching",
         {{5, 0}, {0, 0}},
         {X(5), X(20)},
         5,
         {{{5, 0}, {0, 0}}}},
        {"reference on an earlier line, off it", {{4, 0}, {0, 0}}, {X(5), X(20)}, 5, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the parts, so that it is destroyed after the buffers that may point into
        // its blocks.
        Arena arena;
        HalfPlane scratch;
        std::vector<PointBuffer> parts;
        // This buffer has to stay alive while the parts are checked, since a line that needs no
        // cut is handed back as a part sharing its array.
        const PointBuffer line = Polyline(c.line);
        ClipPolylineParts(scratch, parts, line, c.lines, c.xr, 0, arena);
        ASSERT_EQ(parts.size(), c.expected.size());
        for (std::size_t i = 0; i < parts.size(); ++i)
            EXPECT_EQ(BufferPoints(parts[i]), c.expected[i]);
    }
}

TEST(ClippingTest, PolylineInsideSharesTheCallersArray) {
    Arena arena;
    HalfPlane scratch;
    std::vector<PointBuffer> parts;
    // Three points without a leading count; the part has to keep that layout as well as the
    // address.
    int32_t plain[] = {0, 0, 3, 4, 1, 1};
    PointBuffer line;
    line.AttachPoints(plain, 3, false);
    const std::vector<Line> lines{X(10), Y(10)};
    ClipPolylineParts(scratch, parts, line, lines, 1, 1, arena);
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0].Data(), plain);
    EXPECT_FALSE(parts[0].IsCounted());
    // The array is on the stack, so a part that claimed ownership would free memory that never
    // came from an allocator.
    EXPECT_FALSE(parts[0].Owns());
    EXPECT_EQ(BufferPoints(parts[0]), (Pts{{0, 0}, {3, 4}, {1, 1}}));
}

TEST(ClippingTest, PolylinePartsWithValues) {
    struct Case {
        const char* name;
        Pts line;
        // One value for each edge, so a line of n points carries n - 1 of them and a single point
        // carries none.
        std::vector<uint8_t> values;
        std::vector<Line> lines;
        double xr, yr;
        std::vector<Pts> expected;
        std::vector<uint8_t> expectedValues;
    };
    // In the first case the edge with value 7 is cut at (5,0) and the edge with value 9 at (5,1).
    // Each surviving piece of an edge keeps its value, which leaves 7 for the first part and 9 for
    // the second.
    const Case cases[] = {
        {"middle point outside",
         {{0, 0}, {10, 0}, {0, 2}},
         {7, 9},
         {X(5)},
         1,
         1,
         {{{0, 0}, {5, 0}}, {{5, 1}, {0, 2}}},
         {7, 9}},
        // Unlike the plain clipper, every line cuts.
        {"each line cuts",
         {{0, 0}, {10, 0}, {10, 10}},
         {1, 2},
         {X(5), Y(5)},
         1,
         1,
         {{{0, 0}, {5, 0}}},
         {1}},
        {"entering keeps the crossing and the point",
         {{10, 0}, {0, 0}, {0, 4}},
         {3, 4},
         {X(5)},
         1,
         1,
         {{{5, 0}, {0, 0}, {0, 4}}},
         {3, 4}},
        {"a line through the reference is skipped",
         {{0, 0}, {10, 0}},
         {6},
         {X(5), Y(0)},
         1,
         0,
         {{{0, 0}, {5, 0}}},
         {6}},
        {"one point inside", {{3, 3}}, {}, {X(5)}, 1, 1, {{{3, 3}}}, {}},
        {"wholly outside", {{6, 0}, {10, 0}}, {1}, {X(5)}, 1, 1, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Arena arena;
        HalfPlane scratch;
        std::vector<PointBuffer> parts;
        // The clipper rewrites this list to match the parts, so it works on a copy of the case's
        // values.
        std::vector<uint8_t> values = c.values;
        const PointBuffer line = Polyline(c.line);
        ClipPolylinePartsWithValues(scratch, parts, line, c.lines, c.xr, c.yr, values, arena);
        ASSERT_EQ(parts.size(), c.expected.size());
        std::size_t valueCount = 0;
        for (std::size_t i = 0; i < parts.size(); ++i) {
            EXPECT_EQ(BufferPoints(parts[i]), c.expected[i]);
            // The values of all parts lie in one list without separators. A reader splits it by
            // taking PointCount() - 1 values for each part in turn.
            valueCount += std::size_t(parts[i].PointCount() - 1);
        }
        EXPECT_EQ(values, c.expectedValues);
        EXPECT_EQ(values.size(), valueCount);
    }
}

// Running out of frame memory fails the clip of that one geometry, not the
// program; what needs no memory is still clipped.
TEST(ClippingTest, ExhaustedArenaFailsOnlyThatGeometry) {
    HalfPlane scratch;
    const std::vector<Line> cut{X(5)};
    {
        Arena arena(12);  // less than the 17 elements a square's result takes
        std::vector<int32_t> square = PackedRing(kSquare);
        // The result array is sized for two points per input point plus the count: 4 * 4 + 1 = 17
        // elements here and 4 * 2 + 1 = 9 for the ring below.
        EXPECT_EQ(ClipToRegion(scratch, square.data(), cut, 1, 1, kClipPolygonRing, arena),
                  nullptr);
        EXPECT_EQ(square, PackedRing(kSquare));
        // A two-point ring's result takes 9 elements, which are still there.
        std::vector<int32_t> thin = PackedRing({{0, 0}, {10, 0}});
        const int32_t* out = ClipToRegion(scratch, thin.data(), cut, 1, 1, kClipPolygonRing, arena);
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(CountedPoints(out), (Pts{{0, 0}, {5, 0}, {0, 0}}));
        // Only 3 of the 12 elements are left now, which does not matter to a segment.
        std::vector<int32_t> segment{0, 0, 10, 0};
        EXPECT_EQ(ClipToRegion(scratch, segment.data(), cut, 1, 1, kClipSegment, arena),
                  segment.data());
    }
    {
        Arena arena(20);  // a cut part needs to grow past it
        // The list starts with an old entry to show that earlier content is dropped even when the
        // clip fails.
        std::vector<PointBuffer> parts{Polyline({{9, 9}})};
        const PointBuffer line = Polyline(kSquare);
        ClipPolylineParts(scratch, parts, line, cut, 1, 1, arena);
        EXPECT_TRUE(parts.empty());
    }
    {
        Arena arena(20);
        std::vector<PointBuffer> parts;
        std::vector<uint8_t> values{1, 2, 3};
        const PointBuffer line = Polyline(kSquare);
        ClipPolylinePartsWithValues(scratch, parts, line, cut, 1, 1, values, arena);
        EXPECT_TRUE(parts.empty());
        // The values are emptied along with the parts, so the two still agree.
        EXPECT_TRUE(values.empty());
    }
}
