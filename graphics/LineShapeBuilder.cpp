/*
 * Computes, in integer and 16.16 arithmetic, the closed point rings that get filled for thick
 * segments and for symbols repeated along them. Outlines start from OffsetWalks, which turns a
 * width into a sideways offset and a lengthwise extension, and land in member rings that later
 * calls overwrite. Repeated symbols take two stages: a Prepare method measures the segment and
 * sets position, step and remaining count, then the matching Next method yields one ring per call
 * until null. Dots differ: PrepareDots returns the count and keeps a cached pixel image, and
 * NextDot moves its corner. BuildSideBands relies on the point order of SegmentOutline, so the two
 * must change together.
 */
#include "graphics/LineShapeBuilder.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "graphics/FixedMath.h"
#include "mapdata/PlaneGeometry.h"

namespace {

constexpr int32_t kOne = 65536;

// Holds whole pixels, or step counts when it comes from WalkSteps.
struct Vec {
    int32_t x = 0;
    int32_t y = 0;
};

Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y}; }
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y}; }
Vec operator-(Vec a) { return {-a.x, -a.y}; }
Vec Twice(Vec a) { return {2 * a.x, 2 * a.y}; }

// 16.16 product rounded to nearest.
int32_t Mul(int32_t a, int32_t b) { return static_cast<int32_t>((int64_t{a} * b + 0x8000) >> 16); }

// Steps of a Bresenham walk along a major axis of extent am and a minor one
// of extent an, for a budget b: a straight step costs 2, a diagonal one 3;
// a diagonal step that would overrun the budget gives its minor step only.
Vec WalkSteps(int32_t am, int32_t an, int32_t b) {
    Vec s;  // x = major steps, y = minor steps
    if (b < 0) return s;
    // The error term is doubled to stay in integers and kept in 64 bits so the doubling cannot
    // overflow.
    int64_t e = 2 * int64_t{an} - am;
    int32_t c = 0;
    // The test is made before a step is paid for, so a budget of 4 on an axis-parallel segment
    // gives 3 major steps (costs 0, 2 and 4 all pass). At 45 degrees a budget of 3 takes one
    // diagonal step and then only the minor half of a second, giving x = 1, y = 2.
    while (c <= b) {
        if (e >= 0) {
            ++s.y;
            if (b < c + 1) break;
            c += 3;
            e -= 2 * int64_t{am};
        } else {
            c += 2;
        }
        e += 2 * int64_t{an};
        ++s.x;
    }
    return s;
}

// The perpendicular offset o (towards (dy, -dx)) and the extension t along
// the segment, each reaching about budget / 2 pixels.
void OffsetWalks(int32_t dx, int32_t dy, int32_t budget, Vec& o, Vec& t) {
    const int32_t ax = std::abs(dx), ay = std::abs(dy);
    const int32_t sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1, f = dx > 0 ? -1 : 1;
    // The offset is the walk turned by a quarter: on a steep segment the major steps go to x with
    // the sign of dy and the minor ones to y against the sign of dx. For dx = 10, dy = 0 and
    // budget 4 the results are o = (0, -3) and t = (3, 0).
    if (2 * int64_t{ax} < 2 * int64_t{ay}) {
        const Vec s = WalkSteps(ay, ax, budget);
        o = {s.x * sy, s.y * f};
    } else {
        const Vec s = WalkSteps(ax, ay, budget);
        o = {s.y * sy, s.x * f};
    }
    // At exactly 45 degrees the offset above takes x as its major axis while the extension here
    // takes y. For dx = dy > 0 and budget 3 this gives o = (2, -1) and t = (2, 1).
    if (2 * int64_t{ay} < 2 * int64_t{ax}) {
        const Vec s = WalkSteps(ax, ay, budget);
        t = {s.x * sx, s.y * sy};
    } else {
        const Vec s = WalkSteps(ay, ax, budget);
        t = {s.y * sx, s.x * sy};
    }
}

// Fills the ring from the front and leaves any slots after the list with their old values, so a
// caller must go by the point count and not by the ring's size. The list must fit the ring;
// nothing here checks it.
template <size_t N>
void Store(std::array<int32_t, N>& ring, std::initializer_list<Vec> points) {
    size_t i = 0;
    for (const Vec& p : points) {
        ring[i++] = p.x;
        ring[i++] = p.y;
    }
}

