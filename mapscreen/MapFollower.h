// Keeps the main map screen's map view on the vehicle: while following it
// centres the flat view on the position once the car has moved a little
// away on the screen from where the map was last centred on it (the
// perspective view at each position), turns it with a smoothed course in
// 3D or in track-up 2D (the flat map by steps of at least
// kTurnStepDegrees) and draws the vehicle a quarter of the view lower; the
// vehicle marker always moves. Updates are skipped while the vehicle stands
// still (unless forced) and while the user moves the map. Without a map
// view nothing happens. UI thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "mapscreen/VehicleSources.h"

class MapView;
class SettingsStore;

class MapFollower {
public:
    // Every pointer is borrowed except the heading filter; each may be null
    // (no vehicle: never standing still, no position to re-centre on; no
    // settings: north-up 2D).
    MapFollower(MapView* view, std::unique_ptr<HeadingFilter> heading, VehicleSource* vehicle,
                SettingsStore* settings);

    // x, y in millionths of a degree; course in degrees clockwise from north.
    void Update(int32_t x, int32_t y, int32_t course);
    // On: resets the heading and re-centres at once on the vehicle's position.
    void SetFollowing(bool on);
    bool IsFollowing() const { return following_; }
    // Makes updates run while the vehicle stands still.
    void SetForcedUpdate(bool on) { forced_ = on; }
    bool IsForcedUpdate() const { return forced_; }

    // The 3D heading drawn a few degrees towards the nearer diagonal (0..3
    // degrees by how far the heading lies inside its quadrant).
    static int32_t Nudge(int32_t heading);

    // How far the car may drive away on the screen from where the map was
    // last centred on it before the map follows again, as a part of the
    // view's smaller side (40 pixels at 640 x 480): between, only the car
    // is drawn anew.
    static constexpr int32_t kDriftDivisor = 12;
    // The flat map turns with the car's smoothed course only once that
    // differs from the map's turn by this much.
    static constexpr int32_t kTurnStepDegrees = 10;

private:
    MapView* view_;
    std::unique_ptr<HeadingFilter> heading_;
    VehicleSource* vehicle_;
    SettingsStore* settings_;
    bool following_ = false;
    bool forced_ = false;

    // What an update was given and how it left the view: the same position,
    // course and heading again over an unchanged view would place the map
    // and the vehicle where they are and only ask for a picture of the same.
    struct Placed {
        int32_t x = 0, y = 0, course = 0, heading = 0;
        bool following = false, turning = false, in3D = false;
        double centreX = 0, centreY = 0;
        int32_t rotation = 0, scale = 0, width = 0, height = 0;
        bool operator==(const Placed&) const = default;
    };
    Placed ViewState(Placed given) const;
    // Whether the map may stay where the last update placed it for a car
    // given at (lon, lat): the view is as that update left it, it is to be
    // turned no other way, and the car is drawn within kDriftDivisor's part
    // of the view's smaller side from where that update drew it, and no
    // lower on the screen.
    bool MapStays(const Placed& given, double lon, double lat) const;
    bool placedValid_ = false;
    Placed placed_;
};
