/*
 * Paints opaque interiors as horizontal spans and lays one-pixel blended lines over their edges.
 * Polygon sets are clipped and gathered into crossings_, while convex rings are scanned into
 * leftX_ and rightX_; both then go through Span and finish with Line for the border. A fill sets
 * fillColour_, fillDepth_ and primitiveCount_ before its spans run, because Span reads them. A
 * DepthTest argument picks plain or tested drawing, and the stamps left by spans let a border pass
 * over its own interior. AttachSurface must run first, as it sizes the row tables.
 */
#include "graphics/DrawerAA.h"

#include <algorithm>
#include <cstdlib>

#include "graphics/ClipBounds.h"
#include "graphics/FillStyle.h"
#include "graphics/ImageView.h"
#include "graphics/Pen.h"
#include "graphics/PixelBlend.h"
#include "graphics/PixelFill.h"
#include "graphics/PointList.h"
#include "graphics/RasterTarget.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Far-off vertices (unclipped strips) stay far off instead of wrapping.
int32_t Saturated(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, -(int64_t{1} << 30), int64_t{1} << 30));
}

// Rounds 16.16 to the nearest whole pixel, halves upwards: 0x28000 (2.5) gives 3 and -0x8000
// (-0.5) gives 0. The 64-bit sum cannot overflow.
int32_t RoundFixed(int32_t v) { return static_cast<int32_t>((int64_t{v} + 0x8000) >> 16); }

// Where the depth passes (nearer with kStrict, else nearer or equal), the
// pixel takes colour, the depth and the stamp; the rest stay. Four pixels at
// a time in vector registers where there are some: spans of area fills are
// most of a map's pixels.
template <bool kStrict>
void TestedSpan(uint32_t* row, uint32_t* z, uint16_t* s, int32_t xa, int32_t xb, uint32_t colour,
                uint32_t depth, uint16_t stamp) {
    int32_t x = xa;
#if defined(__SSE2__)
    // SSE2 compares signed words only: both sides are moved by 2^31.
    const __m128i bias = _mm_set1_epi32(static_cast<int32_t>(0x80000000u));
    const __m128i d = _mm_set1_epi32(static_cast<int32_t>(depth));
    // Stored 0xFFFFFFFF becomes 0x7FFFFFFF, the largest signed word, and depth 5 becomes
    // 0x80000005, near the smallest, so the signed compare keeps the unsigned order.
    const __m128i biasedDepth = _mm_xor_si128(d, bias);
    const __m128i fill = _mm_set1_epi32(static_cast<int32_t>(colour));
    const __m128i stamps = _mm_set1_epi16(static_cast<int16_t>(stamp));
    auto blend = [](__m128i mask, __m128i in, __m128i old) {
        return _mm_or_si128(_mm_and_si128(mask, in), _mm_andnot_si128(mask, old));
    };
    // xb is inclusive. For xa = 0 and xb = 9 the groups are 0-3 and 4-7, and the plain loop below
    // takes 8 and 9.
    for (; x + 3 <= xb; x += 4) {
        auto* zp = reinterpret_cast<__m128i*>(z + x);
        const __m128i stored = _mm_loadu_si128(zp);
        const __m128i biasedStored = _mm_xor_si128(stored, bias);
        // SSE2 has no less-or-equal compare, so the second form inverts depth > stored. Passing
        // lanes are all ones, the others zero, as blend needs.
        const __m128i pass =
            kStrict ? _mm_cmpgt_epi32(biasedStored, biasedDepth)
                    : _mm_xor_si128(_mm_cmpgt_epi32(biasedDepth, biasedStored), _mm_set1_epi32(-1));
        if (_mm_movemask_epi8(pass) == 0) continue;
        auto* rp = reinterpret_cast<__m128i*>(row + x);
        _mm_storeu_si128(rp, blend(pass, fill, _mm_loadu_si128(rp)));
        _mm_storeu_si128(zp, blend(pass, d, stored));
        auto* sp = reinterpret_cast<__m128i*>(s + x);
        // Signed packing turns the 32-bit masks -1 and 0 into 16-bit -1 and 0. Stamps are half as
        // wide as pixels, so just 8 bytes are loaded and stored; 16 would touch four stamps too
        // many.
        const __m128i narrow = _mm_packs_epi32(pass, pass);
        _mm_storel_epi64(sp, blend(narrow, stamps, _mm_loadl_epi64(sp)));
    }
#endif
    for (; x <= xb; ++x) {
        if (kStrict ? depth < z[x] : depth <= z[x]) {
            row[x] = colour;
            z[x] = depth;
            s[x] = stamp;
        }
    }
}

}  // namespace