// About 1/sqrt(2) in 16.16, arithmetic shift (negative values round down).
Vec Diagonal(Vec v) {
    // Because of the rounding down, 3 becomes 2 but -3 becomes -3, so opposite corners of a cap
    // can differ by a pixel.
    return {static_cast<int32_t>((int64_t{v.x} * 46340) >> 16),
            static_cast<int32_t>((int64_t{v.y} * 46340) >> 16)};
}

// Length L and unit vector u of a segment, 16.16, from the fast inverse
// square root; false for an empty segment.
bool Measure(int32_t dx, int32_t dy, int32_t& length, int32_t& ux, int32_t& uy) {
    const int64_t d2 = int64_t{dx} * dx + int64_t{dy} * dy;
    if (d2 == 0) return false;
    // r is 1 / length in 16.16. It truncates to 0 once the segment is longer than about 65536
    // pixels, and such a segment is refused like an empty one.
    const auto r = static_cast<int64_t>(FastInverseSqrt(static_cast<float>(d2)) * 65536.0f);
    if (r <= 0) return false;
    // 2^32 / r turns the 16.16 inverse back into a 16.16 length. For r of 1 or 2 the quotient
    // passes the 32-bit range, hence the cap.
    length = static_cast<int32_t>(std::min<int64_t>((int64_t{1} << 32) / r, INT32_MAX));
    ux = static_cast<int32_t>(r * dx);
    uy = static_cast<int32_t>(r * dy);
    return true;
}

// The same from the 16.16 square root for short segments (dots).
bool MeasureShort(int32_t dx, int32_t dy, int32_t& length, int32_t& ux, int32_t& uy) {
    const int64_t d2 = int64_t{dx} * dx + int64_t{dy} * dy;
    if (d2 == 0) return false;
    // Below 16384 the squared length times 65536 stays under 2^30 and fits the 32-bit input of
    // FixedSqrt; longer segments take the floating-point route.
    if (d2 >= 16384) return Measure(dx, dy, length, ux, uy);
    const auto a = static_cast<int32_t>(d2 * kOne);
    FixedSqrt(&a, &length);
    if (length <= 0) return false;
    // Shifting by 32 leaves a 16.16 quotient, since length already carries 16 fraction bits. For
    // (3, 4) the length is 5 * 65536 and ux comes out as 39321, about 0.6.
    ux = static_cast<int32_t>((int64_t{dx} << 32) / length);
    uy = static_cast<int32_t>((int64_t{dy} << 32) / length);
    return true;
}

// 16.16 square root of a non-negative integer.
int32_t SqrtOf(int32_t n) {
    if (n < 16384) {
        const int32_t a = n * kOne;
        int32_t r = 0;
        FixedSqrt(&a, &r);
        return r;
    }
    return static_cast<int32_t>(65536.0f / FastInverseSqrt(static_cast<float>(n)));
}

// Spacing of n symbols of pitch p over length L with the leftover shared
// into n + 1 gaps: first centre and the step between centres.
void Spread(int32_t length, int32_t pitch, int32_t half, int32_t& n, int32_t& first,
            int32_t& step) {
    // Sharing the rest over n + 1 gaps centres the row. With length 10, pitch 4 and half 2 (in
    // pixels) n is 2 and the gap 0.67, so the centres fall at 2.67 and 7.33, equally far from both
    // ends. The pitch must be positive.
    n = length / pitch;
    const int32_t gap = (length - n * pitch) / (n + 1);
    first = half + gap;
    step = pitch + gap;
}

}  // namespace

LineShapeBuilder::LineShapeBuilder() {
    // The 12-gon of radius 1 for round dots.
    for (int i = 0; i <= 12; ++i) {
        // The remainder makes point 12 use the same angle as point 0, so the ring closes exactly
        // instead of missing by a rounding error.
        const float angle = static_cast<float>(i % 12) * 0.5235987f;
        roundDot_.shape[2 * i] = static_cast<int32_t>(std::cos(double{angle}) * kOne);
        roundDot_.shape[2 * i + 1] = static_cast<int32_t>(std::sin(double{angle}) * kOne);
    }
    roundDot_.points = 13;
    // Templates are given in half units, so 2 stands for 1.0. Scaled by e / 2, the square becomes
    // e by e and the dash 2e long by e wide.
    auto fill = [](SymbolBlock& b, std::initializer_list<int32_t> halves) {
        int i = 0;
        for (int32_t h : halves) b.shape[i++] = h * (kOne / 2);
        b.points = i / 2;
    };
    fill(square_, {2, 2, -2, 2, -2, -2, 2, -2, 2, 2});
    fill(dash_, {4, 2, -4, 2, -4, -2, 4, -2, 4, 2});
    // Unlike the centred templates, the stripe runs from 0 to 1 along the segment, so its position
    // is its start and its scale is its full length.
    fill(stripe_, {2, 1, 0, 1, 0, -1, 2, -1, 2, 1});
    fill(arrowhead_, {1, 0, -1, 1, -1, -1, 1, 0});
}

