// Clipping of segments and closed rings to an inclusive clip rectangle, shared
// by the scan-line rasteriser and the drawers. Integer arithmetic only;
// intersections are formed with 64-bit products, so coordinates anywhere in
// the 32-bit range (the flat map hands over unclipped pixel positions in the
// hundreds of thousands) clip correctly. UI thread only (ring points come
// from PointPool).
#pragma once

#include <cstdint>

struct PointList;
struct PointListSet;

// x-min, x-max, y-min, y-max, all inclusive.
struct ClipBounds {
    int32_t xMin = 0;
    int32_t xMax = 0;
    int32_t yMin = 0;
    int32_t yMax = 0;
};

// Outcode bits of a point: left of x-min, right of x-max, above y-min, below
// y-max.
inline constexpr int kOutLeft = 1;
inline constexpr int kOutRight = 2;
inline constexpr int kOutTop = 4;
inline constexpr int kOutBottom = 8;

inline int Outcode(const ClipBounds& b, int32_t x, int32_t y) {
    return (x < b.xMin ? kOutLeft : 0) | (x > b.xMax ? kOutRight : 0) | (y < b.yMin ? kOutTop : 0) |
           (y > b.yMax ? kOutBottom : 0);
}

// The clips below for a segment with an end point outside the bounds.
bool ClipSegmentOutside(const ClipBounds& bounds, int32_t& x0, int32_t& y0, int32_t& x1,
                        int32_t& y1);
int ClipSegmentToBoundsOutside(const ClipBounds& bounds, int32_t& x0, int32_t& y0, int32_t& x1,
                               int32_t& y1);

// Cohen-Sutherland in place. True when part of the segment remains; the kept
// part may come back reversed (end points exchanged). False when the segment
// misses the bounds, with the coordinates partly moved. Inline for the
// common case of a segment wholly inside, which every outline edge of a
// frame asks about.
inline bool ClipSegment(const ClipBounds& bounds, int32_t& x0, int32_t& y0, int32_t& x1,
                        int32_t& y1) {
    if ((Outcode(bounds, x0, y0) | Outcode(bounds, x1, y1)) == 0) return true;
    return ClipSegmentOutside(bounds, x0, y0, x1, y1);
}

// The same clip, but the kept part keeps the input direction. 1 when part
// of the segment is visible, 0 when it is rejected.
inline int ClipSegmentToBounds(const ClipBounds& bounds, int32_t& x0, int32_t& y0, int32_t& x1,
                               int32_t& y1) {
    if ((Outcode(bounds, x0, y0) | Outcode(bounds, x1, y1)) == 0) return 1;
    return ClipSegmentToBoundsOutside(bounds, x0, y0, x1, y1);
}

// Sutherland-Hodgman clip of a closed ring (last point repeats the first)
// into out, whose points come from PointPool; intersections carry 9
// fractional bits. Answers out.count, closing point included: 0 when nothing
// remains or the pool cannot supply the buffers (out.points null then).
int32_t ClipRingToBounds(const ClipBounds& bounds, const PointList& ring, PointList& out);

// Clips every ring of set into out (an array of at least set.count records,
// filled in input order) and answers how many were kept: a ring left with
// fewer than 4 points (a triangle and its closing point) is dropped.
int32_t ClipRingsToBounds(const ClipBounds& bounds, const PointListSet& set, PointList* out);

// True for a vertical segment on x-min or x-max, or a horizontal one (of
// distinct end points) on y-min or y-max: an outline edge made by clipping.
bool IsOnClipBorder(const ClipBounds& bounds, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
