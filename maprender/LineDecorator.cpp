/*
 * Turns a map line into polygons: symbols repeated along its segments, alternating stripes, or a
 * widened outline with an optional arrowhead and one-way arrows. A builder first stores its
 * context through Begin, then the symbol builders walk the segments with ForEachSegment, work out
 * positions (partly through PlaceAlong) and let AddShape scale, turn and append a unit shape. The
 * collection passed in is extended, or one is created when it is null. Running out of memory ends
 * the walk, and the parts made so far are still returned. Outline works on the whole point list
 * instead, since its corners need both neighbouring segments.
 */
#include "maprender/LineDecorator.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>

#include "mapdata/Geometry.h"
#include "mapdata/OwnedObject.h"
#include "mapdata/PartListGeometry.h"
#include "mapdata/PlaneGeometry.h"
#include "mapdata/BufferAllocator.h"
#include "maprender/ViewTransform.h"

namespace {

constexpr int32_t kOne = 65536;
constexpr int32_t kCos45 = 46341;  // also sin 45

// Words must go back through FreeWords with the same allocator, as a null allocator means the
// plain heap.
int32_t* NewWords(BufferAllocator* allocator, size_t n) {
    return allocator != nullptr ? allocator->AllocateWords(n) : new (std::nothrow) int32_t[n];
}

void FreeWords(BufferAllocator* allocator, int32_t* words) {
    if (allocator != nullptr) {
        allocator->FreeWords(words);
    } else {
        delete[] words;
    }
}

// Wraps a counted array {n, x0, y0, ...} in a geometry that frees it; null
// (and the array freed) when the wrapper cannot be had.
Geometry* Wrap(int32_t kind, int32_t* words, BufferAllocator* allocator) {
    if (words == nullptr) return nullptr;
    Geometry* g = NewOwnedObject<BufferGeometry>(allocator, kind, words, true, allocator);
    if (g == nullptr) FreeWords(allocator, words);
    return g;
}

// Collects the points of one polygon into a counted array.
class ArrowRing {
public:
    // The capacity counts points, including the repeated closing one. Add does not check it, so
    // the caller must size the ring exactly or larger.
    ArrowRing(BufferAllocator* allocator, int32_t capacity)
        : allocator_(allocator), words_(NewWords(allocator, 1 + 2 * size_t(capacity))) {
        if (words_ != nullptr) words_[0] = 0;
    }
    bool Ok() const { return words_ != nullptr; }
    void Add(int64_t x, int64_t y) {
        // Word 0 is the running count, so the array is a valid counted array after each Add.
        const int32_t n = words_[0]++;
        words_[1 + 2 * n] = static_cast<int32_t>(x);
        words_[2 + 2 * n] = static_cast<int32_t>(y);
    }
    // Repeats the first point; needs at least one Add before it.
    void Close() { Add(words_[1], words_[2]); }
    // Hands the array over to the geometry, or frees it on failure. There is no destructor, so a
    // ring that is Ok must end in exactly one call of this, with no Add afterwards.
    Geometry* Polygon() { return Wrap(kGeometryPolygon, words_, allocator_); }

private:
    BufferAllocator* allocator_;
    int32_t* words_;
};

// Turns (x, y) counter-clockwise by the angle of (cosine, sine), 16.16.
void Rotate(int64_t x, int64_t y, int64_t cosine, int64_t sine, int64_t& outX, int64_t& outY) {
    // The products need 64 bits, since the coordinates may themselves be 16.16. The shift rounds
    // down: (100, 0) turned by 45 degrees gives (70, 70), and (-100, 0) gives (-71, -71).
    outX = (x * cosine - y * sine) >> 16;
    outY = (x * sine + y * cosine) >> 16;
}

// Takes x, y pairs in shape units and stores them in 16.16. The shapes made with it list their
// first point again at the end, because AddShape copies points without closing the ring.
LineDecorator::Shape MakeShape(std::initializer_list<double> xy) {
    LineDecorator::Shape s;
    int32_t i = 0;
    for (const double v : xy) s.xy[static_cast<size_t>(i++)] = static_cast<int32_t>(v * kOne);
    s.points = i / 2;
    return s;
}

// One segment of a line, as the builders walk it.
struct Segment {
    double px, py, qx, qy;
    double length;
    double dx, dy;  // unit direction
    int32_t cosine, sine;  // the same in 16.16
};

// Calls visit(segment, isFirst) for every segment of non-zero length.
template <class Visit>
bool ForEachSegment(const Geometry& line, Visit visit) {
    const int32_t n = line.PointCount();
    bool first = true;
    for (int32_t i = 0; i + 1 < n; ++i) {
        Segment s{double(line.X(i)), double(line.Y(i)), double(line.X(i + 1)),
                  double(line.Y(i + 1)), 0, 0, 0, 0, 0};
        s.length = PlaneDistance(s.px, s.py, s.qx, s.qy);
        // Skipping repeated points avoids a division by zero and leaves `first` set until a
        // segment has really been visited.
        if (s.length == 0) continue;
        s.dx = (s.qx - s.px) / s.length;
        s.dy = (s.qy - s.py) / s.length;
        s.cosine = static_cast<int32_t>(s.dx * kOne);
        s.sine = static_cast<int32_t>(s.dy * kOne);
        // A visitor answers false to stop the walk, which the builders do when a shape cannot be
        // added.
        if (!visit(s, first)) return false;
        first = false;
    }
    return true;
}

// Symbols of spacing S along a segment: one at the middle, scaled by
// midScale, when lowerLimit < L < S; else floor(L / S) of them spread with
// equal gaps, the first centre `lead` plus a gap from the start.
template <class Emit>
bool PlaceAlong(const Segment& s, double spacing, double lowerLimit, double lead, double midScale,
                Emit emit) {
    // Example with spacing 30 and lowerLimit 15: a length of 20 gets one symbol at 10. A length of
    // 15 or less falls through to a count of 0 and gets none.
    if (s.length > lowerLimit && s.length < spacing) {
        return emit(s.px + s.dx * s.length / 2, s.py + s.dy * s.length / 2, midScale);
    }
    const double ratio = s.length / spacing;
    const int64_t count = static_cast<int64_t>(std::floor(ratio));
    if (count <= 0) return true;
    // What is left after the whole symbols is split into count + 1 gaps. With length 100, spacing
    // 30 and lead 10 there are 3 symbols and 10 left over, so the gap is 2.5 and the centres lie
    // at 12.5, 45 and 77.5.
    const double gap = (ratio - double(count)) * spacing / double(count + 1);
    for (int64_t k = 0; k < count; ++k) {
        const double t = lead + gap + double(k) * (spacing + gap);
        if (!emit(s.px + s.dx * t, s.py + s.dy * t, 1.0)) return false;
    }
    return true;
}

}  // namespace

