#include "navigation/RouteTracker.h"

#include <algorithm>
#include <cstdlib>

#include "mapdata/GeometryMeasurements.h"
#include "mapdata/LayerAccess.h"
#include "mapdata/MapObject.h"
#include "mapdata/MapObjectSource.h"
#include "mapdata/ObjectIdList.h"
#include "mapdata/Route.h"

namespace {

constexpr int32_t kFar = 100000000;
constexpr int32_t kCloseM = 200;
constexpr int32_t kNearEndM = 10;
constexpr int32_t kFarManeuverM = 200;
constexpr int32_t kRoadRadii[] = {25, 50, 100, 200};
constexpr int32_t kLoopGuard = 32;
constexpr int32_t kRelocateBackM = 500;
constexpr int32_t kRelocateAheadM = 2000;
constexpr int32_t kSegmentGuard = 2000;
constexpr int32_t kHeadingSpanM = 10;

bool ExcludedForCar(int32_t category) { return category >= 19 && category <= 21; }

// Tenths of a second to the nearest second.
int32_t Seconds(int32_t tenths) { return tenths >= 0 ? (tenths + 5) / 10 : -((5 - tenths) / 10); }

std::unique_ptr<Geometry> Reversed(const Geometry& g) {
    auto line = std::make_unique<PolylineGeometry>(g.PointCount());
    for (int32_t i = g.PointCount() - 1; i >= 0; --i) line->AppendPoint(g.X(i), g.Y(i));
    return line;
}

}  // namespace

RouteTracker::RouteTracker(Route& route, MapObjectSource* roads, const GuidanceValues& values,
                           TrackedRouteKind kind)
    : route_(route),
      kind_(kind),
      speed_(FixedSpeed(kind.vehicle)),
      guidance_(&route, roads, &values),
      cache_(guidance_, kCacheSize),
      walker_(guidance_, cache_, kStepBudget),
      finder_(walker_, guidance_) {
    FirstRoutePoint();
    roadLon_ = routeLon_;
    roadLat_ = routeLat_;
}

int32_t RouteTracker::FixedSpeed(int32_t vehicle) {
    if (vehicle == 0) return 6;
    if (vehicle == 5) return 200;
    return kNoSpeed;
}

void RouteTracker::FirstRoutePoint() {
    routeLon_ = 0.0;
    routeLat_ = 0.0;
    if (route_.PartCount() == 0) return;
    const RoutePart* part = route_.PartAt(0);
    if (part->LegCount() == 0) return;
    const RouteSegment* s = part->LegAt(0)->GetSegment(0);
    if (s == nullptr) return;
    const CoordinateSystem& cs = guidance_.Coordinates();
    routeLon_ = cs.ToDegrees(s->GetFirstX());
    routeLat_ = cs.ToDegrees(s->GetFirstY());
}

// The remaining times are the road's own: each segment's length at its
// speed (a fixed speed for pedestrians and vehicle 5), summed in tenths of
// a second and rounded once. The route stores each segment's time truncated
// to whole seconds, which on a town route of many short segments leaves a
// fifth of the time out. The speed driven does not enter.
int32_t RouteTracker::TenthsOf(int32_t metres, const RouteSegment& s) const {
    const int32_t speed = speed_ != kNoSpeed ? speed_ : s.GetSpeed();
    if (speed <= 0) return 0;
    return int32_t(int64_t(metres) * 36 / speed);
}

int32_t RouteTracker::SegmentTenths(const RouteSegment& s) const {
    return TenthsOf(s.GetLength(), s);
}

int32_t RouteTracker::LegTenths(const RouteLeg& leg) const {
    if (speed_ != kNoSpeed) return int32_t(int64_t(leg.GetLength()) * 36 / speed_);
    int32_t tenths = 0;
    for (int32_t i = 0; i < leg.GetSegmentCount(); ++i) tenths += SegmentTenths(*leg.GetSegment(i));
    return tenths;
}

int32_t RouteTracker::PartTenths(const RoutePart& part) const {
    if (speed_ != kNoSpeed) return int32_t(int64_t(part.GetLength()) * 36 / speed_);
    int32_t tenths = 0;
    for (int32_t l = 0; l < part.LegCount(); ++l) tenths += LegTenths(*part.LegAt(l));
    return tenths;
}

