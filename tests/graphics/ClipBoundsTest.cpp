#include <gtest/gtest.h>

#include <vector>

#include "graphics/ClipBounds.h"
#include "graphics/PointList.h"
#include "graphics/RasterCanvas.h"
#include "graphics/ScratchArena.h"

namespace {

constexpr ClipBounds kScreen{0, 639, 0, 479};

struct Segment {
    int32_t x0, y0, x1, y1;
    bool operator==(const Segment&) const = default;
};

void PrintTo(const Segment& s, std::ostream* os) {
    *os << "(" << s.x0 << "," << s.y0 << ")-(" << s.x1 << "," << s.y1 << ")";
}

std::vector<int32_t> Points(const PointList& list) {
    return std::vector<int32_t>(list.points, list.points + 2 * list.count);
}

class ClipBoundsTest : public testing::Test {
protected:
    void TearDown() override { ResetScratchPools(); }
};

// The flat map hands over unclipped pixel positions in the hundreds of
// thousands. Worked by hand with 64-bit products, quotients truncated:
//  (-400000,5)-(400000,7): left: y = 5 + 2*400000/800000 = 6 -> (0,6);
//   then the far end: right: y = 7 + (6-7)*(639-400000)/(0-400000) = 7 + 0
//   -> (639,7).
//  (-400000,-300000)-(400000,300000): left: y = -300000 + 600000*400000 /
//   800000 = 0 -> (0,0) (the product 2.4e11 does not fit 32 bits); far end:
//   right: y = 300000 + (-300000)*(-399361)/(-400000) = 300000 - 299520 =
//   480 -> (639,480); bottom: x = 639 + (-639)*(479-480)/(-480) = 639 - 1.
TEST_F(ClipBoundsTest, FarSegmentsClipLikeTheSixtyFourBitReference) {
    struct Case {
        const char* name;
        Segment in;
        Segment clipped;  // in input direction
    };
    const Case cases[] = {
        {"shallow", {-400000, 5, 400000, 7}, {0, 6, 639, 7}},
        {"steep product", {-400000, -300000, 400000, 300000}, {0, 0, 638, 479}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Segment s = c.in;
        ASSERT_TRUE(ClipSegment(kScreen, s.x0, s.y0, s.x1, s.y1));
        // The segment runs from outside to outside through the screen: the
        // loop exchanged the ends once, so it comes back reversed.
        EXPECT_EQ(s, (Segment{c.clipped.x1, c.clipped.y1, c.clipped.x0, c.clipped.y0}));
        s = c.in;
        ASSERT_EQ(ClipSegmentToBounds(kScreen, s.x0, s.y0, s.x1, s.y1), 1);
        EXPECT_EQ(s, c.clipped);
    }
}

TEST_F(ClipBoundsTest, InsideToOutsideComesBackReversedOnlyFromClipSegment) {
    // (100,100)-(700,100) leaves through x-max at (639,100).
    Segment s{100, 100, 700, 100};
    ASSERT_TRUE(ClipSegment(kScreen, s.x0, s.y0, s.x1, s.y1));
    EXPECT_EQ(s, (Segment{639, 100, 100, 100}));
    s = {100, 100, 700, 100};
    ASSERT_EQ(ClipSegmentToBounds(kScreen, s.x0, s.y0, s.x1, s.y1), 1);
    EXPECT_EQ(s, (Segment{100, 100, 639, 100}));
}

TEST_F(ClipBoundsTest, SegmentsOnOneOutsideSideAreRejectedUntouched) {
    const Segment cases[] = {
        {-5, 10, -1, 400}, {640, 0, 900, 479}, {0, -3, 639, -1}, {10, 480, 20, 9000}};
    for (const Segment& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c));
        Segment s = c;
        EXPECT_FALSE(ClipSegment(kScreen, s.x0, s.y0, s.x1, s.y1));
        EXPECT_EQ(s, c);
        EXPECT_EQ(ClipSegmentToBounds(kScreen, s.x0, s.y0, s.x1, s.y1), 0);
        EXPECT_EQ(s, c);
    }
}

