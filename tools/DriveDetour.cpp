#include "tools/DriveDetour.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kDetourPi = 3.14159265358979323846;
constexpr double kDetourMetresPerDegree = 111320.0;
// The detour line is looked at every few metres.
constexpr double kStepM = 2.0;
constexpr double kPairM = 80.0;
constexpr double kJunctionM = 30.0;
// A turn sharper than this between two pieces of road is a turn on the spot.
constexpr double kUTurnDeg = 160.0;
// Pieces shorter than this give no heading worth comparing.
constexpr double kShortestPieceM = 1.0;
// Farther than this from the planned line, the drive is on another road.
constexpr double kSameRoadM = 3.0;

struct Xy {
    double x = 0, y = 0;
};

// Metres east and north of one point of the map; flat earth, as a town is.
struct Frame {
    double lon0 = 0, lat0 = 0, lonScale = 1;

    Xy ToXy(const DrivePoint& p) const {
        return {(p.lon - lon0) * kDetourMetresPerDegree * lonScale, (p.lat - lat0) * kDetourMetresPerDegree};
    }
    DrivePoint ToDegrees(const Xy& p) const {
        return {lon0 + p.x / (kDetourMetresPerDegree * lonScale), lat0 + p.y / kDetourMetresPerDegree};
    }
};

std::vector<Xy> LineOf(const DrivePath& path, const Frame& frame) {
    std::vector<Xy> line;
    for (const DriveStretch& s : path.stretches) {
        for (const DrivePoint& p : s.points) {
            const Xy xy = frame.ToXy(p);
            if (line.empty() || std::hypot(xy.x - line.back().x, xy.y - line.back().y) > 0.01) {
                line.push_back(xy);
            }
        }
    }
    return line;
}

double Length(const std::vector<Xy>& line) {
    double length = 0;
    for (size_t i = 1; i < line.size(); ++i) {
        length += std::hypot(line[i].x - line[i - 1].x, line[i].y - line[i - 1].y);
    }
    return length;
}

double DistanceToLine(const Xy& p, const std::vector<Xy>& line) {
    double best = 1e18;
    for (size_t i = 1; i < line.size(); ++i) {
        const Xy& a = line[i - 1];
        const Xy& b = line[i];
        const double bx = b.x - a.x, by = b.y - a.y;
        const double len2 = bx * bx + by * by;
        const double t =
            len2 == 0 ? 0 : std::clamp(((p.x - a.x) * bx + (p.y - a.y) * by) / len2, 0.0, 1.0);
        best = std::min(best, std::hypot(p.x - a.x - bx * t, p.y - a.y - by * t));
    }
    return best;
}

// The point `along` metres down the line and the unit vector of its piece.
void PointAlong(const std::vector<Xy>& line, double along, Xy& point, Xy& direction) {
    for (size_t i = 1; i < line.size(); ++i) {
        const double dx = line[i].x - line[i - 1].x, dy = line[i].y - line[i - 1].y;
        const double length = std::hypot(dx, dy);
        if (along <= length || i + 1 == line.size()) {
            const double t = length == 0 ? 0 : std::clamp(along / length, 0.0, 1.0);
            point = {line[i - 1].x + dx * t, line[i - 1].y + dy * t};
            direction = length == 0 ? Xy{1, 0} : Xy{dx / length, dy / length};
            return;
        }
        along -= length;
    }
    point = line.empty() ? Xy{} : line.back();
    direction = {1, 0};
}

double TunnelMetres(const DrivePath& path, const Frame& frame) {
    double metres = 0;
    for (const DriveStretch& s : path.stretches) {
        if (!s.tunnel) continue;
        for (size_t i = 1; i < s.points.size(); ++i) {
            const Xy a = frame.ToXy(s.points[i - 1]), b = frame.ToXy(s.points[i]);
            metres += std::hypot(b.x - a.x, b.y - a.y);
        }
    }
    return metres;
}

bool TurnsOnTheSpot(const std::vector<Xy>& line) {
    double lastHeading = 0;
    bool haveLast = false;
    for (size_t i = 1; i < line.size(); ++i) {
        const double dx = line[i].x - line[i - 1].x, dy = line[i].y - line[i - 1].y;
        if (std::hypot(dx, dy) < kShortestPieceM) continue;
        const double heading = std::atan2(dx, dy) * 180 / kDetourPi;
        if (haveLast) {
            double turn = std::fabs(heading - lastHeading);
            if (turn > 180) turn = 360 - turn;
            if (turn > kUTurnDeg) return true;
        }
        lastHeading = heading;
        haveLast = true;
    }
    return false;
}

