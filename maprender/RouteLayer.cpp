/*
 * Cuts the first part of a route into pieces and serves them as polylines, from a fine and a
 * coarse list built by the constructor. Query picks a list by scale, reports the pieces that meet
 * the area and remembers both scale and area. CreateObject uses these to read the same list, since
 * ids are plain indexes into it, so it has to follow the Query that gave the id. At close scales
 * DetailedLine rebuilds the line segment by segment, through AppendSegmentShape, RoadShape and
 * FindRoadObject, with straight lines where no shape is wanted.
 */
#include "maprender/RouteLayer.h"

#include <algorithm>
#include <set>

#include "mapdata/AttributeSchema.h"
#include "mapdata/BufferAllocator.h"
#include "mapdata/Geometry.h"
#include "mapdata/MapObject.h"
#include "mapdata/ObjectCollector.h"
#include "mapdata/ObjectIdList.h"
#include "mapdata/QueryFilter.h"
#include "mapdata/Route.h"

namespace {

// Limits for BuildPieces: segments per piece, metres between kept points, and the length above
// which a segment is drawn by its road shape instead of being thinned.
constexpr int32_t kFineSegments = 40, kFineThinning = 3000, kFineExact = 10000;
constexpr int32_t kCoarseSegments = 300, kCoarseThinning = 30000, kCoarseExact = 60000;
constexpr char kEdgeColumn[] = "mescal_id";

LinePoint StartOf(const RouteSegment& s) { return {s.GetFirstX(), s.GetFirstY()}; }
LinePoint EndOf(const RouteSegment& s) { return {s.GetSecondX(), s.GetSecondY()}; }

Rect BoundsOf(const RouteSegment& s) {
    Rect r{s.GetFirstX(), s.GetFirstY(), s.GetSecondX(), s.GetSecondY()};
    r.Normalize();
    return r;
}

// An empty box is replaced, not extended, so its placeholder corner stays out of the result.
void Extend(Rect& bounds, LinePoint p) {
    if (bounds.IsEmpty()) {
        bounds = Rect{p.x, p.y, p.x, p.y};
    } else {
        bounds.Extend(p.x, p.y);
    }
}

// Two points with the same coordinate sum count as one junction: cheap, and
// a false cut only makes one piece more.
int64_t PointKey(LinePoint p) { return int64_t{p.x} + p.y; }

// Overview edges carry no road shape of their own.
bool IsOverviewEdge(int64_t id) { return (id & 0x3F0000) == 0 && (id & 0xFFFF) != 0; }

}  // namespace

RouteLayer::RouteLayer(Route* route, MapObjectSource* roads, CoordinateSystem* coordinates,
                       bool direct)
    : route_(route), roads_(direct ? nullptr : roads), direct_(direct) {
    if (coordinates == nullptr) {
        ownCoordinates_ = std::make_unique<UnitCoordinateSystem>(100000);
        coordinates = ownCoordinates_.get();
    }
    SetCoordinateSystem(coordinates);
    // Pieces keep segment indexes into the route, so they match it only as it stands now.
    fine_ = BuildPieces(kFineSegments, kFineThinning, kFineExact);
    coarse_ = BuildPieces(kCoarseSegments, kCoarseThinning, kCoarseExact);
}

RouteLayer::~RouteLayer() = default;

// Asked anew before roads are used, because the source may have been suspended since.
MapObjectSource* RouteLayer::UsableRoads() {
    if (roads_ == nullptr || roads_->IsSuspended()) return nullptr;
    // Road objects live across frames here, so they must not come from the
    // renderer's frame pool.
    if (!roads_->AllocatorSlot().owned) SelectBufferAllocator(roads_->AllocatorSlot(), nullptr);
    return roads_;
}

