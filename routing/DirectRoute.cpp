/*
 * Builds an off-road route as straight legs and shortens the current one as positions come in.
 * DirectRoute makes one part, the part makes a leg for each pair of neighbouring points, and
 * SetStart works out a leg's figures both when it is built and at each later move. UpdatePosition
 * turns degrees into units and hands them to Advance, which picks the current leg and restarts it.
 * Conversions and distances go through the MapObjectStore's coordinate system, so that has to be
 * in place before a leg is built.
 */
#include "routing/DirectRoute.h"

#include "mapdata/CoordinateSystem.h"
#include "mapdata/Geometry.h"
#include "routing/MapObjectStore.h"

namespace {

constexpr int32_t kPointEveryMetres = 5000;
constexpr int32_t kLegReachedMetres = 15;

const CoordinateSystem& Units() { return *MapObjectStore::Instance().GetCoordinateSystem(); }

}  // namespace

int32_t DirectRouteSpeed(int vehicle) { return vehicle == 0 ? 3 : 50; }

DirectSegment::DirectSegment(int32_t legIndex, int32_t speed)
    : objectId(legIndex + 1),
      id(legIndex + 1),
      firstNode(legIndex + 1),
      secondNode(legIndex + 2),
      speed(speed) {}

// Metres at km/h give whole seconds: 5000 at 50 is 180000 / 500 = 360. A speed of 0 is answered
// apart, as it would divide by zero.
int32_t DirectSegment::GetTime() const { return speed == 0 ? 0 : length * 36 / (speed * 10); }

DirectLeg::DirectLeg(const DegreePoint& from, const DegreePoint& to, int32_t index, int32_t speed)
    : segment_(index, speed) {
    const CoordinateSystem& cs = Units();
    // The end goes in first, because SetStart measures from the new start to it.
    segment_.endX = cs.ToUnits(to.x);
    segment_.endY = cs.ToUnits(to.y);
    SetStart(cs.ToUnits(from.x), cs.ToUnits(from.y));
}

void DirectLeg::SetStart(int32_t x, int32_t y) {
    DirectSegment& s = segment_;
    s.length = Units().DistanceUnits(x, y, s.endX, s.endY);
    s.startX = x;
    s.startY = y;
    Rect box{x, y, s.endX, s.endY};
    box.Normalize();
    const int32_t w = box.x1 - box.x0;
    const int32_t h = box.y1 - box.y0;
    // A box of 100 by 20 at (0, 0) becomes (-20, -100, 120, 120), so a level or upright line still
    // gets an area.
    bounds_ = {box.x0 - h, box.y0 - w, box.x1 + h, box.y1 + w};
    bounds_.Normalize();
    length_ = s.length;
    time_ = s.GetTime();

    const int32_t n = s.length / kPointEveryMetres;
    auto line = std::make_unique<PolylineGeometry>();
    line->AppendPoint(x, y);
    // The n points between the ends cut the line into n + 1 equal parts, each under 5 km: 12000 m
    // gives n = 2 and parts of 4 km.
    for (int32_t k = 1; k <= n; ++k) {
        line->AppendPoint(x + k * (s.endX - x) / (n + 1), y + k * (s.endY - y) / (n + 1));
    }
    line->AppendPoint(s.endX, s.endY);
    s.SetGeometry(std::move(line));
}

void DirectLeg::Clear() {
    DirectSegment& s = segment_;
    s.startX = s.startY = s.endX = s.endY = 0;
    s.length = 0;
    if (const Geometry* g = s.GetGeometry()) {
        auto zeros = std::make_unique<PolylineGeometry>();
        for (int32_t i = 0; i < g->PointCount(); ++i) zeros->AppendPoint(0, 0);
        s.SetGeometry(std::move(zeros));
    }
    length_ = 0;
    time_ = 0;
}

DirectRoutePart::DirectRoutePart(const std::vector<DegreePoint>& points, int32_t speed)
    : RoutePart(MapObjectStore::Instance().Product()) {
    // Written as i + 1 < size, since size - 1 would wrap for an empty list; fewer than two points
    // make no leg.
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        auto leg =
            std::make_unique<DirectLeg>(points[i], points[i + 1], static_cast<int32_t>(i), speed);
        totalTime_ += leg->GetTime();
        totalLength_ += leg->GetLength();
        AddLeg(std::move(leg), false);
    }
}

bool DirectRoutePart::GetJunctionBranches(const RouteSegment& s,
                                          std::vector<std::unique_ptr<RouteSegment>>& out,
                                          MapObjectSource*) {
    // The segment must not belong to this list, whose elements are destroyed before it is read.
    out.clear();
    auto copy = std::make_unique<DirectSegment>(0, s.GetSpeed());
    copy->objectId = s.GetObjectId();
    copy->id = s.GetEdgeId();
    copy->firstNode = s.GetFirstNode();
    copy->secondNode = s.GetSecondNode();
    copy->startX = s.GetFirstX();
    copy->startY = s.GetFirstY();
    copy->endX = s.GetSecondX();
    copy->endY = s.GetSecondY();
    copy->length = s.GetLength();
    copy->SetType(s.GetKind());
    out.push_back(std::move(copy));
    return true;
}

void DirectRoutePart::Advance(int32_t x, int32_t y) {
    if (LegCount() == 0) return;
    auto* leg = static_cast<DirectLeg*>(LegAt(current_));
    if (current_ + 1 < LegCount()) {
        const CoordinateSystem& cs = Units();
        const DirectSegment& s = leg->Segment();
        const int32_t toEnd = cs.DistanceUnits(x, y, s.endX, s.endY);
        const int32_t toStart = cs.DistanceUnits(x, y, s.startX, s.startY);
        // SetStart moved the start to the vehicle at the last call, so toStart is the distance
        // covered since then. One call moves on by one leg at most.
        if (toEnd < toStart || toEnd < kLegReachedMetres) {
            leg->Clear();
            ++current_;
            leg = static_cast<DirectLeg*>(LegAt(current_));
        }
    }
    leg->SetStart(x, y);
}

DirectRoute::DirectRoute(const std::vector<DegreePoint>& points, int vehicle) {
    AddPart(std::make_unique<DirectRoutePart>(points, DirectRouteSpeed(vehicle)));
}

void DirectRoute::UpdatePosition(float longitude, float latitude) {
    if (PartCount() == 0) return;
    const CoordinateSystem& cs = Units();
    static_cast<DirectRoutePart*>(PartAt(0))->Advance(cs.ToUnits(longitude), cs.ToUnits(latitude));
}
