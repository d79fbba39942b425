// The POI provider of the warner: the POIs of warned subcategories in a
// corridor ahead of the vehicle, each measured from the vehicle and kept
// when within its warning distance. Driving freely the corridor is a cone
// of three boxes along the heading; along a route it follows the route, one
// box per stretch of the route's line, and the POIs of each stretch are
// cached until the vehicle has passed it, so that only new stretches at the
// far end are queried. Collection stops once more than 49 POIs were
// gathered. Disabled while no subcategory is warned of. UI thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "mapdata/PointBuffer.h"
#include "mapdata/Rect.h"
#include "search/CorridorSegment.h"
#include "search/PoiFinder.h"
#include "search/PoiWarningSet.h"
#include "search/RouteCorridor.h"
#include "search/WarningProvider.h"

class MapObjectSource;

// The POI sets of the route corridor's stretches, by the stretch's end
// point, each with the generation in which it was queried. Entries older
// than the stretch the vehicle is on are pruned.
class SegmentResultCache {
public:
    // The set of the stretch ending at segment.End(): the cached one (found
    // true), else a new one filled by the finder over the box. With `first`
    // (the vehicle's stretch) that entry's generation becomes the oldest one
    // kept. The set stays owned by the cache.
    PoiWarningSet* Get(CorridorSegment& segment, const PointD& start, const PointD& end,
                       const RectD& box, bool first, PoiFinder& finder, bool& found);
    // Deletes the entries older than the oldest generation kept.
    void Prune();
    void Clear();
    int Size() const { return static_cast<int>(entries_.size()); }

private:
    struct Entry {
        int32_t generation = 0;
        std::unique_ptr<PoiWarningSet> set;
    };
    std::map<std::pair<double, double>, Entry> entries_;
    int32_t oldestKept_ = 0;
    int32_t nextGeneration_ = 0;
};

class PoiCorridorDetector : public WarningProvider {
public:
    static constexpr int kItemLimit = 49;

    // Width and length of the corridor in degrees.
    PoiCorridorDetector(double width, double length);

    // Degrees; from the next update on.
    void SetSize(double width, double length) {
        width_ = width;
        length_ = length;
    }
    double Width() const { return width_; }
    double Length() const { return length_; }

    // Resets; disabled while the list is empty.
    void SetWarnedSubcategories(std::vector<WarnedSubcategory> warned);
    // The user POI layer (null: none).
    void SetUserDatabase(MapObjectSource* layer) { finder_.SetUserLayer(layer); }

    // Also empties the stretch cache.
    void Reset() override;
    void SetRoute(Route* route, RoadAttributeCache* roads) override;
    void SetSources(MapLayerSet* layers, LabelDatabase* labels) override;
    void UpdateFree(double x, double y, double angle) override;
    void UpdateOnRoute(double x, double y, const CursorPosition& position, int32_t extra) override;

    // The last update's corridor line and boxes.
    const std::vector<PointD>& Axis() const { return axis_; }
    const std::vector<RectD>& Boxes() const { return boxes_; }
    const SegmentResultCache& Cache() const { return cache_; }

private:
    void DropDuplicates();
    void Merge();

    double width_;
    double length_;
    std::vector<PoiWarningSet*> sets_;
    RouteCorridor corridor_;
    PoiFinder finder_;
    CorridorSegment segment_;
    std::vector<double> segmentMetres_;
    std::vector<PointD> axis_;
    std::vector<RectD> boxes_;
    SegmentResultCache cache_;
};
