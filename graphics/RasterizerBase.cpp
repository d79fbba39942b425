/*
 * Draws lines, thick lines, circles, rectangles and polylines by reducing them to clipped single
 * lines, pixels and spans. A thick line is a cross-section swept along its length, each position
 * drawn as a thin line whose end colours become the two edges. Polylines feed their segments to
 * the line routines one at a time. Circles and rectangles take no colour argument and use the one
 * last given to SetColour, so it must be set before them, whereas lines receive their colours as
 * arguments. The Auto forms only settle the edge colour and pass the call on.
 */
#include "graphics/RasterizerBase.h"

#include <algorithm>
#include <cstdlib>

#include "graphics/PointList.h"

namespace {

// Zero and negative widths become 1, and the upper limit bounds how long a cross-section can get.
int32_t ClampWidth(int32_t width) { return std::clamp(width, int32_t{1}, kMaxLineWidth); }

// Calls segment(x0, y0, x1, y1) for every segment of every list of set.
template <typename Segment>
void ForEachSegment(const PointListSet& set, bool closed, Segment segment) {
    // Points are stored as x, y pairs, so point k sits at p[2 * k]. Null or empty lists are
    // skipped without ending the walk over the others.
    for (int32_t l = 0; l < set.count; ++l) {
        const PointList* list = set.lists != nullptr ? set.lists[l] : nullptr;
        if (list == nullptr || list->points == nullptr || list->count <= 0) continue;
        const int32_t* p = list->points;
        // Four points give three segments here; a single point gives none.
        for (int32_t k = 0; k + 1 < list->count; ++k) {
            segment(p[2 * k], p[2 * k + 1], p[2 * k + 2], p[2 * k + 3]);
        }
        // The closing segment runs from the last point back to the first. A closed list of one
        // point therefore yields one zero-length segment, and a closed list of two retraces its
        // only segment.
        if (closed) {
            const int32_t last = list->count - 1;
            segment(p[2 * last], p[2 * last + 1], p[0], p[1]);
        }
    }
}

// Moves a cross-section (P, Q) along the line until P reaches r on the main
// axis a, with a Bresenham walk that steps the minor axis b when its decision
// is >= 0; draw() runs after the minor move of a diagonal step and after
// every main move. Cross-sections keep their extent along a, so the steps
// whose sections lie wholly before the clip range [clipMin, clipMax] are
// jumped over in closed form (after k main steps the walk has made
// floor((2 * minor * k + major) / (2 * major)) minor moves), and the walk
// stops once the sections have passed it: far lines cost what their visible
// part costs, with the same pixels.
template <typename Draw>
void SweepAlong(int32_t& pa, int32_t& qa, int32_t& pb, int32_t& qb, int32_t ra, int32_t sa,
                int32_t sb, int64_t major, int64_t minor, int32_t clipMin, int32_t clipMax,
                Draw draw) {
    // R was shifted together with P, so this equals major, the number of main steps in the whole
    // line.
    const int64_t total = std::llabs(int64_t{ra} - pa);
    int64_t d = 2 * minor - major;
    const int32_t lo = std::min(pa, qa), hi = std::max(pa, qa);
    // The jump stops one step short of visibility: with hi = -100, clipMin = 0 and sa = 1 it is 99
    // steps, leaving hi at -1. Clamping to total keeps P from passing R, which would make the loop
    // below miss its end condition.
    const int64_t skip = std::clamp<int64_t>(
        sa > 0 ? int64_t{clipMin} - hi - 1 : int64_t{lo} - clipMax - 1, 0, total);
    if (skip > 0) {
        // 2 * minor * skip can need more than 64 bits when the coordinates span the full int32_t
        // range. The division below is by a nonzero major, since skip > 0 implies total > 0.
        const __int128 advance = __int128{2} * minor * skip;
        const auto m = static_cast<int64_t>((advance + major) / (__int128{2} * major));
        pa = static_cast<int32_t>(pa + sa * skip);
        qa = static_cast<int32_t>(qa + sa * skip);
        pb = static_cast<int32_t>(pb + sb * m);
        qb = static_cast<int32_t>(qb + sb * m);
        // Restores the decision value that the walk would hold at this point. For major = 10,
        // minor = 4, skip = 5: advance = 40, m = 50 / 20 = 2 and d = -2 + 40 - 40 = -2, the same
        // as stepping five times.
        d = static_cast<int64_t>(d + advance - __int128{2} * major * m);
    }
    // The end test is for equality, so sa has to point from P towards R.
    while (pa != ra) {
        if (d >= 0) {
            pb += sb, qb += sb;
            // Drawing between the minor and the main move fills the corner that a diagonal step
            // would otherwise leave open.
            draw();
            d -= 2 * major;
        }
        pa += sa, qa += sa;
        d += 2 * minor;
        draw();
        // Sections move one way along the main axis, so once one has wholly passed the clip range
        // no later one can return to it.
        if (sa > 0 ? std::min(pa, qa) > clipMax : std::max(pa, qa) < clipMin) break;
    }
}

// Sweeps a thick line. First the cross-section: from the start point, P and
// Q walk apart perpendicular to the line (a Bresenham walk whose straight
// steps cost mainCost and whose extra diagonal moves cost 1) until the budget
// is spent; R, the end point, moves with P. Then P and Q move together along
// the line towards R, drawing the first cross-section and every one after,
// so diagonal steps leave no holes.
template <typename Draw>
void SweepThickLine(const ClipBounds& clip, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                    int32_t budget, int32_t mainCost, Draw draw) {
    // Differences are held in 64 bits because int32_t ends can be further apart than int32_t can
    // hold.
    const int64_t dx = int64_t{x1} - x0, dy = int64_t{y1} - y0;
    const int64_t adx = std::llabs(dx), ady = std::llabs(dy);
    // Together t and v send P towards (dy, -dx) and Q the opposite way. P thus stays on the same
    // side with respect to the line's direction, and exchanging the line's ends exchanges the
    // sides of P and Q.
    const int32_t t = dy >= 0 ? 1 : -1;
    const int32_t v = dx > 0 ? -1 : 1;
    int32_t px = x0, py = y0, qx = x0, qy = y0, rx = x1, ry = y1;
    const bool steep = 2 * adx < 2 * ady;
    const int64_t major = std::max(adx, ady), minor = std::min(adx, ady);
    int64_t e = 2 * minor - major;
    // The budget is tested before a step is charged, so the last step may overrun it. For a
    // horizontal line with budget 2 and mainCost 1, c goes 0, 1, 2, 3 and P and Q end three rows
    // either side of the line.
    for (int32_t c = 0; c <= budget;) {
        if (e >= 0) {
            if (steep) {
                py += v, ry += v, qy -= v;
            } else {
                px += t, rx += t, qx -= t;
            }
            e -= 2 * major;
            c += 1;
            // The budget can run out on the extra move alone, which leaves out the straight step
            // that would follow it.
            if (c > budget) break;
        }
        c += mainCost;
        e += 2 * minor;
        if (steep) {
            px += t, rx += t, qx -= t;
        } else {
            py += v, ry += v, qy -= v;
        }
    }
    // Captures the corners by reference: SweepAlong changes these same variables, so each call
    // draws the section where it currently stands.
    auto section = [&] { draw(px, py, qx, qy); };
    // SweepAlong draws only after it has moved, so the starting section is drawn here. For a
    // zero-length line it is the only one.
    section();
    const int32_t sx = dx >= 0 ? 1 : -1;
    // An exact diagonal goes to the else branch and is swept along y, although the cross-section
    // walk above treated it as not steep. Either axis serves there, as major equals minor.
    if (2 * ady < 2 * adx) {
        SweepAlong(px, qx, py, qy, rx, sx, t, adx, ady, clip.xMin, clip.xMax, section);
    } else {
        SweepAlong(py, qy, px, qx, ry, t, sx, ady, adx, clip.yMin, clip.yMax, section);
    }
}

}  // namespace

