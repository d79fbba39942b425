/*
 * Runs a geometry through the virtual Process step and has the view project the output in place.
 * TransformOwned takes over the geometry, treats a collection part by part and keeps everything
 * until ReleaseResults, which the next TransformOwned and the destructor call. Input, intermediate
 * and output may be one and the same object, so code that projects or deletes them compares the
 * pointers first. BuildRouteBand and SplitByTrafficSegments stand beside this path and build new
 * geometries from a line.
 */
#include "maprender/GeometryTransformer.h"

#include <cstdlib>
#include <new>

#include "base/SlotCache.h"
#include "graphics/FixedMath.h"
#include "mapdata/Geometry.h"
#include "mapdata/OwnedObject.h"
#include "mapdata/PackedGeometry.h"
#include "mapdata/PartListGeometry.h"
#include "mapdata/PlaneGeometry.h"
#include "maprender/ViewTransform.h"

namespace {

// The direction and side vector of one band segment and its two factors.
struct BandSegment {
    float ux = 0, uy = 0;  // unit direction
    float sx = 0, sy = 0;  // unit side, stretched against the map's y squeeze
    float ks = 0;          // side factor
    float ke = 0;          // end factor
};

BandSegment SegmentOf(int32_t ax, int32_t ay, int32_t bx, int32_t by, float d) {
    BandSegment seg;
    // Converted to float before subtracting, because the difference of two int32_t values can
    // overflow.
    const float dx = static_cast<float>(bx) - static_cast<float>(ax);
    const float dy = static_cast<float>(by) - static_cast<float>(ay);
    const float lengthSquared = dx * dx + dy * dy;
    // A repeated point has no direction: its band points fall on the point.
    if (lengthSquared > 0.0f) {
        const float r1 = FastInverseSqrt(lengthSquared);
        seg.ux = dx * r1;
        seg.uy = dy * r1;
        // The perpendicular (-dy, dx) with x widened by 1.5 and y shrunk by the same factor: dx
        // 30, dy 20 gives (-30, 20) instead of (-20, 30), then scaled to unit length.
        const float sx = -1.5f * dy, sy = 0.6666667f * dx;
        const float r2 = FastInverseSqrt(sx * sx + sy * sy);
        seg.sx = sx * r2;
        seg.sy = sy * r2;
    }
    // 1 only for an exactly vertical direction.
    const float r = static_cast<float>(std::abs(static_cast<int32_t>(seg.uy)));
    // With r = 0, as for a horizontal segment, the side factor is two thirds of d and the end
    // factor is d; with r = 1 the two swap.
    seg.ks = (1.0f - (1.0f - r) * 0.33333334f) * d;
    seg.ke = (1.0f - r * 0.33333334f) * d;
    return seg;
}

int32_t Offset(int32_t p, float k, float v) {
    // The sum is made in double because a float cannot hold every integer above 2^24, and map
    // coordinates may be larger. The cast truncates toward zero.
    return static_cast<int32_t>(static_cast<double>(p) + static_cast<double>(k * v));
}

void SetPoint(Geometry& g, int32_t i, int32_t x, int32_t y) {
    // Overwrites an existing point only, which is why BuildRouteBand first fills the polygon with
    // zero points.
    g.Begin()[2 * i] = x;
    g.Begin()[2 * i + 1] = y;
}

// Hands the table's entries back to their owner when the split ends.
struct TableRelease {
    const TrafficSegmentTable& table;
    ~TableRelease() {
        if (table.owner != nullptr && table.entries != nullptr) table.owner->Release(table.entries);
    }
};

// The offset along one coordinate of the point at position p of a segment
// whose ends lie at positions u < v: a 16.16 slope times a 16.16 distance
// when the coordinate difference allows it.
int32_t SplitOffset(int32_t delta, int32_t u, int32_t v, int32_t p) {
    if (std::abs(delta) <= 32767) {
        // With delta 100, u 0, v 50 and p 25 the slope is 2.0, stored as 131072, and the offset is
        // 50. The ends must differ, or this divides by zero; split is called only for a p strictly
        // between them.
        const int64_t slope = (int64_t{delta} * (int64_t{1} << 32)) / (int64_t{v - u} << 16);
        return static_cast<int32_t>((slope * (int64_t{p - u} << 16) + (1 << 15)) >> 32);
    }
    // Dividing first keeps the product within 32 bits; the lost fraction shifts the point by less
    // than p - u units.
    return (delta / (v - u)) * (p - u);
}

}  // namespace

GeometryTransformer::GeometryTransformer(ViewTransform* view)
    : stretch_(!view->CorrectionEnabled()), view_(view) {}

GeometryTransformer::~GeometryTransformer() { ReleaseResults(); }

