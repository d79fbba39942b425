/*
 * Cuts rings, segments and polylines against a list of half planes. Each entry point walks the
 * lines in order and feeds what one line leaves into the next, refilling the one scratch HalfPlane
 * per line, so clips running at the same time must not share a scratch. New arrays are built as
 * counted buffers from the storage. The helpers let bad_alloc pass up to the entry points, which
 * turn it into a null or empty result.
 */
#include "mapdata/Clipping.h"

#include <new>
#include <utility>

// Must run before Inside for each new line, since Inside compares its sign with the r worked out
// here.
void HalfPlane::Fill(const Line& line, double xr, double yr) {
    a = line.a;
    b = line.b;
    c = line.c;
    r = a * xr + b * yr + c;
}

bool HalfPlane::Inside(double x, double y) const {
    const double v = a * x + b * y + c;
    // With a = 1, b = 0, c = -10 and the reference point at x = 0, r is -10: x = 4 gives -6 and is
    // inside, x = 10 gives 0 and is inside, x = 12 gives 2 and is outside.
    return v == 0.0 || (v > 0.0 && r > 0.0) || (v < 0.0 && r < 0.0);
}

namespace {

// The points of a buffer whatever its layout.
struct Points {
    const int32_t* xy = nullptr;
    int32_t n = 0;