// Rows y0 to y1 are both included, and y0 > y1 draws nothing. Only the rows are limited here; each
// row's columns are clipped by DrawLine.
void RasterizerBase::FillRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colour) {
    // Rows outside the clip bounds would be rejected one by one.
    for (int32_t y = std::max(y0, clip_.yMin), last = std::min(y1, clip_.yMax); y <= last; ++y) {
        DrawLine(x0, y, x1, y, colour, colour);
    }
}

// Returns 1 when ClipSegment accepts the segment and it is drawn, 0 when it is rejected and
// nothing is drawn. The unclipped form is reached only after that test.
int RasterizerBase::DrawLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colour,
                             uint32_t endColour) {
    if (!ClipSegment(clip_, x0, y0, x1, y1)) return 0;
    DrawLineUnclipped(x0, y0, x1, y1, colour, endColour);
    return 1;
}

// Follows the same clip-then-draw order and return values as DrawLine, with one depth value for
// the whole line.
int RasterizerBase::DrawLineDepth(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colour,
                                  uint32_t endColour, uint8_t depth) {
    if (!ClipSegment(clip_, x0, y0, x1, y1)) return 0;
    DrawLineDepthUnclipped(x0, y0, x1, y1, colour, endColour, depth);
    return 1;
}

// As DrawLineDepth, but with a separate colour for each end; the thick two-edge lines use it to
// colour their two sides differently.
int RasterizerBase::DrawLineTwoEnds(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colour,
                                    uint32_t startColour, uint32_t endColour, uint8_t depth) {
    if (!ClipSegment(clip_, x0, y0, x1, y1)) return 0;
    DrawLineTwoEndsUnclipped(x0, y0, x1, y1, colour, startColour, endColour, depth);
    return 1;
}

