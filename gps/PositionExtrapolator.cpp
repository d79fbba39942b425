/*
 * Keeps the latest fixes in a short history and works out from them where the vehicle is at a
 * given time. Each fix goes through AddSample into the history, and Extrapolate reads it without
 * changing it. Extrapolate first tests speed, turn and braking, any of which can end with the
 * newest fix itself. After that it continues the movement in time, pushes the point ahead and
 * bends it along the turn, in that order, since each step works on the result of the one before.
 */
#include "gps/PositionExtrapolator.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "mapdata/PlaneGeometry.h"
#include "platform/clock.h"

namespace {

// Truncates toward zero, held to the 32-bit range: a prediction far in the
// future (possible when the age check is off) must not overflow.
int32_t Truncate(double value) {
    // The negated tests also catch a NaN, which becomes INT32_MIN instead of reaching the cast.
    if (!(value > -2147483648.0)) return INT32_MIN;
    if (!(value < 2147483647.0)) return INT32_MAX;
    return static_cast<int32_t>(value);
}

PointD At(const ExtrapolationSample& s) { return {double(s.x), double(s.y)}; }

bool SamePlace(const ExtrapolationSample& a, const ExtrapolationSample& b) {
    return a.x == b.x && a.y == b.y;
}

}  // namespace

void SampleHistory::Add(const ExtrapolationSample& sample) {
    if (samples_.empty()) {
        samples_.push_back(sample);
        return;
    }
    ExtrapolationSample& newest = samples_.back();
    const int64_t gap = std::llabs(int64_t{sample.timeMs} - newest.timeMs);
    // The gap is absolute, so a clock that jumps back by more than the limit restarts the history
    // too.
    if (gapMs_ >= 1 && gap > gapMs_) {
        samples_.assign(1, sample);
        return;
    }
    // Tested before the place, so a second fix of the same time still brings its course and speed.
    // It also keeps neighbouring times different, which Predict needs for its division.
    if (sample.timeMs == newest.timeMs) {
        newest = sample;
        return;
    }
    // The newest sample keeps its older time here, so once a vehicle has stood longer than the
    // history gap, its next fix starts a new history.
    if (SamePlace(sample, newest)) return;
    if (samples_.size() == 3) samples_.erase(samples_.begin());
    samples_.push_back(sample);
}

ExtrapolationSample SampleHistory::FromNewest(size_t back) const {
    // Also covers the empty history and keeps the unsigned index below from wrapping.
    if (back >= samples_.size()) return {0, 0, 0, -1, -1};
    return samples_[samples_.size() - 1 - back];
}

ExtrapolationSample TimeExtrapolator::Predict(const SampleHistory& history, int64_t nowMs) const {
    const ExtrapolationSample newest = history.FromNewest(0);
    if (history.Samples().size() < 2) return newest;
    if (predictionAgeMs_ >= 1 && std::llabs(nowMs - newest.timeMs) > predictionAgeMs_) {
        return newest;
    }
    const ExtrapolationSample previous = history.FromNewest(1);
    // The history never holds two samples of one time.
    const double f =
        double(nowMs - previous.timeMs) / double(int64_t{newest.timeMs} - previous.timeMs);
    // The factor is 0 at the previous fix and 1 at the newest. With x 100 at 1000 ms and 200 at
    // 2000 ms, a call for 2500 ms has factor 1.5 and gives x 250.
    const Point4D p = SegmentPair({double(previous.x), double(previous.y), 0.0, 0.0},
                                  {double(newest.x), double(newest.y), 0.0, 0.0})
                          .PointAt(f);
    return {Truncate(p.x), Truncate(p.y), static_cast<int32_t>(nowMs), -1, -1};
}

ExtrapolationSample LongStick::Extend(const ExtrapolationSample& newest,
                                      const ExtrapolationSample& predicted, int d) {
    if (d == 0) return predicted;
    const double length = PlaneDistance(newest.x, newest.y, predicted.x, predicted.y);
    if (length == 0.0) return predicted;
    // Stretches the whole move from the newest fix: a move of 100 with d 160 has scale 2.6 and
    // ends 260 away.
    const double scale = (d + length) / length;
    return {Truncate(newest.x + (predicted.x - double(newest.x)) * scale),
            Truncate(newest.y + (predicted.y - double(newest.y)) * scale), 0, -1, -1};
}

