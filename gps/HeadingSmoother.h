// Turns a displayed heading towards a target heading in fixed steps, the
// shorter way round; the map follower turns the map with it. A target closer
// than one step (by plain difference) is taken at once, as is the first.
//
// Headings are whole degrees 0..359; -1000 means not set.
//
// Threads: no lock; the UI thread only.
#pragma once

class HeadingSmoother {
public:
    static constexpr int kUnset = -1000;

    explicit HeadingSmoother(int stepDeg) : step_(stepDeg) {}

    // Any whole number of degrees; it is brought into 0..359 first.
    void SetTarget(int headingDeg);
    // Moves one step towards the target and answers the current heading;
    // never past the target. kUnset before the first target.
    int Step();
    void Reset();

    int Current() const { return current_; }
    int Target() const { return target_; }

private:
    int step_;
    int signedStep_ = 0;
    int current_ = kUnset;
    int target_ = kUnset;
};

// Whether the shorter turn from a to b (degrees) is negative
// (counter-clockwise).
bool ShorterTurnIsNegative(int a, int b);
