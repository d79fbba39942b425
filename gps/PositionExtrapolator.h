// Predicts where the vehicle is now from the last few fixes: continues the
// last movement in time, pushes the point further ahead at higher speed and
// bends it along the current turn. Nothing here feeds it yet; the receiver
// creates it from the extrapolation settings and clears it when its port
// opens or a simulation starts.
//
// Coordinates are millionths of a degree used as plain plane coordinates;
// distances are in the same units. Unknown course or speed is -1.
//
// Threads: no lock; the owner's thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct ExtrapolationParams {
    // Km/h from which the movement is continued in time.
    int speedCriticalKmh = 20;
    // Km/h from which the point is pushed ahead.
    int longStickSpeedKmh = 40;
    // A larger time gap between fixes restarts the history (ms; below 1: never).
    int historyGapMs = 1800;
    // The newest fix may be at most this old for a time prediction (ms;
    // below 1: any age).
    int predictionAgeMs = 1800;
    // Smallest turn (as a tangent) that the prediction follows; -1 switches
    // the bending off.
    double minimumTangent = 0.05;
    // Carried with the settings; no step uses it.
    double moderateFactor = 0.8;
    // Largest change of course between the two newest fixes, degrees; -1
    // switches the check off.
    int angleCriticalDeg = 90;
    // Base distance of the push ahead.
    int addDistance = 160;
    // Braking harder than this (km/h per second) stops the prediction; -1
    // switches the test off.
    int gradientCritical = 15;
    // The braking test applies up to this speed (km/h); -1 switches it off.
    int gradientSpeedKmh = 40;
};

struct ExtrapolationSample {
    int32_t x = 0;
    int32_t y = 0;
    int32_t timeMs = 0;
    int32_t courseDeg = -1;
    int32_t speedKmh = -1;

    friend bool operator==(const ExtrapolationSample&, const ExtrapolationSample&) = default;
};

// Up to three fixes, oldest first. A fix after a gap larger than the history
// gap starts a new history; a fix with the newest one's time replaces it; a
// fix at the newest one's place is dropped, so that the times and places of
// the samples always differ.
class SampleHistory {
public:
    explicit SampleHistory(int gapMs) : gapMs_(gapMs) {}

    void Add(const ExtrapolationSample& sample);
    void Clear() { samples_.clear(); }
    const std::vector<ExtrapolationSample>& Samples() const { return samples_; }
    // The sample `back` places before the newest (0 = newest); the
    // placeholder {0, 0, 0, -1, -1} when there is none.
    ExtrapolationSample FromNewest(size_t back) const;

private:
    int gapMs_;
    std::vector<ExtrapolationSample> samples_;
};

// The point on the line previous -> newest at time nowMs: {x, y, now, -1,
// -1}; the newest sample when it is older than the prediction age (below 1:
// any age) or the history holds fewer than two samples.
class TimeExtrapolator {
public:
    explicit TimeExtrapolator(int predictionAgeMs) : predictionAgeMs_(predictionAgeMs) {}
    ExtrapolationSample Predict(const SampleHistory& history, int64_t nowMs) const;

private:
    int predictionAgeMs_;
};

// The point d units beyond predicted on the line from newest: {x, y, 0, -1,
// -1}; predicted itself when d is 0 or predicted is newest.
struct LongStick {
    static ExtrapolationSample Extend(const ExtrapolationSample& newest,
                                      const ExtrapolationSample& predicted, int d);
};

// Turns the move newest -> r by the turn of the leg oldest -> previous into
// previous -> newest, keeping its length; r when the turn is below the
// minimum tangent (-1: always r).
class AngleCorrector {
public:
    AngleCorrector(double minimumTangent, double moderateFactor)
        : minimumTangent_(minimumTangent), moderateFactor_(moderateFactor) {}
    ExtrapolationSample Correct(const ExtrapolationSample& oldest,
                                const ExtrapolationSample& previous,
                                const ExtrapolationSample& newest,
                                const ExtrapolationSample& r) const;
    double ModerateFactor() const { return moderateFactor_; }

private:
    double minimumTangent_;
    double moderateFactor_;
};

class PositionExtrapolator {
public:
    explicit PositionExtrapolator(const ExtrapolationParams& params = ExtrapolationParams());

    void AddSample(int32_t x, int32_t y, int32_t timeMs, int32_t courseDeg, int32_t speedKmh);
    // The predicted position (x and y of the result) at speed (-1: unknown,
    // counted as fast) and time nowMs (-1: the current tick). The newest fix
    // itself when too slow, braking hard, turning sharply or with fewer than
    // two fixes; the placeholder {0, 0, 0, -1, -1} when there are none.
    ExtrapolationSample Extrapolate(int32_t speedKmh, int64_t nowMs = -1) const;
    void Clear() { history_.Clear(); }
    const SampleHistory& History() const { return history_; }

private:
    ExtrapolationParams params_;
    SampleHistory history_;
    TimeExtrapolator time_;
    AngleCorrector angle_;
};