// Width 1 goes straight to DrawLine and ignores roundCaps. Wider lines sweep a section built from
// half the width with straight steps costing 1, so width 5 gives a budget of 2.
void RasterizerBase::DrawThickLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t width,
                                   uint32_t colour, uint32_t edgeColour, uint8_t roundCaps) {
    if (width == 1) {
        DrawLine(x0, y0, x1, y1, colour, edgeColour);
        return;
    }
    const int32_t half = ClampWidth(width) >> 1;
    if (roundCaps) {
        // Each cap is a disc in the edge colour with a disc one pixel smaller on top, which leaves
        // a rim. Both must come before the sweep, so that the body covers the part of the rim
        // lying inside the line. The current colour is left at colour.
        SetColour(edgeColour);
        FillCircle(x0, y0, half);
        FillCircle(x1, y1, half);
        SetColour(colour);
        FillCircle(x0, y0, half - 1);
        FillCircle(x1, y1, half - 1);
    }
    SweepThickLine(clip_, x0, y0, x1, y1, half, 1,
                   [&](int32_t px, int32_t py, int32_t qx, int32_t qy) {
                       DrawLine(px, py, qx, qy, colour, edgeColour);
                   });
}

// The budget here is the full width with straight steps costing 2, so an extra diagonal move
// counts as half a straight step, a finer measure than in DrawThickLine. For a horizontal line of
// width 5, c goes 0, 2, 4, 6, which is three steps to each side.
void RasterizerBase::DrawThickLineDepth(int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                                        int32_t width, uint32_t colour, uint32_t edgeColour,
                                        uint8_t depth, uint8_t roundCaps) {
    if (width == 1) {
        SetColour(colour);
        DrawLineDepth(x0, y0, x1, y1, colour, edgeColour, depth);
        return;
    }
    const int32_t w = ClampWidth(width);
    if (roundCaps) {
        // The rim lies 64 behind, wrapping like the far end pixel of a line.
        const uint32_t rimDepth = (depth + 64u) & 0xFF;
        // With depth 200 the rim gets 264 & 0xFF = 8. The inner discs follow at the line's own
        // depth, with radius (w - 2) >> 1: for w = 5 that is 1 inside a rim disc of radius 2.
        SetColour(edgeColour);
        FillCircleDepth(x0, y0, w >> 1, rimDepth);
        FillCircleDepth(x1, y1, w >> 1, rimDepth);
        SetColour(colour);
        FillCircleDepth(x0, y0, (w - 2) >> 1, depth);
        FillCircleDepth(x1, y1, (w - 2) >> 1, depth);
    }
    SweepThickLine(clip_, x0, y0, x1, y1, w, 2,
                   [&](int32_t px, int32_t py, int32_t qx, int32_t qy) {
                       DrawLineDepth(px, py, qx, qy, colour, edgeColour, depth);
                   });
}

void RasterizerBase::DrawThickLineAuto(int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                                       int32_t width, uint32_t colour, uint32_t edgeColour,
                                       uint8_t roundCaps) {
    // Under width 3 there is no room for an edge distinct from the body, so the line colour is
    // used throughout; kSameAsLineColour asks for the same at greater widths.
    if (width < 3 || edgeColour == kSameAsLineColour) edgeColour = colour;
    DrawThickLine(x0, y0, x1, y1, width, colour, edgeColour, roundCaps);
}

void RasterizerBase::DrawThickLineDepthAuto(int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                                            int32_t width, uint32_t colour, uint32_t edgeColour,
                                            uint8_t depth, uint8_t roundCaps) {
    if (width < 3 || edgeColour == kSameAsLineColour) edgeColour = colour;
    DrawThickLineDepth(x0, y0, x1, y1, width, colour, edgeColour, depth, roundCaps);
}

