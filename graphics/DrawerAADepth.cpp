/*
 * Paints lines, road segments and polygons through a depth test in which the smaller value is
 * nearer, so layers are ordered by depth offsets more than by drawing order. Public calls turn a
 * pen into a fill style, take outlines from shapes_ and end in the inherited Line, FillConvex or
 * FillRingsWith. These calls depend on the picture, the stamp buffer and the borrowed depth
 * target, which CanDraw checks together. AttachSurface therefore has to succeed before anything
 * appears, and ReleaseStamps stops drawing until another attach.
 */
#include "graphics/DrawerAADepth.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "graphics/FillStyle.h"
#include "graphics/FixedMath.h"
#include "graphics/Pen.h"
#include "graphics/PixelMemory.h"
#include "graphics/PointList.h"

std::array<uint32_t, 8> StripeColours = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF,
                                         0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};

namespace {

constexpr uint32_t kArrowFill = 0xFFFFFFFF;
constexpr uint32_t kArrowBorder = 0x00000000;

// Fill and border share one pen but not one depth: the border goes 128 behind. In a road network
// drawn at a single depth, the body of one segment therefore covers the border of the next where
// they meet.
FillStyle BodyStyle(const Pen& pen) {
    FillStyle style;
    style.fillColour = pen.colour;
    style.border.colour = pen.outlineColour;
    style.border.depth = pen.depth + 128;
    style.depth = pen.depth;
    return style;
}

}  // namespace

DrawerAADepth::DrawerAADepth() {
    lineTest_ = DepthTest::kLess;
    spanTest_ = DepthTest::kLess;
}

void DrawerAADepth::AttachSurface(RasterTarget* target) {
    // The canvas attaches its drawer again at every switch of depth test or
    // anti-aliasing, many times a frame: the same picture keeps its stamps
    // (they only tell primitives of the picture apart), so that a switch
    // does not cost a picture-sized allocation and clear.
    const bool samePicture = target != nullptr && stamps_.pixels != nullptr &&
                             target->pixels == pixels_ && target->width == width_ &&
                             target->height == height_ && target->stride == stride_;
    // The comparison above has to come first, because this call replaces pixels_, width_, height_
    // and stride_ with those of the new target. It runs for an unchanged picture too; only the
    // stamp work below is skipped.
    DrawerAA::AttachSurface(target);
    if (samePicture) return;
    stampTarget_ = &stamps_;
    stamps_.width = width_;
    stamps_.height = height_;
    stamps_.stride = width_ * 2;
    stamps_.bitsPerPixel = 16;
    stamps_.pixels = nullptr;
    stampPixels_.Release();
    // Worked out in 64 bits because the product can exceed int32_t, while Allocate takes an
    // int32_t size. A 40000 x 30000 picture needs 2,400,000,000 stamp bytes, more than INT32_MAX,
    // so it gets no stamps.
    const int64_t bytes = int64_t{width_} * height_ * 2;
    if (pixels_ != nullptr && bytes > 0 && bytes <= INT32_MAX &&
        stampPixels_.Allocate(AllocatorForPixels(static_cast<size_t>(bytes)),
                              static_cast<int32_t>(bytes))) {
        std::memset(stampPixels_.data, 0, static_cast<size_t>(bytes));
        stamps_.pixels = static_cast<uint32_t*>(stampPixels_.data);
    }
    // A failed allocation leaves no stamp pixels: CanDraw refuses until the
    // next attach succeeds.
    stamps_.rows.assign(static_cast<size_t>(stamps_.pixels != nullptr ? height_ : 0), nullptr);
    // The row pointers have the element type that RasterTarget uses for every format, although a
    // stamp here is only 16 bits wide, hence the cast.
    for (int32_t y = 0; y < static_cast<int32_t>(stamps_.rows.size()); ++y) {
        stamps_.rows[y] = reinterpret_cast<uint32_t*>(StampRow(y));
    }
}

void DrawerAADepth::ReleaseStamps() {
    stampPixels_.Release();
    // The null pointer makes CanDraw refuse, and also makes samePicture false in AttachSurface, so
    // attaching even the same picture allocates new stamps.
    stamps_.pixels = nullptr;
    stamps_.rows.clear();
}

bool DrawerAADepth::CanDraw() const {
    // The depth target may be larger than the picture but not smaller. Its stride counts bytes at
    // 4 per pixel, so a picture 100 pixels wide needs a stride of at least 400.
    return pixels_ != nullptr && stamps_.pixels != nullptr && depthTarget_ != nullptr &&
           depthTarget_->pixels != nullptr && depthTarget_->width >= width_ &&
           depthTarget_->height >= height_ && depthTarget_->stride >= width_ * 4;
}

