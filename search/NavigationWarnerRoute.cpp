#include "search/NavigationWarnerRoute.h"

#include "navigation/NaviInfoModel.h"
#include "navigation/NavigationController.h"

Route* NavigationWarnerRoute::CalculatedRoute() {
    NavigationController* c = controller_();
    return c != nullptr ? c->GetRoute() : nullptr;
}

RoadAttributeCache* NavigationWarnerRoute::RoadSource() {
    NavigationController* c = controller_();
    return c != nullptr ? c->GetRoadInfo() : nullptr;
}

CursorPosition NavigationWarnerRoute::VehiclePosition() {
    NavigationController* c = controller_();
    NaviInfoModel* info = c != nullptr ? c->GetNaviInfo() : nullptr;
    if (info == nullptr) return CursorPosition::Invalid();
    const RoutePosition& p = info->Progress().position;
    return {p.part, p.leg, p.segment};
}