// The start edge colour goes to the P end of each section and the end edge colour to the Q end.
// For a line drawn left to right P is on the side of smaller y; drawing it right to left swaps the
// two colours. There are no round caps in this form.
void RasterizerBase::DrawThickLineTwoEdges(int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                                           int32_t width, uint32_t colour, uint32_t startEdgeColour,
                                           uint32_t endEdgeColour, uint8_t depth) {
    if (width == 1) {
        SetColour(colour);
        DrawLineTwoEnds(x0, y0, x1, y1, colour, startEdgeColour, endEdgeColour, depth);
        return;
    }
    SweepThickLine(clip_, x0, y0, x1, y1, ClampWidth(width), 2,
                   [&](int32_t px, int32_t py, int32_t qx, int32_t qy) {
                       DrawLineTwoEnds(px, py, qx, qy, colour, startEdgeColour, endEdgeColour,
                                       depth);
                   });
}

// The bounds are summed in 64 bits, so a large radius or centre cannot wrap and appear to fit. A
// circle that just touches the clip border still counts as inside.
void RasterizerBase::DrawCircle(int32_t x, int32_t y, int32_t radius) {
    // A negative radius turns the box inside out: such circles take the
    // clipped form.
    const bool inside = radius >= 0 && int64_t{x} - radius >= clip_.xMin &&
                        int64_t{x} + radius <= clip_.xMax && int64_t{y} - radius >= clip_.yMin &&
                        int64_t{y} + radius <= clip_.yMax;
    if (inside) {
        DrawCircleUnclipped(x, y, radius);
    } else {
        DrawCircleClipped(x, y, radius);
    }
}

// Draws the four axis points directly, then mirrors each offset pair from WalkCircle into all
// eight octants. It makes no bounds test of its own and leaves that to SetPixel.
void RasterizerBase::DrawCircleClipped(int32_t x, int32_t y, int32_t radius) {
    SetPixel(x, y + radius);
    SetPixel(x, y - radius);
    SetPixel(x + radius, y);
    SetPixel(x - radius, y);
    WalkCircle(radius, [&](int32_t i, int32_t yo) {
        SetPixel(x + i, y + yo);
        SetPixel(x - i, y + yo);
        SetPixel(x + i, y - yo);
        SetPixel(x - i, y - yo);
        SetPixel(x + yo, y + i);
        SetPixel(x - yo, y + i);
        SetPixel(x + yo, y - i);
        SetPixel(x - yo, y - i);
    });
}

// Fills by rows: the two poles as single pixels, the middle row as the widest span, then four
// spans for each offset pair. Swapping i and yo covers both the flat and the steep octants.
void RasterizerBase::FillCircle(int32_t x, int32_t y, int32_t radius) {
    SetPixel(x, y + radius);
    SetPixel(x, y - radius);
    HorizontalSpan(x - radius, x + radius, y);
    WalkCircle(radius, [&](int32_t i, int32_t yo) {
        HorizontalSpan(x - i, x + i, y + yo);
        HorizontalSpan(x - i, x + i, y - yo);
        HorizontalSpan(x - yo, x + yo, y + i);
        HorizontalSpan(x - yo, x + yo, y - i);
    });
}

void RasterizerBase::FillCircleDepth(int32_t x, int32_t y, int32_t radius, uint32_t depth) {
    // Spans take the depth as a byte while SetPixelDepth receives the full value, so the two agree
    // only for 0 .. 255. The thick-line caps keep to that range by masking the rim depth.
    const auto byte = static_cast<uint8_t>(depth);
    SetPixelDepth(x, y + radius, depth);
    SetPixelDepth(x, y - radius, depth);
    HorizontalSpanDepth(x - radius, x + radius, y, byte);
    WalkCircle(radius, [&](int32_t i, int32_t yo) {
        HorizontalSpanDepth(x - i, x + i, y + yo, byte);
        HorizontalSpanDepth(x - i, x + i, y - yo, byte);
        HorizontalSpanDepth(x - yo, x + yo, y + i, byte);
        HorizontalSpanDepth(x - yo, x + yo, y - i, byte);
    });
}

// The spans take their range first and the fixed coordinate last, so the sides pass y0, y1 and
// then x.
void RasterizerBase::DrawRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    VerticalSpan(y0, y1, x0);
    VerticalSpan(y0, y1, x1);
    HorizontalSpan(x0, x1, y0);
    HorizontalSpan(x0, x1, y1);
}

// Every segment gets the same pair of colours, and neighbouring segments both draw the point they
// share.
void RasterizerBase::DrawPolylines(const PointListSet& set, uint32_t colour, uint32_t endColour,
                                   uint8_t closed) {
    ForEachSegment(set, closed != 0, [&](int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
        DrawLine(x0, y0, x1, y1, colour, endColour);
    });
}

