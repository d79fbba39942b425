#include "navigation/RouteGuidance.h"

#include "mapdata/MapObjectSource.h"
#include "mapdata/Route.h"

RouteGuidance::RouteGuidance(const Route* route, MapObjectSource* roads,
                             const GuidanceValues* values)
    : route_(route), roads_(roads), values_(values != nullptr ? *values : GuidanceValues()) {}

const CoordinateSystem& RouteGuidance::Coordinates() const {
    if (roads_ != nullptr && roads_->GetCoordinateSystem() != nullptr) {
        return *roads_->GetCoordinateSystem();
    }
    return defaultCs_;
}

const RouteLeg* RouteGuidance::LegAt(const RoutePosition& p) const {
    if (route_ == nullptr || p.part < 0 || p.part >= route_->PartCount()) return nullptr;
    const RoutePart* part = route_->PartAt(p.part);
    if (p.leg < 0 || p.leg >= part->LegCount()) return nullptr;
    return part->LegAt(p.leg);
}

const RouteSegment* RouteGuidance::SegmentAt(const RoutePosition& p) const {
    const RouteLeg* leg = LegAt(p);
    return leg != nullptr ? leg->GetSegment(p.segment) : nullptr;
}

int RouteGuidance::NextPosition(RoutePosition& p) const {
    if (p.part < 0 || route_ == nullptr) return 0;
    const RouteLeg* leg = LegAt(p);
    if (leg != nullptr && p.segment + 1 < leg->GetSegmentCount()) {
        ++p.segment;
        return 1;
    }
    if (p.part < route_->PartCount() && p.leg + 1 < route_->PartAt(p.part)->LegCount()) {
        ++p.leg;
        p.segment = 0;
        return 1;
    }
    p = {p.part + 1, 0, 0};
    if (p.part >= route_->PartCount()) {
        p.part = -1;
        return 0;
    }
    return 1;
}

int RouteGuidance::PrevPosition(RoutePosition& p) const {
    if (p.part < 0 || route_ == nullptr) return 0;
    if (p.segment > 0) {
        --p.segment;
        return 1;
    }
    if (p.leg > 0) {
        --p.leg;
    } else if (p.part > 0) {
        --p.part;
        p.leg = route_->PartAt(p.part)->LegCount() - 1;
    } else {
        p.part = -1;
        return 0;
    }
    const RouteLeg* leg = LegAt(p);
    if (leg == nullptr || leg->GetSegmentCount() == 0) {
        p.part = -1;
        return 0;
    }
    p.segment = leg->GetSegmentCount() - 1;
    return 1;
}

const RoadAttributes* RoadElementCache::Get(const RouteSegment& segment) {
    Rect box{segment.GetFirstX(), segment.GetFirstY(), segment.GetSecondX(), segment.GetSecondY()};
    box.Normalize();
    return Get(segment.GetEdgeId(), box);
}