const int32_t* LineShapeBuilder::SegmentOutline(int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                                                int32_t halfWidth, int32_t* count,
                                                const int32_t** arrowHead,
                                                const int32_t** arrowShaft, int32_t dirX,
                                                int32_t dirY) {
    const bool arrows = arrowHead != nullptr && arrowShaft != nullptr;
    if (arrows) *arrowHead = *arrowShaft = nullptr;
    // This return comes before the count is written, so the caller must test the pointer before
    // using the count.
    if (halfWidth == 1) return nullptr;
    const int32_t dx = x1 - x0, dy = y1 - y0;
    Vec o, t;
    // The width is passed on as the walk budget, so each side moves out by roughly half of it: 8
    // on a horizontal segment gives 5 pixels.
    OffsetWalks(dx, dy, halfWidth, o, t);
    const Vec s{x0, y0}, e{x1, y1};
    // The order is start side, start tip, other start side, other end side, end tip, end side,
    // close. From (0, 0) to (10, 0) with width 4 it gives (0, -3), (-3, 0), (0, 3), (10, 3), (13,
    // 0), (10, -3), (0, -3).
    Store(outline_, {s + o, s - t, s - o, e - o, e + t, e + o, s + o});
    *count = 7;
    if (arrows && halfWidth > 7) {
        const int32_t mx = (x0 + x1) >> 1, my = (y0 + y1) >> 1;
        // The last position outlives the call and is moved by BuildArrow, so outlining the same
        // segment again gives no arrow until one has been placed elsewhere.
        if (std::abs(mx - lastArrowX_) + std::abs(my - lastArrowY_) > 79) {
            // The sign of the dot product picks the direction; a zero product, as with the default
            // (0, 0), counts as agreeing with the segment.
            const bool against = int64_t{dx} * dirX + int64_t{dy} * dirY < 0;
            // BuildArrow points along (d, -c), so the negated offset follows the segment. Going
            // right, o = (0, -5) becomes (0, 5), which points along (5, 0).
            const Vec v = against ? o : -o;
            BuildArrow(mx, my, v.x, v.y);
            *arrowHead = head_.data();
            *arrowShaft = shaft_.data();
        }
    }
    return outline_.data();
}

const int32_t* LineShapeBuilder::SegmentOutlineArrowEnd(int32_t x0, int32_t y0, int32_t x1,
                                                        int32_t y1, int32_t halfWidth,
                                                        int32_t* count, const int32_t** triangle,
                                                        const int32_t** body) {
    const bool parts = triangle != nullptr && body != nullptr;
    if (parts) *triangle = *body = nullptr;
    if (halfWidth == 1) return nullptr;
    // Upward segments are walked from their end, so both directions round
    // alike.
    const bool reversed = y1 < y0;
    Vec o, t;
    if (reversed) {
        OffsetWalks(x0 - x1, y0 - y1, halfWidth, o, t);
        // Both vectors are turned back so that they again refer to the direction from the start to
        // the end point.
        o = -o;
        t = -t;
    } else {
        OffsetWalks(x1 - x0, y1 - y0, halfWidth, o, t);
    }
    // h is the offset turned to point forward along the segment. With the horizontal example of
    // width 4 the wings lie at (10, -6) and (10, 6) and the tip at (16, 0), beyond the given end
    // point.
    const Vec s{x0, y0}, e{x1, y1}, h{-o.y, o.x};
    if (reversed) {
        // This is the same cycle as the other branch, begun three points later, so the meaning of
        // a point index depends on the segment's direction.
        Store(outlineLong_,
              {e - o, e - Twice(o), e + t + h, e + Twice(o), e + o, s + o, s - t, s - o, e - o});
    } else {
        Store(outlineLong_,
              {s + o, s - t, s - o, e - o, e - Twice(o), e + t + h, e + Twice(o), e + o, s + o});
    }
    *count = 9;
    if (parts) {
        // These rings are shared with BuildArrow, so a one-way arrow handed out earlier is
        // overwritten here.
        Store(head_, {e - Twice(o), e + t + h, e + Twice(o), e - Twice(o)});
        Store(shaft_, {s + o, s - t, s - o, e - o, e + o, s + o});
        *triangle = head_.data();
        *body = shaft_.data();
    }
    return outlineLong_.data();
}