void DrawerAADepth::Clear(uint32_t colour) {
    DrawerAA::Clear(colour);
    if (stamps_.pixels != nullptr) {
        // One run covers the whole buffer because the stamp stride is exactly width_ * 2, with no
        // padding between rows.
        std::memset(stamps_.pixels, 0, static_cast<size_t>(width_) * height_ * 2);
    }
    // The counter may restart only together with zeroed stamps. Otherwise a new primitive could
    // get a number still stored in old pixels and take them for its own.
    primitiveCount_ = 0;
}

void DrawerAADepth::DrawLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const Pen& pen) {
    if (CanDraw()) Line(x0, y0, x1, y1, pen.colour, pen.depth, DepthTest::kLess);
}

void DrawerAADepth::DrawLineLessEqual(int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                                      const Pen& pen) {
    if (CanDraw()) Line(x0, y0, x1, y1, pen.colour, pen.depth, DepthTest::kLessEqual);
}

void DrawerAADepth::FillConvexPolygon(const int32_t* points, int32_t n, const FillStyle& style) {
    if (CanDraw()) FillConvex(points, n, style, DepthTest::kLess, DepthTest::kLess);
}

void DrawerAADepth::FillConvexPolygonLessEqual(const int32_t* points, int32_t n,
                                               const FillStyle& style) {
    if (CanDraw()) FillConvex(points, n, style, DepthTest::kLessEqual, DepthTest::kLessEqual);
}

void DrawerAADepth::FillRings(const PointListSet& set, const FillStyle& style) {
    if (CanDraw()) FillRingsWith(set, style, DepthTest::kLess, DepthTest::kLess, false);
}

void DrawerAADepth::FillPolygonLessEqual(const PointListSet& set, const FillStyle& style) {
    if (CanDraw()) FillRingsWith(set, style, DepthTest::kLessEqual, DepthTest::kLessEqual, false);
}

void DrawerAADepth::DrawLineStrip(const PointList& list, const LineWidths& widths, const Pen& pen) {
    if (!CanDraw() || widths.halfWidths == nullptr) return;
    ++primitiveCount_;
    const FillStyle style = BodyStyle(pen);
    // A segment needs a half-width at both ends, so the shorter list decides: 5 points with 4
    // widths give 3 segments, and fewer than 2 of either give none.
    const int32_t points = std::min(list.count, widths.count);
    for (int32_t k = 0; k + 1 < points; ++k) {
        const int32_t* p = list.points + 2 * k;
        int32_t n = 0;
        const int32_t* ring = shapes_.TaperedOutline(p[0], p[1], p[2], p[3], widths.halfWidths[k],
                                                     widths.halfWidths[k + 1], &n);
        FillConvexPolygon(ring, n, style);
    }
}

void DrawerAADepth::DrawArrows(const int32_t* head, const int32_t* shaft, const Pen& pen) {
    // SegmentOutline may leave the rings null when a segment gets no arrow; the callers start both
    // pointers at null and rely on this check.
    if (head == nullptr || shaft == nullptr) return;
    FillStyle arrow;
    arrow.fillColour = kArrowFill;
    arrow.border.colour = kArrowBorder;
    // Unlike BodyStyle, the border gets no offset, so head, shaft and borders all share the pen
    // depth. The nearer-or-equal fills below let them appear over pixels already stored at that
    // depth.
    arrow.border.depth = pen.depth;
    arrow.depth = pen.depth;
    FillConvexPolygonLessEqual(head, 4, arrow);
    FillConvexPolygonLessEqual(shaft, 5, arrow);
}

