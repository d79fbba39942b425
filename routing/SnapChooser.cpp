/*
 * Keeps a running best road: Offer compares each candidate with it by distance and, given a
 * heading, by angle, and Take stores the winner.
 */
#include "routing/SnapChooser.h"

#include <cstdlib>

void SnapChooser::Offer(const RoadPosition& candidate, int32_t metres, int32_t angle) {
    if (best_.elementId == 0) {
        Take(candidate, metres, angle);
    } else if (!headingGiven_) {
        if (metres < bestMetres_) Take(candidate, metres, angle);
    } else if (metres >= kNearMetres) {
        if (strict_ && metres < bestMetres_) Take(candidate, metres, angle);
    } else if (std::abs(angle - bestAngle_) >= kAngleStepDegrees) {
        // Against a best angle of 40, a near road at 30 wins whatever its distance; one at 31 must
        // be nearer.
        if (angle < bestAngle_) {
            strict_ = false;
            Take(candidate, metres, angle);
        }
    } else if (metres < bestMetres_) {
        strict_ = false;
        Take(candidate, metres, angle);
    }
}

void SnapChooser::Take(const RoadPosition& candidate, int32_t metres, int32_t angle) {
    best_ = candidate;
    bestMetres_ = metres;
    bestAngle_ = angle;
}
