// The simulated route source: each read walks one step along the route and
// yields one caret sentence "x^y^speed^course*" (millionths of a degree,
// km/h, degrees). Every vertex is given exactly; between vertices the point
// moves by the step measured in degrees, and a step never passes a vertex.
// At the end of the route one last sentence carries an unknown position;
// after it the source is stopped.
//
// Paced by its speed (PaceBySpeed, as the receiver's simulation runs it),
// each read instead covers the metres that the source's speed (km/h) gives
// for the time since the read before, across vertices, so that the drive
// moves at the speed its sentences report whatever the reads' rhythm.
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
    // Whether the last vertex was given and the next step fails.
    bool Exhausted() const { return exhausted_; }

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
    // Reads move by speed and time (on) or by the fixed step (off, at
    // construction). Takes effect at the next open.
    void PaceBySpeed(bool on) { paced_ = on; }

protected:
    bool DoOpen() override;

private:
    // One paced read: the point after the metres owed for the time passed.
    bool PacedStep(int32_t& x, int32_t& y, int32_t& course);

    PolylineWalker walker_;
    int32_t step_ = 0;
    int32_t lastCourse_ = CourseTracker::kUnset;
    bool paced_ = false;
    // Paced walk: whether the first point was given, when the last read
    // was, the last point given and the metres not yet covered.
    bool started_ = false;
    uint32_t lastTick_ = 0;
    int32_t lastX_ = 0;
    int32_t lastY_ = 0;
    double owed_ = 0;
};
