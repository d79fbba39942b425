/*
 * Checks the polygons, dots, dashes and other shapes that a LineShapeBuilder derives from integer
 * segments against points worked out by hand. Rings come back as a pointer to x, y pairs plus a
 * point count. Repeated shapes follow a protocol: a Prepare or Build call sets up the sequence in
 * the builder, and Next calls then step through it. Because the builder keeps that sequence and
 * the place of the last direction arrow, the order of calls on one builder matters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "graphics/LineShapeBuilder.h"

namespace {

// Copies count points, that is 2 * count integers, so rings can be compared by value. A null ring
// becomes an empty vector, which lets a refused outline compare equal to {}.
std::vector<int32_t> Points(const int32_t* ring, int32_t count) {
    return ring == nullptr ? std::vector<int32_t>{} : std::vector<int32_t>(ring, ring + 2 * count);
}

// Points of a segment from (x0, y0) at angle degrees and length pixels.
struct Segment {
    int32_t x0, y0, x1, y1;
};
// Rounds the end point to whole pixels, so the real angle differs slightly from the one asked for:
// 33 degrees and length 60 from (100, 100) ends at (150, 133), about 33.4 degrees. Positive angles
// lead towards larger y.
Segment AtAngle(int32_t x0, int32_t y0, double degrees, double length) {
    const double r = degrees * 3.14159265358979 / 180.0;
    return {x0, y0, x0 + static_cast<int32_t>(std::lround(length * std::cos(r))),
            y0 + static_cast<int32_t>(std::lround(length * std::sin(r)))};
}

// In these rings half-width 4 puts the long sides 3 pixels from the segment, and the pointed ends
// reach 3 pixels past it. The arrow doubles that to 6, both for its wings and for its tip at x =
// 106. The first point is repeated at the end to close the ring.
TEST(LineShapeBuilderTest, OutlinesMatchTheirWorkedPoints) {
    struct Case {
        std::string name;
        std::vector<int32_t> expected;
        std::vector<int32_t> (*make)(LineShapeBuilder&);
    };
    const Case cases[] = {
        {"horizontal outline",
         {0, -3, -3, 0, 0, 3, 100, 3, 103, 0, 100, -3, 0, -3},
         [](LineShapeBuilder& b) {
             int32_t n = 0;
             const int32_t* r = b.SegmentOutline(0, 0, 100, 0, 4, &n);
             return Points(r, n);
         }},
        {"vertical outline",
         {3, 0, 0, -3, -3, 0, -3, 100, 0, 103, 3, 100, 3, 0},
         [](LineShapeBuilder& b) {
             int32_t n = 0;
             const int32_t* r = b.SegmentOutline(0, 0, 0, 100, 4, &n);
             return Points(r, n);
         }},
        {"arrow end",
         {0, -3, -3, 0, 0, 3, 100, 3, 100, 6, 106, 0, 100, -6, 100, -3, 0, -3},
         [](LineShapeBuilder& b) {
             int32_t n = 0;
             const int32_t* r = b.SegmentOutlineArrowEnd(0, 0, 100, 0, 4, &n);
             return Points(r, n);
         }},
        {"tapered",
         {0, -3, -3, -3, -3, 0, -3, 2, 0, 3, 100, 3, 102, 2, 103, 0, 102, -3, 100, -3, 0, -3},
         [](LineShapeBuilder& b) {
             int32_t n = 0;
             const int32_t* r = b.TaperedOutline(0, 0, 100, 0, 4, 4, &n);
             return Points(r, n);
         }},
        {"half-width 1 gives no outline",
         {},
         [](LineShapeBuilder& b) {
             int32_t n = 0;
             // The result here is null, so Points ignores n and it does not matter which argument
             // is evaluated first. The cases that expect points make the call in a statement of
             // its own, because n must be filled in before it is read.
             return Points(b.SegmentOutline(0, 0, 100, 0, 1, &n), n);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new builder per case keeps state from one outline out of the next.
        LineShapeBuilder builder;
        EXPECT_EQ(c.make(builder), c.expected);
    }
}

TEST(LineShapeBuilderTest, ArrowEndPartsShareTheOutlinesVerticesAndUpwardSegmentsKeepTheTip) {
    LineShapeBuilder b;
    int32_t n = 0;
    const int32_t* triangle = nullptr;
    const int32_t* body = nullptr;
    // The two optional outputs cut the nine-point outline along the arrow's base at x = 100. Both
    // pieces are closed rings of their own, so the triangle has 4 points and the body 6.
    b.SegmentOutlineArrowEnd(0, 0, 100, 0, 4, &n, &triangle, &body);
    EXPECT_EQ(Points(triangle, 4), (std::vector<int32_t>{100, 6, 106, 0, 100, -6, 100, 6}));
    EXPECT_EQ(Points(body, 6), (std::vector<int32_t>{0, -3, -3, 0, 0, 3, 100, 3, 100, -3, 0, -3}));
    // Going up, the tip still lies beyond the end point.
    b.SegmentOutlineArrowEnd(0, 100, 0, 0, 4, &n, &triangle, &body);
    int32_t minY = 1000;
    // Three points are enough, as the fourth repeats the first. The start value of 1000 lies above
    // the y values in this shape, so the first comparison replaces it.
    for (int k = 0; k < 3; ++k) minY = std::min(minY, triangle[2 * k + 1]);
    EXPECT_EQ(minY, -6);
}

// One builder serves all the calls because the spacing rule depends on where it last drew an
// arrow. Reordering the calls changes the expected results.
TEST(LineShapeBuilderTest, DirectionArrowsNeedHalfWidthEightAndEightyPixelsFromTheLast) {
    LineShapeBuilder b;
    int32_t n = 0;
    const int32_t* head = nullptr;
    const int32_t* shaft = nullptr;
    // Too narrow, even as the very first arrow.
    b.SegmentOutline(0, 0, 100, 0, 7, &n, &head, &shaft, 1, 0);
    EXPECT_EQ(head, nullptr);
    // The first arrow is always drawn, at the midpoint, pointing along +x.
    b.SegmentOutline(0, 0, 100, 0, 8, &n, &head, &shaft, 1, 0);
    ASSERT_NE(head, nullptr);
    ASSERT_NE(shaft, nullptr);
    EXPECT_EQ(head[0], 50);
    EXPECT_EQ(head[1], 0);
    // Points 1 and 2 of the head are the base corners, so their mean x is the middle of the base.
    // A base left of the tip at 50 means the arrow points along +x.
    EXPECT_LT((head[2] + head[4]) / 2, 50) << "base behind the tip";
    // Midpoint (89, 0): Manhattan distance 39 from the last arrow.
    b.SegmentOutline(78, 0, 100, 0, 8, &n, &head, &shaft, 1, 0);
    // head still held the previous arrow before this call, so null also shows that a call without
    // an arrow clears the output.
    EXPECT_EQ(head, nullptr);
    // Midpoint (129, 0): 79 away, still too close; (130, 0): 80, drawn.
    b.SegmentOutline(129, 0, 129, 0, 8, &n, &head, &shaft, 1, 0);
    EXPECT_EQ(head, nullptr);
    // The distance is still measured from the arrow at (50, 0), giving 130 - 50 = 80. Had the
    // refused midpoints 89 or 129 been remembered, this one would be 41 or 1 away and refused too.
    // The -1 turns the arrow round.
    b.SegmentOutline(120, 0, 140, 0, 8, &n, &head, &shaft, -1, 0);
    ASSERT_NE(head, nullptr);
    EXPECT_GT((head[2] + head[4]) / 2, 130) << "against the segment: points back";
}

TEST(LineShapeBuilderTest, SideBandsLieJustOutsideEachLongSide) {
    LineShapeBuilder b;
    int32_t n = 0;
    const int32_t* outline = b.SegmentOutline(0, 0, 100, 0, 4, &n);
    // The bands are built from the outline ring just returned, so the outline call has to come
    // first. The two flags choose the sides, and 3 is the band's width in pixels.
    b.BuildSideBands(outline, true, false, 3);
    const int32_t* band = b.NextSideBand(&n);
    ASSERT_NE(band, nullptr);
    ASSERT_EQ(n, 7);
    // Band 1 runs along the S - o side (y = 3) out to y = 6.
    for (int k = 0; k < 7; ++k) {
        EXPECT_GE(band[2 * k + 1], 3);
        EXPECT_LE(band[2 * k + 1], 6);
    }
    // The range check alone would also accept a band squashed flat onto y = 3. The third point at
    // y = 6 shows that it has its full width.
    EXPECT_EQ(band[5], 6);
    EXPECT_EQ(b.NextSideBand(&n), nullptr) << "band 2 was not asked for";
}

// Size 33 answers 0, while a zero size, a zero length or a too short segment answers -1, so
// callers can tell the two refusals apart.
TEST(LineShapeBuilderTest, DotsAnswerCountsOrTheirRefusals) {
    LineShapeBuilder b;
    EXPECT_EQ(b.PrepareDots(0, 0, 100, 0, 33, 0xFF, 0), 0);
    EXPECT_EQ(b.PrepareDots(0, 0, 100, 0, 0, 0xFF, 0), -1);
    EXPECT_EQ(b.PrepareDots(0, 0, 0, 0, 4, 0xFF, 0), -1);
    EXPECT_EQ(b.PrepareDots(0, 0, 2, 0, 6, 0xFF, 0), -1) << "shorter than half the size";
    // 100 / 15 = 6 dots of size 10; the first centred 5 pixels from the start.
    EXPECT_EQ(b.PrepareDots(0, 0, 100, 0, 10, 0xFF, 0), 6);
    // The position is the dot's top left corner: centre (5, 0) less half the size gives (0, -5).
    // NextDot then moves on by one and a half sizes, 15 pixels.
    EXPECT_EQ(b.DotLeft(), 0);
    EXPECT_EQ(b.DotTop(), -5);
    b.NextDot();
    EXPECT_EQ(b.DotLeft(), 15);
}

TEST(LineShapeBuilderTest, DotImagesOfSizeThreeAndLarger) {
    LineShapeBuilder b;
    // Dots of size 3 lie 4.5 pixels apart, and 50 / 4.5 gives 11 whole dots.
    ASSERT_EQ(b.PrepareDots(0, 0, 50, 0, 3, 0x112233, 0x445566), 11);
    const uint32_t* image = b.DotImage();
    // The centre pixel takes the first colour at full alpha. The eight around it take the second
    // colour, with more alpha on the sides (0xEA) than in the corners (0x8E).
    const uint32_t expected[9] = {0x8E445566, 0xEA445566, 0x8E445566, 0xEA445566, 0xFF112233,
                                  0xEA445566, 0x8E445566, 0xEA445566, 0x8E445566};
    for (int k = 0; k < 9; ++k) EXPECT_EQ(image[k], expected[k]) << k;
    // A disc of size 8: opaque middle, transparent corners, symmetric.
    ASSERT_GT(b.PrepareDots(0, 0, 50, 0, 8, 0x0000FF, 0), 0);
    // The image is fetched again because the builder has since been prepared for another size.
    image = b.DotImage();
    EXPECT_EQ(image[0] >> 24, 0u);
    EXPECT_EQ(image[3 * 8 + 3], 0xFF0000FFu);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            EXPECT_EQ(image[y * 8 + x], image[y * 8 + 7 - x]);
            EXPECT_EQ(image[y * 8 + x], image[(7 - y) * 8 + x]);
        }
    }
}

TEST(LineShapeBuilderTest, DashesShareTheLeftoverIntoEqualGaps) {
    LineShapeBuilder b;
    b.PrepareDashes(0, 0, 100, 0, 10);
    // A dash of 20 with its gap of 10 takes 30 pixels, so 3 fit into 100 and 10 are left. Shared
    // over four gaps that is 2.5 each: the dashes cover 7.5 to 27.5, 40 to 60 and 72.5 to 92.5.
    EXPECT_EQ(b.DashesLeft(), 3);
    // First centre 17.5 px from the start, then 32.5 px apart (30 + 2.5);
    // the length and direction come from the fast inverse square root
    // (1/100 comes out as 654/65536), so allow a few hundredths of a pixel.
    EXPECT_NEAR(b.DashPosition(0) / 65536.0, 17.5, 0.02);
    EXPECT_NEAR(b.DashStep(0) / 65536.0, 32.5, 0.02);
    int32_t n = 0;
    const int32_t* dash = b.NextDash(&n);
    ASSERT_NE(dash, nullptr);
    ASSERT_EQ(n, 5);
    // 2e long along the segment, e wide: 7.5 .. 27.5, the direction a
    // shade short of 1 (0.998), so the far end rounds to 27.
    EXPECT_EQ(Points(dash, 5), (std::vector<int32_t>{27, 5, 8, 5, 8, -5, 27, -5, 27, 5}));
    EXPECT_NE(b.NextDash(&n), nullptr);
    EXPECT_NE(b.NextDash(&n), nullptr);
    // One dash was taken above and two here, so the fourth call finds the sequence used up.
    EXPECT_EQ(b.NextDash(&n), nullptr);
}

TEST(LineShapeBuilderTest, SquaresTurnToTheNearestSnappedAngle) {
    struct Case {
        double degrees;
        bool turned;
    };
    for (const Case c : {Case{33, true}, Case{20, false}, Case{0, false}, Case{-33, true}}) {
        SCOPED_TRACE(c.degrees);
        LineShapeBuilder b;
        const Segment s = AtAngle(100, 100, c.degrees, 60);
        b.PrepareSquares(s.x0, s.y0, s.x1, s.y1, 20);
        int32_t n = 0;
        const int32_t* q = b.NextSquare(&n);
        ASSERT_NE(q, nullptr);
        // An unturned square has an axis-parallel first side.
        const bool axisParallel = q[1] == q[3] || q[0] == q[2];
        // Either equality counts, since the first side of an unturned square may run along x or
        // along y.
        EXPECT_EQ(!axisParallel, c.turned);
        if (c.turned) {
            // Turned by 30 degrees: the first side's slope is tan 30.
            const double slope = double(q[3] - q[1]) / double(q[2] - q[0]);
            // Corners are whole pixels, so the slope only comes near tan 30, about 0.577. The
            // absolute value lets the 33 and -33 degree cases share one check.
            EXPECT_NEAR(std::abs(slope), std::tan(30 * 3.14159265358979 / 180), 0.1);
        }
    }
}

TEST(LineShapeBuilderTest, StripesOnShortAndSixSizeSegments) {
    LineShapeBuilder b;
    int32_t n = 0;
    b.PrepareStripes(10, 10, 12, 10, 4);
    const int32_t* s = b.NextStripe(&n);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s[2], 10) << "starts at the segment's start";
    EXPECT_EQ(b.NextStripe(&n), nullptr);

    b.PrepareStripes(0, 0, 60, 0, 10);
    // A stripe's second point lies on its starting edge and its first point on its far edge, so
    // r[2] and r[0] are the two x values.
    std::vector<int32_t> starts, ends;
    while (const int32_t* r = b.NextStripe(&n)) {
        starts.push_back(r[2]);
        ends.push_back(r[0]);
    }
    ASSERT_EQ(starts.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        // Stripes start at 0, 20 and 40 and are 20 long, so they touch without gaps and fill the
        // 60 pixels exactly.
        EXPECT_EQ(starts[i], static_cast<int32_t>(20 * i));
        EXPECT_EQ(ends[i] - starts[i], 20);
    }

    // A long segment: full stripes of 2e, then the leftover in end pieces.
    b.PrepareStripes(0, 0, 105, 0, 10);
    int32_t count = 0, last = 0;
    while (const int32_t* r = b.NextStripe(&n)) {
        ++count;
        last = r[0];
    }
    EXPECT_EQ(count, 7);  // 5 full stripes and two pieces of 2.5
    // The end piece must reach the segment's end exactly, so the leftover 5 pixels are not lost.
    EXPECT_EQ(last, 105);
}

TEST(LineShapeBuilderTest, RoundDotsAndArrowheadsFollowTheSegment) {
    LineShapeBuilder b;
    int32_t n = 0;
    b.PrepareRoundDots(0, 0, 100, 0, 10);
    int32_t dots = 0;
    while (const int32_t* r = b.NextRoundDot(&n)) {
        ++dots;
        EXPECT_EQ(n, 13);
        // Index 24 is the x of the thirteenth point, which repeats the first: twelve distinct
        // corners and a closing one.
        EXPECT_EQ(r[0], r[24]);
    }
    EXPECT_EQ(dots, 5);  // 100 / 20
    b.PrepareArrowheads(0, 0, 0, 100, 10);
    const int32_t* a = b.NextArrowhead(&n);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(n, 4);
    EXPECT_GT(a[1], a[3]) << "tip points from start to end (down)";
}

}  // namespace