// Closes a piece at the segment limit, at the end of a leg, or when a segment ends at a junction
// the piece has already visited, so loops are split and no piece spans two legs.
std::vector<RouteLayer::Piece> RouteLayer::BuildPieces(int32_t maxSegments, int32_t thinLength,
                                                      int32_t exactLength) {
    std::vector<Piece> pieces;
    if (route_ == nullptr || route_->PartCount() == 0) return pieces;
    UsableRoads();
    const RoutePart& part = *route_->PartAt(0);
    int64_t run = 0;  // metres since the last kept point, carried across legs
    for (int32_t legIndex = 0; legIndex < part.LegCount(); ++legIndex) {
        const RouteLeg& leg = *part.LegAt(legIndex);
        const int32_t n = leg.GetSegmentCount();
        Piece piece;
        piece.leg = legIndex;
        int32_t count = 0;
        std::set<int64_t> visited;
        bool closeWithEnd = true;
        for (int32_t i = 0; i < n;) {
            const RouteSegment& s = *leg.GetSegment(i);
            const bool legLast = i == n - 1;
            const bool exact = s.GetGeometry() != nullptr || s.GetLength() > exactLength;
            bool again = false;
            // With the fine limit of 3000, segments of 1200, 1000 and 900 metres bring run to 3100
            // at the third, so its end is kept and run starts again from 0.
            run += s.GetLength();
            if (count == 0) {
                piece.first = i;
                piece.bounds = Rect{0, 0, -1, -1};
                visited.insert(PointKey(StartOf(s)));
                visited.insert(PointKey(EndOf(s)));
                if (exact) {
                    // The shape of a leg's last segment brings its own end point; for other
                    // segments the closing step below adds it if the piece stops there.
                    closeWithEnd = !legLast;
                    if (!AppendSegmentShape(s, piece.line, true, legLast, &piece.bounds)) {
                        AppendDistinct(piece.line, StartOf(s));
                        Extend(piece.bounds, StartOf(s));
                        closeWithEnd = true;
                    }
                } else {
                    AppendDistinct(piece.line, StartOf(s));
                    piece.bounds = BoundsOf(s);
                    if (run >= thinLength) {
                        AppendDistinct(piece.line, EndOf(s));
                        run = 0;
                    }
                }
            } else {
                // insert reports false when the junction is already in the set.
                again = !visited.insert(PointKey(EndOf(s))).second;
                if (exact) {
                    closeWithEnd = !legLast;
                    // From the shape's first point: a thinned segment before it
                    // may not have left the shared point in the line.
                    if (!AppendSegmentShape(s, piece.line, true, true, &piece.bounds)) {
                        closeWithEnd = true;
                    }
                } else {
                    Extend(piece.bounds, EndOf(s));
                    if (run >= thinLength) {
                        AppendDistinct(piece.line, EndOf(s));
                        run = 0;
                    }
                }
            }
            ++count;
            // count has already been raised, so a fine piece closes at its 41st segment.
            if (count > maxSegments || legLast || again) {
                if (closeWithEnd) {
                    AppendDistinct(piece.line, EndOf(s));
                    Extend(piece.bounds, EndOf(s));
                }
                piece.last = i;
                pieces.push_back(std::move(piece));
                piece = Piece{};
                piece.leg = legIndex;
                count = 0;
                visited.clear();
            }
            // A segment that closes a loop also opens the next piece.
            if (!again) ++i;
        }
    }
    return pieces;
}

int RouteLayer::Query(const Rect* area, ObjectCollector* collector, QueryFilter* filter, int) {
    if (!HasData()) return -1;
    queryScale_ = filter != nullptr ? filter->CategoryBits() : 0;
    queryArea_ = *area;
    const std::vector<Piece>& pieces = queryScale_ >= kCoarseScale ? coarse_ : fine_;
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (pieces[i].bounds.Intersects(*area))
            collector->Add(&pieces[i].bounds, static_cast<int64_t>(i), 1);
    }
    return 0;
}

MapObject* RouteLayer::CreateObject(int64_t id) {
    const std::vector<Piece>& pieces = queryScale_ >= kCoarseScale ? coarse_ : fine_;
    if (id < 0 || id >= static_cast<int64_t>(pieces.size())) return nullptr;
    const Piece& piece = pieces[static_cast<size_t>(id)];
    // The thinned line is good enough here; below this scale the shapes are fetched afresh for the
    // remembered area.
    if (queryScale_ >= kDetailScale) return NewLineObject(piece.line, ObjectAllocator());
    return NewLineObject(DetailedLine(piece), ObjectAllocator());
}

std::vector<LinePoint> RouteLayer::DetailedLine(const Piece& piece) {
    std::vector<LinePoint> line;
    const RouteLeg& leg = *route_->PartAt(0)->LegAt(piece.leg);
    MapObjectSource* roads = UsableRoads();
    for (int32_t i = piece.first; i <= piece.last; ++i) {
        const RouteSegment& s = *leg.GetSegment(i);
        bool exact;
        // A direct layer has no road source, so a segment without its own shape falls through to
        // the straight line below.
        if (s.GetGeometry() != nullptr || direct_) {
            exact = true;
        } else if (roads == nullptr || IsOverviewEdge(s.GetEdgeId())) {
            // At scale 600 a segment of 30 metres gives 450 and stays straight, while one of 40
            // gives 600 and goes on to the area test.
            exact = false;
        } else if (15 * std::max(s.GetLength(), 20) < queryScale_) {
            exact = false;  // shorter than the view resolves
        } else {
            Rect near = BoundsOf(s);
            const int32_t w = near.x1 - near.x0, h = near.y1 - near.y0;
            // A road can bulge sideways from its chord, so each side grows by twice the other
            // dimension: a box 10 wide and 100 high gains 200 left and right, and 20 above and
            // below.
            near = Rect{near.x0 - 2 * h, near.y0 - 2 * w, near.x1 + 2 * h, near.y1 + 2 * w};
            exact = near.Intersects(queryArea_) || s.HasFlag200();
        }
        if (exact && AppendSegmentShape(s, line, i == piece.first, true, nullptr)) continue;
        if (exact && s.GetGeometry() == nullptr && !direct_) continue;  // road not found
        // Later segments need no start point, as the one before has normally left it in the line.
        if (i == piece.first) AppendDistinct(line, StartOf(s));
        AppendDistinct(line, EndOf(s));
    }
    return line;
}