// Builds the unit shapes once; AddShape scales them for each use. The circle is a 12-sided polygon
// of radius 1 whose first point is repeated as the 13th. Square, bar and triangle are centred on
// the origin, while the piece runs from x = 0 to 1 and is therefore placed by its start.
LineDecorator::LineDecorator() {
    const float step = 0.52359879f;  // pi / 6 in single precision
    for (int k = 0; k < 12; ++k) {
        circle_.xy[size_t(2 * k)] = static_cast<int32_t>(std::cos(double(k * step)) * kOne);
        circle_.xy[size_t(2 * k + 1)] = static_cast<int32_t>(std::sin(double(k * step)) * kOne);
    }
    circle_.xy[24] = circle_.xy[0];
    circle_.xy[25] = circle_.xy[1];
    circle_.points = 13;
    square_ = MakeShape({0.5, 0.5, -0.5, 0.5, -0.5, -0.5, 0.5, -0.5, 0.5, 0.5});
    bar_ = MakeShape({1, 0.5, -1, 0.5, -1, -0.5, 1, -0.5, 1, 0.5});
    triangle_ = MakeShape({0.5, 0, -0.5, 0.5, -0.5, -0.5, 0.5, 0});
    piece_ = MakeShape({1, 0.5, 0, 0.5, 0, -0.5, 1, -0.5, 1, 0.5});
}

