// The simulated route source: each read walks one step along the route and
// yields one caret sentence "x^y^speed^course*" (millionths of a degree,
// km/h, degrees). Every vertex is given exactly; between vertices the point
// moves by the step measured in degrees, and a step never passes a vertex.
// At the end of the route one last sentence carries an unknown position;
// after it the source is stopped.
//
// Threads: no lock; the thread that reads the source (the UI thread in the
// receiver) owns it and its walker.
#pragma once

#include <cstdint>
#include <memory>

#include "gps/CourseTracker.h"
#include "gps/GpsSource.h"
#include "gps/RoutePointFeed.h"

class PolylineWalker {
public:
    // Stores the feed (not owned) and restarts; false without one.
    bool SetSource(RoutePointFeed* feed);
    // Back to the first point of the feed; false (exhausted) when it has none.
    bool Restart();
    // The next point (millionths, truncated) and course for a step of `step`
    // millionths of a degree; false once exhausted.
    bool Step(int32_t& x, int32_t& y, int32_t& course, int32_t step);

private:
    RoutePointFeed* feed_ = nullptr;
    double currentX_ = 0;
    double currentY_ = 0;
    double endX_ = 0;
    double endY_ = 0;
    double travelled_ = 0;
    bool needNextPoint_ = true;
    bool firstPointPending_ = false;
    std::unique_ptr<CourseTracker> tracker_ = std::make_unique<CourseTracker>();
    int32_t course_ = CourseTracker::kUnset;
    bool exhausted_ = true;
};

class PolygonReader : public GpsSource {
public:
    // Stores the feed and the step (millionths of a degree); the source is
    // stopped when the feed has no point.
    void SetPointSource(RoutePointFeed* feed, int32_t step);
    int32_t Read() override;
    bool Close() override { return true; }
    int32_t Step() const { return step_; }

protected:
    bool DoOpen() override;

private:
    PolylineWalker walker_;
    int32_t step_ = 0;
    int32_t lastCourse_ = CourseTracker::kUnset;
};