void DrawerAA::AttachSurface(RasterTarget* target) {
    target_ = target;
    pixels_ = target != nullptr ? target->pixels : nullptr;
    width_ = target != nullptr ? target->width : 0;
    height_ = target != nullptr ? target->height : 0;
    stride_ = target != nullptr ? target->stride : 0;
    // An empty target counts as none: the null pixels_ is what stops the drawing methods.
    if (width_ <= 0 || height_ <= 0) pixels_ = nullptr;
    ResetClip();
    crossings_.Resize(height_, width_);
    if (height_ != lastHeight_) {
        // FillConvex indexes these tables by row, so their size must follow height_; a change of
        // width alone needs no rebuild.
        leftX_.assign(static_cast<size_t>(std::max(height_, 0)), 0);
        rightX_.assign(static_cast<size_t>(std::max(height_, 0)), 0);
        lastHeight_ = height_;
    }
    // An empty row range, from which the first edge of a convex fill takes both limits through max
    // and min.
    maxRow_ = 0;
    minRow_ = height_;
}

void DrawerAA::Clear(uint32_t colour) {
    if (pixels_ == nullptr) return;
    for (int32_t y = 0; y < height_; ++y) FillPixels(Row(y), width_, colour);
}

// Covers the depth target's own size, not the drawing target's. The value is the largest 32-bit
// depth, so anything nearer passes either test afterwards.
void DrawerAA::ClearDepth() {
    if (depthTarget_ == nullptr || depthTarget_->pixels == nullptr) return;
    for (int32_t y = 0; y < depthTarget_->height; ++y) {
        FillPixels(DepthRow(y), depthTarget_->width, 0xFFFFFFFFu);
    }
}

void DrawerAA::DrawLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const Pen& pen) {
    if (pixels_ == nullptr) return;
    Line(x0, y0, x1, y1, pen.colour, 0, DepthTest::kNone);
}

// Coordinates are not checked from here on, so callers clip both ends first. The tested forms need
// the depth target, and kLess the stamp target as well.
void DrawerAA::Line(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t c, uint32_t depth,
                    DepthTest test) {
    switch (test) {
        case DepthTest::kNone:
            TestedLine<DepthTest::kNone>(x0, y0, x1, y1, c, depth);
            break;
        case DepthTest::kLess:
            TestedLine<DepthTest::kLess>(x0, y0, x1, y1, c, depth);
            break;
        case DepthTest::kLessEqual:
            TestedLine<DepthTest::kLessEqual>(x0, y0, x1, y1, c, depth);
            break;
    }
}

