/*
 * Passes a sample through optional prediction and then road matching, keeping the input and the
 * result. Settings, map and route are handed on to the road matcher, so they take effect from the
 * next sample.
 */
#include "gps/MapMatcher.h"

#include "mapdata/CoordinateSystem.h"
#include "maprender/OffsetPoint.h"

void PositionPredictor::Predict(MatcherSample& sample) const {
    const double v = sample.speedKmh * (1 / 3.6);
    if (v < 4.0) return;
    // A latency of -1 has all bits set: age 2047 plus delay 4095 plus 400 gives 6542 ms, or about
    // 65 m at 36 km/h.
    const int32_t ageMs = (sample.latency >> 12) & 0x7FF;
    const int32_t delayMs = sample.latency & 0xFFF;
    const double t = ageMs + delayMs + 400;
    double x = 0;
    double y = 0;
    // The angle is handed on as it is, not brought into 0..359.
    OffsetPoint(sample.longitude * 1e-6, sample.latitude * 1e-6, 90.0 - sample.course,
                t * 0.001 * v, &x, &y);
    sample.longitude = TruncateToInt32(x * 1000000);
    sample.latitude = TruncateToInt32(y * 1000000);
}

MatcherSample MapMatcher::Feed(const MatcherSample& in) {
    lastIn_ = in;
    MatcherSample work = in;
    if (settings_.predict) predictor_.Predict(work);
    lastOut_ = roads_.Match(work);
    return lastOut_;
}

void MapMatcher::ApplySettings(const MatcherSettings& settings) {
    settings_.snapCourse = settings.snapCourse;
    settings_.snapPosition = settings.snapPosition;
    settings_.respectOneWay = settings.respectOneWay;
    settings_.predict = settings.predict;
    roads_.SetSnapCourse(settings.snapCourse);
    roads_.SetSnapPosition(settings.snapPosition);
    roads_.SetRespectOneWay(settings.respectOneWay);
    // A distance out of range leaves the old one in place here and in the matcher; the other
    // settings still apply.
    if (settings.snapDistanceM >= 0 && settings.snapDistanceM <= 199) {
        settings_.snapDistanceM = settings.snapDistanceM;
        roads_.SetRadius(settings.snapDistanceM);
    }
}

void MapMatcher::SetMap(MapLayerSet* map) {
    map_ = map;
    roads_.SetMap(map);
}

void MapMatcher::SetRoute(const MatchRoute& route) {
    roads_.SetRoute(route);
    // The mask -1 has every bit set and so excludes no road kind.
    roads_.SetKindMask(route.IsSet() && route.vehicle == kRouteVehicleCar
                           ? CandidateRoadFinder::kCarRouteKindMask
                           : -1);
}