// Drops the borrowed pointers, after which SegmentArrow does nothing until the next Begin.
void LineDecorator::Reset() {
    arrows_ = nullptr;
    view_ = nullptr;
    unit_ = 0;
    secondUnit_ = 0;
}

// The stored values hold until the next Begin or Reset; SegmentArrow reads the arrow list, the
// view and the unit from here rather than from its arguments.
void LineDecorator::Begin(const Context& context) {
    arrows_ = context.arrows;
    view_ = context.view;
    unit_ = context.unit;
    secondUnit_ = 4 * context.unit;
}

// v is |dy| / length, the sine of the segment's angle to the x axis, so it lies in 0 to 1. The
// limits are near 25, 35, 59 and 70 degrees. Level and steep segments both get the quarter turn,
// which maps a square onto itself. Example: dx 3, dy 4 gives 0.8, or 52428, and so the 45 degree
// turn.
LineDecorator::Turn LineDecorator::SnapSquareRotation(double v) {
    const auto t = static_cast<int32_t>(v * kOne);
    if (t <= 27696) return {0, kOne};
    if (t < 37590) return {32768, 56756};
    if (t < 56175) return {kCos45, kCos45};
    if (t <= 61582) return {56756, 32768};
    return {0, kOne};
}

// Scales come before the turn, so scaleX stretches along the segment and scaleY across it. The
// collection is a reference: it is created on the first shape and remains with its earlier parts
// if a later one fails.
bool LineDecorator::AddShape(const Shape& shape, double scaleX, double scaleY, double cx,
                             double cy, int32_t cosine, int32_t sine, BufferAllocator* allocator,
                             MultiPolygonGeometry*& collection) {
    if (collection == nullptr) {
        collection = NewOwnedObject<MultiPolygonGeometry>(allocator);
        if (collection == nullptr) return false;
    }
    ArrowRing ring(allocator, shape.points);
    if (!ring.Ok()) return false;
    for (int32_t i = 0; i < shape.points; ++i) {
        const auto x = static_cast<int64_t>(shape.xy[size_t(2 * i)] * scaleX);
        const auto y = static_cast<int64_t>(shape.xy[size_t(2 * i + 1)] * scaleY);
        int64_t rx = 0, ry = 0;
        Rotate(x, y, cosine, sine, rx, ry);
        // The turned offset is still 16.16 and is divided back to map units before the centre is
        // added; the cast then drops the fraction. A triangle tip at 0.5 with scale 200 ends up
        // 100 units from the centre.
        ring.Add(static_cast<int64_t>(cx + double(rx) / kOne),
                 static_cast<int64_t>(cy + double(ry) / kOne));
    }
    Geometry* polygon = ring.Polygon();
    if (polygon == nullptr) return false;
    collection->AddPart(polygon);
    return true;
}

