// The guidance state as the map's guidance arrows read it, over the route
// progress the guidance walker fills. Borrows the progress; UI thread only.
#pragma once

#include "maprender/GuidanceState.h"
#include "navigation/RouteProgress.h"

class ProgressGuidanceState : public GuidanceState {
public:
    explicit ProgressGuidanceState(const RouteProgress& progress) : progress_(progress) {}

    bool NextManeuver(GuidanceManeuver& out) const override;
    bool SecondManeuver(GuidanceManeuver& out) const override;
    // Part -1 (past the route's end) reads as an unknown position.
    CursorPosition CurrentPosition() const override;

private:
    const RouteProgress& progress_;
};