const int32_t* LineShapeBuilder::TaperedOutline(int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                                                int32_t halfWidth0, int32_t halfWidth1,
                                                int32_t* count) {
    // Ordering the ends by y makes a sloping segment round the same in both directions. The widths
    // must be swapped along with the points.
    if (y1 < y0) {
        std::swap(x0, x1);
        std::swap(y0, y1);
        std::swap(halfWidth0, halfWidth1);
    }
    Vec o0, t0, o1, t1;
    OffsetWalks(x1 - x0, y1 - y0, halfWidth0, o0, t0);
    OffsetWalks(x1 - x0, y1 - y0, halfWidth1, o1, t1);
    const Vec s{x0, y0}, e{x1, y1};
    // Each cap adds a corner halfway between the side and the tip. The sum of two perpendicular
    // vectors of equal length is about 1.41 times too long, which Diagonal scales back onto the
    // same radius.
    Store(outlineLong_,
          {s + o0, s + Diagonal(o0 - t0), s - t0, s + Diagonal(-o0 - t0), s - o0, e - o1,
           e + Diagonal(t1 - o1), e + t1, e + Diagonal(t1 + o1), e + o1, s + o0});
    *count = 11;
    return outlineLong_.data();
}

void LineShapeBuilder::BuildSideBands(const int32_t* p, bool band1, bool band2, int32_t bandWidth) {
    // Setting both flags anew also drops a band of the previous outline that was never fetched.
    band1Pending_ = band1;
    band2Pending_ = band2;
    // Points 0 and 2 are the two sides at the start, so their difference runs across the segment,
    // towards band 1.
    const int64_t ax = p[4] - p[0], ay = p[5] - p[1];
    const int64_t d2 = ax * ax + ay * ay;
    int32_t len = 0;
    if (d2 < 16384) {
        const auto a = static_cast<int32_t>(d2 * kOne);
        FixedSqrt(&a, &len);
    } else {
        len = static_cast<int32_t>(65536.0f / FastInverseSqrt(static_cast<float>(d2)));
    }
    // This must come before the divisions by len below; coinciding sides give no direction for a
    // band.
    if (len <= 0) {
        band1Pending_ = band2Pending_ = false;
        return;
    }
    const int64_t ux = (ax << 32) / len, uy = (ay << 32) / len;
    const int64_t wx = bandWidth * ux, wy = bandWidth * uy;
    auto at = [&](int k) {
        return std::pair<int64_t, int64_t>{int64_t{p[2 * k]} << 16, int64_t{p[2 * k + 1]} << 16};
    };
    const auto p0 = at(0), p1 = at(1), p2 = at(2), p3 = at(3), p5 = at(5);
    // The distance from the middle of the start edge to the start tip. It gives the bands the same
    // slanted ends as the outline: added at the start, subtracted at the end.
    const int64_t ex = p1.first - (p0.first + p2.first) / 2;
    const int64_t ey = p1.second - (p0.second + p2.second) / 2;
    auto put = [](Ring<7>& ring, int k, int64_t x, int64_t y) {
        ring[2 * k] = static_cast<int32_t>(x >> 16);
        ring[2 * k + 1] = static_cast<int32_t>(y >> 16);
    };
    put(band1_, 0, p2.first, p2.second);
    // For the horizontal outline of width 4 and a band of width 2, this point is (-3, 4), between
    // (0, 3) and (0, 5), and its counterpart at the far end is (13, 4).
    put(band1_, 1, p2.first + wx / 2 + ex, p2.second + wy / 2 + ey);
    put(band1_, 2, p2.first + wx, p2.second + wy);
    put(band1_, 3, p3.first + wx, p3.second + wy);
    put(band1_, 4, p3.first + wx / 2 - ex, p3.second + wy / 2 - ey);
    put(band1_, 5, p3.first, p3.second);
    put(band1_, 6, p2.first, p2.second);
    put(band2_, 0, p5.first, p5.second);
    put(band2_, 1, p5.first - wx / 2 - ex, p5.second - wy / 2 - ey);
    put(band2_, 2, p5.first - wx, p5.second - wy);
    put(band2_, 3, p0.first - wx, p0.second - wy);
    put(band2_, 4, p0.first - wx / 2 + ex, p0.second - wy / 2 + ey);
    put(band2_, 5, p0.first, p0.second);
    put(band2_, 6, p5.first, p5.second);
}