// Lays round dots of radius 0.8 units along the line, each taking up its diameter plus a quarter
// of it. A dot or its spacing is shrunk to at most 0.8 of the full size to fit a segment.
MultiPolygonGeometry* LineDecorator::Dots(const Geometry& line, const Context& context,
                                          MultiPolygonGeometry* collection) {
    Begin(context);
    BufferAllocator* allocator = context.allocator;
    if (allocator == nullptr) return nullptr;
    const int32_t a = context.unit;
    if (view_ != nullptr && view_->GetScale() >= 80) {
        // Too far out for dots to show: the plain line, segment by segment.
        const int32_t n = line.PointCount();
        for (int32_t i = 0; i + 1 < n; ++i) {
            if (collection == nullptr) collection = NewOwnedObject<MultiPolygonGeometry>(allocator);
            int32_t* words = NewWords(allocator, 5);
            if (collection == nullptr || words == nullptr) {
                // Either allocation may have failed; the array has no owner yet, so it is freed
                // here before leaving.
                if (words != nullptr) FreeWords(allocator, words);
                break;
            }
            words[0] = 2;
            words[1] = line.X(i);
            words[2] = line.Y(i);
            words[3] = line.X(i + 1);
            words[4] = line.Y(i + 1);
            collection->AddPart(Wrap(kGeometryPolyline, words, allocator));
        }
        return collection;
    }
    // A unit of 1 is kept as it is, because 0.8 would be cut to a radius of 0. A unit of 10 gives
    // radius 8 and spacing 20.
    const int32_t radius = a > 1 ? static_cast<int32_t>(a * 0.8) : a;
    const double spacing = 2 * radius * 1.25;
    const auto dot = [&](double cx, double cy, double scale) {
        return AddShape(circle_, radius * scale, radius * scale, cx, cy, kOne, 0, allocator,
                        collection);
    };
    ForEachSegment(line, [&](const Segment& s, bool) {
        // A segment shorter than one spacing gets a single dot at its middle: with spacing 20, a
        // length of 18 scales it by 0.9 and a length of 10 by the minimum 0.8.
        if (s.length < spacing) {
            return dot(s.px + s.dx * s.length / 2, s.py + s.dy * s.length / 2,
                       std::max(s.length / spacing, 0.8));
        }
        const double ratio = s.length / spacing;
        const auto count = static_cast<int64_t>(std::floor(ratio));
        const double rest = ratio - double(count);
        if (rest >= 0.8) {
            // One more dot, all a little smaller and closer, fills the rest.
            const double e = 1 - (1 - rest) / double(count);
            // For radius 8, spacing 20 and length 58 the ratio is 2.9, so e = 1 - 0.1 / 2 = 0.95
            // and three dots lie at 7.6, 26.6 and 45.6.
            for (int64_t k = 0; k <= count; ++k) {
                const double t = radius * e + double(k) * spacing * e;
                if (!dot(s.px + s.dx * t, s.py + s.dy * t, e)) return false;
            }
            return true;
        }
        // The length is at least one spacing here, so the single middle symbol cannot apply; -1
        // and 1.0 merely fill its parameters.
        return PlaceAlong(s, spacing, -1, radius, 1.0, dot);
    });
    return collection;
}

MultiPolygonGeometry* LineDecorator::Squares(const Geometry& line, const Context& context,
                                             MultiPolygonGeometry* collection) {
    Begin(context);
    BufferAllocator* allocator = context.allocator;
    if (allocator == nullptr) return nullptr;
    const int32_t a = context.unit;
    // For a unit of 10 the spacing is 25. Segments of up to 10 get no square, one of 22 gets a
    // single square scaled by 0.88, and one of 60 gets two, centred at 13.3 and 41.7.
    const double spacing = 2 * a * 1.25;
    ForEachSegment(line, [&](const Segment& s, bool) {
        // Squares turn in coarse steps only, so a gently curving line does
        // not make them wobble.
        const Turn turn = SnapSquareRotation(std::fabs(s.qy - s.py) / s.length);
        return PlaceAlong(s, spacing, a, a, std::max(s.length / spacing, 0.8),
                          [&](double cx, double cy, double scale) {
                              return AddShape(square_, a * scale, a * scale, cx, cy, turn.cosine,
                                              -turn.sine, allocator, collection);
                          });
    });
    return collection;
}

MultiPolygonGeometry* LineDecorator::Dashes(const Geometry& line, const Context& context,
                                            MultiPolygonGeometry* collection) {
    Begin(context);
    BufferAllocator* allocator = context.allocator;
    if (allocator == nullptr) return nullptr;
    const int32_t a = context.unit;
    ForEachSegment(line, [&](const Segment& s, bool) {
        // Bars are two units long and one wide in slots of three units, so a blank of at least one
        // unit separates them. The scale is ignored: a segment between 1.5 and 3 units long gets
        // one bar of full size.
        return PlaceAlong(s, 3.0 * a, 1.5 * a, a, 1.0, [&](double cx, double cy, double) {
            return AddShape(bar_, a, a, cx, cy, s.cosine, s.sine, allocator, collection);
        });
    });
    return collection;
}

