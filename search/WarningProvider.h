// The common face of the warner's providers: each is told the route (or
// none), the map's layers, and then one position at a time, free or along
// the route, and leaves the items found ahead in its result set, ordered by
// distance. A disabled provider ignores updates. UI thread only; the
// sources are borrowed and must outlive their use here.
#pragma once

#include <cstdint>
#include <set>

#include "mapdata/ObjectCursor.h"
#include "mapscreen/PoiWarnings.h"

class LabelDatabase;
class MapLayerSet;
class RoadAttributeCache;
class Route;

// Distance ascending, then the object id as an unsigned 64-bit number (its
// high word, then its low word). Two items equal in both are one item.
struct WarningItemOrder {
    bool operator()(const PoiWarningItem& a, const PoiWarningItem& b) const {
        if (a.distance != b.distance) return a.distance < b.distance;
        return a.objectId < b.objectId;
    }
};
using WarningItemSet = std::set<PoiWarningItem, WarningItemOrder>;

class WarningProvider {
public:
    WarningProvider() = default;
    virtual ~WarningProvider() = default;
    WarningProvider(const WarningProvider&) = delete;
    WarningProvider& operator=(const WarningProvider&) = delete;

    // Forgets the route (and whatever a provider keeps per route).
    virtual void Reset();
    // Both borrowed; null forgets them.
    virtual void SetRoute(Route* route, RoadAttributeCache* roads);
    virtual void SetSources(MapLayerSet* layers, LabelDatabase* labels);
    // The vehicle at (x, y) in degrees heading `angle` degrees counter-
    // clockwise from east, no route followed.
    virtual void UpdateFree(double x, double y, double angle) = 0;
    // The vehicle at (x, y) on the route object at `position`.
    virtual void UpdateOnRoute(double x, double y, const CursorPosition& position,
                               int32_t extra) = 0;

    const WarningItemSet& Results() const { return results_; }
    bool IsDisabled() const { return disabled_; }

protected:
    CursorPosition position_;
    int32_t extra_ = 0;
    Route* route_ = nullptr;
    RoadAttributeCache* roads_ = nullptr;
    MapLayerSet* layers_ = nullptr;
    LabelDatabase* labels_ = nullptr;
    WarningItemSet results_;
    bool disabled_ = false;
};