const int32_t* LineShapeBuilder::NextSideBand(int32_t* count) {
    *count = 7;
    // The flag is cleared on hand-out, so each band is given once per BuildSideBands call.
    if (band1Pending_) {
        band1Pending_ = false;
        return band1_.data();
    }
    if (band2Pending_) {
        band2Pending_ = false;
        return band2_.data();
    }
    return nullptr;
}

void LineShapeBuilder::BuildArrow(int32_t x, int32_t y, int32_t c, int32_t d) {
    const Vec m{x, y};
    // The head's base lies one arrow length behind the tip and reaches equally far to both sides.
    // For a tip at (50, 20) with c = 0, d = 5 the corners are (45, 25) and (45, 15).
    Store(head_, {m, {x + c - d, y + c + d}, {x - c - d, y + c - d}, m});
    // q is a quarter of the base in from its first corner, so the shaft is half as wide as the
    // head and centred on it. In the same example it spans x 40 to 45 and y 18 to 23.
    const Vec q{x + c - d - (c >> 1), y + c + d - (d >> 1)};
    Store(shaft_, {q, q + Vec{-d, c}, q + Vec{-d - c, c - d}, q + Vec{-c, -d}, q});
    lastArrowX_ = x;
    lastArrowY_ = y;
}

int32_t LineShapeBuilder::PrepareDots(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t e,
                                      uint32_t colour, uint32_t rimColour) {
    int32_t length = 0, ux = 0, uy = 0;
    // A refused call returns before any dot state is touched, so the image and position of the
    // previous dots stay in place.
    if (e <= 0 || !MeasureShort(x1 - x0, y1 - y0, length, ux, uy)) return -1;
    if (e > 32) return 0;
    const int32_t r = e * kOne / 2;
    if (length < r) return -1;
    // The top byte is cleared because alpha is put there below, and so that it cannot cause a
    // needless rebuild of the image.
    colour &= 0xFFFFFF;
    rimColour &= 0xFFFFFF;
    if (!(dotValid_ && dotSize_ == e && dotColour_ == colour && dotRim_ == rimColour)) {
        // Clearing is required: the fill below looks for the first non-zero pixel in a row, and
        // the corners outside the disc must stay transparent.
        dotImage_.fill(0);
        dotSize_ = e;
        dotColour_ = colour;
        dotRim_ = rimColour;
        // Rows are packed e pixels apart, not 32, so a user of the image must take DotSize() as
        // its row length.
        auto at = [&](int32_t col, int32_t row) -> uint32_t& { return dotImage_[row * e + col]; };
        auto with = [](uint32_t c, uint32_t alpha) { return (alpha << 24) | c; };
        if (e <= 2) {
            for (int32_t k = 0; k < e * e; ++k) dotImage_[k] = with(colour, 255);
        } else if (e == 3) {
            // The centre takes the main colour, the four edges and four corners the rim colour
            // with falling alpha. No other size uses the rim colour.
            for (int32_t row = 0; row < 3; ++row) {
                for (int32_t col = 0; col < 3; ++col) {
                    const int rimSides = (row != 1) + (col != 1);
                    at(col, row) = rimSides == 0   ? with(colour, 255)
                                   : rimSides == 1 ? with(rimColour, 0xEA)
                                                   : with(rimColour, 0x8E);
                }
            }
        } else {
            // One quadrant of the disc, anti-aliased at its rim, then mirrored.
            const int32_t i = (e + 1) / 2;
            for (int32_t j = 1; j < i; ++j) {
                // s is the circle's height at distance j; its fraction becomes the alpha of the
                // rim pixel and its whole part selects the row. For e = 8, i is 4, and j = 2 gives
                // about 3.46, so pixels (2, 0) and (0, 2) get alpha 118.
                const int32_t s = SqrtOf(i * i - j * j);
                const auto alpha = static_cast<uint32_t>(((s & 0xFFFF) * int64_t{255}) >> 16);
                const int32_t row = i - (s >> 16) - 1;
                at(i - j, row) = with(colour, alpha);
                at(row, i - j) = with(colour, alpha);
            }
            for (int32_t row = 0; row < i; ++row) {
                int32_t col = 0;
                while (col < i && at(col, row) == 0) ++col;
                for (++col; col < i; ++col) at(col, row) = with(colour, 255);
            }
            // Columns are mirrored first, because the row mirror below copies full rows. For odd e
            // the middle column and row are copied onto themselves.
            for (int32_t row = 0; row < i; ++row) {
                for (int32_t col = 0; col < i; ++col) at(e - 1 - col, row) = at(col, row);
            }
            for (int32_t row = 0; row < i; ++row) {
                for (int32_t col = 0; col < e; ++col) at(col, e - 1 - row) = at(col, row);
            }
        }
    }
    const int32_t pitch = e * kOne * 3 / 2;
    int32_t n = 1;
    // The quotient is 16.16 and the final shift keeps its whole part. For e = 4 and 20 pixels the
    // pitch is 6 and n is 3, with centres at 2, 8 and 14; up to a length of 2e there is one dot.
    if (length > 2 * e * kOne) n = static_cast<int32_t>((int64_t{length} << 16) / pitch >> 16);
    const int32_t stepLength = n == 1 ? r : pitch;
    dotStep_[0] = Mul(stepLength, ux);
    dotStep_[1] = Mul(stepLength, uy);
    // The first centre lies half a dot along the segment; subtracting r on both axes turns it into
    // the image's top-left corner. Coordinates must fit the 16 whole bits of 16.16.
    dotPosition_[0] = x0 * kOne + Mul(r, ux) - r;
    dotPosition_[1] = y0 * kOne + Mul(r, uy) - r;
    dotLeft_ = dotPosition_[0] >> 16;
    dotTop_ = dotPosition_[1] >> 16;
    dotValid_ = true;
    return n;
}