// Puts triangles of up to 20 units along the line, pointing in its direction. Short segments are
// added up until they can carry one, so a finely divided curve still gets arrowheads.
MultiPolygonGeometry* LineDecorator::Arrowheads(const Geometry& line, const Context& context,
                                                MultiPolygonGeometry* collection) {
    Begin(context);
    BufferAllocator* allocator = context.allocator;
    if (allocator == nullptr || line.PointCount() < 2) return nullptr;
    const int32_t a = context.unit;
    const double c = 20.0 * a, spacing = 40.0 * a;
    // Replaces the values from Begin with the larger arrowhead sizes; they last until the next
    // Begin.
    unit_ = 20 * a;
    secondUnit_ = 80 * a;
    // Created up front rather than by AddShape, since the marker below needs it even when no
    // arrowhead follows.
    if (collection == nullptr) {
        collection = NewOwnedObject<MultiPolygonGeometry>(allocator);
        if (collection == nullptr) return nullptr;
    }
    // A degenerate first part: the canvas tells the arrowhead collection by it.
    ArrowRing marker(allocator, 4);
    if (marker.Ok()) {
        for (int i = 0; i < 4; ++i) marker.Add(0, 0);
        collection->AddPart(marker.Polygon());
    }
    double startX = line.X(0), startY = line.Y(0);  // where short segments add up from
    ForEachSegment(line, [&](const Segment& s, bool) {
        if (s.length < spacing) {
            // Reach is the straight distance from the last start to this segment's end. With unit
            // 1, c is 20: after a first piece of 10 the walk waits, as 10 is below 14; a second
            // one straight on gives reach 20 and an arrowhead of full size in the middle of both.
            const double reach = PlaneDistance(startX, startY, s.qx, s.qy);
            const double k = std::min(std::max(reach, s.length), c);
            if (k < 0.7 * c) return true;  // too short yet: wait for the next segment
            const bool ok = AddShape(triangle_, k, k, (startX + s.qx) / 2, (startY + s.qy) / 2,
                                     s.cosine, s.sine, allocator, collection);
            // The start moves only once an arrowhead has been placed; the early return above
            // leaves it, which is what makes the short segments add up.
            startX = s.qx;
            startY = s.qy;
            return ok;
        }
        const double ratio = s.length / spacing;
        const auto count = static_cast<int64_t>(std::floor(ratio));
        // The remainder is shared among the arrowheads only, with no gap kept for the end. For
        // unit 1 and length 100 there are 2 with a gap of 10, centred at 20 and 70.
        const double gap = (ratio - double(count)) / double(count) * spacing;
        for (int64_t k = 0; k < count; ++k) {
            const double t = gap + 0.5 * c + double(k) * (gap + spacing);
            if (!AddShape(triangle_, c, c, s.px + s.dx * t, s.py + s.dy * t, s.cosine, s.sine,
                          allocator, collection)) {
                return false;
            }
        }
        // Whatever had added up before a long segment is dropped, and counting starts again at its
        // end.
        startX = s.qx;
        startY = s.qy;
        return true;
    });
    return collection;
}

