// The map view's and the map follower's view of the program's GPS receiver
// and navigation controller, asked at each call: a service deleted or not
// made yet answers "nothing there" (no position, heading 0, moving, state
// 0), so the map screen may keep these for the program's whole life.
// UI thread only.
#pragma once

#include "mapscreen/VehicleSources.h"

class ProgramServices;

class ProgramVehicleSource : public VehicleSource {
public:
    // `services` outlives the source.
    explicit ProgramVehicleSource(ProgramServices& services) : services_(services) {}

    // False (out unchanged) without a receiver or while it has no position,
    // not even the last one stored.
    bool GetPosition(int32_t& x, int32_t& y, int32_t& course) const override;
    // The receiver's course; 0 without a receiver.
    int32_t Heading() const override;
    // False without a receiver.
    bool IsStandingStill() const override;

private:
    ProgramServices& services_;
};

class ProgramNavigationState : public NavigationStateSource {
public:
    explicit ProgramNavigationState(ProgramServices& services) : services_(services) {}

    // The controller's last event; 0 without a controller.
    int32_t State() const override;

private:
    ProgramServices& services_;
};