void GeometryTransformer::Process() {
    if (input_ == nullptr || styleFlags_[kShapes] == 0 || styleFlags_[kRouteBand] == 0 ||
        input_->Kind() != kGeometryPolyline) {
        return;
    }
    Geometry* band = BuildRouteBand(*input_, styleFlags_[kArrowEnd] != 0);
    // When no band could be built, output_ stays the line that Transform put there.
    if (band != nullptr) output_ = band;
}

// The ring has 2n + 3 points: one side in line order (0 to n - 1), the end point n, the other side
// backwards (n + 1 to 2n), the start cap 2n + 1 and the closing copy of point 0. For n = 3 that is
// 0-2, 3, 4-6, 7 and 8.
Geometry* GeometryTransformer::BuildRouteBand(const Geometry& line, bool arrowHead) const {
    const int32_t n = line.PointCount();
    if (line.Kind() != kGeometryPolyline || n < 2) return nullptr;
    // The scale acts as a percentage: an option of 8 at scale 50 gives d = 4.
    const float d =
        static_cast<float>(view_->GetOption()) * (static_cast<float>(view_->GetScale()) * 0.01f);
    auto* band = NewOwnedObject<PolygonGeometry>(allocator_, 2 * n + 3);
    if (band == nullptr) return nullptr;
    for (int32_t i = 0; i < 2 * n + 3; ++i) band->AppendPoint(0, 0);

    const BandSegment first = SegmentOf(line.X(0), line.Y(0), line.X(1), line.Y(1), d);
    const int32_t x0 = line.X(0), y0 = line.Y(0);
    SetPoint(*band, 0, Offset(x0, first.ks, first.sx), Offset(y0, first.ks, first.sy));
    SetPoint(*band, 2 * n + 2, band->X(0), band->Y(0));
    SetPoint(*band, 2 * n, Offset(x0, -first.ks, first.sx), Offset(y0, -first.ks, first.sy));
    SetPoint(*band, 2 * n + 1, Offset(x0, -first.ke, first.ux), Offset(y0, -first.ke, first.uy));
    BandSegment last = first;
    for (int32_t i = 1; i < n; ++i) {
        // Each vertex is offset by the segment arriving at it, so corners are not mitred; last
        // leaves the loop as the final segment, which shapes the line's end.
        last = SegmentOf(line.X(i - 1), line.Y(i - 1), line.X(i), line.Y(i), d);
        const int32_t x = line.X(i), y = line.Y(i);
        SetPoint(*band, i, Offset(x, last.ks, last.sx), Offset(y, last.ks, last.sy));
        SetPoint(*band, 2 * n - i, Offset(x, -last.ks, last.sx), Offset(y, -last.ks, last.sy));
    }
    const int32_t xe = line.X(n - 1), ye = line.Y(n - 1);
    if (!arrowHead) {
        SetPoint(*band, n, Offset(xe, last.ke, last.ux), Offset(ye, last.ke, last.uy));
        return band;
    }
    // The end point falls onto its neighbour, leaving the band flat where the arrowhead begins.
    SetPoint(*band, n, band->X(n + 1), band->Y(n + 1));
    const float ka = last.ke * 2.5f, kb = last.ks * 2.5f;
    auto* head = NewOwnedObject<PolygonGeometry>(allocator_, 4);
    auto* both = NewOwnedObject<MultiPolygonGeometry>(allocator_);
    // If either object is missing, the other is deleted and the plain band is returned, so the
    // route is still drawn. Deleting null does nothing.
    if (head == nullptr || both == nullptr) {
        delete head;
        delete both;
        return band;
    }
    head->AppendPoint(Offset(xe, kb, last.sx), Offset(ye, kb, last.sy));
    head->AppendPoint(Offset(xe, ka, last.ux), Offset(ye, ka, last.uy));
    head->AppendPoint(Offset(xe, -kb, last.sx), Offset(ye, -kb, last.sy));
    head->AppendPoint(head->X(0), head->Y(0));
    both->AddPart(band);
    both->AddPart(head);
    return both;
}

void GeometryTransformer::Transform(Geometry* g) {
    // All three start as the same object; Process replaces those it changes. Only the output is
    // projected here, so a separate intermediate stays in map units until ProjectIntermediate.
    input_ = intermediate_ = output_ = g;
    Process();
    if (output_ != nullptr) view_->TransformGeometry(*output_);
}

void GeometryTransformer::ProjectAsPrepared(int32_t x, int32_t y, int32_t& sx,
                                            int32_t& sy) const {
    // The view's own setting is saved and put back, since the correction is switched off just for
    // this one point.
    const bool correction = view_->CorrectionEnabled();
    view_->SetCorrectionEnabled(false);
    view_->WorldToScreen(x, y, sx, sy);
    view_->SetCorrectionEnabled(correction);
}

