// What the voice guide reads of the route progress on each position update:
// the next manoeuvre and the one after it. RouteProgress::Outlook fills it; a
// record the progress does not hold reads as all zero, and a second
// manoeuvre that does not exist has code -1. A plain value; any thread.
#pragma once

struct ManeuverAhead {
    int code = 0;       // see maneuver:: in navigation/VoicePrompts.h
    int distanceM = 0;  // still to drive to the manoeuvre
    int legM = 0;       // the leg that ends at the manoeuvre
    // The junction in map units; 0, 0 when not known.
    int atX = 0;
    int atY = 0;
};

struct ManeuverOutlook {
    ManeuverAhead next;
    // Its leg is the one between the two manoeuvres.
    ManeuverAhead second{-1, 0, 0, 0, 0};
};
