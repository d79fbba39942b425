// The course of the simulated route source, from the last two points it
// passed. Latitude differences weigh 1.5 times longitude differences, a
// rough correction for the shorter degrees of longitude at the latitudes the
// simulation runs in.
//
// Threads: no lock; the owner's thread only.
#pragma once

#include <cstdint>

class CourseTracker {
public:
    // Marks an unset point and an unknown course.
    static constexpr int32_t kUnset = -9921823;

    void Push(int32_t x, int32_t y);
    // Degrees 0..359 from north, clockwise; kUnset before two points.
    int32_t Course() const;

private:
    int32_t previousX_ = kUnset;
    int32_t previousY_ = kUnset;
    int32_t currentX_ = kUnset;
    int32_t currentY_ = kUnset;
    double weightX_ = 1.0;
    double weightY_ = 1.5;
};