void LineShapeBuilder::NextDot() {
    // No count is kept here: the first dot is in place after PrepareDots, so n dots need n - 1
    // moves. Stepping the 16.16 position keeps pixel rounding from adding up.
    dotPosition_[0] += dotStep_[0];
    dotPosition_[1] += dotStep_[1];
    dotLeft_ = dotPosition_[0] >> 16;
    dotTop_ = dotPosition_[1] >> 16;
}

const int32_t* LineShapeBuilder::NextSymbol(SymbolBlock& block, int32_t* count) {
    *count = block.points;
    if (block.remaining <= 0) return nullptr;
    --block.remaining;
    for (int32_t k = 0; k < block.points; ++k) {
        // The added half rounds to the nearest pixel, and rounding only the output leaves the
        // running position exact.
        block.out[2 * k] = (block.transformed[2 * k] + block.position[0] + 0x8000) >> 16;
        block.out[2 * k + 1] = (block.transformed[2 * k + 1] + block.position[1] + 0x8000) >> 16;
    }
    block.position[0] += block.step[0];
    block.position[1] += block.step[1];
    return block.out.data();
}

namespace {

// The shape scaled by sx along and sy across, turned to the direction
// (cos, sin), all 16.16.
template <typename Block>
void Transform(Block& b, int32_t sx, int32_t sy, int32_t cosine, int32_t sine) {
    // The template itself is left unchanged, so it can be scaled afresh for the next segment.
    for (int32_t k = 0; k < b.points; ++k) {
        const int32_t x = Mul(b.shape[2 * k], sx), y = Mul(b.shape[2 * k + 1], sy);
        b.transformed[2 * k] = Mul(x, cosine) - Mul(y, sine);
        b.transformed[2 * k + 1] = Mul(x, sine) + Mul(y, cosine);
    }
}

// Positions a block's symbols: single at the midpoint, else n spread along.
template <typename Block>
void Place(Block& b, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t n, int32_t first,
           int32_t step, int32_t ux, int32_t uy) {
    // Callers leave n at 0 when the segment is too short to spread symbols over, which still gives
    // one symbol.
    if (n <= 0) {
        b.remaining = 1;
        b.position[0] = static_cast<int32_t>((int64_t{x0} + x1) * kOne / 2);
        b.position[1] = static_cast<int32_t>((int64_t{y0} + y1) * kOne / 2);
        b.step[0] = b.step[1] = 0;
        return;
    }
    b.remaining = n;
    b.position[0] = x0 * kOne + Mul(first, ux);
    b.position[1] = y0 * kOne + Mul(first, uy);
    b.step[0] = Mul(step, ux);
    b.step[1] = Mul(step, uy);
}

}  // namespace

