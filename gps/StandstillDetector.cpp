#include "gps/StandstillDetector.h"

#include <cmath>

StandstillDetector::StandstillDetector() { Reset(); }

void StandstillDetector::Reset() {
    for (PointD& p : window_) p = {0.0, 0.0};
    standing_ = true;
    // One far position short of the end: the first real one ends it.
    counter_ = kOutliersToEnd - 1;
}

bool StandstillDetector::IsNearFirst(const PointD& p) const {
    return std::fabs(p.x - window_[0].x) + std::fabs(p.y - window_[0].y) <= threshold_;
}

void StandstillDetector::Push(const PointD& p) {
    for (int i = 0; i + 1 < kWindow; ++i) window_[i] = window_[i + 1];
    window_[kWindow - 1] = p;
}

bool StandstillDetector::Update(double x, double y, int speedKmh) {
    const PointD p{x, y};
    const bool near = IsNearFirst(p);
    if (standing_) {
        if (near) {
            if (counter_ > 0) --counter_;
        } else if (++counter_ >= kOutliersToEnd) {
            counter_ = 0;
            standing_ = false;
            for (int i = 1; i + 1 < kWindow; ++i) window_[i] = window_[0];
            window_[kWindow - 1] = p;
        }
    } else if (speedKmh < kSlowKmh) {
        bool allNear = near;
        for (int i = 1; i < kWindow && allNear; ++i) allNear = IsNearFirst(window_[i]);
        if (allNear) {
            // The standing position is not kept: the window stays where the
            // vehicle came to rest.
            standing_ = true;
            counter_ = 0;
        } else {
            Push(p);
        }
    }
    return near;
}
