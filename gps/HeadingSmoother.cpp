#include "gps/HeadingSmoother.h"

#include <cstdlib>

namespace {

int Normalise(int h) {
    if (h < 0) return 359 - (-(h + 1)) % 360;
    return h % 360;
}

}  // namespace

bool ShorterTurnIsNegative(int a, int b) {
    const int d = b - a;
    const int size = std::abs(d);
    return d < 0 ? size < 180 : size >= 180;
}

void HeadingSmoother::SetTarget(int headingDeg) {
    const int h = Normalise(headingDeg);
    target_ = h;
    if (current_ != kUnset && std::abs(h - current_) >= step_) {
        signedStep_ = ShorterTurnIsNegative(current_, h) ? -step_ : step_;
    } else {
        current_ = h;
    }
}

int HeadingSmoother::Step() {
    if (current_ == target_) return current_;
    int next = current_ + signedStep_;
    if (next < 0) next += 360;
    if (next >= 360) next -= 360;
    // Passed is judged after wrapping, so that a turn through north stops
    // at the target instead of going a step beyond it and coming back.
    if (ShorterTurnIsNegative(next, target_) != (signedStep_ < 0)) next = target_;
    current_ = next;
    return current_;
}

void HeadingSmoother::Reset() {
    current_ = kUnset;
    target_ = kUnset;
    signedStep_ = 0;
}