void LineShapeBuilder::PrepareRoundDots(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t e) {
    // Cleared before any early return, so that a refused segment does not hand out symbols left
    // from the last one.
    roundDot_.remaining = 0;
    int32_t length = 0, ux = 0, uy = 0;
    if (e <= 0 || !Measure(x1 - x0, y1 - y0, length, ux, uy)) return;
    const int32_t e16 = e * kOne;
    if (length < e16 / 2) return;
    Transform(roundDot_, e16 / 2, e16 / 2, kOne, 0);
    int32_t n = 0, first = 0, step = 0;
    if (length >= 2 * e16) Spread(length, 2 * e16, e16, n, first, step);
    Place(roundDot_, x0, y0, x1, y1, n, first, step, ux, uy);
}

const int32_t* LineShapeBuilder::NextRoundDot(int32_t* count) {
    return NextSymbol(roundDot_, count);
}

void LineShapeBuilder::PrepareDashes(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t e) {
    dash_.remaining = 0;
    int32_t length = 0, ux = 0, uy = 0;
    if (e <= 0 || !Measure(x1 - x0, y1 - y0, length, ux, uy)) return;
    const int32_t e16 = e * kOne;
    if (length < e16 / 2) return;
    Transform(dash_, e16 / 2, e16 / 2, ux, uy);
    int32_t n = 0, first = 0, step = 0;
    // A dash is 2e long in a pitch of 3e. For e = 4 and 30 pixels there are 2 dashes with a gap
    // share of 2, centred at 8 and 22.
    if (length >= 3 * e16) Spread(length, 3 * e16, e16 * 3 / 2, n, first, step);
    Place(dash_, x0, y0, x1, y1, n, first, step, ux, uy);
}

const int32_t* LineShapeBuilder::NextDash(int32_t* count) { return NextSymbol(dash_, count); }

void LineShapeBuilder::PrepareSquares(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t e) {
    square_.remaining = 0;
    int32_t length = 0, ux = 0, uy = 0;
    if (e <= 0 || !Measure(x1 - x0, y1 - y0, length, ux, uy)) return;
    const int32_t e16 = e * kOne;
    if (length < e16 / 2) return;
    // The square is turned by 30, 45 or 60 degrees, whichever is nearest the
    // segment's slope, or not at all near the axes.
    const int32_t a = std::abs(ux);
    int32_t sine = 0, cosine = kOne;
    // a is the cosine of the slope, so the ranges mean: 30 to 35 degrees turns by 30, 35 to 60 by
    // 45, and 60 to 70 by 60. Other slopes leave the square upright.
    if (a >= 53685 && a <= 56754) {
        sine = 0x8000, cosine = 56755;
    } else if (a >= 32769 && a <= 53684) {
        sine = 46340, cosine = 46340;
    } else if (a >= 22415 && a <= 32768) {
        sine = 56755, cosine = 0x8000;
    }
    if ((ux < 0 && uy > 0) || (ux > 0 && uy < 0)) sine = -sine;
    // X = x cos + y sin, Y = y cos - x sin: a turn by -sine.
    Transform(square_, e16 / 2, e16 / 2, cosine, -sine);
    int32_t n = 0, first = 0, step = 0;
    if (length >= 2 * e16) Spread(length, 2 * e16, e16, n, first, step);
    Place(square_, x0, y0, x1, y1, n, first, step, ux, uy);
}

const int32_t* LineShapeBuilder::NextSquare(int32_t* count) { return NextSymbol(square_, count); }

void LineShapeBuilder::PrepareArrowheads(int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                                         int32_t e) {
    arrowhead_.remaining = 0;
    int32_t length = 0, ux = 0, uy = 0;
    if (e <= 0 || !Measure(x1 - x0, y1 - y0, length, ux, uy)) return;
    const int32_t e16 = e * kOne;
    if (length < e16 / 2) return;
    // On a segment shorter than e the head is squeezed lengthwise but keeps its width: e = 8 on 6
    // pixels gives a head 6 long and 8 wide.
    const int32_t along = length < e16 ? std::max(length, e16 / 2) : e16;
    Transform(arrowhead_, along, e16, ux, uy);
    int32_t n = 0, first = 0, step = 0;
    if (2 * e16 < length) {
        n = length / (2 * e16);
        // The rest is shared over n gaps, not n + 1, each ahead of its symbol. For e = 4 and 20
        // pixels the centres are 4 and 14, so the last tip stops e short of the end.
        const int32_t gap = (length - n * 2 * e16) / n;
        first = e16 / 2 + gap;
        step = 2 * e16 + gap;
    }
    Place(arrowhead_, x0, y0, x1, y1, n, first, step, ux, uy);
}