ExtrapolationSample AngleCorrector::Correct(const ExtrapolationSample& oldest,
                                            const ExtrapolationSample& previous,
                                            const ExtrapolationSample& newest,
                                            const ExtrapolationSample& r) const {
    if (minimumTangent_ == -1.0 || SamePlace(r, newest)) return r;
    const Line line = LineThroughPoints(At(oldest), At(previous));
    // The newest fix is projected onto the line of the older leg; its distances along and across
    // that line give the tangent of the turn. At a right angle the foot falls on the previous fix,
    // the tangent has no value and r stays as it is.
    const PointD foot = ProjectOntoLine(At(oldest), At(previous), At(newest));
    const double along = PlaneDistance(previous.x, previous.y, foot.x, foot.y);
    const double across = PlaneDistance(newest.x, newest.y, foot.x, foot.y);
    if (along == 0.0) return r;
    // The tangent of the turn from the leg oldest-previous to previous-newest.
    const double t = across / along;
    if (t == 0.0 || t < minimumTangent_) return r;
    const bool right = LineValueAt(line.a, line.b, line.c, At(newest)) < 0.0;
    const double vx = double(r.x) - newest.x;
    const double vy = double(r.y) - newest.y;
    // The perpendicular of the move, on the side of the turn. For a move (0, 100) to the right
    // with tangent 0.5 it is (100, 0), so the turned move is (50, 100), and scaling it back to
    // length 100 gives about (44, 89).
    const double nx = right ? vy : -vy;
    const double ny = right ? -vx : vx;
    const int32_t qx = Truncate(newest.x + vx + t * nx);
    const int32_t qy = Truncate(newest.y + vy + t * ny);
    const double turned = PlaneDistance(qx, qy, newest.x, newest.y);
    if (turned == 0.0) return r;
    // The turned move keeps the length of the original one.
    const double s = std::hypot(vx, vy) / turned;
    ExtrapolationSample out = r;
    out.x = Truncate(newest.x + (qx - double(newest.x)) * s);
    out.y = Truncate(newest.y + (qy - double(newest.y)) * s);
    return out;
}

PositionExtrapolator::PositionExtrapolator(const ExtrapolationParams& params)
    : params_(params),
      history_(params.historyGapMs),
      time_(params.predictionAgeMs),
      angle_(params.minimumTangent, params.moderateFactor) {}

void PositionExtrapolator::AddSample(int32_t x, int32_t y, int32_t timeMs, int32_t courseDeg,
                                     int32_t speedKmh) {
    history_.Add({x, y, timeMs, courseDeg, speedKmh});
}

ExtrapolationSample PositionExtrapolator::Extrapolate(int32_t speedKmh, int64_t nowMs) const {
    const bool unknownSpeed = speedKmh < 0;
    const bool predict = unknownSpeed || speedKmh >= params_.speedCriticalKmh;
    const bool push = unknownSpeed || speedKmh >= params_.longStickSpeedKmh;
    const ExtrapolationSample newest = history_.FromNewest(0);
    if (!(predict || push) || history_.Samples().size() < 2) return newest;
    const ExtrapolationSample previous = history_.FromNewest(1);

    // A fix without a course skips this test, and a turn of exactly the limit passes.
    if (params_.angleCriticalDeg != -1 && previous.courseDeg >= 0 && newest.courseDeg >= 0 &&
        std::abs(TurnAngle(previous.courseDeg, newest.courseDeg)) > params_.angleCriticalDeg) {
        return newest;
    }
    if (params_.gradientCritical != -1 && params_.gradientSpeedKmh != -1 &&
        previous.speedKmh >= 0 && newest.speedKmh >= 0 &&
        newest.speedKmh <= params_.gradientSpeedKmh && newest.speedKmh < previous.speedKmh) {
        int64_t dt = int64_t{newest.timeMs} - previous.timeMs;
        if (dt == 0) dt = 1;
        // From 40 to 20 km/h in 1000 ms is a braking of 20, above the default limit of 15, so the
        // newest fix is returned.
        const int64_t braking = (int64_t{previous.speedKmh} - newest.speedKmh) * 1000 / dt;
        if (double(braking) > params_.gradientCritical) return newest;
    }
    // Sample times must come from this same tick clock when the caller leaves the time out.
    if (nowMs == -1) nowMs = GetTickCountMs();

    // Without a time prediction the result is the newest fix, and then neither the push nor the
    // bending moves it.
    ExtrapolationSample result = predict ? time_.Predict(history_, nowMs) : newest;
    if (push && !SamePlace(result, newest)) {
        int64_t d = params_.addDistance;
        // At 100 km/h this adds 120 to the default 160, giving 280; the total is held to 350. An
        // unknown speed gets the base distance alone.
        if (speedKmh > 50) d += Truncate((speedKmh - 50) * 2.4);
        result = LongStick::Extend(newest, result, static_cast<int>(std::min<int64_t>(d, 350)));
    }
    // The bending needs two legs, hence three fixes.
    if (history_.Samples().size() == 3) {
        result = angle_.Correct(history_.FromNewest(2), previous, newest, result);
    }
    return result;
}
