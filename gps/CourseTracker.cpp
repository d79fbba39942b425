/*
 * Turns the weighted step between the last two pushed points into whole degrees.
 */
#include "gps/CourseTracker.h"

#include "mapdata/PlaneGeometry.h"

void CourseTracker::Push(int32_t x, int32_t y) {
    previousX_ = currentX_;
    previousY_ = currentY_;
    currentX_ = x;
    currentY_ = y;
}

int32_t CourseTracker::Course() const {
    if (previousX_ == kUnset) return kUnset;
    double dx = double(currentX_) - previousX_;
    double dy = double(currentY_) - previousY_;
    if (weightX_ != 1.0) dx *= weightX_;
    if (weightY_ != 1.0) dy *= weightY_;
    const double angle = PlaneBearing({0.0, 0.0}, {dx, dy});
    const int d = static_cast<int>(angle / kPlanePi * 180.0);
    // Brings negative angles into 0..359: -90 gives 359 - 89 = 270, and -1 gives 359.
    return d < 0 ? 359 - (-d - 1) % 360 : d;
}