bool RouteTracker::ManeuverUpdate(const RoutePosition& p, RouteProgress& progress) {
    ManeuverInfo m;
    if (finder_.Find(p, m) == 0) return false;
    if (const RouteSegment* s = guidance_.SegmentAt(m.maneuver)) {
        m.atX = s->GetSecondX();
        m.atY = s->GetSecondY();
    }
    if (progress.nextValid == 0) {
        progress.next = m;
        progress.nextValid = 1;
    } else if (progress.secondValid == 0) {
        progress.second = m;
        progress.secondValid = 1;
    }
    return true;
}

void RouteTracker::ResetProgress(RouteProgress& progress) {
    progress.resetRequest = 0;
    progress.mode = 0;
    progress.ClearNextManeuver();
    progress.ClearSecondManeuver();
    finder_.Clear();
    finder_.Reset({0, 0, 0});
    if (ManeuverUpdate({0, 0, 0}, progress)) {
        RoutePosition q = progress.next.maneuver;
        if (guidance_.NextPosition(q) != 0) ManeuverUpdate(q, progress);
    }
    progress.destinationM = route_.GetLength();
    progress.routeM = progress.destinationM;
    if (speed_ != kNoSpeed) {
        progress.destinationS = progress.destinationM * 36 / (speed_ * 10);
    } else {
        int32_t tenths = 0;
        for (int32_t p = 0; p < route_.PartCount(); ++p) tenths += PartTenths(*route_.PartAt(p));
        progress.destinationS = Seconds(tenths);
    }
    progress.routeS = progress.destinationS;
    cachedToViaM_ = cachedToViaS_ = cachedViaToDestM_ = cachedViaToDestS_ = -1;
    cached_ = {-1, -1, -1};
    FirstRoutePoint();
    roadLon_ = routeLon_;
    roadLat_ = routeLat_;
    routeDistance_ = 0;
    roadDistance_ = 0;
    nearEnd_ = false;
    progress.bearing = -1;
    progress.mode = kind_.routeType == 3 ? 2 : 1;
}

const Geometry* RouteTracker::ShapeOf(const RouteSegment& s, std::unique_ptr<Geometry>& own) {
    if (s.GetGeometry() != nullptr) return s.GetGeometry();
    const RoadAttributes* road = cache_.Get(s);
    if (road == nullptr || road->shape == nullptr || road->shape->PointCount() == 0) return nullptr;
    const Geometry& g = *road->shape;
    const int32_t last = g.PointCount() - 1;
    const bool firstDiffers = g.X(0) != s.GetFirstX() || g.Y(0) != s.GetFirstY();
    const bool lastDiffers = g.X(last) != s.GetSecondX() || g.Y(last) != s.GetSecondY();
    if (firstDiffers && lastDiffers) {
        own = Reversed(g);
        return own.get();
    }
    return &g;
}

int32_t RouteTracker::DistanceToSegment(const RoutePosition& p, int32_t x, int32_t y) {
    const RouteSegment* s = guidance_.SegmentAt(p);
    if (s == nullptr) return -1;
    std::unique_ptr<Geometry> own;
    const Geometry* shape = ShapeOf(*s, own);
    if (shape == nullptr) return -1;
    int32_t qx = 0;
    int32_t qy = 0;
    return DistanceToGeometry(guidance_.Coordinates(), *shape, x, y, qx, qy);
}