template <DrawerAA::DepthTest kTest>
void DrawerAA::TestedLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t c,
                          uint32_t depth) {
    const uint16_t stamp = primitiveCount_;
    // Bases and strides held locally: a pixel write could otherwise change
    // a stride as far as the compiler knows, and every pixel would reload it.
    auto* const pixelBase = reinterpret_cast<uint8_t*>(pixels_);
    const int64_t pixelStride = stride_;
    uint8_t* depthBase = nullptr;
    uint8_t* stampBase = nullptr;
    int64_t depthStride = 0, stampStride = 0;
    // Buffers that the test does not use keep a null base and a zero stride, so stepping rows
    // leaves them null and plot does not touch them.
    if constexpr (kTest != DepthTest::kNone) {
        depthBase = reinterpret_cast<uint8_t*>(depthTarget_->pixels);
        depthStride = depthTarget_->stride;
        if constexpr (kTest == DepthTest::kLess) {
            stampBase = reinterpret_cast<uint8_t*>(stampTarget_->pixels);
            stampStride = stampTarget_->stride;
        }
    }
    // A row of the three buffers; the walks below step it a row down at a
    // time instead of working out three row addresses for every pixel.
    struct RowAt {
        uint8_t* pixels;
        uint8_t* depths;
        uint8_t* stamps;
    };
    auto rowAt = [&](int32_t y) {
        return RowAt{pixelBase + y * pixelStride, depthBase + y * depthStride,
                     stampBase + y * stampStride};
    };
    auto down = [&](const RowAt& r) {
        return RowAt{r.pixels + pixelStride, r.depths + depthStride, r.stamps + stampStride};
    };
    // The pixel takes c; weight < 0 marks a full pixel, else a blend.
    auto plot = [&](const RowAt& r, int32_t x, int32_t w) {
        uint32_t& p = reinterpret_cast<uint32_t*>(r.pixels)[x];
        if constexpr (kTest != DepthTest::kNone) {
            uint32_t& z = reinterpret_cast<uint32_t*>(r.depths)[x];
            bool pass = depth <= z;
            if constexpr (kTest == DepthTest::kLess) {
                // A pixel with the current stamp belongs to the primitive in progress, so its
                // border may replace it whatever the depths. Elsewhere a full pixel must be
                // strictly nearer, while a blended one may also be equal.
                const uint16_t own = reinterpret_cast<uint16_t*>(r.stamps)[x];
                pass = own == stamp || (w < 0 ? depth < z : depth <= z);
            }
            if (!pass) return;
            // Depth is taken even at weight 0. The stamp is left alone: lines read stamps, spans
            // write them.
            z = depth;
        }
        // A blend by weight 0 leaves the pixel as it is.
        if (w < 0) {
            p = c;
        } else if (w != 0) {
            p = BlendTowards(p, c, w);
        }
    };
    // From here on y does not decrease, so rows are stepped downwards and only x needs a sign.
    if (y0 > y1) {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    const int32_t dx = x1 - x0, dy = y1 - y0, adx = std::abs(dx);
    const int32_t sx = dx < 0 ? -1 : 1;
    RowAt row = rowAt(y0);
    plot(row, x0, -1);
    if (dy == 0) {
        for (int32_t k = 1; k <= adx; ++k) plot(row, x0 + k * sx, -1);
        return;
    }
    // Verticals must leave before the slope code: with slope 0, next would equal f on each row,
    // which the test there takes for a wrap.
    if (dx == 0) {
        // The end pixel is left to the next segment.
        for (int32_t y = y0 + 1; y < y1; ++y) {
            row = down(row);
            plot(row, x0, -1);
        }
        return;
    }
    // An exact diagonal has slope 65536, which 16 bits would turn into 0, so it is walked
    // separately with full pixels.
    if (adx == dy) {
        for (int32_t k = 1; k <= dy; ++k) {
            row = down(row);
            plot(row, x0 + k * sx, -1);
        }
        return;
    }
    // The fraction accumulator wraps at 65536 by design: a wrap is a step on
    // the minor axis.
    uint16_t f = 0;
    int32_t x = x0;
    if (dy > adx) {
        // The x advance per row in 1/65536 pixel. For dx = 2, dy = 4 it is 32768: in row 1 w is
        // 128, giving weights 127 at x0 and 128 at x0 + 1; in row 2 f wraps to 0, x steps, and the
        // pixel gets 255 while its neighbour keeps its colour.
        const auto slope = static_cast<uint16_t>((static_cast<uint32_t>(adx) << 16) / dy);
        for (int32_t k = 1; k < dy; ++k) {
            row = down(row);
            const auto next = static_cast<uint16_t>(f + slope);
            if (next <= f) x += sx;
            f = next;
            const int32_t w = f >> 8;
            plot(row, x, 255 - w);
            // The neighbour cannot pass x1: with k < dy and the slope rounded down, x has moved at
            // most adx - 1 pixels.
            plot(row, x + sx, w);
        }
    } else {
        const auto slope = static_cast<uint16_t>((static_cast<uint32_t>(dy) << 16) / adx);
        for (int32_t k = 1; k < adx; ++k) {
            x += sx;
            const auto next = static_cast<uint16_t>(f + slope);
            // A 16-bit sum is smaller than one of its addends just when it has wrapped, and a wrap
            // here means one row down.
            if (next < slope) row = down(row);
            f = next;
            const int32_t w = f >> 8;
            plot(row, x, 255 - w);
            plot(down(row), x, w);
        }
    }
    // The loops stop one step short of the end, so this row is worked out from y1 and not taken
    // from the walk.
    plot(rowAt(y1), x1, -1);
}

void DrawerAA::ClippedLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colour,
                           uint32_t depth) {
    if (ClipSegmentToBounds(Bounds(), x0, y0, x1, y1))
        Line(x0, y0, x1, y1, colour, depth, lineTest_);
}

