// The traffic provider of the warner: the traffic events on the route ahead
// of the vehicle, up to a reach in metres along the route, each measured
// along the route from the vehicle. An event lies on a route object when
// its edge attribute names the object's graph edge. Only route updates
// count, only while enabled and while the event layer has data. The layer
// is borrowed. UI thread only.
#pragma once

#include <cstdint>

#include "search/WarningProvider.h"

class MapObjectSource;

class TrafficEventDetector : public WarningProvider {
public:
    static constexpr int32_t kCategory = 99;
    static constexpr int32_t kSubcategory = 9999;
    // Event attributes by column.
    static constexpr int32_t kNumberColumn = 1;
    static constexpr int32_t kIconColumn = 2;
    static constexpr int32_t kEdgeColumn = 13;
    static constexpr int32_t kQueryFilterWord = 40;
    // Map units added to every side of the route's box.
    static constexpr int32_t kBoxMargin = 100;

    explicit TrafficEventDetector(double reachMetres) : reachMetres_(reachMetres) {}

    void SetEventLayer(MapObjectSource* layer) { layer_ = layer; }
    void SetEnabled(bool on) { enabled_ = on; }
    bool IsEnabled() const { return enabled_; }
    double Reach() const { return reachMetres_; }

    void UpdateFree(double, double, double) override {}
    // Empties the results, then fills them with the events on the route
    // from `position` on that lie within the reach along it.
    void UpdateOnRoute(double x, double y, const CursorPosition& position, int32_t extra) override;

private:
    double reachMetres_;
    MapObjectSource* layer_ = nullptr;
    bool enabled_ = false;
};
