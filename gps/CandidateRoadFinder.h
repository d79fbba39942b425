// The roads near the vehicle that the map matcher weighs, kept across
// searches: each search queries the all-roads layer around the position and
// creates map objects only for ids it has not seen; a road stays a candidate
// for two more searches after it was last found, then it is dropped.
//
// Threads: no lock; the UI thread only. The column index of "kierunek" is
// shared by every finder and looked up under its own lock.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "mapdata/Geometry.h"

class MapLayerSet;

struct CandidateRoad {
    // The search that last found it.
    int32_t generation = 0;
    std::unique_ptr<Geometry> geometry;
    bool oneWay = false;
};

class CandidateRoadFinder {
public:
    static constexpr const char* kRoadLayer = "drogi_wszystkie";
    static constexpr const char* kDirectionColumn = "kierunek";
    // Road kinds 19, 20 and 21 left out of the search.
    static constexpr int32_t kCarRouteKindMask = int32_t(0xFFC7FFFFu);

    // Takes the map (not owned; null for none) and empties the set; the
    // generation starts again at 1.
    void SetMap(MapLayerSet* map);
    void SetRadius(int32_t metres) { radiusM_ = metres; }
    void SetKindMask(int32_t mask) { kindMask_ = mask; }
    int32_t KindMask() const { return kindMask_; }

    // Refreshes the set around (longitude, latitude) in degrees; nothing
    // without a map or without the road layer. Objects that cannot be
    // created, and geometries other than segments and polylines, are left
    // out.
    void Search(double longitude, double latitude);

    // By road id, ascending.
    const std::map<int64_t, CandidateRoad>& Candidates() const { return candidates_; }
    int32_t Generation() const { return generation_; }

private:
    MapLayerSet* map_ = nullptr;
    std::map<int64_t, CandidateRoad> candidates_;
    int32_t generation_ = 1;
    int32_t radiusM_ = 100;
    int32_t kindMask_ = -1;
};