// xa and xb are inclusive, ordered and already inside the target. Both tested forms write stamps,
// so either needs the depth and stamp targets.
void DrawerAA::Span(int32_t y, int32_t xa, int32_t xb, DepthTest test) {
    uint32_t* row = Row(y);
    if (test == DepthTest::kNone) {
        FillPixels(row + xa, xb - xa + 1, fillColour_);
        return;
    }
    if (test == DepthTest::kLess) {
        TestedSpan<true>(row, DepthRow(y), StampRow(y), xa, xb, fillColour_, fillDepth_,
                         primitiveCount_);
    } else {
        TestedSpan<false>(row, DepthRow(y), StampRow(y), xa, xb, fillColour_, fillDepth_,
                          primitiveCount_);
    }
}

void DrawerAA::FillConvexPolygon(const int32_t* points, int32_t n, const FillStyle& style) {
    if (!CanDraw()) return;
    FillConvex(points, n, style, DepthTest::kNone, DepthTest::kNone);
}

// Scans the edges into two x values per row, joins them with spans, then draws the border. There
// is room for one pair per row, hence the need for convexity. The ring repeats its first point, so
// n points make n - 1 edges.
void DrawerAA::FillConvex(const int32_t* points, int32_t n, const FillStyle& style, DepthTest spans,
                          DepthTest lines) {
    ++primitiveCount_;
    fillColour_ = style.fillColour;
    fillDepth_ = style.depth;
    const int32_t last = height_ - 1;
    for (int32_t k = 0; k + 1 < n; ++k) {
        const int32_t* p = points + 2 * k;
        const int32_t x0 = p[0], y0 = p[1], x1 = p[2], y1 = p[3];
        if (y0 == y1) continue;
        // Start points suffice for the row range, since each vertex of a closed ring starts an
        // edge. Clamping keeps the table indices valid.
        maxRow_ = std::min(std::max(maxRow_, y0), last);
        minRow_ = std::max(std::min(minRow_, y0), 0);
        const int32_t r0 = std::clamp(y0, 0, last), r1 = std::clamp(y1, 0, last);
        const int side0 = y0 < 0 ? -1 : (y0 > last ? 1 : 0);
        const int side1 = y1 < 0 ? -1 : (y1 > last ? 1 : 0);
        if ((side0 != 0 && side0 == side1) || r0 == r1) continue;
        // Edges going up write the left table upwards, edges going down the
        // right table downwards; a convex ring gives every row one of each.
        const bool up = r0 > r1;
        std::vector<int32_t>& table = up ? leftX_ : rightX_;
        const int32_t step = up ? -1 : 1;
        int64_t count = std::abs(int64_t{y1} - y0);
        const int64_t xs = int64_t{x0} * 65536, xe = int64_t{x1} * 65536;
        const int64_t slope = (xe - xs) / count;
        int64_t x = xs;
        // Rows outside the target are skipped with one multiplication. An edge from (10, -4) to
        // (20, 6) has slope 1.0 and count 10; cutStart 4 moves x to 14 at row 0, and the remaining
        // 6 steps reach 20 at row 6.
        const int64_t cutStart = std::abs(int64_t{y0} - r0), cutEnd = std::abs(int64_t{y1} - r1);
        x += slope * cutStart;
        count -= cutStart + cutEnd;
        int32_t row = r0;
        table[row] = Saturated(x);
        for (int64_t i = 0; i < count; ++i) {
            x += slope;
            row += step;
            table[row] = Saturated(x);
        }
    }
    for (int32_t r = maxRow_; r >= minRow_; --r) {
        const int32_t xa = RoundFixed(leftX_[r]), xb = RoundFixed(rightX_[r]);
        if (xa == xb) continue;  // the border covers it
        // Without this check the clamp would pull a span lying wholly beside the target onto its
        // first or last column.
        if ((xa < 0 && xb < 0) || (xa >= width_ && xb >= width_)) continue;
        const int32_t a = std::clamp(xa, 0, width_ - 1), b = std::clamp(xb, 0, width_ - 1);
        // The ring's direction decides which table holds the smaller x, hence min and max.
        Span(r, std::min(a, b), std::max(a, b), spans);
    }
    // Restores the empty range that the next convex fill starts from.
    maxRow_ = 0;
    minRow_ = height_;
    const DepthTest saved = lineTest_;
    lineTest_ = lines;
    // The border follows the spans so that its blended pixels mix with the fill already there.
    for (int32_t k = 0; k + 1 < n; ++k) {
        int32_t x0 = points[2 * k], y0 = points[2 * k + 1];
        int32_t x1 = points[2 * k + 2], y1 = points[2 * k + 3];
        if (ClipSegmentToBounds(Bounds(), x0, y0, x1, y1) &&
            !IsOnClipBorder(Bounds(), x0, y0, x1, y1)) {
            Line(x0, y0, x1, y1, style.border.colour, style.border.depth, lines);
        }
    }
    lineTest_ = saved;
}