void RasterizerBase::DrawPolylinesDepth(const PointListSet& set, uint32_t colour,
                                        uint32_t endColour, uint8_t depth, uint8_t closed) {
    ForEachSegment(set, closed != 0, [&](int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
        DrawLineDepth(x0, y0, x1, y1, colour, endColour, depth);
    });
}

void RasterizerBase::DrawPolylinesTwoEnds(const PointListSet& set, uint32_t colour,
                                          uint32_t startColour, uint32_t endColour, uint8_t depth,
                                          uint8_t closed) {
    ForEachSegment(set, closed != 0, [&](int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
        DrawLineTwoEnds(x0, y0, x1, y1, colour, startColour, endColour, depth);
    });
}

// Finishes one list at a time, discs first and segments after, so a later list covers an earlier
// one where they cross. Since every point gets a disc, the two ends of an open list come out round
// as well.
void RasterizerBase::DrawThickPolylines(const PointListSet& set, int32_t width, uint32_t colour,
                                        uint32_t edgeColour, uint8_t closed) {
    if (width == 1) {
        DrawPolylines(set, colour, edgeColour, closed);
        return;
    }
    const int32_t w = ClampWidth(width);
    for (int32_t l = 0; l < set.count; ++l) {
        PointList* list = set.lists != nullptr ? set.lists[l] : nullptr;
        if (list == nullptr || list->points == nullptr) continue;
        // Round joins with a one-pixel rim, all before the list's segments.
        for (int32_t k = 0; k < list->count; ++k) {
            const int32_t x = list->points[2 * k], y = list->points[2 * k + 1];
            SetColour(edgeColour);
            FillCircle(x, y, w >> 1);
            SetColour(colour);
            FillCircle(x, y, (w - 2) >> 1);
        }
        // Wrapping the list in a set of one reuses ForEachSegment without starting on the next
        // list. Caps are turned off because the discs above already round the joins.
        PointList* one[1] = {list};
        const PointListSet single{1, one};
        ForEachSegment(single, closed != 0, [&](int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
            DrawThickLine(x0, y0, x1, y1, w, colour, edgeColour, 0);
        });
    }
}

// Unlike DrawThickPolylines this draws no discs at the points: each segment is swept on its own
// with its caps off.
void RasterizerBase::DrawThickPolylinesDepth(const PointListSet& set, int32_t width,
                                             uint32_t colour, uint32_t edgeColour, uint8_t depth,
                                             uint8_t closed) {
    if (width == 1) {
        SetColour(colour);
        DrawPolylinesDepth(set, colour, edgeColour, depth, closed);
        return;
    }
    const int32_t w = ClampWidth(width);
    ForEachSegment(set, closed != 0, [&](int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
        DrawThickLineDepth(x0, y0, x1, y1, w, colour, edgeColour, depth, 0);
    });
}

void RasterizerBase::DrawThickPolylinesAuto(const PointListSet& set, int32_t width, uint32_t colour,
                                            uint32_t edgeColour, uint8_t closed) {
    // The choice is made once for the whole set, so joins and segments agree on the edge colour.
    if (width < 3 || edgeColour == kSameAsLineColour) edgeColour = colour;
    DrawThickPolylines(set, width, colour, edgeColour, closed);
}

void RasterizerBase::DrawThickPolylinesDepthAuto(const PointListSet& set, int32_t width,
                                                 uint32_t colour, uint32_t edgeColour,
                                                 uint8_t depth, uint8_t closed) {
    if (width < 3 || edgeColour == kSameAsLineColour) edgeColour = colour;
    DrawThickPolylinesDepth(set, width, colour, edgeColour, depth, closed);
}

// Each segment assigns its edges by its own direction, so along a list traversed in order the
// start colour stays on one side through the turns. No joins are drawn between segments.
void RasterizerBase::DrawThickPolylinesTwoEdges(const PointListSet& set, int32_t width,
                                                uint32_t colour, uint32_t startEdgeColour,
                                                uint32_t endEdgeColour, uint8_t depth,
                                                uint8_t closed) {
    if (width == 1) {
        SetColour(colour);
        DrawPolylinesTwoEnds(set, colour, startEdgeColour, endEdgeColour, depth, closed);
        return;
    }
    const int32_t w = ClampWidth(width);
    ForEachSegment(set, closed != 0, [&](int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
        DrawThickLineTwoEdges(x0, y0, x1, y1, w, colour, startEdgeColour, endEdgeColour, depth);
    });
}
