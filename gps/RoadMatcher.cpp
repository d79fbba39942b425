/*
 * Moves a position and course onto the best fitting road nearby. Match collects candidate roads
 * around the position, scores each by distance, heading and whether it is on the route, and takes
 * the first of a list sorted by score. The chosen road then supplies the position and course, each
 * only if its snapping is on, and the matched road's id, direction and distance along. Without a
 * map or a fitting road the sample comes back unchanged and no road is matched.
 */
#include "gps/RoadMatcher.h"

#include <algorithm>
#include <cstdlib>

#include "gps/MapMatcher.h"
#include "mapdata/CoordinateSystem.h"
#include "mapdata/GeometryMeasurements.h"
#include "mapdata/MapLayerSet.h"

namespace {

// Compass degrees (clockwise from north) and mathematical degrees
// (counter-clockwise from east) turn into each other the same way.
int32_t FlipAngle(int32_t degrees) { return ((450 - degrees) % 360 + 360) % 360; }

}  // namespace

// Nearness weighs 0.7 and heading 0.3, in thousandths. A road 20 m away and 18 degrees off gets
// 0.56 + 0.27, about 830, or about 930 on the route. Beyond 100 m distance makes no further
// difference.
int32_t MatchScore(int32_t distanceM, int32_t angleDiff, bool onRoute) {
    // Single precision where the terms are formed, as the scores the
    // thresholds were tuned on came out of it.
    const float near = 1.0f - float(std::min(distanceM, 100)) * 0.01f;
    const float heading = float(180 - angleDiff) * (1.0f / 180.0f);
    double s = double(near) * double(0.7f) + double(heading) * double(0.3f);
    if (onRoute) s += 0.1;
    return TruncateToInt32(s * 1000);
}

void BestCandidateList::Insert(const BestCandidate& candidate) {
    // Only a strictly lower score gives way, so of equal candidates the one inserted first stays
    // ahead.
    auto lower = std::find_if(entries_.begin(), entries_.end(),
                              [&](const BestCandidate& e) { return e.score < candidate.score; });
    if (lower != entries_.end()) {
        entries_.insert(lower, candidate);
    } else if (entries_.size() < kCapacity) {
        entries_.push_back(candidate);
    }
    if (entries_.size() > kCapacity) entries_.pop_back();
}

void RoadMatcher::SetMap(MapLayerSet* map) {
    map_ = map;
    finder_.SetMap(map);
    matched_ = MatchedRoad();
}

void RoadMatcher::SetRadius(int32_t metres) {
    radiusM_ = metres;
    finder_.SetRadius(metres);
    routeRoads_.SetRadius(metres);
}

MatcherSample RoadMatcher::Match(const MatcherSample& in) {
    MatcherSample out = in;
    // Cleared before the early returns, so that none of them leaves the road of the previous call.
    matched_ = MatchedRoad();
    if (map_ == nullptr || map_->GetCoordinateSystem() == nullptr) return out;
    const CoordinateSystem& cs = *map_->GetCoordinateSystem();
    const double lon = double(float(in.longitude) * 1e-6f);
    const double lat = double(float(in.latitude) * 1e-6f);
    finder_.Search(lon, lat);
    routeRoads_.Update(lon, lat);

    const int32_t x = cs.ToUnits(lon);
    const int32_t y = cs.ToUnits(lat);
    // Angles are mathematical from here until the course is written back: compass 90 becomes 0.
    const int32_t course = FlipAngle(in.course);
    best_.Clear();
    for (const auto& [id, road] : finder_.Candidates()) {
        int32_t qx = 0;
        int32_t qy = 0;
        const int32_t d = DistanceToGeometry(cs, *road.geometry, x, y, qx, qy);
        std::unique_ptr<SegmentGeometry> segment = NearestSegment(cs, *road.geometry, x, y);
        if (!segment || d < 0) continue;
        int32_t bearing = GeoBearing(segment->X(0), segment->Y(0), segment->X(1), segment->Y(1),
                                     cs.GetUnitsPerDegree());
        int32_t diff = std::abs(AngleDifference(bearing, course));
        // Taken before the bearing is turned, so -1 still tells travel against the order of the
        // segment's points.
        const int32_t direction = diff <= 90 ? 1 : -1;
        // A two-way road fits both ways; a one-way road only its own.
        if ((!respectOneWay_ || !road.oneWay) && diff > 90) {
            // A bearing of 30 that is 170 off becomes 210 and 10 off. A respected one-way road
            // keeps its 170 and stays a candidate with a low heading term.
            diff = 180 - diff;
            bearing = (bearing + 180) % 360;
        }
        if (d > radiusM_) continue;
        BestCandidate c;
        c.distanceAlongM = DistanceAlongGeometry(cs, *road.geometry, qx, qy);
        c.score = MatchScore(d, diff, routeRoads_.Contains(id));
        // Read again after the loop, so the finder must not search anew before then.
        c.road = &road;
        c.distanceM = d;
        c.course = course;
        c.bearing = bearing;
        c.roadId = id;
        c.direction = direction;
        best_.Insert(c);
    }
    if (best_.Entries().empty()) return out;

    const BestCandidate& chosen = best_.Entries().front();
    if (snapPosition_) {
        int32_t qx = 0;
        int32_t qy = 0;
        // The candidate was not given its nearest point, so it is worked out again.
        DistanceToGeometry(cs, *chosen.road->geometry, x, y, qx, qy);
        out.longitude = TruncateToInt32(cs.ToDegrees(qx) * 1000000);
        out.latitude = TruncateToInt32(cs.ToDegrees(qy) * 1000000);
    }
    if (snapCourse_) out.course = FlipAngle(chosen.bearing);
    matched_.idLow = int32_t(uint32_t(uint64_t(chosen.roadId)));
    // Shifted as unsigned, so no sign bits enter the high half.
    matched_.idHigh = int32_t(uint32_t(uint64_t(chosen.roadId) >> 32));
    matched_.direction = chosen.direction;
    matched_.distanceAlongM = chosen.distanceAlongM;
    return out;
}