std::unique_ptr<Geometry> RouteLayer::RoadShape(const RouteSegment& segment) {
    // A copy, because AppendSegmentShape may reverse the points in place and the route must keep
    // its own order.
    if (segment.GetGeometry() != nullptr) return CloneGeometry(*segment.GetGeometry());
    MapObjectSource* roads = UsableRoads();
    if (roads == nullptr) return nullptr;
    const int64_t id = FindRoadObject(segment);
    if (id == 0) return nullptr;
    std::unique_ptr<MapObject> object(roads->CreateObject(id));
    if (object == nullptr) return nullptr;
    std::unique_ptr<Geometry> g(object->GetGeometry());
    if (g == nullptr) return nullptr;
    // Callers get a polyline or null; other geometry kinds count as no shape.
    if (g->Kind() == kGeometrySegment) return SegmentToPolyline(*g);
    if (g->Kind() == kGeometryPolyline) return g;
    return nullptr;
}

// Returns false with line and bounds untouched when there is no shape, which lets callers fall
// back to the segment's end points.
bool RouteLayer::AppendSegmentShape(const RouteSegment& segment, std::vector<LinePoint>& line,
                                    bool first, bool last, Rect* bounds) {
    std::unique_ptr<Geometry> g = RoadShape(segment);
    if (g == nullptr || g->PointCount() == 0) return false;
    const int32_t n = g->PointCount();
    const LinePoint start = StartOf(segment), end = EndOf(segment);
    // Roads may be stored against the direction of travel. The shape is turned only if neither end
    // matches; one matching end is enough to keep it.
    if (!(LinePoint{g->X(0), g->Y(0)} == start) && !(LinePoint{g->X(n - 1), g->Y(n - 1)} == end))
        ReverseGeometry(*g);
    if (bounds != nullptr) {
        // Both ends count for the bounds even where the loop below leaves them out of the line.
        Extend(*bounds, {g->X(0), g->Y(0)});
        Extend(*bounds, {g->X(n - 1), g->Y(n - 1)});
    }
    int32_t stop = n;
    // The last point is left out only if it equals the segment's end, which the caller can add
    // itself; a differing one would be lost.
    if (!last && LinePoint{g->X(n - 1), g->Y(n - 1)} == end) --stop;
    for (int32_t i = first ? 0 : 1; i < stop; ++i) {
        const LinePoint p{g->X(i), g->Y(i)};
        AppendDistinct(line, p);
        if (bounds != nullptr) Extend(*bounds, p);
    }
    return true;
}

// Needs a non-null roads_, which RoadShape checks first, and returns 0 for no match. Only matches
// are cached, so a missing road is searched for again at each call.
int64_t RouteLayer::FindRoadObject(const RouteSegment& segment) {
    const int64_t key = segment.GetEdgeId();
    auto cached = roadCache_.find(key);
    if (cached != roadCache_.end()) return cached->second;
    // -2 means the column has not been looked up yet; other negative values mean there is none.
    if (edgeColumn_ == -2) {
        AttributeSchema* schema = roads_->GetSchema();
        edgeColumn_ = schema != nullptr ? schema->FindColumn(kEdgeColumn) : -1;
    }
    if (edgeColumn_ < 0) return 0;
    const Rect box = BoundsOf(segment);
    ObjectIdList hits(-1);
    QueryFilter filter;
    filter.word = -1;
    roads_->Query(&box, &hits, &filter, 0);
    for (int32_t h = 0; h < hits.Count(); ++h) {
        // Tested before CreateObject, so no object is built for a hit outside the segment's box.
        if (!hits.BoundsAt(h)->Intersects(box)) continue;
        std::unique_ptr<MapObject> object(roads_->CreateObject(hits.IdAt(h)));
        if (object == nullptr) continue;
        // Several roads can meet the box; the edge id decides which one belongs to the segment.
        if (object->GetIntAttribute(edgeColumn_) == key) {
            roadCache_[key] = hits.IdAt(h);
            return hits.IdAt(h);
        }
    }
    return 0;
}
