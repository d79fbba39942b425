#include "gps/TrackLogFilter.h"

#include <cstdlib>

#include "mapdata/Geodesic.h"

namespace {

constexpr uint32_t kTimeIntervalMs = 30000;
constexpr float kShortDistance = 50;
constexpr float kLongDistance = 1000;
constexpr int kSlowCourseStep = 20;
constexpr int kFastCourseStep = 5;
constexpr int kFastKmh = 15;

}  // namespace

void TrackLogFilter::Reset(int flags) {
    flags_ = flags;
    last_ = Unset();
    lastCourse_ = 0;
    distanceA_ = distanceB_ = 0;
    lastTimeTick_ = 0;
}

bool TrackLogFilter::Keep(const GpsLogRecord& record) {
    last_ = record;
    return true;
}

bool TrackLogFilter::ShouldLog(const GpsLogRecord& r, uint32_t tick) {
    if (r.x == kNoPosition || r.y == kNoPosition) return false;
    if (last_.x == kNoPosition || last_.y == kNoPosition) return Keep(r);
    if (flags_ == kEvery) return Keep(r);
    const float d =
        float(HaversineDistance(last_.x * 1e-6, last_.y * 1e-6, r.x * 1e-6, r.y * 1e-6));
    if (d > 0) {
        if (flags_ & kMetres50) distanceA_ += d;
        if (flags_ & kMetres1000) distanceB_ += d;
    }
    const bool moved = r.x != last_.x || r.y != last_.y;
    if ((flags_ & kSeconds30) && tick - lastTimeTick_ >= kTimeIntervalMs && moved) {
        lastTimeTick_ = tick;
        distanceB_ = 0;
        return Keep(r);
    }
    if ((flags_ & kMetres50) && distanceA_ >= kShortDistance) {
        distanceA_ = distanceB_ = 0;
        return Keep(r);
    }
    if (flags_ & kCourse) {
        const int step = r.speed < kFastKmh ? kSlowCourseStep : kFastCourseStep;
        // Courses are compared as received, without wrapping at 360.
        // An unknown course neither is a turn nor ends one.
        if (r.course != GpsLogRecord::kUnknownCourse && r.course != last_.course &&
            std::abs(lastCourse_ - int(r.course)) >= step) {
            lastCourse_ = r.course;
            distanceB_ = 0;
            return Keep(r);
        }
    }
    if ((flags_ & kMetres1000) && distanceB_ >= kLongDistance) {
        distanceB_ = 0;
        return Keep(r);
    }
    return false;
}
