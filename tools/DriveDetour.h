// A detour for the demo drive: a drive between the same two points as a
// planned one that leaves the planned route at a junction partway, runs
// along side streets for a while and rejoins it, so that a program guiding
// along the planned route has to calculate it again. Our router finds it
// through via points beside the planned route (one, or two a little apart
// along it), tried at set distances on either side of the route's middle
// stretch until they give a drive that leaves the route once, comes back
// to it and keeps to it to the end without turning on the spot, and still
// passes the route's tunnels. Refuses (false) when none of them does.
//
// Single-threaded use, like the planner it borrows.
#pragma once

#include <string>
#include <vector>

#include "tools/DrivePlan.h"

struct DetourRules {
    // Off the route: farther than a street's width from the planned line.
    double offRouteM = 20;
    // The detour reaches at least this far from the planned line ...
    double farthestM = 40;
    // ... and runs off it for at least this distance ...
    double offLengthM = 100;
    // ... and at most this far, so that it rejoins soon ...
    double longestOffM = 600;
    // ... making the drive at most this much longer ...
    double extraLengthM = 1500;
    // ... and driving as far through tunnels as the route (within a tenth),
    // so that a loss of the fix under a roof stays on the way.
    bool keepTunnels = true;
    // The part of the planned route (fractions of its length) where the
    // via points are tried, from its middle outwards.
    double firstFraction = 0.25, lastFraction = 0.65;
    // How far beside the route the via points are tried, nearest first.
    std::vector<double> besideM = {80, 120, 180, 250};
};

struct DriveDetour {
    DrivePath path;
    std::vector<DrivePoint> via;  // the points it was planned through
    double leaveM = 0;            // distance driven where the drive leaves the route
    double rejoinM = 0;           // and where it is back on it
    double farthestM = 0;         // its greatest distance from the planned line
    // Where the drive first leaves the planned roads, at leaveM or before:
    // a street running beside the route within offRouteM is not off it, but
    // guidance that starts from there may well plan the drive's own way.
    double divergeM = 0;
};

// The first detour of the tried via points that keeps to the rules, from
// `from` to `to` as `planned` (the drive `planner` calculated between them)
// runs. False with a reason in `error` when none does.
bool PlanDetour(DrivePlanner& planner, const DrivePoint& from, const DrivePoint& to,
                const DrivePath& planned, const DetourRules& rules, DriveDetour& detour,
                std::string& error);
