/*
 * Computes the times, lengths and bounds of a route from its segments upwards.
 * GraphRouteLeg::UpdateTotals stores a leg's sums and box, RoutePart adds up its legs' times and
 * lengths on request, and Route reports those of its first part. Boxes are stored copies at each
 * level, so a change below reaches the route only through RecomputeBounds, which reads the legs'
 * stored boxes; a graph leg therefore needs UpdateTotals first.
 */
#include "mapdata/Route.h"

namespace {

// The box of a segment with a missing node: a square of 0.9 x its length
// (in units) around its known end.
Rect SquareAround(const RouteSegment& s) {
    // This is half the side: length 250 gives 225, so the box is 450 units wide.
    const int32_t half = s.GetLength() * 90 / 100;
    const bool first = s.GetFirstNode() != 0;
    const int32_t cx = first ? s.GetFirstX() : s.GetSecondX();
    const int32_t cy = first ? s.GetFirstY() : s.GetSecondY();
    return {cx - half, cy - half, cx + half, cy + half};
}

// Empty bounds are replaced, not united: the corners of {0, 0, -1, -1} would pull the hull to the
// origin.
void Grow(Rect& bounds, const Rect& more) {
    if (bounds.IsEmpty()) {
        bounds = more;
        bounds.Normalize();
    } else {
        bounds.Union(more);
    }
}

}  // namespace

// The factor 36 / 10 turns km/h into metres per second: 1000 m at 50 km/h gives 36000 / 50 = 720,
// then 72 s.
int32_t EdgeSegment::GetTime() const { return speed == 0 ? 0 : length * 36 / speed / 10; }

const RouteSegment* GraphRouteLeg::GetSegment(int32_t i) const {
    if (i < 0 || i >= GetSegmentCount()) return nullptr;
    return &segments_[static_cast<size_t>(i)];
}

// Time, length and bounds keep their old values until UpdateTotals runs.
void GraphRouteLeg::EraseFront(int32_t n) {
    if (n <= 0) return;
    const size_t count = std::min(static_cast<size_t>(n), segments_.size());
    segments_.erase(segments_.begin(), segments_.begin() + static_cast<std::ptrdiff_t>(count));
}

// Starting from zero also discards earlier AddLength corrections.
void GraphRouteLeg::UpdateTotals() {
    time_ = 0;
    length_ = 0;
    if (segments_.empty()) {
        bounds_ = {0, 0, 0, 0};
        return;
    }
    const size_t n = segments_.size();
    for (size_t i = 0; i < n; ++i) {
        const EdgeSegment& s = segments_[i];
        if (i == 0) {
            if (s.HasFlag200()) {
                bounds_ = SquareAround(s);
            } else {
                bounds_ = {s.firstX, s.firstY, s.secondX, s.secondY};
                bounds_.Normalize();
            }
        } else if (i + 1 == n && s.HasFlag200()) {
            const Rect square = SquareAround(s);
            bounds_.Extend(square.x0, square.y0);
            bounds_.Extend(square.x1, square.y1);
        } else {
            // Only the second end is added, which relies on each segment starting where the
            // previous one ended.
            bounds_.Extend(s.secondX, s.secondY);
        }
        time_ += s.GetTime();
        length_ += s.length;
    }
}

int32_t RoutePart::GetTime() const {
    int32_t sum = 0;
    for (const auto& leg : legs_) sum += leg->GetTime();
    return sum;
}

int32_t RoutePart::GetLength() const {
    int32_t sum = 0;
    for (const auto& leg : legs_) sum += leg->GetLength();
    return sum;
}

void RoutePart::AddLeg(std::unique_ptr<RouteLeg> leg, bool atFront) {
    leg->SetContext(context_);
    // The reference outlives the move because only the pointer changes hands.
    RouteLeg& added = *leg;
    legs_.insert(atFront ? legs_.begin() : legs_.end(), std::move(leg));
    // A leg without segments may report {0, 0, 0, 0}, which IsEmpty() does not recognise.
    if (added.GetSegmentCount() > 0) Grow(bounds_, added.GetBounds());
}

std::unique_ptr<RouteLeg> RoutePart::RemoveLeg(int32_t index) {
    if (index < 0 || index >= LegCount()) return nullptr;
    std::unique_ptr<RouteLeg> leg = std::move(legs_[static_cast<size_t>(index)]);
    legs_.erase(legs_.begin() + index);
    return leg;
}

void RoutePart::RecomputeBounds() {
    bool first = true;
    for (const auto& leg : legs_) {
        if (leg->GetSegmentCount() == 0) continue;
        if (first) {
            bounds_ = leg->GetBounds();
            bounds_.Normalize();
            first = false;
        } else {
            bounds_.Union(leg->GetBounds());
        }
    }
}

int32_t Route::GetTime() const { return parts_.empty() ? 0 : parts_.front()->GetTime(); }

int32_t Route::GetLength() const { return parts_.empty() ? 0 : parts_.front()->GetLength(); }

void Route::AddPart(std::unique_ptr<RoutePart> part) {
    parts_.push_back(std::move(part));
    if (parts_.size() == 1) {
        bounds_ = parts_.front()->Bounds();
        bounds_.Normalize();
    } else {
        bounds_.Union(parts_.back()->Bounds());
    }
}

void Route::UpdatePosition(float, float) {}

void Route::RecomputeBounds() {
    // Parts go first, and part 0 overwrites the old box, so the result can shrink.
    for (size_t i = 0; i < parts_.size(); ++i) {
        parts_[i]->RecomputeBounds();
        if (i == 0) {
            bounds_ = parts_[i]->Bounds();
        } else {
            bounds_.Union(parts_[i]->Bounds());
        }
    }
}
