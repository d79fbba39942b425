// From a map position to a road of the routing graph and back: snaps a
// point (and, when known, a direction of travel) to the nearest usable road
// element of the layer "drogi_wszystkie", finds the road element of a
// graph edge, and cuts an element's geometry at snapped positions so that a
// route's first and last pieces start and end at the route points. Roads
// and edges meet only through the element's integer attribute "mescal_id",
// the graph edge id.
//
// Nothing is reported: a missing layer, object, edge or unreadable block, or
// a geometry that is not a line, skips the candidate or gives the empty
// position or null.
//
// The column of "mescal_id" is looked up on first use and kept for the
// life of the process (every map carries it at the same column); the first
// lookup that finds it sets it, once, whichever thread gets there first.
//
// Threads: Snap on the UI thread, LocateElement and the cuts on the route
// calculation's thread while the UI thread leaves the map data alone; the
// snapper itself holds no lock.
#pragma once

#include <cstdint>
#include <memory>

#include "mapdata/Geometry.h"
#include "routing/RoadPosition.h"

class GraphManager;
class MapLayerSet;
class RouteSegment;

inline constexpr char kRoadLayerName[] = "drogi_wszystkie";
inline constexpr char kEdgeIdColumnName[] = "mescal_id";
inline constexpr int32_t kNoHeading = -1000;

class RoadSnapper {
public:
    static constexpr int32_t kFirstHalfSize = 50;
    static constexpr int32_t kHalfSizeLimit = 50000;

    // Both borrowed; they must outlive the snapper.
    RoadSnapper(GraphManager& graph, MapLayerSet& map) : graph_(graph), map_(map) {}

    // Edges whose class mask shares a bit with it are never snapped to.
    void SetForbiddenClasses(uint32_t mask) { forbidden_ = mask; }

    // The best road element near (x, y) in map units; `heading` in degrees
    // counter-clockwise from east, or kNoHeading. Boxes of half-size 50,
    // 75, 112 ... units are searched until a road is chosen (at most 18
    // passes); a road counts in a pass only when its distance in metres is
    // below the half-size number. Empty when none is found.
    RoadPosition Snap(int32_t x, int32_t y, int32_t heading);
    // The road element of a graph edge, with position 1000 and node 0;
    // empty when the edge, its nodes or its element cannot be found (also
    // on a map without the road layer).
    RoadPosition LocateElement(uint32_t elementId);
    // A copy of the element's whole line; null when the object is gone or
    // is not a segment or a polyline.
    std::unique_ptr<PolylineGeometry> ElementGeometry(const RoadPosition& p);
    // The piece of the element between the snapped position and the end
    // the route uses, in travel direction: for a leg's first element
    // (`atEnd` false) from the position to the element's end that touches
    // the segment's end point, for the last (`atEnd` true) from the end
    // that touches the segment's start point to the position. Positions 0
    // and 1000 are cut at 1 and 999 per mille. Null for an empty position
    // or an element without a line.
    std::unique_ptr<PolylineGeometry> CutElement(const RoadPosition& p, const RouteSegment& segment,
                                                 bool atEnd);
    // The piece of one element between two positions on it, from `from`
    // towards `to`; null when either is empty or the element has no line.
    std::unique_ptr<PolylineGeometry> CutBetween(const RoadPosition& from, const RoadPosition& to);

private:
    GraphManager& graph_;
    MapLayerSet& map_;
    uint32_t forbidden_ = 0;
};