bool DrawerAA::FillPolygon(const PointListSet& set, const FillStyle& style, int32_t,
                           const int32_t*) {
    FillRings(set, style);
    return true;
}

void DrawerAA::FillRings(const PointListSet& set, const FillStyle& style) {
    if (!CanDraw()) return;
    FillRingsWith(set, style, DepthTest::kNone, DepthTest::kNone, true);
}

// Clips the rings into clipped_, paints the spans between their crossings and then follows the
// clipped rings for the border. Gather must precede TakeSpans, which hands out what was gathered.
void DrawerAA::FillRingsWith(const PointListSet& set, const FillStyle& style, DepthTest spans,
                             DepthTest lines, bool borderAlways) {
    fillColour_ = style.fillColour;
    fillDepth_ = style.depth;
    if (set.count <= 0) return;
    // Must be large enough beforehand, because the clip gets a bare pointer and cannot grow the
    // vector. It is not shrunk, so later fills reuse the storage.
    if (clipped_.size() < static_cast<size_t>(set.count)) clipped_.resize(set.count);
    const int32_t kept = ClipRingsToBounds(Bounds(), set, clipped_.data());
    if (kept == 0) return;
    ++primitiveCount_;
    crossings_.Gather(clipped_.data(), kept);
    crossings_.TakeSpans(
        [&](int32_t row, int32_t xa, int32_t xb) { Span(row, xa, xb, spans); });
    // The width merely switches the border on or off, as the line stays one pixel wide;
    // borderAlways draws it even at width 0.
    if (!borderAlways && style.border.width == 0) return;
    for (int32_t r = 0; r < kept; ++r) {
        const int32_t* p = clipped_[r].points;
        for (int32_t k = 0; k + 1 < clipped_[r].count; ++k, p += 2) {
            int32_t x0 = p[0], y0 = p[1], x1 = p[2], y1 = p[3];
            // The rings are already cut here, so sides made by the clip lie on its border and get
            // no outline.
            if (IsOnClipBorder(Bounds(), x0, y0, x1, y1)) continue;
            if (ClipSegmentToBounds(Bounds(), x0, y0, x1, y1)) {
                Line(x0, y0, x1, y1, style.border.colour, style.border.depth, lines);
            }
        }
    }
}