void RouteTracker::NearestRoadCheck(double longitude, double latitude) {
    roadLon_ = longitude;
    roadLat_ = latitude;
    MapObjectSource* layer = guidance_.RoadLayer();
    if (layer == nullptr || layer->IsSuspended()) return;
    const CoordinateSystem& cs = guidance_.Coordinates();
    const double mx = cs.DistanceDegrees(longitude, latitude, longitude + 0.1, latitude);
    const double my = cs.DistanceDegrees(longitude, latitude, longitude, latitude + 0.1);
    if (mx <= 0.0 || my <= 0.0) return;
    const int32_t x = cs.ToUnits(longitude);
    const int32_t y = cs.ToUnits(latitude);
    LayerLock lock(layer);
    layer->SetViewParams(0, 0, false, 0, 0, 0.0);
    for (int32_t r : kRoadRadii) {
        roadDistance_ = r;
        const int32_t half = r / 2;
        const int32_t dx = cs.ToUnits(half / mx * 0.1);
        const int32_t dy = cs.ToUnits(half / my * 0.1);
        Rect box{x - dx, y - dy, x + dx, y + dy};
        box.Normalize();
        ObjectIdList hits(-1);
        QueryLayer(layer, box, hits);
        const int32_t n = hits.Count();
        if (n == 0) continue;
        if (n <= 3) {
            int32_t best = -1;
            for (int32_t i = 0; i < n; ++i) {
                std::unique_ptr<MapObject> road(layer->CreateObject(hits.IdAt(i)));
                if (road == nullptr) continue;
                std::unique_ptr<Geometry> g(road->GetGeometry());
                if (g == nullptr) continue;
                int32_t qx = 0;
                int32_t qy = 0;
                const int32_t d = DistanceToGeometry(cs, *g, x, y, qx, qy);
                if (d >= 0 && d < roadDistance_) {
                    roadDistance_ = d;
                    best = hits.KindAt(i);
                }
            }
            if (best >= 0 && kind_.vehicle == 1 && ExcludedForCar(best)) {
                roadDistance_ = 200;
                return;
            }
            if (roadDistance_ < r) return;
            continue;
        }
        int32_t nearest = 0;
        int64_t nearestD = -1;
        for (int32_t i = 0; i < n; ++i) {
            const Rect& b = *hits.BoundsAt(i);
            const int64_t d = std::llabs((int64_t(b.x0) + b.x1) / 2 - x) +
                              std::llabs((int64_t(b.y0) + b.y1) / 2 - y);
            if (nearestD < 0 || d < nearestD) {
                nearestD = d;
                nearest = i;
            }
        }
        if (kind_.vehicle == 1 && ExcludedForCar(hits.KindAt(nearest))) {
            roadDistance_ = 200;
            return;
        }
        for (int32_t i = 0; i < n; ++i) {
            const Rect& b = *hits.BoundsAt(i);
            if ((RectContains(box, b.x0, y) && RectContains(box, b.x1, y)) ||
                (RectContains(box, x, b.y0) && RectContains(box, x, b.y1))) {
                roadDistance_ = r - 1;
                return;
            }
        }
    }
    roadDistance_ = 200;
}

void RouteTracker::UpdateBearing(int32_t x, int32_t y, int32_t heading,
                                 RouteProgress& progress) const {
    const RouteLeg* leg = guidance_.LegAt(progress.next.maneuver);
    if (leg == nullptr || leg->GetSegmentCount() == 0) return;
    const RouteSegment* last = leg->GetSegment(leg->GetSegmentCount() - 1);
    const int32_t bearing = GeoBearing(x, y, last->GetSecondX(), last->GetSecondY(),
                                       guidance_.Coordinates().GetUnitsPerDegree());
    int32_t b = AngleDifference(heading, bearing);
    if (b < 0) b += 360;
    progress.bearing = b;
}

bool RouteTracker::MeasureOnSegment(const RoutePosition& b, int32_t x, int32_t y, double longitude,
                                    double latitude, ManeuverInfo& n, RouteProgress& progress) {
    const RouteSegment* s = guidance_.SegmentAt(b);
    if (s == nullptr) return false;
    std::unique_ptr<Geometry> own;
    const Geometry* shape = ShapeOf(*s, own);
    if (shape == nullptr) return false;
    const CoordinateSystem& cs = guidance_.Coordinates();
    const int32_t length = s->GetLength();
    const int32_t l = std::min(GeometryLength(cs, *shape), length);
    int32_t nx = x;
    int32_t ny = y;
    const int32_t dv = DistanceToGeometry(cs, *shape, x, y, nx, ny);
    int32_t a = std::min(DistanceAlongGeometry(cs, *shape, nx, ny), length);
    routeLon_ = cs.ToDegrees(nx);
    routeLat_ = cs.ToDegrees(ny);
    routeDistance_ = dv;
    NearestRoadCheck(longitude, latitude);
    if (s->GetFirstNode() == -1 && b.leg != 0) a += length - l;
    n.distanceM = -a;
    progress.segmentDistanceM = a;
    // In tenths until Sums turns the sums into seconds.
    n.timeS = -TenthsOf(a, *s);
    return true;
}