TEST_F(ClipBoundsTest, OnlyAxisParallelSegmentsOnABorderAreClipBorders) {
    struct Case {
        Segment s;
        bool border;
    };
    const Case cases[] = {
        {{0, 10, 0, 50}, true},    {{639, 479, 639, 0}, true}, {{5, 0, 90, 0}, true},
        {{90, 479, 5, 479}, true}, {{1, 10, 1, 50}, false},    {{5, 1, 90, 1}, false},
        {{0, 0, 639, 479}, false}, {{0, 0, 1, 1}, false},      {{7, 0, 7, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.s));
        EXPECT_EQ(IsOnClipBorder(kScreen, c.s.x0, c.s.y0, c.s.x1, c.s.y1), c.border);
    }
}

// A ring inside the bounds (its points on them included) comes back with its
// points, closed on its first point: an open ring's last point gives way to
// it, as the cut along each bound would give.
TEST_F(ClipBoundsTest, RingsInsideComeBackClosedOnTheirFirstPoint) {
    struct Case {
        const char* name;
        std::vector<int32_t> ring, want;
    };
    const Case cases[] = {
        {"closed", {10, 10, 50, 12, 30, 40, 10, 10}, {10, 10, 50, 12, 30, 40, 10, 10}},
        {"open", {10, 10, 50, 12, 30, 40, 12, 11}, {10, 10, 50, 12, 30, 40, 10, 10}},
        {"on every bound",
         {0, 0, 639, 0, 639, 479, 0, 479, 0, 0},
         {0, 0, 639, 0, 639, 479, 0, 479, 0, 0}},
        {"one point", {5, 5}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Lists ring({c.ring});
        PointList out;
        EXPECT_EQ(ClipRingToBounds(kScreen, ring.List(0), out),
                  static_cast<int32_t>(c.want.size() / 2));
        EXPECT_EQ(Points(out), c.want);
    }
}

// A square standing on a corner, its left corner (-10,50) beyond x-min:
//   edge (30,90)->(-10,50): t = 10*512 / -40 = -128, y = 50 + (-128*-40)/512 = 60
//   edge (-10,50)->(30,10): t = 10*512 / 40 = 128, y = 50 + (128*-40)/512 = 40
TEST_F(ClipBoundsTest, SquareClippedAtOneCornerGainsOneVertex) {
    Lists ring({{30, 10, 70, 50, 30, 90, -10, 50, 30, 10}});
    PointList out;
    EXPECT_EQ(ClipRingToBounds(kScreen, ring.List(0), out), 6);
    EXPECT_EQ(Points(out), (std::vector<int32_t>{30, 10, 70, 50, 30, 90, 0, 60, 0, 40, 30, 10}));
}

// Beyond 2^22 pixels (bound - x) * 512 no longer fits 32 bits. Edge
// (600,400)->(-5000000,0): t = 5000000*512 / -5000600 = -511, y = 0 +
// (-511 * -400) / 512 = 399 (9 fractional bits; the exact line gives 399.5).
TEST_F(ClipBoundsTest, FarRingPointsClipWithNineBitRatios) {
    Lists ring({{-5000000, 0, 600, 0, 600, 400, -5000000, 0}});
    PointList out;
    EXPECT_EQ(ClipRingToBounds(kScreen, ring.List(0), out), 5);
    EXPECT_EQ(Points(out), (std::vector<int32_t>{0, 0, 600, 0, 600, 400, 0, 399, 0, 0}));
}

TEST_F(ClipBoundsTest, RingsSmallerThanATriangleAreDroppedAndTheRestKeepTheirOrder) {
    Lists rings({
        {700, 10, 800, 10, 750, 90, 700, 10},       // entirely outside
        {30, 10, 70, 50, 30, 90, -10, 50, 30, 10},  // cut, kept
        {5, 5, 9, 9, 5, 5},                         // a segment and back: 3 points
        {10, 10, 50, 12, 30, 40, 10, 10},           // inside, kept
    });
    std::vector<PointList> out(4);
    ASSERT_EQ(ClipRingsToBounds(kScreen, rings.Set(), out.data()), 2);
    EXPECT_EQ(out[0].count, 6);
    EXPECT_EQ(Points(out[1]), (std::vector<int32_t>{10, 10, 50, 12, 30, 40, 10, 10}));
}

}  // namespace
