// The map view's layer of the calculated route ("route"). The route's
// first part is cut once into pieces of consecutive segments of one leg at
// two levels: coarse pieces (up to 301 segments, drawn at scale 60000 and
// above) and fine pieces (up to 41 segments, below 60000). Each piece keeps
// a simplified line, thinned by the distance run since the last kept point;
// segments longer than the level's exact length, and segments with a shape
// of their own, keep their whole shape. Below scale 10000 a fine piece is
// rebuilt with the real road shapes of the all-roads layer for the segments
// that are large enough for the scale and near the view (or marked as worth
// the detail); a road is found by its "mescal_id" (the segment's edge id)
// once, then from the layer's road cache. A piece also closes where the
// route comes back to a point it passed within the piece, so a loop is never
// one piece. Every piece has kind 1.
//
// The route, the road layer and the coordinate system are borrowed and must
// outlive the layer; the route must not change while the layer exists (the
// map view makes a new layer for a new route). UI thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "mapdata/AttributeSchema.h"
#include "mapdata/CoordinateSystem.h"
#include "mapdata/MapLayer.h"
#include "maprender/OverlayLines.h"

class Geometry;
class Route;
class RouteSegment;

class RouteLayer : public MapLayer {
public:
    static constexpr int32_t kCoarseScale = 60000;
    static constexpr int32_t kDetailScale = 10000;
    static constexpr int32_t kExtraWidth = 4;

    struct Piece {
        int32_t leg = 0;
        int32_t first = 0;  // segment indexes in the leg, both included
        int32_t last = 0;
        std::vector<LinePoint> line;
        Rect bounds;
    };

    // route: the route drawn (may be null: the layer has no data). roads:
    // the map's all-roads layer, or null (then every segment without a
    // shape of its own is drawn straight). coordinates: the map's; null
    // gives the layer its own of 100000 units per degree. direct: the route
    // was made without the road network, so segments are never looked up.
    RouteLayer(Route* route, MapObjectSource* roads, CoordinateSystem* coordinates,
               bool direct = false);
    ~RouteLayer() override;

    // Stores a copy of the style under the key; 1.
    int SetStyle(int32_t key, const GeometryStyle& style) { return styles_.Set(key, style); }

    // Remembers the view scale (the filter's word) and the area, then hands
    // over the pieces of the scale's level that meet the area (edges
    // included) with id = piece index and kind 1. 0, or -1 without a route.
    int Query(const Rect* area, ObjectCollector* collector, QueryFilter* filter,
              int async) override;
    // Piece id of the level of the last query's scale as a polyline: the
    // simplified line, or below scale 10000 the detailed line. Null for an
    // unknown id and when memory is exhausted.
    MapObject* CreateObject(int64_t id) override;
    AttributeSchema* GetSchema() override { return &schema_; }
    void Suspend() override {}
    void Resume() override {}
    bool IsSuspended() override { return false; }
    bool HasData() override { return route_ != nullptr; }
    // The style stored under the key with a line pen 4 pixels wider; the
    // default style for a key never stored.
    const GeometryStyle* GetStyle(int32_t kind) override { return styles_.Get(kind); }

    const std::vector<Piece>& FinePieces() const { return fine_; }
    const std::vector<Piece>& CoarsePieces() const { return coarse_; }
    // Road objects found so far, by edge id.
    size_t RoadCacheSize() const { return roadCache_.size(); }

private:
    std::vector<Piece> BuildPieces(int32_t maxSegments, int32_t thinLength, int32_t exactLength);
    std::vector<LinePoint> DetailedLine(const Piece& piece);
    // False when no shape of the segment could be had (nothing appended).
    bool AppendSegmentShape(const RouteSegment& segment, std::vector<LinePoint>& line, bool first,
                            bool last, Rect* bounds);
    std::unique_ptr<Geometry> RoadShape(const RouteSegment& segment);
    int64_t FindRoadObject(const RouteSegment& segment);
    MapObjectSource* UsableRoads();

    Route* route_;
    MapObjectSource* roads_;
    bool direct_;
    std::unique_ptr<UnitCoordinateSystem> ownCoordinates_;
    AttributeColumns schema_;
    WidenedStyles styles_{kExtraWidth};
    int32_t queryScale_ = 0;
    Rect queryArea_{0, 0, -1, -1};
    std::vector<Piece> fine_;
    std::vector<Piece> coarse_;
    std::map<int64_t, int64_t> roadCache_;
    int32_t edgeColumn_ = -2;  // -2: not looked up yet
};
