// Picks the best of the road candidates met while snapping a point. Without
// a heading the nearest wins. With a heading, roads nearer than 30 m compete
// first by how well their direction fits (10 degrees or more decides), then
// by distance; once such a road has won a comparison, farther roads no
// longer replace it. Equal values never replace the best: the first of
// equals wins.
//
// Threads: one call's state, on the caller's thread.
#pragma once

#include <cstdint>

#include "routing/RoadPosition.h"

class SnapChooser {
public:
    static constexpr int32_t kNearMetres = 30;
    static constexpr int32_t kAngleStepDegrees = 10;

    explicit SnapChooser(bool headingGiven) : headingGiven_(headingGiven) {}

    // `metres` is the candidate's distance, `angle` 0..90 how far its
    // direction is from the heading (0 without a heading).
    void Offer(const RoadPosition& candidate, int32_t metres, int32_t angle);
    // Empty until a candidate with an element id was taken.
    const RoadPosition& Best() const { return best_; }

private:
    void Take(const RoadPosition& candidate, int32_t metres, int32_t angle);

    bool strict_ = true;
    bool headingGiven_;
    RoadPosition best_;
    int32_t bestMetres_ = 0;
    int32_t bestAngle_ = 0;
};
