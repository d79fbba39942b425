/*
 * Builds and hands out the arrow lines for up to two manoeuvres ahead on a route. Query lets
 * DropPassed clear what lies behind the vehicle, has Build trace new lines when the guidance state
 * names another manoeuvre, and reports the filled lines by id. CreateObject turns such an id into
 * a polyline from the sets as the latest Query left them. Build gets its points from TraceRoute,
 * which walks a number of metres, and from AppendRoutePoints, which copies whole segments, and
 * ends with Mark, which compares the two sets.
 */
#include "maprender/NaviLayer.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "mapdata/GeometryMeasurements.h"
#include "mapdata/ObjectCollector.h"
#include "mapdata/QueryFilter.h"
#include "mapdata/Route.h"

namespace {

// Indexes into ArrowSet::lines. CreateObject finds a line as (id - 1) % 4, so these values and the
// ids have to change together.
enum Line { kApproach = 0, kExit = 1, kApproachShadow = 2, kExitShadow = 3 };

bool IsTurn(int32_t code) {
    return code == 1 || code == 100 || code == -100 || code == 102 || code == -102;
}
bool IsRoundaboutExit(int32_t code) { return code >= 3 && code <= 10; }

LinePoint PointOf(const Geometry& g, int32_t i) { return {g.X(i), g.Y(i)}; }

// AppendRoutePoints keeps repeated points when it starts from an empty line, so Build runs both
// lines through this before storing them.
void RemoveRepeats(std::vector<LinePoint>& line) {
    std::vector<LinePoint> out;
    out.reserve(line.size());
    for (const LinePoint& p : line) AppendDistinct(out, p);
    line.swap(out);
}

std::vector<LinePoint> Shifted(const std::vector<LinePoint>& line, int32_t shift) {
    std::vector<LinePoint> out(line);
    for (LinePoint& p : out) {
        p.x += shift;
        p.y -= shift;
    }
    return out;
}

}  // namespace

NaviLayer::NaviLayer(Route* route, GuidanceState* progress, RoadAttributeCache* cursorOwner,
                     CoordinateSystem* coordinates)
    : route_(route), progress_(progress), cursorOwner_(cursorOwner) {
    if (coordinates == nullptr) {
        ownCoordinates_ = std::make_unique<UnitCoordinateSystem>(100000);
        coordinates = ownCoordinates_.get();
    }
    SetCoordinateSystem(coordinates);
}

NaviLayer::~NaviLayer() = default;

CursorPosition NaviLayer::Step(const CursorPosition& p, int32_t n) const {
    ObjectCursor cursor;
    cursor.Init(route_, cursorOwner_);
    if (cursor.Seek(p) != 1) return CursorPosition::Invalid();
    cursor.Advance(n);
    return cursor.Position();
}

int NaviLayer::Query(const Rect* area, ObjectCollector* collector, QueryFilter* filter, int) {
    if (!HasData()) return -1;
    // This return and the next come before any arrow is dropped or built; the first Query that
    // gets past them catches up.
    if (filter != nullptr && filter->CategoryBits() >= kMaxScale) return 0;
    if (!route_->Bounds().Intersects(*area)) return 0;

    const CursorPosition here = progress_->CurrentPosition();
    if (here.group != -1) DropPassed(here);

    GuidanceManeuver m;
    // A code 2 arrow already covers the way on from its manoeuvre, so a code of 3 to 10 after it
    // gets no arrow of its own. A build that returns early leaves lastPosition_ and lastCode_
    // alone and is tried again at the next Query.
    if (progress_->NextManeuver(m) && (m.position != lastPosition_ || m.code != lastCode_) &&
        !(lastCode_ == 2 && IsRoundaboutExit(m.code))) {
        Build(m);
    }

    static constexpr std::array<int32_t, 4> kPlain{3, 4, 1, 2};
    // In a marked set the exit line and its shadow take the approach kinds, while their ids stay:
    // id 2 is reported as kind 1, id 4 as kind 3.
    static constexpr std::array<int32_t, 4> kMarked{3, 3, 1, 1};
    for (size_t g = 0; g < 4; ++g) {
        for (int32_t k = 0; k < 2; ++k) {
            const ArrowSet& set = sets_[static_cast<size_t>(k)];
            const size_t line = static_cast<size_t>(kPlain[g] - 1);
            if (set.lines[line].empty()) continue;
            collector->Add(area, kPlain[g] + 4 * k, set.marked ? kMarked[g] : kPlain[g]);
        }
    }
    return 0;
}

void NaviLayer::DropPassed(const CursorPosition& p) {
    // Set 1 is tested first so that a passed arrow does not move into set 0.
    if (sets_[1].valid && sets_[1].position < p) sets_[1] = ArrowSet{};
    if (sets_[0].valid && sets_[0].position < p) {
        sets_[0] = std::move(sets_[1]);
        // Moving only copies the valid flag, so the source must be reset or it would still count
        // as built.
        sets_[1] = ArrowSet{};
    }
}

