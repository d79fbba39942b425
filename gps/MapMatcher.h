// Map matching: each position of the GPS receiver is optionally moved ahead
// by the time between the fix and its display, then snapped onto the most
// likely road of the all-roads layer ("drogi_wszystkie"): the position moves
// onto the road, the course takes the road's direction, and the road is
// remembered for the current-road display. Roads of the calculated route are
// preferred.
//
// Refuses nothing: without a map, or with no road within the snap distance,
// a sample passes unchanged and no road is matched.
//
// Threads: no lock; the UI thread only (the receiver's update step and its
// settings and navigation handlers).
#pragma once

#include <cstdint>

#include "gps/RoadMatcher.h"

class MapLayerSet;

// Five signed 32-bit fields in this order. The latency word holds the age
// of the fix in ms (0..2047) in bits 12 to 22 and the display delay in ms
// (0..4095) in bits 0 to 11.
struct MatcherSample {
    // Millionths of a degree.
    int32_t longitude = 0;
    int32_t latitude = 0;
    // Degrees from north, clockwise.
    int32_t course = 0;
    int32_t speedKmh = 0;
    int32_t latency = -1;

    friend bool operator==(const MatcherSample&, const MatcherSample&) = default;
};

struct MatcherSettings {
    // Metres; taken by ApplySettings only when within 0..199.
    int32_t snapDistanceM = 100;
    bool snapCourse = true;
    bool snapPosition = true;
    bool predict = false;
    bool respectOneWay = true;
};

// Moves a sample ahead along its course by its speed times its latency plus
// 400 ms; samples below 4 m/s stay where they are.
class PositionPredictor {
public:
    void Predict(MatcherSample& sample) const;
};

class MapMatcher {
public:
    // The sample after prediction (when on) and matching.
    MatcherSample Feed(const MatcherSample& in);

    MatcherSettings GetSettings() const { return settings_; }
    void ApplySettings(const MatcherSettings& settings);
    // Takes the map (null for none), empties the candidates and clears the
    // matched road.
    void SetMap(MapLayerSet* map);
    MapLayerSet* GetMap() const { return map_; }
    // Takes the route (an empty record for none). A car route keeps road
    // kinds 19 to 21 out of the candidates.
    void SetRoute(const MatchRoute& route);

    const MatchedRoad& GetMatchedRoad() const { return roads_.Matched(); }
    const MatcherSample& LastInput() const { return lastIn_; }
    const MatcherSample& LastOutput() const { return lastOut_; }
    const RoadMatcher& Roads() const { return roads_; }

private:
    MatcherSettings settings_;
    MatcherSample lastIn_;
    MatcherSample lastOut_;
    MapLayerSet* map_ = nullptr;
    RoadMatcher roads_;
    PositionPredictor predictor_;
};
