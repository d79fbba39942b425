// The calculated route as the rest of the system sees it: a `Route` of
// parts, a `RoutePart` of legs (one per pair of consecutive route points),
// a `RouteLeg` of segments in travel order. A segment runs from its first
// node to its second: the points it reports are already in the direction
// of travel. Positions are map units (100000 per degree), lengths metres,
// times seconds, speeds km/h.
//
// The tree lives here, below its first reader (the route's object cursor);
// the routing code builds the graph route's part and the off-road route.
// Each level owns the level below: deleting a route deletes its parts,
// their legs, their segments and the segments' geometries.
//
// Threads: built on the calculation thread, then used by the UI thread
// only; no locks.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "mapdata/Geometry.h"
#include "mapdata/Rect.h"

class MapFolder;
class MapFolderSet;
class MapObjectSource;

// Road category of every segment the route calculation makes.
inline constexpr int32_t kRouteSegmentType = 34;

// Edge flags a segment keeps (the graph edge's, turned in travel direction).
inline constexpr uint32_t kSegmentOneWay = 0x4;
inline constexpr uint32_t kSegmentFlag40 = 0x40;
inline constexpr uint32_t kSegmentAgainstWay = 0x100;
inline constexpr uint32_t kSegmentMissingNode = 0x200;

class RouteSegment {
public:
    virtual ~RouteSegment() = default;
    // The map object of the segment; 0 for graph edges.
    virtual int64_t GetObjectId() const = 0;
    virtual int32_t GetEdgeId() const = 0;
    virtual int32_t GetFirstNode() const = 0;
    virtual int32_t GetSecondNode() const = 0;
    virtual int32_t GetFirstX() const = 0;
    virtual int32_t GetFirstY() const = 0;
    virtual int32_t GetSecondX() const = 0;
    virtual int32_t GetSecondY() const = 0;
    virtual int32_t GetSpeed() const = 0;
    // length * 36 / speed / 10, both divisions truncating.
    virtual int32_t GetTime() const = 0;
    virtual int32_t GetLength() const = 0;
    virtual int32_t GetKind() const = 0;
    // False when the segment is travelled against its road's one way.
    virtual bool IsDirectionAllowed() const = 0;
    virtual bool IsTwoWay() const = 0;
    // One of the segment's nodes is missing: its box comes from its length.
    virtual bool HasFlag200() const = 0;
    virtual bool HasFlag40() const = 0;

    // The piece of road drawn for the segment (a leg's first and last
    // segment between the route point and the segment's end), or null.
    const Geometry* GetGeometry() const { return geometry_.get(); }
    void SetGeometry(std::unique_ptr<Geometry> geometry) { geometry_ = std::move(geometry); }
    // The road category: 34 for calculated segments, the road's own for
    // junction branches.
    int32_t GetType() const { return type_; }
    void SetType(int32_t type) { type_ = type; }

protected:
    RouteSegment() = default;
    RouteSegment(RouteSegment&&) = default;
    RouteSegment& operator=(RouteSegment&&) = default;

private:
    std::unique_ptr<Geometry> geometry_;
    int32_t type_ = kRouteSegmentType;
};

// A segment made from one graph edge, kept by value in its leg.
class EdgeSegment : public RouteSegment {
public:
    EdgeSegment() = default;
    EdgeSegment(EdgeSegment&&) = default;
    EdgeSegment& operator=(EdgeSegment&&) = default;

    int32_t edgeId = 0;
    uint32_t flags = 0;  // kSegment... bits
    uint32_t classMask = 0;
    int32_t firstNode = 0;
    int32_t secondNode = 0;
    int32_t length = 0;
    int32_t speed = 0;
    int32_t kind = 0;  // 1 ferry
    int32_t firstX = 0;
    int32_t firstY = 0;
    int32_t secondX = 0;
    int32_t secondY = 0;

    int64_t GetObjectId() const override { return 0; }
    int32_t GetEdgeId() const override { return edgeId; }
    int32_t GetFirstNode() const override { return firstNode; }
    int32_t GetSecondNode() const override { return secondNode; }
    int32_t GetFirstX() const override { return firstX; }
    int32_t GetFirstY() const override { return firstY; }
    int32_t GetSecondX() const override { return secondX; }
    int32_t GetSecondY() const override { return secondY; }
    int32_t GetSpeed() const override { return speed; }
    int32_t GetTime() const override;
    int32_t GetLength() const override { return length; }
    int32_t GetKind() const override { return kind; }
    bool IsDirectionAllowed() const override { return (flags & kSegmentAgainstWay) == 0; }
    bool IsTwoWay() const override { return (flags & kSegmentOneWay) == 0; }
    bool HasFlag200() const override { return (flags & kSegmentMissingNode) != 0; }
    bool HasFlag40() const override { return (flags & kSegmentFlag40) != 0; }
};