void RouteTracker::Sums(const RoutePosition& b, ManeuverInfo& n, RouteProgress& progress) {
    auto addSegments = [&](const RoutePosition& at, int32_t from, int32_t to) {
        const RouteLeg* leg = guidance_.LegAt(at);
        if (leg == nullptr) return;
        to = std::min(to, leg->GetSegmentCount() - 1);
        for (int32_t i = std::max(from, 0); i <= to; ++i) {
            const RouteSegment* s = leg->GetSegment(i);
            n.distanceM += s->GetLength();
            n.timeS += SegmentTenths(*s);
        }
    };
    if (n.start.leg < n.maneuver.leg && n.start.leg == b.leg) {
        addSegments(b, b.segment, 1 << 30);
        addSegments(n.maneuver, 0, n.maneuver.segment);
    } else {
        addSegments(b, b.segment, n.maneuver.segment);
    }

    int32_t viaM = 0;
    int32_t viaS = 0;
    int32_t destM = 0;
    int32_t destS = 0;
    bool fromCache = cached_ == n.maneuver;
    if (!fromCache && cached_.part >= 0 && cached_.part == n.maneuver.part &&
        cached_.leg == n.maneuver.leg && cached_ < n.maneuver) {
        int32_t passedM = 0;
        int32_t passedS = 0;
        RoutePosition q = cached_;
        while (q != n.maneuver && guidance_.NextPosition(q) != 0) {
            const RouteSegment* s = guidance_.SegmentAt(q);
            if (s == nullptr) continue;
            passedM += s->GetLength();
            passedS += SegmentTenths(*s);
        }
        cachedToViaM_ -= passedM;
        cachedToViaS_ -= passedS;
        fromCache = true;
    }
    if (fromCache) {
        viaM = n.distanceM + cachedToViaM_;
        viaS = n.timeS + cachedToViaS_;
        destM = viaM + cachedViaToDestM_;
        destS = viaS + cachedViaToDestS_;
    } else {
        viaM = n.distanceM;
        viaS = n.timeS;
        if (const RouteLeg* leg = guidance_.LegAt(n.maneuver)) {
            for (int32_t i = n.maneuver.segment + 1; i < leg->GetSegmentCount(); ++i) {
                viaM += leg->GetSegment(i)->GetLength();
                viaS += SegmentTenths(*leg->GetSegment(i));
            }
        }
        destM = viaM;
        destS = viaS;
        bool flag = false;
        if (b.part >= 0 && b.part < route_.PartCount()) {
            const RoutePart* part = route_.PartAt(b.part);
            for (int32_t l = n.start.leg + 1; l < part->LegCount(); ++l) {
                destM += part->LegAt(l)->GetLength();
                destS += LegTenths(*part->LegAt(l));
            }
            flag = part->LegCount() > n.start.leg + 1;
        }
        for (int32_t p = n.start.part + 1; p < route_.PartCount(); ++p) {
            const RoutePart* part = route_.PartAt(p);
            if (!flag) {
                flag = part->LegCount() >= 2;
                viaM += part->GetLength();
                viaS += PartTenths(*part);
            }
            destM += part->GetLength();
            destS += PartTenths(*part);
        }
        cachedToViaM_ = viaM - n.distanceM;
        cachedToViaS_ = viaS - n.timeS;
        cachedViaToDestM_ = destM - viaM;
        cachedViaToDestS_ = destS - viaS;
    }
    progress.viaPointM = viaM;
    progress.viaPointS = Seconds(viaS);
    progress.destinationM = destM;
    progress.destinationS = Seconds(destS);
    n.timeS = Seconds(n.code == 18 ? destS : n.timeS);
    if (n.code == 18) n.distanceM = destM;
    cached_ = n.maneuver;
}