void DrawerAADepth::DrawPolyline(const PointList& list, const Pen& pen, int32_t, const int32_t*) {
    if (!CanDraw()) return;
    ++primitiveCount_;
    const int32_t w = pen.width < 2 ? 1 : pen.width;
    const bool decorated = pen.dots || pen.squares || pen.dashes || pen.arrowheads || pen.stripes;
    const FillStyle style = BodyStyle(pen);
    // Half the width, but at least 2: widths 2 to 5 give 2, and width 9 gives 4.
    const int32_t half = std::max(w / 2, 2);
    const int32_t* p = list.points;
    for (int32_t k = 0; k + 1 < list.count; ++k, p += 2) {
        int32_t x0 = p[0], y0 = p[1], x1 = p[2], y1 = p[3];
        // Taken before clipping, which overwrites the end points. SegmentOutline thus gets the
        // extent of the whole segment for its arrows, along with the visible part.
        const int32_t dx = x1 - x0, dy = y1 - y0;
        if (!ClipSegmentToBounds(Bounds(), x0, y0, x1, y1)) continue;
        int32_t n = 0;
        if (decorated) {
            DrawDecorations(x0, y0, x1, y1, pen, w, true, true, style);
        } else if (w == 1) {
            Line(x0, y0, x1, y1, pen.colour, pen.depth, DepthTest::kLess);
        } else if (pen.directionArrows) {
            const int32_t* head = nullptr;
            const int32_t* shaft = nullptr;
            shapes_.SegmentOutline(x0, y0, x1, y1, half, &n, &head, &shaft, dx, dy);
            DrawArrows(head, shaft, pen);
        } else if (const int32_t* ring = shapes_.SegmentOutline(x0, y0, x1, y1, half, &n)) {
            FillConvexPolygon(ring, n, style);
        }
    }
}

void DrawerAADepth::DrawSegment(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const Pen& pen) {
    if (!CanDraw()) return;
    ++primitiveCount_;
    const int32_t w = pen.width < 2 ? 1 : pen.width;
    const FillStyle style = BodyStyle(pen);
    const int32_t dx = x1 - x0, dy = y1 - y0;
    if (!ClipSegmentToBounds(Bounds(), x0, y0, x1, y1)) return;
    // Symbols are laid along the visible part: their fixed-point positions
    // would overflow on the far-off ends of an unclipped segment.
    if (pen.dots || pen.squares || pen.dashes || pen.arrowheads || pen.stripes) {
        DrawDecorations(x0, y0, x1, y1, pen, w, true, false, style);
        return;
    }
    // The first matching form wins and returns. A thin line ignores both arrow settings, arrowEnd
    // goes before directionArrows, and only the plain body further down gets side bands.
    if (w == 1) {
        Line(x0, y0, x1, y1, pen.colour, pen.depth, DepthTest::kLess);
        return;
    }
    const int32_t half = std::max(w / 2, 2);
    int32_t n = 0;
    if (pen.arrowEnd) {
        const int32_t* triangle = nullptr;
        const int32_t* body = nullptr;
        shapes_.SegmentOutlineArrowEnd(x0, y0, x1, y1, half, &n, &triangle, &body);
        if (triangle != nullptr) FillConvexPolygon(triangle, 4, style);
        if (body != nullptr) FillConvexPolygon(body, 6, style);
        return;
    }
    if (pen.directionArrows) {
        const int32_t* head = nullptr;
        const int32_t* shaft = nullptr;
        shapes_.SegmentOutline(x0, y0, x1, y1, half, &n, &head, &shaft, dx, dy);
        DrawArrows(head, shaft, pen);
        return;
    }
    const int32_t* outline = shapes_.SegmentOutline(x0, y0, x1, y1, half, &n);
    if (outline == nullptr) return;
    FillConvexPolygon(outline, n, style);
    const bool left = pen.leftColour != kNoSideColour, right = pen.rightColour != kNoSideColour;
    // NextSideBand hands out only the sides requested here, left first. The loop below has to skip
    // the same missing colours in the same order, or a band would get the other side's colour.
    shapes_.BuildSideBands(outline, left, right, 3);
    // Stripes lie behind the body and in front of its border.
    FillStyle band = style;
    // With pen depth 1000 the body is at 1000, the bands at 1010 and the border at 1128. Drawn
    // after the body, a band still shows only where it sticks out from under it.
    band.depth = pen.depth + 10;
    for (uint32_t colour : {pen.leftColour, pen.rightColour}) {
        if (colour == kNoSideColour) continue;
        if (const int32_t* ring = shapes_.NextSideBand(&n)) {
            band.fillColour = band.border.colour = colour;
            FillConvexPolygon(ring, n, band);
        }
    }
}