const int32_t* LineShapeBuilder::NextArrowhead(int32_t* count) {
    return NextSymbol(arrowhead_, count);
}

void LineShapeBuilder::PrepareStripes(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t e) {
    stripe_.remaining = 0;
    piecesLeft_ = 0;
    pieceIndex_ = 0;
    int32_t length = 0, ux = 0, uy = 0;
    if (e <= 0 || !Measure(x1 - x0, y1 - y0, length, ux, uy)) return;
    const int32_t e16 = e * kOne;
    stripeWidth_ = e16;
    stripeUx_ = ux;
    stripeUy_ = uy;
    const int32_t sx = x0 * kOne, sy = y0 * kOne;
    auto piece = [&](int32_t offset, int32_t len) {
        // The array holds two pieces, and each path below stores at most two.
        pieces_[piecesLeft_++] = {sx + Mul(offset, ux), sy + Mul(offset, uy), len};
    };
    if (length < 3 * kOne) {
        piece(0, std::max(length, kOne));
        return;
    }
    // Segments are clipped to the target before, so n * 2e stays far below
    // the 32-bit range.
    const int32_t n = length / (2 * e16);
    if (n <= 3) {
        // Short segments become three equal rings: one running stripe and two pieces. For e = 2
        // and 12 pixels they start at 0, 4 and 8.
        const int32_t third = length / 3;
        stripeLength_ = third;
        stripe_.remaining = 1;
        stripe_.position[0] = sx;
        stripe_.position[1] = sy;
        stripe_.step[0] = Mul(third, ux);
        stripe_.step[1] = Mul(third, uy);
        piece(third, third);
        piece(2 * third, third);
        return;
    }
    const int32_t rest = length - n * 2 * e16;
    stripeLength_ = 2 * e16;
    stripe_.position[0] = sx;
    stripe_.position[1] = sy;
    stripe_.step[0] = Mul(2 * e16, ux);
    stripe_.step[1] = Mul(2 * e16, uy);
    // For e = 2 a length of 23 gives five stripes of 4 and two halves of 1.5. A length of 21 gives
    // four running stripes, the fifth as a piece, and a last piece of 1 pixel; that piece is kept
    // at 1 pixel even when nothing is left over.
    if (rest > 2 * kOne) {
        stripe_.remaining = n;
        piece(n * 2 * e16, rest / 2);
        piece(n * 2 * e16 + rest / 2, rest / 2);
    } else {
        stripe_.remaining = n - 1;
        pieces_[piecesLeft_++] = {sx + Mul((n - 1) * 2 * e16, ux), sy + Mul((n - 1) * 2 * e16, uy),
                                  2 * e16};
        piece(n * 2 * e16, std::max(rest, kOne));
    }
}

int32_t LineShapeBuilder::StripesLeft() const {
    // piecesLeft_ is the number of pieces stored and does not fall as they are handed out, so the
    // index is subtracted.
    return stripe_.remaining + piecesLeft_ - pieceIndex_;
}

const int32_t* LineShapeBuilder::StripeRing(int32_t x, int32_t y, int32_t length) {
    // Scaling happens at hand-out because the lengths differ between rings. Each result replaces
    // the previous one in the block's output, and coordinates round down here.
    for (int32_t k = 0; k < stripe_.points; ++k) {
        const int32_t px = Mul(stripe_.shape[2 * k], length);
        const int32_t py = Mul(stripe_.shape[2 * k + 1], stripeWidth_);
        stripe_.out[2 * k] = (Mul(px, stripeUx_) - Mul(py, stripeUy_) + x) >> 16;
        stripe_.out[2 * k + 1] = (Mul(px, stripeUy_) + Mul(py, stripeUx_) + y) >> 16;
    }
    return stripe_.out.data();
}

const int32_t* LineShapeBuilder::NextStripe(int32_t* count) {
    *count = 5;
    // Running stripes go first and the stored pieces after them, which keeps the rings in order
    // along the segment.
    if (stripe_.remaining > 0) {
        --stripe_.remaining;
        const int32_t* ring = StripeRing(stripe_.position[0], stripe_.position[1], stripeLength_);
        stripe_.position[0] += stripe_.step[0];
        stripe_.position[1] += stripe_.step[1];
        return ring;
    }
    if (pieceIndex_ < piecesLeft_) {
        const StripePiece& p = pieces_[pieceIndex_++];
        return StripeRing(p.x, p.y, p.length);
    }
    return nullptr;
}
