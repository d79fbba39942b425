// The remote-control server's view of the running program: the GPS
// receiver, the navigation controller, the favourites list, the map manager
// and the display control. Each is looked up at every call, since services
// come and go during start-up and shutdown; an absent one (null, or no
// lookup) answers as RemoteHost's defaults do. UI thread only.
#pragma once

#include <functional>
#include <string>
#include <utility>

#include "remote/RemoteHost.h"

class DisplayControl;
class FavouritesList;
class GpsReceiver;
class MapManager;
class NavigationController;

class ProgramRemoteHost : public RemoteHost {
public:
    struct Services {
        std::function<GpsReceiver*()> gps;
        std::function<NavigationController*()> navigation;
        std::function<FavouritesList*()> favourites;
        std::function<MapManager*()> maps;
        std::function<DisplayControl*()> display;
        std::string programVersion;
    };
    explicit ProgramRemoteHost(Services services) : s_(std::move(services)) {}

    std::string ProgramVersion() override { return s_.programVersion; }
    std::string MapVersion() override;
    GpsState Gps() override;
    int ClearRoutePoints(bool resetEnds) override;
    int SetDestination(const Location& place) override;
    int AddViaPoint(const Location& place) override;
    Location GetDestination() override;
    int32_t ViaPointCount() override;
    int CalculateRoute(bool simulate) override;
    int32_t NavigationState() override;
    int AddFavourite(const FavouriteLocation& favourite) override;
    int ReplaceFavourite(int index, const FavouriteLocation& favourite) override;
    int FindFavourite(std::string_view name) override;
    int RemoveFavourite(int index) override;
    bool FavouritePosition(int index, int32_t& x, int32_t& y) override;
    int ScreenWidth() override;
    int ScreenHeight() override;

private:
    Services s_;
};