void DrawerAA::DrawBitmap(int32_t x, int32_t y, const ImageView* image) {
    if (pixels_ == nullptr) return;
    BlitImage(*target_, Bounds(), x, y, image);
}

// Needs a preceding PrepareDots on shapes_. NextDot runs even for a stamp outside the target, or
// the later ones would land in the wrong place.
void DrawerAA::StampDecorationImage(int32_t count) {
    if (pixels_ == nullptr) return;
    const int32_t size = shapes_.DotSize();
    const uint32_t* image = shapes_.DotImage();
    for (int32_t n = 0; n < count; ++n) {
        const int32_t left = shapes_.DotLeft(), top = shapes_.DotTop();
        if (left + size > 0 && top + size > 0 && left < width_ && top < height_) {
            for (int32_t j = std::max(0, -top); j < size && top + j < height_; ++j) {
                uint32_t* row = Row(top + j);
                for (int32_t i = std::max(0, -left); i < size && left + i < width_; ++i) {
                    const uint32_t s = image[j * size + i];
                    // Scales alpha so that 255 gives exactly 65536, that is 1.0; 128 gives 32896.
                    const int64_t a = int64_t{s >> 24} * 65536 / 255;
                    if (a == 0) continue;
                    uint32_t& p = row[left + i];
                    uint32_t out = p & 0xFF000000u;
                    for (int shift = 0; shift < 24; shift += 8) {
                        const int64_t pc = (p >> shift) & 0xFF, sc = (s >> shift) & 0xFF;
                        // Moves pc towards sc by a / 65536. With pc = 100, sc = 200 and a = 32896
                        // the shifted product is 50, giving 150; a = 65536 gives sc itself.
                        const int64_t v = pc + (((sc - pc) * 65536 * a + 0x8000) >> 32);
                        out |= static_cast<uint32_t>(v & 0xFF) << shift;
                    }
                    p = out;
                }
            }
        }
        shapes_.NextDot();
    }
}