// Builds a six-cornered strip 4 pixels wide on one side of the segment, with its short ends
// pointed, and fills it as a single ring.
void DrawerAADepth::Stripe(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colour,
                           uint32_t depth) {
    const int64_t dx = x1 - x0, dy = y1 - y0;
    const auto d2 = static_cast<float>(dx * dx + dy * dy);
    const float length = std::bit_cast<float>(FastSqrtFloat(std::bit_cast<uint32_t>(d2)));
    // Length in 16.16. For coinciding end points FastSqrtFloat returns a tiny positive value
    // instead of 0; it truncates to 0 here, and the return below prevents a division by zero.
    const auto fixedLength = static_cast<int64_t>(length * 65536.0);
    if (fixedLength <= 0) return;
    // Unit direction in 16.16: shifting by 32 leaves 16 fraction bits after dividing by a 16.16
    // length. Turning it by 90 degrees and scaling by 4 gives the offset (ox, oy) to the outer
    // side.
    const int64_t ux = (dx << 32) / fixedLength, uy = (dy << 32) / fixedLength;
    const int64_t ox = -4 * uy, oy = 4 * ux;
    const int64_t ax = int64_t{x0} << 16, ay = int64_t{y0} << 16;
    const int64_t bx = int64_t{x1} << 16, by = int64_t{y1} << 16;
    auto px = [](int64_t v) { return static_cast<int32_t>(v >> 16); };
    // The middle corner of each end lies 2 pixels out and 2 pixels beyond the end point. For (0,
    // 0) to (100, 0) the approximate length is 100.08, and the shifts round down, giving (0, 0),
    // (-2, 1), (0, 4), (100, 3), (101, 1), (100, 0), (0, 0).
    int32_t ring[14] = {x0,
                        y0,
                        px(ax + ox / 2 - 2 * ux),
                        px(ay + oy / 2 - 2 * uy),
                        px(ax + ox + 0x8000),
                        px(ay + oy + 0x8000),
                        px(bx + ox),
                        px(by + oy),
                        px(bx + ox / 2 + 2 * ux),
                        px(by + oy / 2 + 2 * uy),
                        x1,
                        y1,
                        x0,
                        y0};
    PointList list{7, ring};
    PointList* one[1] = {&list};
    FillStyle style;
    style.fillColour = style.border.colour = colour;
    // FillRings draws borders only for a non-zero width. This one has the stripe's own colour and
    // depth.
    style.border.width = 1;
    style.depth = style.border.depth = depth;
    FillRings(PointListSet{1, one}, style);
}

bool DrawerAADepth::FillPolygon(const PointListSet& set, const FillStyle& style,
                                int32_t patternLength, const int32_t* pattern) {
    if (!CanDraw()) return true;
    // Without a pattern this loop does not run and the rings are filled plain.
    for (int32_t r = 0; r < set.count && pattern != nullptr; ++r) {
        const PointList* ring = set.lists[r];
        if (ring == nullptr) continue;
        const int32_t n = ring->count;
        const int32_t* p = ring->points;
        // Counts segments up along the first side and down along the second, so opposite segments
        // read the same entry. With 13 points, segments 2-3 and 9-10 use entry 0, while 3-4 and
        // 8-9 use entry 1. Rings of 9 points or fewer have no stripes.
        int32_t pos = 0;
        // The band's first side runs out from point 2; stripes there keep off
        // the top 100 rows.
        for (int32_t k = 2; 2 * k < n - 5; ++k, ++pos) {
            // One entry holds both sides: bits 0 to 2 select the first side's colour, bits 4 to 6
            // the second's. The value 0x25 gives colour 5 here and colour 2 on the way back.
            const uint32_t colour =
                pos < patternLength ? StripeColours[pattern[pos] & 7] : kNoSideColour;
            const int32_t x0 = p[2 * k], y0 = p[2 * k + 1], x1 = p[2 * k + 2], y1 = p[2 * k + 3];
            if (colour == kNoSideColour || (x0 == x1 && y0 == y1) || y0 < 100 || y1 < 100) {
                continue;
            }
            Stripe(x0, y0, x1, y1, colour, style.depth + 200);
        }
        // The second side comes back, reading the pattern backwards; a
        // position before the pattern's start has no stripe.
        for (int32_t k = (n + 3) / 2; k < n - 3; ++k) {
            --pos;
            const uint32_t colour = pos >= 0 && pos < patternLength
                                        ? StripeColours[(pattern[pos] >> 4) & 7]
                                        : kNoSideColour;
            const int32_t x0 = p[2 * k], y0 = p[2 * k + 1], x1 = p[2 * k + 2], y1 = p[2 * k + 3];
            if (colour == kNoSideColour || (x0 == x1 && y0 == y1)) continue;
            Stripe(x0, y0, x1, y1, colour, style.depth + 300);
        }
    }
    // Drawn last but nearest: the stripes were stored 200 and 300 behind, so the fill covers them
    // wherever they overlap, and a first-side stripe beats a second-side one.
    FillRings(set, style);
    return true;
}
