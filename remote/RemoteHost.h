// What the remote-control server asks of the rest of the program: the GPS
// receiver's position, the navigation controller's route points and state,
// the favourites list, the versions and the screen size. The defaults answer
// as a program without those services would: no fix, nothing stored,
// nothing found, an empty screen. ProgramRemoteHost serves the program's
// own services; tests plug in a recording fake. UI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/Location.h"

class RemoteHost {
public:
    virtual ~RemoteHost() = default;

    // "7.4.1.8952": four dot-separated numbers.
    virtual std::string ProgramVersion() { return ""; }
    // The name of the opened map set; empty when none is open.
    virtual std::string MapVersion() { return ""; }

    // The receiver's fix state (0 none, 1 GPS, 2 differential, 3 the port is
    // being reopened), its last position in millionths and whether a route
    // simulation feeds it.
    struct GpsState {
        int32_t fixState = 0;
        int32_t x = 0;
        int32_t y = 0;
        bool simulating = false;
    };
    virtual GpsState Gps() { return {}; }

    // The navigation controller's operations of the same names: 1 done,
    // 0 refused (the controller shows its own message for a refused via
    // point).
    virtual int ClearRoutePoints(bool /*resetEnds*/) { return 0; }
    virtual int SetDestination(const Location&) { return 0; }
    virtual int AddViaPoint(const Location&) { return 0; }
    // The destination's place (an empty map point when there is none).
    virtual Location GetDestination() { return Location::MakePoint(true); }
    // How many via points the route holds.
    virtual int32_t ViaPointCount() { return 0; }
    virtual int CalculateRoute(bool /*simulate*/) { return 0; }
    // The controller's state code, 0 to 11.
    virtual int32_t NavigationState() { return 0; }

    // The favourites list: 1 stored, 0 refused (full, or the file could not
    // be written); favourite `index` replaced in its place, 1 stored, 0
    // refused (no such favourite, or the file could not be written); the
    // index of the first favourite named exactly so, -1 for none; 1
    // removed, 0 not; the position of favourite `index`, false when there
    // is none.
    virtual int AddFavourite(const FavouriteLocation&) { return 0; }
    virtual int ReplaceFavourite(int /*index*/, const FavouriteLocation&) { return 0; }
    virtual int FindFavourite(std::string_view /*name*/) { return -1; }
    virtual int RemoveFavourite(int /*index*/) { return 0; }
    virtual bool FavouritePosition(int /*index*/, int32_t& /*x*/, int32_t& /*y*/) { return false; }

    // The screen in pixels; the map images are this size.
    virtual int ScreenWidth() { return 0; }
    virtual int ScreenHeight() { return 0; }
};
