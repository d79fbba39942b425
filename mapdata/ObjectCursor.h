#pragma once

#include <compare>
#include <cstdint>
#include <memory>
#include <vector>

#include "mapdata/RoadAttributeCache.h"
#include "mapdata/Route.h"

// A place in a route: part, leg and segment index. Positions order
// lexicographically.
struct CursorPosition {
    int32_t group = -1;
    int32_t set = -1;
    int32_t index = -1;

    static constexpr CursorPosition Invalid() { return {-1, -1, -1}; }
    friend auto operator<=>(const CursorPosition&, const CursorPosition&) = default;
};

// Walks the segments of a route as one flat sequence, forward and backward
// across legs and parts, and resolves the segment under it into its road
// record and a geometry oriented in the direction of travel. It owns neither
// the route nor the road cache; both must outlive it. A cursor that has run
// off either end, or failed a Seek, is invalid (group -1) and stays where it
// is until Rewind, SeekLast or Seek.
class ObjectCursor {
public:
    ObjectCursor() = default;
    ObjectCursor(const ObjectCursor&) = default;
    ObjectCursor& operator=(const ObjectCursor&) = default;

    // Stands on the first element (see Rewind).
    void Init(Route* container, RoadAttributeCache* owner);

    // 1 on {0, 0, 0}; 0 and invalid without a first part with a leg.
    int Rewind();
    // 1 on the last segment of the last leg of the last part; 0 and invalid
    // when there is none.
    int SeekLast();
    // 1 when every part of the position is within its counts; 0 and invalid
    // otherwise.
    int Seek(const CursorPosition& position);

    // Steps over n segments (backwards for n < 0); empty legs are passed over.
    void Advance(int32_t n);
    void Retreat(int32_t n);
    void Next() { Advance(1); }
    void Prev() { Retreat(1); }
    ObjectCursor PostIncrement();
    ObjectCursor PostDecrement();

    bool IsValid() const { return position_.group >= 0; }
    const CursorPosition& Position() const { return position_; }
    Route* Container() const { return container_; }
    RoadAttributeCache* Owner() const { return owner_; }

    int32_t CurrentSetSize() const;
    // The segment under the cursor; null when the position holds none.
    const RouteSegment* CurrentMapObject() const;
    // The road record of the segment, looked up by its edge id at its first
    // point (its second when it has flag 0x200 and no first node); null when
    // invalid, without owner or not cached.
    const RoadAttributes* CurrentRoadRecord() const;
    // A new geometry of the segment in the direction of travel: its own
    // geometry, else its road's, reversed when the road is stored the other
    // way. Null when invalid or when there is neither.
    std::unique_ptr<Geometry> CurrentGeometry() const;
    // 1 when the segment runs along its road's stored direction, -1 against
    // it, 0 without a record or geometry.
    int CurrentDirection() const;
    // The road's kind (low 6 bits of the record's kind); 0 without a record.
    int32_t CurrentRecordKind() const;
    // Clears the list, then asks the current part for the roads meeting at
    // the end of the segment (RoutePart::GetJunctionBranches); 1 when it
    // found them, 0 when it did not, when invalid, without owner, or while
    // the road layer is suspended.
    int QueryCurrent(std::vector<std::unique_ptr<RouteSegment>>& out) const;
    // Clears ids, then adds the road ids of every segment of the route whose
    // bounds meet the box (x +- halfWidth, y +- halfHeight) in degrees of the
    // owner's coordinate system. 1, or 0 without an owner.
    int CollectRoadRecordsInRect(double x, double y, double halfWidth, double halfHeight,
                                 std::vector<int64_t>& ids) const;

private:
    void Invalidate() { position_ = CursorPosition::Invalid(); }
    const RoutePart* Group(int32_t g) const;
    int32_t SetSize(int32_t g, int32_t s) const;
    const RoadAttributes* RecordOf(const RouteSegment& segment) const;

    Route* container_ = nullptr;
    RoadAttributeCache* owner_ = nullptr;
    CursorPosition position_;
};
