/*
 * These tests pin down rectangles whose bounds are inclusive on all four sides, in an integer form
 * with member functions and a double form handled by free functions. Emptiness, ordering, union,
 * overlap, growth and containment are checked against literal corner values. A rectangle counts as
 * empty when its upper bound lies below its lower one, so one with equal corners still covers a
 * point. Where one operation builds on another, the same object is passed along and checked after
 * each step.
 */
#include <gtest/gtest.h>

#include "mapdata/Rect.h"

namespace {

TEST(RectTest, DefaultIsTheEmptyRectangle) {
    Rect r;
    EXPECT_EQ(r, (Rect{0, 0, -1, -1}));
    EXPECT_TRUE(r.IsEmpty());
    // With inclusive bounds, equal corners cover the single point (3,3), so this rectangle is not
    // empty.
    EXPECT_FALSE((Rect{3, 3, 3, 3}).IsEmpty());
}

// Each axis swaps its ends only if they are reversed: {3,2,1,4} has x reversed and y in order, so
// just x changes. The last case shows that the empty rectangle {0,0,-1,-1} does not survive: it
// becomes {-1,-1,0,0}, which covers four points.
TEST(RectTest, NormalizeOrdersEachAxisOnItsOwn) {
    struct Case {
        Rect in, out;
    } cases[] = {
        {{1, 2, 3, 4}, {1, 2, 3, 4}},       {{3, 2, 1, 4}, {1, 2, 3, 4}},
        {{1, 4, 3, 2}, {1, 2, 3, 4}},       {{3, 4, 1, 2}, {1, 2, 3, 4}},
        {{-5, 7, -9, -7}, {-9, -7, -5, 7}}, {{0, 0, -1, -1}, {-1, -1, 0, 0}},
    };
    for (const Case& c : cases) {
        Rect r = c.in;
        r.Normalize();
        EXPECT_EQ(r, c.out) << c.in.x0 << "," << c.in.y0 << "," << c.in.x1 << "," << c.in.y1;
    }
}

TEST(RectTest, UnionTakesTheHullAndLeavesTheOtherAlone) {
    Rect a{0, 0, 10, 10};
    const Rect b{-5, 3, 4, 20};
    a.Union(b);
    // Each side is taken separately: the lower x from b (-5), the lower y from a (0), the upper x
    // from a (10) and the upper y from b (20).
    EXPECT_EQ(a, (Rect{-5, 0, 10, 20}));
    EXPECT_EQ(b, (Rect{-5, 3, 4, 20}));

    Rect inner{2, 2, 3, 3};
    inner.Union(Rect{2, 2, 3, 3});
    EXPECT_EQ(inner, (Rect{2, 2, 3, 3}));
}

TEST(RectTest, IntersectsCountsSharedEdgesAndCorners) {
    const Rect a{0, 0, 10, 10};
    struct Case {
        Rect b;
        bool meets;
    } cases[] = {
        {{2, 2, 3, 3}, true},       // inside
        {{-5, -5, 20, 20}, true},   // around
        {{10, 0, 20, 10}, true},    // shares the right edge
        {{-10, 10, 0, 20}, true},   // shares only the top-left corner
        {{11, 0, 20, 10}, false},   // right of it
        {{-10, 0, -1, 10}, false},  // left of it
        {{0, 11, 10, 20}, false},   // above
        {{0, -20, 10, -1}, false},  // below
        {{11, 11, 12, 12}, false},  // beyond on both axes
        {{5, -100, 6, 100}, true},  // crosses through
    };
    for (const Case& c : cases) {
        EXPECT_EQ(a.Intersects(c.b), c.meets) << c.b.x0 << "," << c.b.y0;
        // Overlap must not depend on which rectangle is asked, so each pair is also tried the
        // other way round.
        EXPECT_EQ(c.b.Intersects(a), c.meets) << "reversed " << c.b.x0 << "," << c.b.y0;
    }
}

TEST(RectTest, ExtendGrowsOnlyAsFarAsThePoint) {
    Rect r{5, 5, 5, 5};
    // The point (7,3) moves only the upper x and the lower y; the sides that already reach far
    // enough keep the value 5.
    r.Extend(7, 3);
    EXPECT_EQ(r, (Rect{5, 3, 7, 5}));
    r.Extend(-2, 9);
    EXPECT_EQ(r, (Rect{-2, 3, 7, 9}));
    r.Extend(0, 4);  // already inside
    EXPECT_EQ(r, (Rect{-2, 3, 7, 9}));
    EXPECT_TRUE(RectContains(r, -2, 9));
}

TEST(RectTest, ContainsIncludesTheEdges) {
    const Rect r{-10, -20, 10, 20};
    struct Case {
        int32_t x, y;
        bool inside;
    } cases[] = {
        {0, 0, true},   {-10, -20, true}, {10, 20, true}, {10, -20, true},
        {11, 0, false}, {-11, 0, false},  {0, 21, false}, {0, -21, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RectContains(r, c.x, c.y), c.inside) << c.x << "," << c.y;
    }
    // A default rectangle has an upper bound of -1, below its lower bound of 0, so even its own
    // corner (0,0) is outside.
    EXPECT_FALSE(RectContains(Rect{}, 0, 0));
}

TEST(RectTest, DoubleRectangleContainsAndNormalize) {
    RectD world{-180.0, -90.0, 190.0, 90.0};
    EXPECT_TRUE(RectContainsD(world, 190.0, 90.0));
    EXPECT_TRUE(RectContainsD(world, -180.0, 0.0));
    // The comparison has no tolerance and needs double precision: as a float, 190.0000001 would
    // round to 190 and count as inside.
    EXPECT_FALSE(RectContainsD(world, 190.0000001, 0.0));
    EXPECT_FALSE(RectContainsD(world, 0.0, -90.5));

    RectD r{7.5, 43.8, 7.3, 43.7};
    NormalizeRectD(r);
    EXPECT_EQ(r, (RectD{7.3, 43.7, 7.5, 43.8}));
    RectD mixed{1.0, 5.0, 2.0, -5.0};
    NormalizeRectD(mixed);
    EXPECT_EQ(mixed, (RectD{1.0, -5.0, 2.0, 5.0}));
}

}  // namespace
