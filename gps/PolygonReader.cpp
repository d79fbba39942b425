#include "gps/PolygonReader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "mapscreen/GpsFix.h"
#include "platform/clock.h"

namespace {

// Metres of a degree of latitude (and of longitude at the equator); a step
// of m metres in degrees thus never covers more than m metres.
constexpr double kMetresPerDegree = 111320.0;
// A longer gap between reads (the program was busy) is not made up at once.
constexpr uint32_t kLongestPaceMs = 2000;
// What a paced read leaves for the next, and its most walker steps.
constexpr double kLeftMetres = 0.25;
constexpr int kMostPacedSteps = 64;

double Metres(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    const double latitude = (y0 + y1) * 0.5e-6 * 3.14159265358979323846 / 180.0;
    const double dx = (x1 - x0) * 1e-6 * std::cos(latitude);
    const double dy = (y1 - y0) * 1e-6;
    return std::sqrt(dx * dx + dy * dy) * kMetresPerDegree;
}

// Rounded, not truncated: a vertex such as 50.0003 degrees is 50000299.99...
// millionths in a double, and the walk must give its vertices exactly.
int32_t PolygonReaderToMillionths(double degrees) {
    return static_cast<int32_t>(std::lround(degrees * 1000000.0));
}

}  // namespace

bool PolylineWalker::SetSource(RoutePointFeed* feed) {
    feed_ = feed;
    if (feed_ == nullptr) return false;
    return Restart();
}

bool PolylineWalker::Restart() {
    tracker_ = std::make_unique<CourseTracker>();
    needNextPoint_ = true;
    exhausted_ = true;
    if (feed_ == nullptr || !feed_->Next()) return false;
    exhausted_ = false;
    firstPointPending_ = true;
    int32_t x = 0;
    int32_t y = 0;
    feed_->GetPoint(x, y);
    tracker_->Push(x, y);
    course_ = tracker_->Course();
    currentX_ = endX_ = x * 0.000001;
    currentY_ = endY_ = y * 0.000001;
    travelled_ = 0;
    return true;
}

bool PolylineWalker::Step(int32_t& x, int32_t& y, int32_t& course, int32_t step) {
    if (exhausted_) return false;
    if (step == 0 || firstPointPending_) {
        x = PolygonReaderToMillionths(currentX_);
        y = PolygonReaderToMillionths(currentY_);
        firstPointPending_ = false;
        course = course_;
        return true;
    }
    const double stepLength = step * 0.000001;
    travelled_ = 0;
    if (needNextPoint_) {
        if (!feed_->Next()) {
            x = PolygonReaderToMillionths(endX_);
            y = PolygonReaderToMillionths(endY_);
            course = course_;
            exhausted_ = !feed_->IsStarted();
            return true;
        }
        int32_t px = 0;
        int32_t py = 0;
        feed_->GetPoint(px, py);
        tracker_->Push(px, py);
        course_ = tracker_->Course();
        endX_ = px * 0.000001;
        endY_ = py * 0.000001;
    }
    const double dx = endX_ - currentX_;
    const double dy = endY_ - currentY_;
    const double d = std::sqrt(dx * dx + dy * dy);
    const double total = d + travelled_;
    if (total > stepLength) {
        currentX_ += dx * stepLength / d;
        currentY_ += dy * stepLength / d;
        needNextPoint_ = false;
    } else {
        // The rest of a step that reaches the vertex is not carried on.
        currentX_ = endX_;
        currentY_ = endY_;
        needNextPoint_ = true;
    }
    x = PolygonReaderToMillionths(currentX_);
    y = PolygonReaderToMillionths(currentY_);
    course = course_;
    return true;
}

void PolygonReader::SetPointSource(RoutePointFeed* feed, int32_t step) {
    stopped_ = !walker_.SetSource(feed);
    step_ = step;
}

bool PolygonReader::DoOpen() {
    started_ = false;
    owed_ = 0;
    const bool ok = walker_.Restart();
    stopped_ = !ok;
    if (!ok) errors_.push_back("PolygonReader:: empty points source");
    return ok;
}

int32_t PolygonReader::Read() {
    if (stopped_) return 0;
    int32_t x = 0;
    int32_t y = 0;
    // A failed step leaves the course of the last sentence.
    int32_t& course = lastCourse_;
    const bool ok = paced_ ? PacedStep(x, y, course) : walker_.Step(x, y, course, step_);
    stopped_ = !ok;
    if (!ok) x = y = kGpsUnknown;
    const std::string text = std::to_string(x) + "^" + std::to_string(y) + "^" +
                             std::to_string(speed_) + "^" + std::to_string(course) + "*";
    const size_t n = text.size() < kBufferSize ? text.size() : kBufferSize;
    std::memcpy(buffer_, text.data(), n);
    return static_cast<int32_t>(n);
}

bool PolygonReader::PacedStep(int32_t& x, int32_t& y, int32_t& course) {
    const uint32_t now = GetTickCountMs();
    if (!started_ || walker_.Exhausted()) {
        // The first point as it is, or the end of the walk.
        started_ = true;
        lastTick_ = now;
        if (!walker_.Step(x, y, course, step_)) return false;
        lastX_ = x;
        lastY_ = y;
        return true;
    }
    const uint32_t elapsed = std::min(now - lastTick_, kLongestPaceMs);
    lastTick_ = now;
    owed_ += std::max(speed_, 0) / 3.6 * elapsed / 1000.0;
    x = lastX_;
    y = lastY_;
    // Steps that end at a vertex, or run along a line that is not
    // north-south, cover less than they were given: go on until the metres
    // are covered.
    for (int i = 0; i < kMostPacedSteps && owed_ > kLeftMetres && !walker_.Exhausted(); ++i) {
        const int32_t step = std::max(1, int32_t(owed_ / kMetresPerDegree * 1e6));
        int32_t nx = x;
        int32_t ny = y;
        if (!walker_.Step(nx, ny, course, step)) break;
        owed_ -= Metres(x, y, nx, ny);
        x = nx;
        y = ny;
    }
    if (walker_.Exhausted()) owed_ = 0;
    lastX_ = x;
    lastY_ = y;
    return true;
}