// Cuts each segment into touching pieces of roughly two units' length, without blanks. The order
// of the parts carries the colour change, so the parity of the counts matters.
MultiPolygonGeometry* LineDecorator::Stripes(const Geometry& line, const Context& context,
                                             MultiPolygonGeometry* collection) {
    Begin(context);
    BufferAllocator* allocator = context.allocator;
    const int32_t a = context.unit;
    // A unit of 0 would divide by zero below.
    if (allocator == nullptr || a == 0) return nullptr;
    ForEachSegment(line, [&](const Segment& s, bool first) {
        // The segment's length in pieces of two units. With unit 5, a length of 47 gives 4.7:
        // three pieces of 15.7 on the first segment, four of 11.75 on a later one.
        const auto g = static_cast<int64_t>(s.length * kOne / (2.0 * a));  // 16.16
        int64_t n = g >> 16;
        if (first) {
            // An odd count on the first segment starts and ends the line in
            // the same colour.
            if (g <= 3 * int64_t{kOne}) {
                // Below one and a half pieces the first segment stays whole; from there up to
                // three it is cut in three. With unit 5, a length of 12 gives one piece and 18
                // gives three of 6.
                n = g < 3 * int64_t{kOne} / 2 ? 1 : 3;
            } else if (n % 2 == 0) {
                --n;
            }
        } else if (n == 0) {
            n = 2;
        } else if (n % 2 == 1) {
            ++n;  // even on later segments, so the colours keep alternating
        }
        const double piece = s.length / double(n);
        for (int64_t k = 0; k < n; ++k) {
            const double t = double(k) * piece;
            if (!AddShape(piece_, piece, a, s.px + s.dx * t, s.py + s.dy * t, s.cosine, s.sine,
                          allocator, collection)) {
                return false;
            }
        }
        return true;
    });
    return collection;
}