class RouteLeg {
public:
    virtual ~RouteLeg() = default;
    virtual int32_t GetSegmentCount() const = 0;
    // The i-th segment travelled (0 first); null outside the leg.
    virtual const RouteSegment* GetSegment(int32_t i) const = 0;
    virtual int32_t GetTime() const = 0;
    virtual int32_t GetLength() const = 0;
    // Drops the first n segments (all of them when n is larger).
    virtual void EraseFront(int32_t n) = 0;
    virtual Rect GetBounds() const = 0;

    // The map the leg was calculated on, handed over by RoutePart::AddLeg.
    MapFolder* Context() const { return context_; }
    void SetContext(MapFolder* context) { context_ = context; }

private:
    MapFolder* context_ = nullptr;
};

// The leg of a graph route: the edges travelled, with their sums.
class GraphRouteLeg : public RouteLeg {
public:
    int32_t GetSegmentCount() const override { return static_cast<int32_t>(segments_.size()); }
    const RouteSegment* GetSegment(int32_t i) const override;
    int32_t GetTime() const override { return time_; }
    int32_t GetLength() const override { return length_; }
    void EraseFront(int32_t n) override;
    Rect GetBounds() const override { return bounds_; }

    std::deque<EdgeSegment>& Segments() { return segments_; }
    // Time, length and bounds again from the segments: a leg without
    // segments gets the bounds {0, 0, 0, 0}; a segment with a missing node
    // counts as the square of 0.9 x its length around its known end.
    void UpdateTotals();
    // Moves the length by `metres` and leaves the time as it is (a segment
    // cut to a route point is shorter but not re-timed).
    void AddLength(int32_t metres) { length_ += metres; }

private:
    std::deque<EdgeSegment> segments_;
    Rect bounds_;
    int32_t time_ = 0;
    int32_t length_ = 0;
};

class RoutePart {
public:
    virtual ~RoutePart() = default;
    // Sums over the legs.
    virtual int32_t GetTime() const;
    virtual int32_t GetLength() const;
    // Appends to `out` the roads that meet at the end of `segment`, each
    // with its road category as type; the caller owns them. False, with
    // `out` unchanged, when they cannot all be found. `roads` is the layer
    // of all roads.
    virtual bool GetJunctionBranches(const RouteSegment& segment,
                                     std::vector<std::unique_ptr<RouteSegment>>& out,
                                     MapObjectSource* roads) = 0;

    // Takes the leg, hands it the part's context and grows the bounds by
    // the leg's when it has segments.
    void AddLeg(std::unique_ptr<RouteLeg> leg, bool atFront);
    // The leg at the index, now the caller's; null outside 0..count-1. The
    // bounds stay.
    std::unique_ptr<RouteLeg> RemoveLeg(int32_t index);
    // The union of the bounds of the legs that have segments; unchanged
    // without such a leg.
    void RecomputeBounds();

    int32_t LegCount() const { return static_cast<int32_t>(legs_.size()); }
    RouteLeg* LegAt(int32_t i) const { return legs_[static_cast<size_t>(i)].get(); }
    Rect Bounds() const { return bounds_; }
    MapFolder* Context() const { return context_; }

protected:
    explicit RoutePart(MapFolder* context) : context_(context) {}

private:
    std::vector<std::unique_ptr<RouteLeg>> legs_;
    MapFolder* context_ = nullptr;
    Rect bounds_;
};

class Route {
public:
    virtual ~Route() = default;
    // The first part's; 0 without parts.
    virtual int32_t GetTime() const;
    virtual int32_t GetLength() const;
    // Takes the part; the first part's bounds become the route's, later
    // ones are united with them.
    virtual void AddPart(std::unique_ptr<RoutePart> part);
    // The vehicle's position in degrees; only an off-road route follows it.
    virtual void UpdatePosition(float longitude, float latitude);

    // Every part recomputes its bounds; the route's are their union. The
    // route must have a part.
    void RecomputeBounds();

    int32_t PartCount() const { return static_cast<int32_t>(parts_.size()); }
    RoutePart* PartAt(int32_t i) const { return parts_[static_cast<size_t>(i)].get(); }
    Rect Bounds() const { return bounds_; }
    // The map set the route was calculated on; borrowed.
    const MapFolderSet* MapSet() const { return mapSet_; }
    void SetMapSet(const MapFolderSet* mapSet) { mapSet_ = mapSet; }

protected:
    Route() = default;

private:
    const MapFolderSet* mapSet_ = nullptr;
    std::vector<std::unique_ptr<RoutePart>> parts_;
    Rect bounds_;
};
