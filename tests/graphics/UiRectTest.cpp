#include <gtest/gtest.h>

#include <limits>

#include "graphics/UiRect.h"

namespace {

void ExpectRect(const UiRect& r, int32_t x, int32_t y, int32_t w, int32_t h) {
    EXPECT_EQ(r.x, x);
    EXPECT_EQ(r.y, y);
    EXPECT_EQ(r.width, w);
    EXPECT_EQ(r.height, h);
}

}  // namespace

TEST(UiRectTest, Intersect) {
    struct Case {
        UiRect a, b, want;
    };
    const int32_t big = std::numeric_limits<int32_t>::max();
    const Case cases[] = {
        {{0, 0, 10, 10}, {5, 5, 10, 10}, {5, 5, 5, 5}},
        {{5, 5, 10, 10}, {0, 0, 10, 10}, {5, 5, 5, 5}},
        {{0, 0, 10, 10}, {2, 3, 4, 5}, {2, 3, 4, 5}},
        {{0, 0, 0, 10}, {0, 0, 10, 10}, {0, 0, 0, 0}},        // one empty: all zeros
        {{3, 4, 10, -1}, {0, 0, 10, 10}, {0, 0, 0, 0}},       // negative height is empty
        {{0, 0, 10, 10}, {20, 0, 10, 10}, {20, 0, -10, 10}},  // disjoint: an empty overlap
        {{big - 5, 0, big, 10}, {0, 0, big, 10}, {big - 5, 0, 5, 10}},  // far edges past 2^31
    };
    for (const Case& c : cases) {
        const UiRect r = UiRect::Intersect(c.a, c.b);
        ExpectRect(r, c.want.x, c.want.y, c.want.width, c.want.height);
    }
}

TEST(UiRectTest, UnionAndContains) {
    ExpectRect(UiRect::Union({0, 0, 2, 2}, {5, 6, 1, 1}), 0, 0, 6, 7);
    ExpectRect(UiRect::Union({0, 0, 0, 2}, {5, 6, 1, 1}), 5, 6, 1, 1);
    ExpectRect(UiRect::Union({5, 6, 1, 1}, {9, 9, 3, 0}), 5, 6, 1, 1);

    const UiRect r{10, 20, 3, 2};
    struct Case {
        UiPoint p;
        bool inside;
    };
    const Case cases[] = {{{10, 20}, true},  {{12, 21}, true}, {{13, 20}, false},
                          {{12, 22}, false}, {{9, 20}, false}, {{10, 19}, false}};
    for (const Case& c : cases)
        EXPECT_EQ(UiRect::Contains(r, c.p), c.inside) << c.p.x << "," << c.p.y;
    EXPECT_FALSE(UiRect::Contains({0, 0, 0, 5}, {0, 0}));
}

TEST(UiRectTest, EnclosesWhenEveryPixelOfTheInnerLiesInTheOuter) {
    const UiRect outer{10, 20, 30, 40};
    struct Case {
        UiRect inner;
        bool held;
    };
    const Case cases[] = {
        {{10, 20, 30, 40}, true},   // itself
        {{15, 25, 5, 5}, true},     // inside
        {{39, 59, 1, 1}, true},     // the last pixel
        {{9, 20, 5, 5}, false},     // one column left of it
        {{36, 20, 5, 5}, false},    // one column past its right edge
        {{10, 56, 5, 5}, false},    // one row past its bottom
        {{0, 0, 100, 100}, false},  // around it
        {{500, 500, 0, 0}, true},   // empty: no pixel lies outside
    };
    for (const Case& c : cases)
        EXPECT_EQ(UiRect::Encloses(outer, c.inner), c.held)
            << c.inner.x << "," << c.inner.y << " " << c.inner.width << "x" << c.inner.height;
    EXPECT_FALSE(UiRect::Encloses({}, {0, 0, 1, 1}));
    // Far edges near the end of the range do not wrap round.
    EXPECT_FALSE(UiRect::Encloses({0, 0, 10, 10}, {5, 5, std::numeric_limits<int32_t>::max(), 1}));
}