// Builds one closed polygon around the line, a unit to each side, with a rounded start and, on
// request, a rounded end. One-way arrows for the segments go to the context's list as a side
// effect. The result is null only when memory runs out.
Geometry* LineDecorator::Outline(const Geometry& line, const Context& context, bool endCap,
                                 Geometry** arrowHead) {
    Begin(context);
    BufferAllocator* allocator = context.allocator;
    const int64_t a = context.unit;
    // The points without repeats, and per segment its unit normal (16.16)
    // and offset.
    struct Step {
        int64_t x, y;
        int64_t nx = 0, ny = 0;  // normal of the segment starting here
        int64_t ox = 0, oy = 0;  // offset of that segment
        double dx = 0, dy = 0;   // its unit direction
    };
    std::vector<Step> steps;
    for (int32_t i = 0; i < line.PointCount(); ++i) {
        const int64_t x = line.X(i), y = line.Y(i);
        // Without repeats no segment has zero length, so the divisions by length below are sound.
        if (!steps.empty() && steps.back().x == x && steps.back().y == y) continue;
        steps.push_back({x, y});
    }
    const size_t m = steps.size();
    if (m < 2) {
        // A line without two distinct points gives a polygon with count 0 rather than null.
        ArrowRing empty(allocator, 0);
        return empty.Ok() ? empty.Polygon() : nullptr;
    }
    for (size_t j = 0; j + 1 < m; ++j) {
        Step& s = steps[j];
        const double dx = double(steps[j + 1].x - s.x), dy = double(steps[j + 1].y - s.y);
        const double length = std::sqrt(dx * dx + dy * dy);
        s.dx = dx / length;
        s.dy = dy / length;
        // The normal points to the left of the direction (y up), so adding an offset gives the
        // left side and subtracting it the right.
        s.nx = static_cast<int64_t>(-dy / length * kOne);
        s.ny = static_cast<int64_t>(dx / length * kOne);
        s.ox = (a * s.nx) >> 16;
        s.oy = (a * s.ny) >> 16;
    }
    // The offset at every point: the segment's at the ends, the mitre between
    // two segments inside, or the outgoing segment's at a turn of 120 degrees
    // or more, where a mitre would shoot far out.
    std::vector<std::pair<int64_t, int64_t>> offsets(m);
    offsets[0] = {steps[0].ox, steps[0].oy};
    offsets[m - 1] = {steps[m - 2].ox, steps[m - 2].oy};
    for (size_t j = 1; j + 1 < m; ++j) {
        const Step& prev = steps[j - 1];
        const Step& next = steps[j];
        const int64_t dot = (prev.nx * next.nx + prev.ny * next.ny) >> 16;
        if (dot <= -kOne / 2) {
            offsets[j] = {next.ox, next.oy};
        } else {
            // Dividing the sum of both offsets by 1 + dot puts the corner where the two shifted
            // edges meet. With unit 10, a turn from east to north has dot 0 and offset (-10, 10).
            // The limit above keeps the divisor over one half, so a corner stays within about two
            // units of its point.
            offsets[j] = {(prev.ox + next.ox) * kOne / (kOne + dot),
                          (prev.oy + next.oy) * kOne / (kOne + dot)};
        }
    }

    // Three points for each cap, m for each side and the closing one: 3 + m + 3 + m + 1.
    ArrowRing ring(allocator, static_cast<int32_t>(2 * m + 7));
    if (!ring.Ok()) return nullptr;
    // Adds the points at 45, 90 and 135 degrees counter-clockwise from the given offset, a coarse
    // half circle ending opposite to it. From the left offset it bulges behind the start; from the
    // right one, beyond the end.
    const auto cap = [&](const Step& end, int64_t ox, int64_t oy) {
        const int32_t turns[3][2] = {{kCos45, kCos45}, {0, kOne}, {-kCos45, kCos45}};
        for (const auto& t : turns) {
            int64_t x = 0, y = 0;
            Rotate(ox, oy, t[0], t[1], x, y);
            ring.Add(end.x + x, end.y + y);
        }
    };
    // The order forms one loop: around the start from left to right, forward along the right side,
    // around the end if wanted, and back along the left side. Another order would make the outline
    // cross itself.
    cap(steps[0], offsets[0].first, offsets[0].second);
    for (size_t j = 0; j < m; ++j) ring.Add(steps[j].x - offsets[j].first, steps[j].y - offsets[j].second);
    if (endCap) cap(steps[m - 1], -offsets[m - 1].first, -offsets[m - 1].second);
    for (size_t j = m; j-- > 0;) ring.Add(steps[j].x + offsets[j].first, steps[j].y + offsets[j].second);
    ring.Close();
    Geometry* outline = ring.Polygon();
    if (outline == nullptr) return nullptr;

    if (!endCap && arrowHead != nullptr) {
        const Step& end = steps[m - 1];
        const Step& last = steps[m - 2];
        const int64_t ox = offsets[m - 1].first, oy = offsets[m - 1].second;
        ArrowRing head(allocator, 4);
        if (head.Ok()) {
            // The head's base is four units wide, twice the line, and its tip lies one unit ahead.
            // For unit 10 and an eastward line ending at (100, 0) the points are (100, -20), (110,
            // 0) and (100, 20).
            head.Add(end.x - 2 * ox, end.y - 2 * oy);
            head.Add(end.x + static_cast<int64_t>(double(a) * last.dx),
                     end.y + static_cast<int64_t>(double(a) * last.dy));
            head.Add(end.x + 2 * ox, end.y + 2 * oy);
            head.Close();
            *arrowHead = head.Polygon();
        }
    }
    // Each segment passes its own offset, not the mitred one, so that the arrow stands square to
    // its segment.
    for (size_t j = 0; j + 1 < m; ++j) {
        SegmentArrow(static_cast<int32_t>(steps[j].x), static_cast<int32_t>(steps[j].y),
                     static_cast<int32_t>(steps[j + 1].x), static_cast<int32_t>(steps[j + 1].y),
                     static_cast<int32_t>(steps[j].ox), static_cast<int32_t>(steps[j].oy),
                     allocator);
    }
    return outline;
}

MultiPolygonGeometry* LineDecorator::OutlineWithArrowEnd(const Geometry& line,
                                                         const Context& context,
                                                         MultiPolygonGeometry* collection) {
    // Outline sets the head only when it can build one, so it must start as null.
    Geometry* head = nullptr;
    Geometry* outline = Outline(line, context, false, &head);
    if (collection == nullptr) collection = NewOwnedObject<MultiPolygonGeometry>(context.allocator);
    if (collection == nullptr) {
        // Without a collection nothing takes the two geometries over, so they are deleted here;
        // either may be null.
        delete outline;
        delete head;
        return nullptr;
    }
    collection->AddPart(outline);
    collection->AddPart(head);
    return collection;
}

