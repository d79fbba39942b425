#include "navigation/RouteProgress.h"

namespace {

ManeuverAhead AheadOf(const ManeuverInfo& info) {
    return {info.code, info.distanceM, info.legM, info.atX, info.atY};
}

}  // namespace

void ManeuverInfo::Clear() {
    const int32_t keptSide = side;
    const uint8_t keptMainRoad = mainRoad;
    *this = ManeuverInfo();
    side = keptSide;
    mainRoad = keptMainRoad;
}

void RouteProgress::Reset() {
    ClearNextManeuver();
    ClearSecondManeuver();
    position = {};
    segmentDistanceM = destinationM = routeM = viaPointM = 0;
    destinationS = routeS = viaPointS = 0;
    bearing = -1;
    mode = 0;
    resetRequest = 1;
}

void RouteProgress::ClearNextManeuver() {
    next.Clear();
    nextValid = 0;
}

void RouteProgress::ClearSecondManeuver() {
    second.Clear();
    secondValid = 0;
}

int RouteProgress::GetNextManeuver(ManeuverInfo* out) const {
    if (out == nullptr || nextValid == 0) return -1;
    out->Assign(next);
    return 0;
}

int RouteProgress::GetSecondManeuver(ManeuverInfo* out) const {
    if (out == nullptr || secondValid == 0) return -1;
    out->Assign(second);
    return 0;
}

ManeuverOutlook RouteProgress::Outlook() const {
    ManeuverOutlook outlook;
    ManeuverInfo info;
    if (GetNextManeuver(&info) == 0) outlook.next = AheadOf(info);
    if (GetSecondManeuver(&info) == 0) outlook.second = AheadOf(info);
    return outlook;
}