void GeometryTransformer::ProjectIntermediate() {
    // An intermediate that is also the output was already projected by Transform, and a second
    // pass would move its points again.
    if (intermediate_ != nullptr && intermediate_ != output_) {
        view_->TransformGeometry(*intermediate_);
    }
}

void GeometryTransformer::TransformOwned(Geometry* g, std::vector<uint8_t>* codes) {
    // Must come before codes_ is set, because it clears that pointer. It also frees the previous
    // geometry unless keep_ is set, so that one must not be passed in again.
    ReleaseResults();
    ownedInput_ = ownedIntermediate_ = ownedResult_ = g;
    codes_ = codes;
    if (g == nullptr) return;
    if (g->PartCount() != 0) {
        TransformParts();
        return;
    }
    Transform(g);
    ownedIntermediate_ = intermediate_;
    ownedResult_ = output_;
}

void GeometryTransformer::TransformParts() {
    auto* collection = new MultiPolygonGeometry();
    for (int32_t i = 0; i < ownedInput_->PartCount(); ++i) {
        // The parts belong to the owned input, which may be changed in place.
        auto* part = const_cast<Geometry*>(ownedInput_->PartAt(i));
        if (part == nullptr) continue;
        Transform(part);
        // An intermediate that is neither the part nor the output has no other owner, and the next
        // part would overwrite the pointer.
        if (intermediate_ != nullptr && intermediate_ != input_ && intermediate_ != output_) {
            delete intermediate_;
        }
        intermediate_ = nullptr;
        // The flag is false for a part that passed through unchanged, as it still belongs to the
        // owned input. Dropped parts are skipped, so the result can be an empty collection but not
        // null.
        if (output_ != nullptr) collection->AddPart(output_, output_ != part);
    }
    ownedResult_ = collection;
    output_ = collection;
}

void GeometryTransformer::ReleaseResults() {
    // With keep_ set, the input and the result are left to the caller and only a separate
    // intermediate is freed. Otherwise the comparisons make sure that an object held under several
    // names is deleted once.
    if (keep_) {
        if (ownedIntermediate_ != ownedInput_ && ownedIntermediate_ != ownedResult_) {
            delete ownedIntermediate_;
        }
    } else {
        delete ownedResult_;
        if (ownedInput_ != ownedResult_) delete ownedInput_;
        if (ownedIntermediate_ != ownedInput_ && ownedIntermediate_ != ownedResult_) {
            delete ownedIntermediate_;
        }
    }
    ownedResult_ = output_ = ownedInput_ = input_ = ownedIntermediate_ = intermediate_ = nullptr;
    codes_ = nullptr;
}

void GeometryTransformer::SetStretchY(bool on) {
    // The two flags are opposites here: either the view corrects y while projecting, or the
    // stretch is left to Process.
    view_->SetCorrectionEnabled(!on);
    stretch_ = on;
}

void GeometryTransformer::ClearStretchY() {
    // Unlike SetStretchY(false), this leaves both off, so y is neither corrected nor stretched.
    view_->SetCorrectionEnabled(false);
    stretch_ = false;
}