namespace {

// An arrow drawn smaller than this many square pixels is a speck, not a
// sign: far off, where the ground is foreshortened, the one-way arrows would
// only sprinkle the roads. The arrow covers half the parallelogram of its
// length along the road and its width across.
constexpr double kLeastArrowArea = 8.0;

// Half the screen area of the parallelogram spanned by the map vector v and
// v turned a quarter, both from m - v to m + v.
double ArrowScreenArea(const ViewTransform& view, int64_t mx, int64_t my, int64_t vx,
                       int64_t vy) {
    const auto span = [&](int64_t dx, int64_t dy) {
        int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        view.WorldToScreen(static_cast<int32_t>(mx - dx), static_cast<int32_t>(my - dy), x0, y0);
        view.WorldToScreen(static_cast<int32_t>(mx + dx), static_cast<int32_t>(my + dy), x1, y1);
        return std::pair<double, double>{double(x1) - x0, double(y1) - y0};
    };
    const auto [ax, ay] = span(vx, vy);
    const auto [bx, by] = span(vy, -vx);
    // Each span is twice its vector, so the cross product is the full parallelogram's area.
    // Vectors of 2 pixels at right angles give spans of 4 and an area of 16 / 2 = 8, which just
    // passes the limit.
    return std::abs(ax * by - ay * bx) / 2;
}

}  // namespace

// Adds a one-way arrow at the segment's middle, provided there is a list and a view, the segment
// is at least four units long, and the arrow would be far enough down the screen and large enough
// to read.
void LineDecorator::SegmentArrow(int32_t px, int32_t py, int32_t qx, int32_t qy, int32_t ox,
                                 int32_t oy, BufferAllocator* allocator) {
    if (arrows_ == nullptr || view_ == nullptr) return;
    const double dx = double(qx) - px, dy = double(qy) - py;
    const double least = 4.0 * unit_;
    if (dx * dx + dy * dy < least * least) return;
    // Summed in 64 bits, since two 32-bit coordinates may overflow.
    const int64_t mx = (int64_t{px} + qx) / 2, my = (int64_t{py} + qy) / 2;
    int32_t sx = 0, sy = 0;
    view_->WorldToScreen(static_cast<int32_t>(mx), static_cast<int32_t>(my), sx, sy);
    if (sy < view_->ScreenHeight() / 3) return;
    const int64_t numerator = view_->CorrectionNumerator();
    if (numerator == 0) return;
    // The offset in map units of the other axis' scale, and the forward
    // vector of the same length.
    const int64_t wx = int64_t{ox} * view_->CorrectionDenominator() / numerator;
    const int64_t wy = int64_t{oy} * view_->CorrectionDenominator() / numerator;
    // The left offset turned a quarter clockwise points forward along the segment: (0, 10) becomes
    // (10, 0).
    const int64_t fx = wy, fy = -wx;
    if (ArrowScreenArea(*view_, mx, my, wx, wy) < kLeastArrowArea) return;
    ArrowRing arrow(allocator, 8);
    if (!arrow.Ok()) return;
    // Seven points and the closing one fill the capacity of 8. For a middle of (0, 0), w (0, 10)
    // and f (10, 0) the shaft runs from x = -10 to 0 with half width 5, and the head from half
    // width 10 at x = 0 to its tip at (10, 0).
    arrow.Add(mx + wx / 2 - fx, my + wy / 2 - fy);
    arrow.Add(mx - wx / 2 - fx, my - wy / 2 - fy);
    arrow.Add(mx - wx / 2, my - wy / 2);
    arrow.Add(mx - wx, my - wy);
    arrow.Add(mx + fx, my + fy);
    arrow.Add(mx + wx, my + wy);
    arrow.Add(mx + wx / 2, my + wy / 2);
    arrow.Close();
    if (Geometry* g = arrow.Polygon()) arrows_->push_back(g);
}