void DrawerAA::DrawDecorations(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const Pen& pen,
                               int32_t size, bool stripesBeforeArrowheads, bool blackWhiteStripes,
                               const FillStyle& base) {
    int32_t count = 0;
    // The builder returns null after its last ring. FillShape is virtual, so a derived drawer can
    // fill the same rings its own way.
    auto drain = [&](auto next) {
        while (const int32_t* ring = (shapes_.*next)(&count)) FillShape(ring, count, base);
    };
    if (pen.dots) {
        const int32_t n = shapes_.PrepareDots(x0, y0, x1, y1, size, pen.colour, pen.outlineColour);
        // A positive count stamps the prepared image, 0 falls back to dots filled as polygons, and
        // a negative count draws nothing.
        if (n > 0) {
            StampDecorationImage(n);
        } else if (n == 0) {
            shapes_.PrepareRoundDots(x0, y0, x1, y1, size);
            drain(&LineShapeBuilder::NextRoundDot);
        }
        return;
    }
    if (pen.squares) {
        shapes_.PrepareSquares(x0, y0, x1, y1, size);
        drain(&LineShapeBuilder::NextSquare);
        return;
    }
    if (pen.dashes) {
        shapes_.PrepareDashes(x0, y0, x1, y1, size);
        drain(&LineShapeBuilder::NextDash);
        return;
    }
    if (pen.arrowheads && !(stripesBeforeArrowheads && pen.stripes)) {
        shapes_.PrepareArrowheads(x0, y0, x1, y1, size);
        drain(&LineShapeBuilder::NextArrowhead);
        return;
    }
    // Reached with no flag set too, so callers check beforehand that a decoration is wanted.
    shapes_.PrepareStripes(x0, y0, x1, y1, size);
    FillStyle style = base;
    for (int32_t i = 0; const int32_t* ring = shapes_.NextStripe(&count); ++i) {
        uint32_t colour = (i % 2 == 0) ? pen.colour : pen.outlineColour;
        if (blackWhiteStripes) {
            // Read after NextStripe has taken the current stripe, so 0 means this is the last one.
            // Four stripes come out black, white, black, black.
            const bool lastOne = shapes_.StripesLeft() == 0;
            colour = (i % 2 == 0 || lastOne) ? 0xFF000000u : 0xFFFFFFFFu;
        }
        style.fillColour = colour;
        style.border.colour = colour;
        FillShape(ring, count, style);
    }
}

void DrawerAA::DrawPolyline(const PointList& list, const Pen& pen, int32_t, const int32_t*) {
    if (!CanDraw()) return;
    ++primitiveCount_;
    const int32_t w = pen.width < 2 ? 1 : pen.width;
    const bool decorated = pen.dots || pen.squares || pen.dashes || pen.arrowheads || pen.stripes;
    FillStyle style;
    style.fillColour = pen.colour;
    style.border.colour = pen.outlineColour;
    style.depth = pen.depth;
    // Widths 2 to 5 share half-width 2; 6 gives 3.
    const int32_t half = std::max(w / 2, 2);
    const int32_t* p = list.points;
    for (int32_t k = 0; k + 1 < list.count; ++k, p += 2) {
        int32_t x0 = p[0], y0 = p[1], x1 = p[2], y1 = p[3];
        if (!ClipSegmentToBounds(Bounds(), x0, y0, x1, y1)) continue;
        if (decorated) {
            style.border.depth = pen.depth;
            DrawDecorations(x0, y0, x1, y1, pen, w, false, false, style);
        } else if (w == 1) {
            Line(x0, y0, x1, y1, pen.colour, pen.depth, DepthTest::kNone);
        } else if (k + 2 == list.count && pen.arrowEnd && (x0 != x1 || y0 != y1)) {
            // A segment that clipping has shrunk to a point has no direction for an arrow and
            // takes the plain outline below.
            int32_t n = 0;
            const int32_t* triangle = nullptr;
            const int32_t* body = nullptr;
            shapes_.SegmentOutlineArrowEnd(x0, y0, x1, y1, half, &n, &triangle, &body);
            style.border.depth = pen.depth;
            // 4 and 6 count the repeated closing point, so these rings have three and five edges.
            if (triangle != nullptr) FillConvexPolygon(triangle, 4, style);
            if (body != nullptr) FillConvexPolygon(body, 6, style);
        } else {
            int32_t n = 0;
            style.border.depth = pen.depth + 128;
            if (const int32_t* ring = shapes_.SegmentOutline(x0, y0, x1, y1, half, &n)) {
                FillConvexPolygon(ring, n, style);
            }
        }
    }
}