// Positions run from 0 to 255 along the line, and entries are triples of start, end and traffic.
// The walk only moves forward, so entries must come in order along the line. On a line from x 0 to
// 1000, an entry 64 to 128 yields points at 0, 250, 501 and 1000, with its code on the middle
// piece and 0 on the others.
Geometry* GeometryTransformer::SplitByTrafficSegments(const Geometry* g,
                                                      const TrafficSegmentTable& table,
                                                      std::vector<uint8_t>* codes) const {
    // Declared before the first return, so the entries go back on each path out, even when the
    // geometry is rejected.
    const TableRelease release{table};
    if (g == nullptr || (g->Kind() != kGeometrySegment && g->Kind() != kGeometryPolyline)) {
        return nullptr;
    }
    // The distinct points and the position of each along the line.
    std::vector<int32_t> xs, ys;
    std::vector<int64_t> lengths;
    int64_t total = 0;
    for (int32_t i = 0; i < g->PointCount(); ++i) {
        // A repeated point would make a segment of no length, so it is left out of the positions
        // and the output.
        if (!xs.empty() && g->X(i) == xs.back() && g->Y(i) == ys.back()) continue;
        if (!xs.empty()) {
            const int64_t dx = int64_t{g->X(i)} - xs.back(), dy = int64_t{g->Y(i)} - ys.back();
            lengths.push_back(IntSqrt64(static_cast<uint64_t>(dx * dx + dy * dy)));
            total += lengths.back();
        }
        xs.push_back(g->X(i));
        ys.push_back(g->Y(i));
    }
    const auto kept = static_cast<int32_t>(xs.size());
    if (kept < 2) return nullptr;
    std::vector<int32_t> position(static_cast<size_t>(kept), 0);
    int64_t run = 0;
    for (int32_t k = 1; k < kept; ++k) {
        run += lengths[static_cast<size_t>(k - 1)];
        // Lengths 30 and 70 put the middle vertex at 30 * 255 / 100 = 76, fraction cut.
        if (total <= 32767) {
            const int64_t q = (run << 32) / (total << 16);
            position[static_cast<size_t>(k)] =
                static_cast<int32_t>(((q * (int64_t{255} << 16) + (1 << 15)) >> 16) >> 16);
        } else {
            position[static_cast<size_t>(k)] =
                static_cast<int32_t>(run * 255 / (total == 0 ? 1 : total));
        }
    }
    position.back() = 255;

    // Output points up to the start of the current piece, and a code per
    // piece (-1 while a piece has none).
    std::vector<int32_t> out = {xs[0], ys[0]};
    std::vector<int16_t> pieceCodes;
    int32_t k = 0;
    int32_t u = position[0], v = position[1];
    // The piece that starts at the last output point; adding a point therefore moves on to a new
    // piece.
    auto piece = [&] { return out.size() / 2 - 1; };
    auto setCode = [&](int16_t code, bool onlyIfNone) {
        const size_t at = piece();
        if (pieceCodes.size() <= at) pieceCodes.resize(at + 1, -1);
        if (!onlyIfNone || pieceCodes[at] < 0) pieceCodes[at] = code;
    };
    auto advance = [&] {
        // Stops on the last segment without adding the final vertex, which the loop after the
        // entries appends.
        if (k + 2 >= kept) return false;
        ++k;
        out.insert(out.end(), {xs[static_cast<size_t>(k)], ys[static_cast<size_t>(k)]});
        u = v;
        v = position[static_cast<size_t>(k + 1)];
        return true;
    };
    // Adds a point but leaves k, u and v alone, so further cuts in this segment are measured from
    // the same vertex and rounding does not add up.
    auto split = [&](int32_t p) {
        const auto a = static_cast<size_t>(k);
        out.push_back(xs[a] + SplitOffset(xs[a + 1] - xs[a], u, v, p));
        out.push_back(ys[a] + SplitOffset(ys[a + 1] - ys[a], u, v, p));
    };
    int32_t previousEnd = 0;
    for (int32_t e = 0; e < (table.entries == nullptr ? 0 : table.count); ++e) {
        const int32_t start = table.entries[3 * e], end = table.entries[3 * e + 1];
        const uint8_t traffic = table.entries[3 * e + 2];
        // Swaps the two low bit pairs into separate nibbles: traffic 6 (binary 0110) gives 2 << 4
        // | 1 = 33.
        const auto code = static_cast<int16_t>(((traffic & 3) << 4) | ((traffic >> 2) & 3));
        while (v < start) {
            setCode(0, true);
            if (!advance()) break;
        }
        // An entry that starts where the previous one ended needs no cut, since that point is
        // already in the output.
        if (u < start && previousEnd < start) {
            setCode(0, true);
            // An entry starting on a vertex starts on the next segment.
            if (start < v) {
                split(start);
            } else {
                advance();
            }
        }
        setCode(code, false);
        while (v < end && advance()) setCode(code, false);
        if (u < end && end < v) {
            split(end);
        } else if (v == end && end > u) {
            // The entry ends on a vertex: the next entry starts on the next
            // segment, which has no code yet.
            advance();
        }
        previousEnd = end;
    }
    for (int32_t rest = k + 1; rest < kept; ++rest) {
        out.insert(out.end(), {xs[static_cast<size_t>(rest)], ys[static_cast<size_t>(rest)]});
    }
    const auto points = static_cast<int32_t>(out.size() / 2);
    // There is one piece fewer than points; pieces after the last entry get -1, which is written
    // out as 0.
    pieceCodes.resize(static_cast<size_t>(points - 1), -1);

    const size_t words = out.size() + 1;
    int32_t* record = allocator_ != nullptr ? allocator_->AllocateWords(words)
                                            : new (std::nothrow) int32_t[words];
    if (record == nullptr) return nullptr;
    record[0] = static_cast<int32_t>((static_cast<uint32_t>(points) << 8) | kRecordPolyline);
    std::copy(out.begin(), out.end(), record + 1);
    auto* result =
        NewOwnedObject<PackedGeometry>(allocator_, kGeometryPolyline, record, true, allocator_);
    // The record has no owner until the wrapper exists, so it is freed here the way it was
    // allocated.
    if (result == nullptr) {
        if (allocator_ != nullptr) {
            allocator_->FreeWords(record);
        } else {
            delete[] record;
        }
        return nullptr;
    }
    // Written only on success; when null is returned, the caller's list is unchanged.
    if (codes != nullptr) {
        codes->clear();
        for (int16_t c : pieceCodes) codes->push_back(static_cast<uint8_t>(c < 0 ? 0 : c));
    }
    return result;
}