// The manoeuvre's code decides how approach and exit are traced; only then are the sets touched,
// so existing arrows survive an early return.
void NaviLayer::Build(const GuidanceManeuver& m) {
    if (arrowLength_ < 0) return;
    const CursorPosition& p = m.position;
    const CursorPosition after = Step(p, 1);
    std::vector<LinePoint> approach, exit;
    const int32_t length = arrowLength_;

    if (IsTurn(m.code)) {
        approach = TraceRoute(p, length, false);
        exit = TraceRoute(after, length, true);
    } else if (m.code == 2) {
        approach = TraceRoute(p, length, false);
        ObjectCursor cursor;
        cursor.Init(route_, cursorOwner_);
        if (cursor.Seek(p) != 1) return;
        // The exit line starts one segment past a second manoeuvre of code 3 to 10, capped at the
        // last segment of the set: with 20 segments and that manoeuvre at index 7, min(19, 8)
        // gives 8.
        int32_t v = cursor.CurrentSetSize() - 1;
        GuidanceManeuver second;
        if (progress_->SecondManeuver(second) && IsRoundaboutExit(second.code))
            v = std::min(v, second.position.index + 1);
        const CursorPosition exitStart{p.group, p.set, v};
        AppendRoutePoints(approach, {p.group, p.set, p.index + 1}, exitStart);
        exit = TraceRoute(exitStart, length, true);
    } else if (IsRoundaboutExit(m.code)) {
        approach = TraceRoute(p, length, false);
        exit = TraceRoute(after, length, true);
    } else if (m.code == 15 || m.code == 16) {
        ObjectCursor cursor;
        cursor.Init(route_, cursorOwner_);
        const RouteSegment* at = cursor.Seek(p) == 1 ? cursor.CurrentMapObject() : nullptr;
        if (at == nullptr) return;
        cursor.Next();
        const RouteSegment* next = cursor.IsValid() ? cursor.CurrentMapObject() : nullptr;
        // True when the next segment ends where this one starts, so the route comes straight back.
        const bool back = next != nullptr && next->GetSecondX() == at->GetFirstX() &&
                          next->GetSecondY() == at->GetFirstY();
        if (back) {
            approach = TraceRoute(p, length, false);
        } else {
            // Here segment p is added whole on top of the arrow length; in the other branch it
            // counts towards that length.
            approach = TraceRoute(Step(p, -1), length, false);
            AppendRoutePoints(approach, p, after);
        }
        exit = TraceRoute(after, length, true);
    } else {
        return;
    }
    if (approach.empty() || exit.empty()) return;

    bool moved = false;
    // Once set 1 is filled, its arrow moves down over set 0 and the new one takes its place.
    if (sets_[1].valid) {
        sets_[0] = std::move(sets_[1]);
        sets_[1] = ArrowSet{};
        moved = true;
    }
    ArrowSet& target = sets_[0].valid || moved ? sets_[1] : sets_[0];
    RemoveRepeats(approach);
    RemoveRepeats(exit);
    target = ArrowSet{};
    // The shadows are copied first, because the lines themselves are moved away below.
    target.lines[kApproachShadow] = Shifted(approach, kShadowShift);
    target.lines[kExitShadow] = Shifted(exit, kShadowShift);
    target.lines[kApproach] = std::move(approach);
    target.lines[kExit] = std::move(exit);
    // A manoeuvre at index 5 stores 6, so DropPassed keeps the arrow while the vehicle is on
    // segment 6 and drops it at 7 of the same set.
    target.position = {p.group, p.set, p.index + 1};
    target.valid = true;
    lastPosition_ = p;
    lastCode_ = m.code;
    Mark();
}

// Projects the start of the next approach on the last segment of the current exit. With that
// segment from (0, 0) to (100, 0) and the approach starting at (60, 0), the foot is not the exit's
// end, so set 0 is marked.
void NaviLayer::Mark() {
    if (!sets_[0].valid || !sets_[1].valid) return;
    const std::vector<LinePoint>& exit = sets_[0].lines[kExit];
    const std::vector<LinePoint>& next = sets_[1].lines[kApproach];
    if (exit.size() < 2 || next.size() < 2) return;
    const LinePoint a = exit[exit.size() - 2], b = exit.back();
    int32_t qx = 0, qy = 0;
    ProjectOnSegment(*GetCoordinateSystem(), a.x, a.y, b.x, b.y, next[0].x, next[0].y, qx, qy);
    if (!(LinePoint{qx, qy} == b)) sets_[0].marked = true;
}

