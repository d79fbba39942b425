// The POI search as the program sets it up: the route it searches along
// and around (the navigation controller's, looked up at every call, since
// the controller is made late in start-up), the GPS receiver's position and
// map matching, the catalogue, the user POIs, the map's POI layers, the
// POI-name keyboard over the place history and the search-centre chooser.
// UI thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "dialogs/PoiDialogServices.h"

class MapLayerSet;
class ProgramServices;

class ProgramPoiRoute : public PoiRouteSource {
public:
    explicit ProgramPoiRoute(ProgramServices& services) : services_(services) {}

    bool HasRoute() const override;
    int32_t LastEvent() const override;
    bool RouteEnd(int32_t& x, int32_t& y) const override;
    bool RouteStart(int32_t& x, int32_t& y) const override;
    // The route's length in metres (at most 300 km) turned into the
    // corridor's degrees, from the vehicle's place on the route.
    std::vector<RectD> Corridor(double x, double y, double margin) override;
    void PauseMatching() override;
    void ResumeMatching() override;

private:
    ProgramServices& services_;
    MapLayerSet* savedMatching_ = nullptr;
    bool savedOneWay_ = false;
    bool paused_ = false;
};

// The POI dialogs' services over the destination services of the go-to
// menu; `route` (borrowed) outlives the dialogs.
PoiDialogServices MakePoiDialogServices(ProgramServices& services,
                                        const DestinationServices& destination,
                                        ProgramPoiRoute& route);