int32_t RouteTracker::Update(double longitude, double latitude, int32_t heading,
                             RouteProgress& progress) {
    if (progress.resetRequest != 0) ResetProgress(progress);
    RoutePosition p = progress.position;
    route_.UpdatePosition(float(longitude), float(latitude));
    const CoordinateSystem& cs = guidance_.Coordinates();
    const int32_t x = cs.ToUnits(longitude);
    const int32_t y = cs.ToUnits(latitude);
    if (relocate_) {
        relocate_ = false;
        p = Nearest(p, x, y);
    }

    const int32_t k = progress.nextValid != 0 && progress.next.distanceM > kFarManeuverM ? 2 : 3;
    int32_t best = kFar;
    RoutePosition b;
    bool found = false;
    bool close = false;
    for (int32_t n = 0; n < k;) {
        const RouteLeg* leg = guidance_.LegAt(p);
        if (leg == nullptr) break;
        if (leg->GetSegmentCount() == 0) {
            if (guidance_.NextPosition(p) == 0) break;
            continue;
        }
        const RouteSegment* s = guidance_.SegmentAt(p);
        if (s == nullptr) break;
        int32_t d = 0;
        if (!close) {
            int32_t qx = 0;
            int32_t qy = 0;
            d = ProjectOnSegment(cs, s->GetFirstX(), s->GetFirstY(), s->GetSecondX(),
                                 s->GetSecondY(), x, y, qx, qy);
            close = d < kCloseM;
        }
        if (close) {
            d = DistanceToSegment(p, x, y);
            if (d == -1) return progress.segmentDistanceM;
        }
        if (d + 1 < best) {
            best = d;
            b = p;
            const Geometry* own = s->GetGeometry();
            const int32_t ex = own != nullptr ? own->X(own->PointCount() - 1) : s->GetSecondX();
            const int32_t ey = own != nullptr ? own->Y(own->PointCount() - 1) : s->GetSecondY();
            nearEnd_ = cs.DistanceUnits(ex, ey, x, y) < kNearEndM;
            found = true;
        }
        ++n;
        if (guidance_.NextPosition(p) == 0) break;
    }
    if (!found) return progress.segmentDistanceM;

    int32_t db = DistanceToSegment(b, x, y);
    if (db >= 0) {
        int32_t move = 0;
        RoutePosition q = b;
        if (guidance_.PrevPosition(q) != 0) {
            const int32_t d = DistanceToSegment(q, x, y);
            if (d >= 0 && d + 1 < db) {
                move = -1;
                db = d;
            }
        }
        q = b;
        if (guidance_.NextPosition(q) != 0) {
            const RouteLeg* leg = guidance_.LegAt(q);
            if (leg != nullptr && leg->GetSegmentCount() > 0) {
                const int32_t d = DistanceToSegment(q, x, y);
                if (d >= 0 && (d + 1 < db || (d == db && nearEnd_))) move = 1;
            }
        }
        if (move < 0) guidance_.PrevPosition(b);
        if (move > 0) guidance_.NextPosition(b);
    }

    for (int32_t guard = 0; guard < kLoopGuard; ++guard) {
        ManeuverInfo& n = progress.next;
        if (progress.nextValid != 0 && n.start <= b && b <= n.maneuver) {
            RoutePosition after = n.maneuver;
            if (guidance_.NextPosition(after) != 0) ManeuverUpdate(after, progress);
            if (!MeasureOnSegment(b, x, y, longitude, latitude, n, progress)) break;
            Sums(b, n, progress);
            UpdateBearing(x, y, heading, progress);
            break;
        }
        if (progress.nextValid == 0 || b < n.start) {
            progress.ClearNextManeuver();
            progress.ClearSecondManeuver();
            ManeuverUpdate(b, progress);
            if (progress.nextValid == 0) break;
            continue;
        }
        if (n.code == -1) {
            walker_.Reset({0, 0, 0});
            progress.ClearNextManeuver();
            progress.ClearSecondManeuver();
            ManeuverUpdate({0, 0, 0}, progress);
        } else {
            progress.ClearNextManeuver();
            if (progress.secondValid != 0) {
                progress.next = progress.second;
                progress.nextValid = 1;
                progress.ClearSecondManeuver();
                RoutePosition q = progress.next.maneuver;
                if (guidance_.NextPosition(q) != 0) ManeuverUpdate(q, progress);
            }
        }
        if (progress.nextValid == 0) break;
    }
    progress.position = b;
    return progress.segmentDistanceM;
}