// A midpoint walk over one octant, each step mirrored into four spans. For r = 3 the half-widths
// are 3 at row 0, then 1 at rows +-3 and 3 at rows +-1, then 2 at rows +-2.
void DrawerAA::FillCircle(int32_t cx, int32_t cy, int32_t r, const FillStyle& style) {
    if (!CanDraw()) return;
    const ClipBounds clip = Bounds();
    auto span = [&](int32_t y, int32_t xa, int32_t xb) {
        if (y < clip.yMin || y > clip.yMax) return;
        xa = std::max(xa, clip.xMin);
        xb = std::min(xb, clip.xMax);
        if (xa <= xb) Line(xa, y, xb, y, style.fillColour, style.depth, lineTest_);
    };
    span(cy, cx - r, cx + r);
    int32_t x = 0, y = r, d = 1 - r;
    while (y > x) {
        // Both next and the change of d use the old d, x and y, so none of them may be updated
        // earlier.
        const int32_t next = d >= 0 ? y - 1 : y;
        d += d < 0 ? 2 * x + 3 : 2 * x + 5 - 2 * y;
        y = next;
        ++x;
        span(cy + y, cx - x, cx + x);
        span(cy - y, cx - x, cx + x);
        span(cy + x, cx - y, cx + y);
        span(cy - x, cx - y, cx + y);
    }
    // Drawn last and by the same walk, so the outline lands on the ends of the spans.
    DrawCircle(cx, cy, r, &style.border.colour);
}

// Starts from the four axis points and mirrors each further step into eight. For r = 3 the steps
// are (1, 3) and (2, 2), where x meets y and the loop ends.
void DrawerAA::DrawCircle(int32_t cx, int32_t cy, int32_t r, const uint32_t* colour) {
    if (pixels_ == nullptr) return;
    const uint32_t c = *colour;
    const ClipBounds clip = Bounds();
    auto put = [&](int32_t x, int32_t y) {
        if (x >= clip.xMin && x <= clip.xMax && y >= clip.yMin && y <= clip.yMax) {
            Row(y)[x] = c;
        }
    };
    put(cx, cy + r);
    put(cx, cy - r);
    put(cx + r, cy);
    put(cx - r, cy);
    int32_t x = 0, y = r, d = 1 - r;
    while (x < y) {
        const int32_t yn = d >= 0 ? y - 1 : y;
        for (int32_t sxs : {-1, 1}) {
            for (int32_t sys : {-1, 1}) {
                put(cx + sxs * (x + 1), cy + sys * yn);
                put(cx + sxs * yn, cy + sys * (x + 1));
            }
        }
        d += d < 0 ? 2 * x + 3 : 2 * x + 5 - 2 * y;
        y = yn;
        ++x;
    }
}

void DrawerAA::FillRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const uint32_t* colour) {
    if (pixels_ == nullptr) return;
    const ClipBounds clip = Bounds();
    x0 = std::max(x0, clip.xMin);
    x1 = std::min(x1, clip.xMax);
    y0 = std::max(y0, clip.yMin);
    y1 = std::min(y1, clip.yMax);
    // A rectangle that misses the clip has crossed limits by now.
    if (y1 < y0 || x1 < x0) return;
    // Both ends are inclusive, hence the + 1: columns 2 to 5 are four pixels.
    for (int32_t y = y0; y <= y1; ++y) FillPixels(Row(y) + x0, x1 - x0 + 1, *colour);
}

void DrawerAA::DrawRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const uint32_t* colour) {
    if (pixels_ == nullptr) return;
    const ClipBounds clip = Bounds();
    x0 = std::max(x0, clip.xMin);
    x1 = std::min(x1, clip.xMax);
    y0 = std::max(y0, clip.yMin);
    y1 = std::min(y1, clip.yMax);
    // Read before the test for an empty rectangle, so colour must point to a value even when
    // nothing is drawn.
    const uint32_t c = *colour;
    if (x1 >= x0 && y1 >= y0) {
        FillPixels(Row(y0) + x0, x1 - x0 + 1, c);
        FillPixels(Row(y1) + x0, x1 - x0 + 1, c);
        for (int32_t y = y0; y <= y1; ++y) {
            Row(y)[x0] = c;
            Row(y)[x1] = c;
        }
    }
}
