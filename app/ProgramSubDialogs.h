// The program's maker of the screens that the start menu and the manoeuvre
// page open over themselves. The destination menu is built, over the
// program's navigation controller, favourites, location history and
// settings (each as far as it exists when the menu opens), with text
// entered on the on-screen keyboard, the route menu
// (while the program has a navigation controller and settings), and the GPS
// information as the satellite page over the program's receiver (none while
// the program has no receiver), the options menu, and the traffic events
// along the route (while the program has a navigation controller and a
// traffic manager). UI thread only.
#pragma once

#include <memory>

#include "dialogs/DestinationServices.h"
#include "mapscreen/MapView.h"
#include "mapscreen/SubDialogFactory.h"

class NavigationController;
class ProgramDefaultsRestorer;
class ProgramPoiRoute;
class ProgramServices;
class RoutePoints;

class ProgramSubDialogs : public SubDialogFactory {
public:
    // The services are borrowed and outlive the factory.
    explicit ProgramSubDialogs(ProgramServices& services);
    ~ProgramSubDialogs() override;

    // The destination menu, the route menu, the satellite page, the options
    // menu or the traffic-event list; none for a screen whose services are
    // missing.
    std::unique_ptr<Dialog> Make(SubDialog which) override;

private:
    // What the destination menu and the route menu's place menus reach.
    DestinationServices Destinations();

    ProgramServices& services_;
    std::unique_ptr<RoutePoints> route_;
    NavigationController* routeController_ = nullptr;
    std::unique_ptr<ProgramPoiRoute> poiRoute_;
    std::unique_ptr<ProgramDefaultsRestorer> restorer_;
    // What the destination menu's map pictures draw from; refreshed each
    // time the menu is made.
    MapViewServices mapView_;
};