RoutePosition RouteTracker::Nearest(const RoutePosition& p, int32_t x, int32_t y) {
    RoutePosition from = p;
    int32_t behind = 0;
    for (int32_t guard = 0; guard < kSegmentGuard && behind < kRelocateBackM; ++guard) {
        RoutePosition q = from;
        if (guidance_.PrevPosition(q) == 0) break;
        const RouteSegment* s = guidance_.SegmentAt(q);
        if (s == nullptr) break;
        behind += s->GetLength();
        from = q;
    }
    RoutePosition best = p;
    int32_t bestD = kFar;
    int32_t walked = 0;
    for (int32_t guard = 0; guard < kSegmentGuard; ++guard) {
        if (const RouteSegment* s = guidance_.SegmentAt(from)) {
            const int32_t d = DistanceToSegment(from, x, y);
            if (d >= 0 && d < bestD) {
                bestD = d;
                best = from;
            }
            walked += s->GetLength();
        }
        if (walked > behind + kRelocateAheadM || guidance_.NextPosition(from) == 0) break;
    }
    return best;
}

bool RouteTracker::PointAlong(const RouteProgress& progress, int32_t metres, double& longitude,
                              double& latitude, int32_t& heading) {
    if (progress.mode != 1 || progress.resetRequest != 0 || progress.position.part < 0) {
        return false;
    }
    int32_t ahead = std::max(metres, 0);
    if (progress.nextValid != 0) ahead = std::min(ahead, std::max(progress.next.distanceM, 0));
    const CoordinateSystem& cs = guidance_.Coordinates();
    RoutePosition p = progress.position;
    int32_t along = progress.segmentDistanceM + ahead;
    for (int32_t guard = 0; guard < kSegmentGuard; ++guard) {
        const RouteSegment* s = guidance_.SegmentAt(p);
        RoutePosition q = p;
        const bool last = guidance_.NextPosition(q) == 0;
        if (s == nullptr) {
            if (last) return false;
            p = q;
            continue;
        }
        std::unique_ptr<Geometry> own;
        const Geometry* shape = ShapeOf(*s, own);
        if (shape == nullptr) return false;
        const int32_t length = GeometryLength(cs, *shape);
        if (along <= length || last) {
            // Points on the line only: its end lies "beyond" it.
            const int32_t end = std::max(length - 1, 0);
            const int32_t d = std::clamp(along, 0, end);
            int32_t x = 0, y = 0, bx = 0, by = 0, fx = 0, fy = 0;
            PointAtDistance(cs, *shape, d, true, x, y);
            PointAtDistance(cs, *shape, std::max(d - kHeadingSpanM, 0), true, bx, by);
            PointAtDistance(cs, *shape, std::min(d + kHeadingSpanM, end), true, fx, fy);
            longitude = cs.ToDegrees(x);
            latitude = cs.ToDegrees(y);
            heading = GeoBearing(bx, by, fx, fy, cs.GetUnitsPerDegree());
            return true;
        }
        along -= length;
        p = q;
    }
    return false;
}

int32_t RouteTracker::GetRouteDistance(double& longitude, double& latitude) const {
    longitude = routeLon_;
    latitude = routeLat_;
    return routeDistance_;
}

int32_t RouteTracker::GetRoadDistance(double& longitude, double& latitude) const {
    longitude = roadLon_;
    latitude = roadLat_;
    return roadDistance_;
}

int32_t RouteTracker::LegsAhead(const RouteProgress& progress) const {
    const RoutePosition& s = progress.next.start;
    if (s.part < 0 || s.part >= route_.PartCount()) return 0;
    int32_t legs = route_.PartAt(s.part)->LegCount() - s.leg;
    for (int32_t p = s.part + 1; p < route_.PartCount(); ++p) {
        legs += route_.PartAt(p)->LegCount() - 1;
    }
    return legs - 1;
}