    // A counted array keeps its count in word 0, so its pairs start one word further on.
    explicit Points(const PointBuffer& buffer)
        : xy(buffer.Data() + (buffer.IsCounted() ? 1 : 0)), n(buffer.PointCount()) {
        if (buffer.Data() == nullptr) n = 0;
    }
    PointD At(int32_t i) const { return {double(xy[2 * i]), double(xy[2 * i + 1])}; }
    bool Inside(const HalfPlane& hp, int32_t i) const { return hp.Inside(At(i).x, At(i).y); }
};

PointBuffer NewCounted(int32_t capacity, PointStorage& storage) {
    return PointBuffer(true, capacity, &storage);
}

// A buffer over the same array in the same layout, owning nothing.
PointBuffer SharedView(const PointBuffer& source, PointStorage& storage) {
    PointBuffer view =
        source.IsCounted() ? NewCounted(0, storage) : PointBuffer(false, 0, &storage);
    // The clipping only reads through this view, so the caller's const array stays unchanged.
    view.Attach(const_cast<int32_t*>(source.Data()), source.Count(), false);
    return view;
}

// Where the line meets prev -> cur, or cur when it does not.
PointD Crossing(const HalfPlane& hp, const PointD& prev, const PointD& cur) {
    PointD x;
    if (IntersectLineWithPoints(hp.a, hp.b, hp.c, prev, cur, x) == 0) return cur;
    return x;
}

void AppendRun(PointBuffer& out, const Points& pts, int32_t from, int32_t to) {
    // Copies the stored integers directly; the point at index to is not included.
    for (int32_t i = from; i < to; ++i) out.AppendPoint(pts.xy[2 * i], pts.xy[2 * i + 1]);
}

PointBuffer RejectRing(HalfPlane& hp, const Line& line, double xr, double yr, PointBuffer ring,
                       PointStorage& storage) {
    // A ring emptied by an earlier line passes through unchanged, so a rejection lasts to the end.
    if (ring.IsEmpty()) return ring;
    hp.Fill(line, xr, yr);
    // With the reference point on the line there is no visible side to compare with, so the whole
    // ring goes, even points on the line.
    if (hp.r == 0.0) return NewCounted(0, storage);
    const Points pts(ring);
    for (int32_t i = 0; i < pts.n; ++i) {
        if (pts.Inside(hp, i)) return ring;
    }
    return NewCounted(0, storage);
}

// The ring is cut as an open chain (the edge from the last point back to the
// first is not tested); ClipToRegion closes the result.
PointBuffer ClipRing(HalfPlane& hp, const Line& line, double xr, double yr, PointBuffer ring,
                     PointStorage& storage) {
    if (ring.IsEmpty()) return ring;
    const Points pts(ring);
    PointBuffer result = NewCounted(pts.n < 100 ? 2 * pts.n : 100, storage);
    hp.Fill(line, xr, yr);
    if (hp.r == 0.0) return result;

    bool changed = false;
    PointD prev = pts.At(0);
    bool prevInside = hp.Inside(prev.x, prev.y);
    for (int32_t i = 1; i < pts.n; ++i) {
        const PointD cur = pts.At(i);
        const bool curInside = hp.Inside(cur.x, cur.y);
        if (curInside != prevInside) {
            // Nothing is copied until the first crossing. If that crossing leaves the visible
            // side, all points before it were inside and are caught up here; if it enters, they
            // were all outside and are left out.
            if (!changed && !curInside) AppendRun(result, pts, 0, i);
            changed = true;
            result.AppendDoublePoint(Crossing(hp, prev, cur));
        }
        // For points in, in, out, in the result is p0, p1, the exit crossing, the entry crossing,
        // p3.
        if (curInside && changed) result.AppendDoublePoint(cur);
        prev = cur;
        prevInside = curInside;
    }
    // Without a crossing all points lie on one side, so prevInside speaks for the whole ring:
    // either the input goes back uncopied or the still empty result does.
    if (!changed) return prevInside ? std::move(ring) : std::move(result);
    return result;
}

// Null stays null; an end point outside a cutting line is moved onto it.
int32_t* ClipSegment(HalfPlane& hp, const Line& line, double xr, double yr, int32_t* segment,
                     bool rejectOnly) {
    if (segment == nullptr) return nullptr;
    hp.Fill(line, xr, yr);
    const PointD p{double(segment[0]), double(segment[1])};
    const PointD q{double(segment[2]), double(segment[3])};
    const bool pInside = hp.Inside(p.x, p.y);
    const bool qInside = hp.Inside(q.x, q.y);
    // A half plane is convex, so a segment with both ends outside has no part inside.
    if (!pInside && !qInside) return nullptr;
    if ((pInside && qInside) || rejectOnly) return segment;
    PointD x;
    if (IntersectLineWithPoints(hp.a, hp.b, hp.c, p, q, x) != 0) {
        // Only the outside end is overwritten. For the line x = 10 with the reference point at x =
        // 0, {4, 0, 16, 0} becomes {4, 0, 10, 0}.
        int32_t* outside = pInside ? segment + 2 : segment;
        outside[0] = int32_t(x.x);
        outside[1] = int32_t(x.y);
    }
    return segment;
}

void RejectChain(HalfPlane& hp, const Line& line, double xr, double yr, PointBuffer& part,
                 std::vector<PointBuffer>& out) {
    hp.Fill(line, xr, yr);
    const Points pts(part);
    for (int32_t i = 0; i < pts.n; ++i) {
        // One visible point keeps the whole part; a part that is not moved to out is dropped.
        if (pts.Inside(hp, i)) {
            out.push_back(std::move(part));
            return;
        }
    }
}

// Walks the chain as ClipRing does, but each exit closes a piece, so one part can yield several.
// Points in, out, in give two pieces: p0 with the exit crossing, and the entry crossing with p2.
void ClipChain(HalfPlane& hp, const Line& line, double xr, double yr, PointBuffer& part,
               std::vector<PointBuffer>& out, PointStorage& storage) {
    hp.Fill(line, xr, yr);
    if (hp.r == 0.0) return;
    const Points pts(part);
    if (pts.n == 0) return;

    PointBuffer current = NewCounted(0, storage);
    bool changed = false;
    PointD prev = pts.At(0);
    bool prevInside = hp.Inside(prev.x, prev.y);
    for (int32_t i = 1; i < pts.n; ++i) {
        const PointD cur = pts.At(i);
        const bool curInside = hp.Inside(cur.x, cur.y);
        if (curInside != prevInside) {
            if (!changed && !curInside) AppendRun(current, pts, 0, i);
            changed = true;
            current.AppendDoublePoint(Crossing(hp, prev, cur));
            if (!curInside) {
                out.push_back(std::move(current));
                // The buffer was moved away, so the next entry needs a fresh one.
                current = NewCounted(0, storage);
            }
        }
        if (curInside && changed) current.AppendDoublePoint(cur);
        prev = cur;
        prevInside = curInside;
    }
    // The chain ended on the visible side after a cut, so its last piece is still open. Without a
    // cut current is empty and only the next line can apply.
    if (!current.IsEmpty()) out.push_back(std::move(current));
    if (!changed && prevInside) out.push_back(std::move(part));
}

}  // namespace

