// The warner's view of the navigation controller: its calculated route, its
// road-attribute cache and the vehicle's route position from its navigation
// information. The controller is looked up on every call, because the
// warner is made before it; a missing controller answers no route. UI
// thread only.
#pragma once

#include <functional>

#include "search/PoiWarner.h"

class NavigationController;

class NavigationWarnerRoute : public WarnerRoute {
public:
    explicit NavigationWarnerRoute(std::function<NavigationController*()> controller)
        : controller_(std::move(controller)) {}

    Route* CalculatedRoute() override;
    RoadAttributeCache* RoadSource() override;
    // Invalid without navigation information.
    CursorPosition VehiclePosition() override;

private:
    std::function<NavigationController*()> controller_;
};