void NaviLayer::AppendRoutePoints(std::vector<LinePoint>& line, const CursorPosition& from,
                                  const CursorPosition& to) const {
    ObjectCursor cursor;
    cursor.Init(route_, cursorOwner_);
    if (cursor.Seek(from) != 1) return;
    const bool wasEmpty = line.empty();
    while (cursor.IsValid() && cursor.Position() < to) {
        std::unique_ptr<Geometry> g = cursor.CurrentGeometry();
        if (g != nullptr) {
            for (int32_t i = 0; i < g->PointCount(); ++i) {
                if (wasEmpty) {
                    line.push_back(PointOf(*g, i));
                } else {
                    AppendDistinct(line, PointOf(*g, i));
                }
            }
        }
        cursor.Next();
    }
}

// Counts whole segments by their stated length and cuts the last one along its shape: for 100
// metres over segments of 60 and 70, the line ends 40 metres into the second. A length of 0 gives
// an empty line.
std::vector<LinePoint> NaviLayer::TraceRoute(const CursorPosition& start, int32_t metres,
                                             bool forward) const {
    std::vector<LinePoint> line;
    const CoordinateSystem& cs = *GetCoordinateSystem();
    const int32_t units = cs.GetUnitsPerDegree();
    ObjectCursor cursor;
    cursor.Init(route_, cursorOwner_);
    if (start.group >= 0) cursor.Seek(start);
    std::optional<int32_t> previousAngle;
    // The far end of the last whole segment, held back until it is known whether the walk goes on
    // from there.
    std::optional<LinePoint> join;
    int64_t walked = 0;
    auto step = [&] { forward ? cursor.Next() : cursor.Prev(); };

    while (walked < metres) {
        if (!cursor.IsValid()) {
            if (join) AppendDistinct(line, *join);
            break;
        }
        const RouteSegment* segment = cursor.CurrentMapObject();
        std::unique_ptr<Geometry> g = cursor.CurrentGeometry();
        if (segment == nullptr || g == nullptr || g->PointCount() < 2) break;
        const int32_t shapeLength = GeometryLength(cs, *g);
        // A shape without length has no bearing to compare, so it is skipped and the previous
        // angle stays.
        if (shapeLength == 0) {
            step();
            continue;
        }
        const int32_t n = g->PointCount();
        // Walking order of the points: the joint with the walked part first.
        auto at = [&](int32_t k) { return PointOf(*g, forward ? k : n - 1 - k); };
        // Angles always in the direction of travel.
        auto angle = [&](int32_t k) {  // of the walk's k-th segment
            const LinePoint p = at(k), q = at(k + 1);
            return forward ? GeoBearing(p.x, p.y, q.x, q.y, units)
                           : GeoBearing(q.x, q.y, p.x, p.y, units);
        };
        const int32_t jointAngle = angle(0);
        // A bearing of 10 degrees followed by 50 ends the line at the joint; followed by 45 it is
        // exactly at the limit and goes on.
        if (previousAngle &&
            std::abs(AngleDifference(*previousAngle, jointAngle)) > kMaxTurnDegrees) {
            if (join) AppendDistinct(line, *join);
            break;
        }
        const int32_t e = segment->GetLength();
        if (metres < walked + e) {
            int32_t x = 0, y = 0;
            const int32_t d = static_cast<int32_t>(metres - walked);
            if (d >= shapeLength) {  // the shape is shorter than the segment claims
                for (int32_t i = 0; i < n; ++i) AppendDistinct(line, at(i));
                break;
            }
            const int32_t k = PointAtDistance(cs, *g, d, forward, x, y);
            // Points of the walk before the end point's segment.
            const int32_t inner = forward ? k + 1 : n - k;
            // Backwards with 5 points and k = 3, inner is 2, which takes the stored points 4 and
            // 3.
            for (int32_t i = 0; i < inner && i < n; ++i) AppendDistinct(line, at(i));
            AppendDistinct(line, {x, y});
            break;
        }
        // Every point but the far end; the far end joins the next segment.
        for (int32_t i = 0; i < n - 1; ++i) AppendDistinct(line, at(i));
        join = at(n - 1);
        walked += e;
        // Reaching the exact length ends the loop, so the held-back end must be added now.
        if (walked == metres) AppendDistinct(line, *join);
        step();
        previousAngle = angle(n - 2);
    }
    // A backward walk collects its points against the direction of travel.
    if (!forward) std::reverse(line.begin(), line.end());
    return line;
}

MapObject* NaviLayer::CreateObject(int64_t id) {
    if (id < 1 || id > 8) return nullptr;
    const ArrowSet& set = sets_[static_cast<size_t>((id - 1) / 4)];
    const std::vector<LinePoint>& line = set.lines[static_cast<size_t>((id - 1) % 4)];
    if (line.empty()) return nullptr;
    return NewLineObject(line, ObjectAllocator());
}