int32_t* ClipToRegion(HalfPlane& scratch, int32_t* data, std::span<const Line> clipLines, double xr,
                      double yr, int mode, PointStorage& storage) {
    scratch.mode = uint8_t(mode);
    // With no clip lines this wraps around, but neither loop then runs, so it is not used.
    const std::size_t last = clipLines.size() - 1;
    if (mode == kClipSegment) {
        int32_t* segment = data;
        for (std::size_t i = 0; i < clipLines.size(); ++i) {
            segment = ClipSegment(scratch, clipLines[i], xr, yr, segment, i != last);
        }
        return segment;
    }

    try {
        PointBuffer ring(false, 0, &storage);
        ring.AttachPacked(data);
        for (std::size_t i = 0; i < clipLines.size(); ++i) {
            ring = i != last ? RejectRing(scratch, clipLines[i], xr, yr, std::move(ring), storage)
                             : ClipRing(scratch, clipLines[i], xr, yr, std::move(ring), storage);
        }
        // An array other than data means that a line cut or rejected the ring. The cut left it
        // open, so its first point is repeated; a rejected ring stays empty.
        if (ring.Data() != data && !ring.IsEmpty()) ring.AppendPoint(ring.X(0), ring.Y(0));
        // The array belongs to the storage, not to the buffer, so it outlives it.
        return ring.Data();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

std::vector<PointBuffer>& ClipPolylineParts(HalfPlane& scratch, std::vector<PointBuffer>& parts,
                                            const PointBuffer& polyline,
                                            std::span<const Line> clipLines, double xr, double yr,
                                            PointStorage& storage) {
    parts.clear();
    try {
        parts.push_back(SharedView(polyline, storage));
        for (std::size_t i = 0; i < clipLines.size(); ++i) {
            // Parts are moved out of the old list while this one fills, so the two must stay
            // separate until the line is done.
            std::vector<PointBuffer> next;
            for (PointBuffer& part : parts) {
                if (i + 1 < clipLines.size()) {
                    RejectChain(scratch, clipLines[i], xr, yr, part, next);
                } else {
                    ClipChain(scratch, clipLines[i], xr, yr, part, next, storage);
                }
            }
            parts = std::move(next);
        }
    } catch (const std::bad_alloc&) {
        parts.clear();
    }
    return parts;
}

std::vector<PointBuffer>& ClipPolylinePartsWithValues(HalfPlane& scratch,
                                                      std::vector<PointBuffer>& parts,
                                                      const PointBuffer& polyline,
                                                      std::span<const Line> clipLines, double xr,
                                                      double yr, std::vector<uint8_t>& values,
                                                      PointStorage& storage) {
    parts.clear();
    try {
        parts.push_back(SharedView(polyline, storage));
        // Holds one list, a copy of values. From here on partValues[p] belongs to parts[p], so
        // both lists must grow and be replaced together.
        std::vector<std::vector<uint8_t>> partValues{values};
        for (const Line& line : clipLines) {
            scratch.Fill(line, xr, yr);
            if (scratch.r == 0.0) continue;
            std::vector<PointBuffer> nextParts;
            std::vector<std::vector<uint8_t>> nextValues;
            for (std::size_t p = 0; p < parts.size(); ++p) {
                const Points pts(parts[p]);
                if (pts.n == 0) continue;
                const std::vector<uint8_t>& v = partValues[p];
                // Unlike ClipChain, this rebuilds even a part that lies wholly inside, point by
                // point.
                PointBuffer current = NewCounted(0, storage);
                std::vector<uint8_t> currentValues;
                PointD prev = pts.At(0);
                bool prevInside = scratch.Inside(prev.x, prev.y);
                // A piece opens with a point that has no value; each later segment then adds one,
                // which keeps one value fewer than points.
                if (prevInside) current.AppendDoublePoint(prev);
                for (int32_t k = 0; k + 1 < pts.n; ++k) {
                    const PointD next = pts.At(k + 1);
                    const bool nextInside = scratch.Inside(next.x, next.y);
                    // A value list shorter than the line gives its missing
                    // segments the value 0.
                    const uint8_t value = std::size_t(k) < v.size() ? v[std::size_t(k)] : 0;
                    if (nextInside != prevInside) {
                        // Each exit resets current, so it is empty exactly when the walk was
                        // outside.
                        const bool entering = current.IsEmpty();
                        current.AppendDoublePoint(Crossing(scratch, prev, next));
                        // The cut segment keeps its value on the visible piece. Points in, out, in
                        // with values 5, 7 give two pieces with values {5} and {7}.
                        currentValues.push_back(value);
                        if (entering) {
                            current.AppendDoublePoint(next);
                        } else {
                            nextParts.push_back(std::move(current));
                            nextValues.push_back(std::move(currentValues));
                            current = NewCounted(0, storage);
                            // A moved-from vector has no guaranteed content, so it is cleared
                            // before reuse.
                            currentValues.clear();
                        }
                    } else if (nextInside) {
                        current.AppendDoublePoint(next);
                        currentValues.push_back(value);
                    }
                    prev = next;
                    prevInside = nextInside;
                }
                if (!current.IsEmpty()) {
                    nextParts.push_back(std::move(current));
                    nextValues.push_back(std::move(currentValues));
                }
            }
            parts = std::move(nextParts);
            partValues = std::move(nextValues);
        }
        // Joins the lists in part order; a reader finds each part's share by its point count less
        // one.
        values.clear();
        for (const std::vector<uint8_t>& v : partValues)
            values.insert(values.end(), v.begin(), v.end());
    } catch (const std::bad_alloc&) {
        parts.clear();
        values.clear();
    }
    return parts;
}
