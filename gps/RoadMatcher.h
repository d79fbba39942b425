// The snapping step of map matching: weighs every candidate road near the
// position by its distance and by how well its direction fits the course,
// keeps the best fifteen, and moves the sample onto the best one.
//
// Threads: no lock; the UI thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "gps/CandidateRoadFinder.h"
#include "gps/RouteRoadSet.h"

class MapLayerSet;
struct MatcherSample;

// The road of the last match; all zero when none was chosen.
struct MatchedRoad {
    // The 64-bit object id in two halves.
    int32_t idLow = 0;
    int32_t idHigh = 0;
    // +1 along the road's stored direction, -1 against it.
    int32_t direction = 0;
    // Metres from the start of the road's geometry to the snapped point.
    int32_t distanceAlongM = 0;

    int64_t Id() const { return int64_t(uint64_t(uint32_t(idHigh)) << 32 | uint32_t(idLow)); }
    friend bool operator==(const MatchedRoad&, const MatchedRoad&) = default;
};

// The score of a road d metres away whose direction differs from the course
// by D degrees (0..180), with 0.1 more on the route, times 1000, truncated:
// d 0, D 0 gives 1000; beyond 100 m only the heading counts (0..300).
int32_t MatchScore(int32_t distanceM, int32_t angleDiff, bool onRoute);

struct BestCandidate {
    int32_t score = 0;
    const CandidateRoad* road = nullptr;
    int32_t distanceM = 0;
    // The course as a mathematical angle (counter-clockwise from east).
    int32_t course = 0;
    // The road's bearing in the direction of travel, same kind of angle.
    int32_t bearing = 0;
    int64_t roadId = 0;
    int32_t direction = 0;
    int32_t distanceAlongM = 0;
};

// At most 15 candidates, best first; an equal score stays behind the ones
// already there.
class BestCandidateList {
public:
    static constexpr size_t kCapacity = 15;
    void Insert(const BestCandidate& candidate);
    void Clear() { entries_.clear(); }
    const std::vector<BestCandidate>& Entries() const { return entries_; }

private:
    std::vector<BestCandidate> entries_;
};

class RoadMatcher {
public:
    void SetMap(MapLayerSet* map);
    void SetRoute(const MatchRoute& route) { routeRoads_.SetRoute(route); }
    void SetRadius(int32_t metres);
    void SetKindMask(int32_t mask) { finder_.SetKindMask(mask); }
    void SetSnapPosition(bool on) { snapPosition_ = on; }
    void SetSnapCourse(bool on) { snapCourse_ = on; }
    void SetRespectOneWay(bool on) { respectOneWay_ = on; }

    // The sample moved onto the best road within the radius; unchanged
    // without a map or without a road in reach.
    MatcherSample Match(const MatcherSample& in);

    const MatchedRoad& Matched() const { return matched_; }
    int32_t Radius() const { return radiusM_; }
    const CandidateRoadFinder& Finder() const { return finder_; }
    const RouteRoadSet& RouteRoads() const { return routeRoads_; }

private:
    CandidateRoadFinder finder_;
    RouteRoadSet routeRoads_;
    MapLayerSet* map_ = nullptr;
    bool snapPosition_ = true;
    bool snapCourse_ = true;
    bool respectOneWay_ = true;
    int32_t radiusM_ = 100;
    MatchedRoad matched_;
    BestCandidateList best_;
};
