// The map view's guidance arrows ("navi_layer"): during guidance, a thick
// arrow over the route at the next manoeuvre, an approach line running
// along the route up to the manoeuvre and an exit line running on from it,
// each with a drop shadow, the exit line ending in an arrowhead. The layer
// keeps the arrows of the next manoeuvre (set 0) and of the one after it
// (set 1), builds them lazily in Query when the next manoeuvre changes, and
// drops an arrow once the vehicle has passed its manoeuvre. Lines follow the
// route for the arrow length in metres, and stop early where the route
// turns by more than 35 degrees between two segments. An arrow whose exit
// line is overlapped by the next arrow is reported without its head.
// Arrows are drawn only at scales below 400.
//
// Kinds: 1 approach line, 2 exit line (its style has the arrow end), 3
// approach shadow, 4 exit shadow. Ids 1..4 are set 0's approach, exit,
// approach shadow and exit shadow, 5..8 the same of set 1.
//
// The route, the road cache and the guidance state are borrowed; the layer
// is made for one route and dropped with it. UI thread only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "mapdata/AttributeSchema.h"
#include "mapdata/CoordinateSystem.h"
#include "mapdata/MapLayer.h"
#include "mapdata/ObjectCursor.h"
#include "maprender/GuidanceState.h"
#include "maprender/OverlayLines.h"

class NaviLayer : public MapLayer {
public:
    static constexpr int32_t kMaxScale = 400;
    static constexpr int32_t kExtraWidth = 12;
    static constexpr int32_t kMaxTurnDegrees = 35;
    static constexpr int32_t kShadowShift = 3;

    // The arrow of one manoeuvre: approach, exit, approach shadow, exit
    // shadow, all in the direction of travel.
    struct ArrowSet {
        std::array<std::vector<LinePoint>, 4> lines;
        CursorPosition position{0, 0, 0};  // the segment after the manoeuvre
        bool valid = false;
        bool marked = false;  // the next arrow begins before this one's exit ends
    };

    // coordinates: the route map's; null gives the layer its own of 100000
    // units per degree. cursorOwner resolves segments without a shape of
    // their own into road shapes (may be null).
    NaviLayer(Route* route, GuidanceState* progress, RoadAttributeCache* cursorOwner,
              CoordinateSystem* coordinates = nullptr);
    ~NaviLayer() override;

    // Metres of each line; -1 (the start) builds no arrow.
    void SetArrowLength(int32_t metres) { arrowLength_ = metres; }
    int SetStyle(int32_t key, const GeometryStyle& style) { return styles_.Set(key, style); }

    // -1 without route or guidance state; else 0, after dropping passed
    // arrows, building the next manoeuvre's arrow when it changed, and
    // reporting every line (shadows first) with the area as bounds, when
    // the scale (the filter's word) is below 400 and the route meets the area.
    int Query(const Rect* area, ObjectCollector* collector, QueryFilter* filter,
              int async) override;
    // The line of id 1..8 as a polyline; null for other ids or a line not built.
    MapObject* CreateObject(int64_t id) override;
    AttributeSchema* GetSchema() override { return &schema_; }
    void Suspend() override {}
    void Resume() override {}
    bool IsSuspended() override { return false; }
    bool HasData() override { return route_ != nullptr && progress_ != nullptr; }
    // The stored style with a line pen 12 pixels wider; default when none.
    const GeometryStyle* GetStyle(int32_t kind) override { return styles_.Get(kind); }

    const ArrowSet& Set(int32_t k) const { return sets_[static_cast<size_t>(k)]; }

    // The route line from the segment at start for up to `metres`, forward
    // or backward, always in the direction of travel; it ends early where
    // the route turns sharply or leaves the known segments.
    std::vector<LinePoint> TraceRoute(const CursorPosition& start, int32_t metres,
                                      bool forward) const;

private:
    void DropPassed(const CursorPosition& p);
    void Build(const GuidanceManeuver& m);
    // Every point of the segments from `from` up to, not including, `to`.
    void AppendRoutePoints(std::vector<LinePoint>& line, const CursorPosition& from,
                           const CursorPosition& to) const;
    void Mark();
    CursorPosition Step(const CursorPosition& p, int32_t n) const;

    Route* route_;
    GuidanceState* progress_;
    RoadAttributeCache* cursorOwner_;
    std::unique_ptr<UnitCoordinateSystem> ownCoordinates_;
    AttributeColumns schema_;
    WidenedStyles styles_{kExtraWidth};
    CursorPosition lastPosition_;
    int32_t lastCode_ = 0;
    int32_t arrowLength_ = -1;
    std::array<ArrowSet, 2> sets_;
};
