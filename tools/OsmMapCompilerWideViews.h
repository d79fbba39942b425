// The wide views of a country's map set: from the 2 km scale out the map
// shows its main roads, towns and water only, and it draws them from
// simplified copies of their own, so that a frame over a whole country reads
// and draws a few hundred objects rather than every road edge.
//
// The copies come in levels (OsmWideLevels), each simplified for the view
// scales it is drawn at (Douglas-Peucker, about a pixel at the level's
// nearest scale). Road and waterway lines of one class are first chained
// where they meet, then packed by place into multi-line objects; water
// areas stay one object each. A copy too small to show at its level (under
// its tolerance across) is left out. A copy's kind is its class plus
// kWideLevelKinds times its level, so that each level is a set of kinds with
// rules of their own.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "tools/ObjectContainerWriter.h"

using WidePoints = std::vector<std::pair<int32_t, int32_t>>;

// One level of the copies: the view scales it is drawn at and the largest
// distance (map units) a simplified line strays from the original, about
// three quarters of a pixel at the first scale step of the level.
struct OsmWideLevel {
    int32_t drawnFrom;
    int32_t drawnTo;
    int32_t tolerance;
};

inline constexpr int32_t kWideLevelKinds = 6;
// Points of one packed object at most.
inline constexpr size_t kWideObjectPoints = 1000;

// The levels of a map set whose detailed layers end at view scale `detailTo`.
std::vector<OsmWideLevel> OsmWideLevels(int32_t detailTo);

// Douglas-Peucker: the points of `line` kept within `tolerance` of it (its
// ends always). A closed line stays closed.
WidePoints SimplifyLine(const WidePoints& line, int32_t tolerance);

// Lines joined where one ends where another begins or ends (each line used
// once, turned where needed).
std::vector<WidePoints> ChainLines(std::vector<WidePoints> lines);

// Collects the shapes of one wide layer and writes its objects.
class WideLayerCopies {
public:
    // A line (a point record of type 2) of class `kind` (1..kWideLevelKinds-1).
    void AddLine(int32_t kind, const WidePoints& points);
    // An area (a ring record or ring parts) of class `kind`.
    void AddArea(int32_t kind, const WrittenGeometry& area);
    bool Empty() const { return lines_.empty() && areas_.empty(); }

    // The objects at every level: column 0 (the kind) only, sorted by kind
    // and then by place (`order` gives a centre's place in the block order).
    std::vector<WrittenObject> Build(const std::vector<OsmWideLevel>& levels,
                                     const std::function<uint64_t(int32_t, int32_t)>& order) const;

private:
    std::vector<std::pair<int32_t, WidePoints>> lines_;
    std::vector<std::pair<int32_t, WrittenGeometry>> areas_;
};
