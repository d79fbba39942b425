/*
 * Steps along one leg of the route, segment by segment, until something needs announcing. Reset
 * sets the starting position and makes the walk ready; each Walk then adds segments to the running
 * sums, asks Junction about every change of edge, and either records a manoeuvre or saves its
 * place for the next call. The saved position and the uncounted index work as a pair, so a
 * junction visited twice does not add its segment twice. Once a manoeuvre is found, Walk does
 * nothing more until Reset.
 */
#include "navigation/RouteWalker.h"

#include <algorithm>
#include <cstdlib>

#include "mapdata/GeometryMeasurements.h"
#include "mapdata/Route.h"
#include "navigation/VoicePrompts.h"

namespace {

constexpr int32_t kUnitsPerDegree = 100000;

int32_t Bearing(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    return GeoBearing(x0, y0, x1, y1, kUnitsPerDegree);
}

}  // namespace

RouteWalker::RouteWalker(const RouteGuidance& guidance, RoadElementCache& cache, int32_t stepBudget)
    : guidance_(guidance), cache_(cache), stepBudget_(stepBudget) {}

void RouteWalker::Reset(const RoutePosition& p) {
    info_ = ManeuverInfo();
    info_.start = info_.maneuver = position_ = p;
    // The segment under p is still to be counted, and it goes in with its full length.
    uncounted_ = p.segment;
    state_ = kReady;
}

RouteWalker::Road RouteWalker::RoadOf(const RouteSegment& s) {
    Road road;
    const RoadAttributes* found = cache_.Get(s);
    if (found == nullptr) return road;
    road.found = true;
    road.nameId = found->nameId;
    road.subtype = found->subtype;
    road.category = found->category;
    // A road without a shape still counts as found, with an empty xy and a length of 0.
    if (found->shape != nullptr) {
        const Geometry& shape = *found->shape;
        road.xy.assign(shape.Begin(), shape.End());
        road.lengthM = GeometryLength(guidance_.Coordinates(), *found->shape);
    }
    return road;
}

int32_t RouteWalker::OverallBearing(const Road& road) {
    // xy holds x and y alternately, so fewer than four values means fewer than two points and no
    // direction; the answer is then 0.
    if (road.xy.size() < 4) return 0;
    const size_t n = road.xy.size();
    return Bearing(road.xy[0], road.xy[1], road.xy[n - 2], road.xy[n - 1]);
}

void RouteWalker::Count(const RouteSegment& s, int32_t b) {
    // Segment b is already in the sums when a walk resumes at a junction it could not read before:
    // after counting segment 7 the index is 8, and a second Count for 7 returns here.
    if (b < uncounted_) return;
    info_.distanceM += s.GetLength();
    info_.legM += s.GetLength();
    info_.legTimeS += s.GetTime();
    uncounted_ = b + 1;
}

RouteWalker::State RouteWalker::Walk(uint32_t budgetM, int32_t* count) {
    if (count != nullptr) *count = 0;
    if (state_ != kReady) return state_;
    const RouteLeg* leg = guidance_.LegAt(position_);
    if (leg != nullptr && leg->GetSegmentCount() == 0) {
        guidance_.NextPosition(position_);
        // Segment indices start afresh in each leg, so the index of the old leg must not carry
        // over.
        uncounted_ = position_.segment;
        leg = guidance_.LegAt(position_);
    }
    if (position_.part < 0 || leg == nullptr || position_.segment >= leg->GetSegmentCount()) {
        // Everything is cleared at the end of the route except the side, which survives the reset.
        const int32_t side = info_.side;
        info_ = ManeuverInfo();
        info_.code = maneuver::kNone;
        info_.side = side;
        info_.start = info_.maneuver = {};
        state_ = kFound;
        return state_;
    }
    const int32_t s0 = position_.segment;
    const int32_t e = leg->GetSegmentCount();
    int32_t b = s0;
    int32_t code = 0;
    for (;;) {
        const RouteSegment& cur = *leg->GetSegment(b);
        // The last segment of a leg has no following segment to compare with, so the code comes
        // from what remains: another leg in this part gives a via point, another part gives
        // continue, and nothing more gives the destination.
        if (b + 1 >= e) {
            const RoutePart& part = *guidance_.GetRoute()->PartAt(position_.part);
            if (position_.leg + 1 < part.LegCount()) {
                code = maneuver::kViaPoint;
            } else if (position_.part + 1 < guidance_.GetRoute()->PartCount()) {
                code = maneuver::kContinue;
            } else {
                code = maneuver::kDestination;
            }
            Count(cur, b);
            break;
        }
        const RouteSegment& nxt = *leg->GetSegment(b + 1);
        Count(cur, b);
        // Two segments in a row on the same edge mean the route reverses on it, so no branches are
        // needed to decide.
        if (cur.GetEdgeId() == nxt.GetEdgeId()) {
            code = maneuver::kTurnBack;
        } else {
            const JunctionResult result = Junction(cur, nxt, b, code);
            if (result == JunctionResult::kUnreadable) {
                // Taken up at this junction later; what lies before it is
                // counted already.
                position_.segment = b;
                state_ = kReady;
                if (count != nullptr) *count = b - s0;
                return state_;
            }
            if (result == JunctionResult::kFlat) {
                ++b;
                continue;
            }
        }
        if (code != 0) {
            // The name comes from the road being entered; if it cannot be found, the earlier name
            // id stays.
            const Road next = RoadOf(nxt);
            if (next.found) info_.nameId = next.nameId;
            break;
        }
        // The comparison is unsigned so that kNoLimit, the largest uint32_t, lets any sum through.
        if (b - s0 < stepBudget_ && uint32_t(info_.legM) <= budgetM) {
            ++b;
            continue;
        }
        // Segment b is counted and its junction decided, so the next call starts one further on.
        position_.segment = b + 1;
        state_ = kReady;
        if (count != nullptr) *count = b - s0 + 1;
        return state_;
    }
    info_.code = code;
    info_.maneuver = {position_.part, position_.leg, b};
    position_.segment = b;
    const Road at = RoadOf(*leg->GetSegment(b));
    info_.mainRoad = at.found && at.category >= 1 && at.category <= 3 ? 1 : 0;
    if (count != nullptr) *count = b - s0 + 1;
    ResolveSide();
    state_ = kFound;
    return state_;
}

void RouteWalker::ResolveSide() {
    // A side that is already known is kept.
    if (info_.side != kSideUnknown || info_.code == maneuver::kNone) return;
    const RouteSegment* s = guidance_.SegmentAt(info_.maneuver);
    if (s != nullptr) info_.side = s->HasFlag40() ? kSideLeft : kSideRight;
}