// Whether the drive leaves the planned line once, far and long enough, and
// keeps to it before and after; fills the detour's measures when it does.
// A stretch off the line shorter than a junction is across does not count:
// two roads of a junction's corners part that briefly.
bool KeepsToTheRules(const std::vector<Xy>& line, const std::vector<Xy>& planned,
                     const DetourRules& rules, DriveDetour& detour) {
    if (Length(line) > Length(planned) + rules.extraLengthM || TurnsOnTheSpot(line)) return false;
    struct Run {
        double leaveM = 0, rejoinM = 0, farthestM = 0;
    };
    std::vector<Run> runs;
    bool off = false;
    double along = 0;
    double diverge = -1;
    for (size_t i = 1; i < line.size(); ++i) {
        const double dx = line[i].x - line[i - 1].x, dy = line[i].y - line[i - 1].y;
        const double piece = std::hypot(dx, dy);
        const int steps = std::max(1, static_cast<int>(std::ceil(piece / kStepM)));
        for (int k = 0; k < steps; ++k) {
            const double t = static_cast<double>(k) / steps;
            const double d =
                DistanceToLine({line[i - 1].x + dx * t, line[i - 1].y + dy * t}, planned);
            const double at = along + piece * t;
            if (d > kSameRoadM && diverge < 0) diverge = at;
            if (d > rules.offRouteM && !off) runs.push_back({at, at, 0});
            off = d > rules.offRouteM;
            if (off) {
                runs.back().rejoinM = at;
                runs.back().farthestM = std::max(runs.back().farthestM, d);
            }
        }
        along += piece;
    }
    // The drive must end on the route, as it began.
    if (off) return false;
    const Run* detourRun = nullptr;
    for (const Run& run : runs) {
        if (run.rejoinM - run.leaveM < kJunctionM) continue;
        if (detourRun != nullptr) return false;
        detourRun = &run;
    }
    if (detourRun == nullptr || detourRun->farthestM < rules.farthestM ||
        detourRun->rejoinM - detourRun->leaveM < rules.offLengthM ||
        detourRun->rejoinM - detourRun->leaveM > rules.longestOffM) {
        return false;
    }
    detour.leaveM = detourRun->leaveM;
    detour.rejoinM = detourRun->rejoinM;
    detour.farthestM = detourRun->farthestM;
    detour.divergeM = diverge;
    return true;
}

}  // namespace

bool PlanDetour(DrivePlanner& planner, const DrivePoint& from, const DrivePoint& to,
                const DrivePath& planned, const DetourRules& rules, DriveDetour& detour,
                std::string& error) {
    detour = DriveDetour();
    Frame frame;
    frame.lon0 = from.lon;
    frame.lat0 = from.lat;
    frame.lonScale = std::cos(from.lat * kDetourPi / 180);
    const std::vector<Xy> plannedLine = LineOf(planned, frame);
    const double plannedLength = Length(plannedLine);
    if (plannedLine.size() < 2 || plannedLength <= 0) {
        error = "the planned route has no length";
        return false;
    }
    const double plannedTunnelM = TunnelMetres(planned, frame);
    // The fractions of the route, from the middle of the tried part outwards.
    std::vector<double> fractions;
    const double middle = (rules.firstFraction + rules.lastFraction) / 2;
    for (double step = 0; middle - step >= rules.firstFraction - 1e-9; step += 0.05) {
        fractions.push_back(middle - step);
        if (step > 0 && middle + step <= rules.lastFraction + 1e-9)
            fractions.push_back(middle + step);
    }
    int tried = 0;
    for (const double beside : rules.besideM) {
        for (const double fraction : fractions) {
            Xy at, direction, ahead, aheadDirection;
            PointAlong(plannedLine, plannedLength * fraction, at, direction);
            PointAlong(plannedLine, plannedLength * fraction + kPairM, ahead, aheadDirection);
            for (const double side : {1.0, -1.0}) {
                // Left of the direction of travel first, then right.
                const double off = beside * side;
                const DrivePoint here =
                    frame.ToDegrees({at.x - direction.y * off, at.y + direction.x * off});
                const DrivePoint further = frame.ToDegrees(
                    {ahead.x - aheadDirection.y * off, ahead.y + aheadDirection.x * off});
                // The router reaches each via point by a leg of its own, from
                // whichever end of its road it chooses: one point alone, or two
                // a little apart in either order, turn on the spot or not
                // depending on the roads' directions.
                const std::vector<DrivePoint> vias[] = {{here}, {here, further}, {further, here}};
                for (const std::vector<DrivePoint>& via : vias) {
                    DriveDetour candidate;
                    candidate.via = via;
                    std::vector<DrivePoint> points{from};
                    points.insert(points.end(), via.begin(), via.end());
                    points.push_back(to);
                    std::string ignored;
                    ++tried;
                    if (!planner.Plan(points, candidate.path, ignored) ||
                        (rules.keepTunnels &&
                         TunnelMetres(candidate.path, frame) < plannedTunnelM * 0.9) ||
                        !KeepsToTheRules(LineOf(candidate.path, frame), plannedLine, rules,
                                         candidate)) {
                        continue;
                    }
                    detour = std::move(candidate);
                    return true;
                }
            }
        }
    }
    error = "no detour found through " + std::to_string(tried) + " points beside the route";
    return false;
}
