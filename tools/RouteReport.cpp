/*
 * Produces a text report of a route in one of two ways. DescribeRoute runs a RouteSearch directly
 * on the graph when a node id is given, and otherwise hands over to DescribeCalculatedRoute, which
 * opens the map set and lets a GraphRouter calculate between two points. Both append lines to one
 * string, return early with a short message when they cannot start, and time only the calculation
 * itself, not the opening of files.
 */
#include "tools/RouteReport.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "base/Path.h"
#include "mapdata/GeosetFile.h"
#include "mapdata/LayerTable.h"
#include "mapdata/MapFolderSet.h"
#include "mapdata/MapLayerSet.h"
#include "mapdata/OpenMapSet.h"
#include "mapdata/Route.h"
#include "routing/GraphManager.h"
#include "routing/GraphRouter.h"
#include "routing/RoadSnapper.h"
#include "routing/RouteCalculation.h"
#include "routing/RouteSearch.h"
#include "search/GeosetLayerSource.h"

namespace {

// Formats one piece of the report. Output beyond 255 characters is cut off, so long lists such as
// the edges are appended one item at a time.
template <typename... Args>
void Append(std::string& out, const char* format, Args... args) {
    char line[256];
    std::snprintf(line, sizeof line, format, args...);
    out += line;
}

// The bounds of every graph of the set; empty without one.
Rect GraphBounds(GraphManager& graph) {
    Rect all;
    for (const auto& [id, file] : graph.Cache().Graphs()) {
        const Rect& b = file->Bounds();
        // Skipped so that an empty rectangle's corners cannot stretch the union. Bounds
        // (0,0,10,10) and (5,-5,20,8) join to (0,-5,20,10).
        if (b.IsEmpty()) continue;
        all = all.IsEmpty() ? b
                            : Rect{std::min(all.x0, b.x0), std::min(all.y0, b.y0),
                                   std::max(all.x1, b.x1), std::max(all.y1, b.y1)};
    }
    return all;
}

// Between two points the program's own calculation: the ends snapped to
// the nearest roads the vehicle may use (headings unknown), one leg built
// between them, cut at the points.
std::string DescribeCalculatedRoute(const std::string& mapSetPath, const RouteRequest& request) {
    std::string out;
    // The roads' layers as the program opens them; no POI index is needed.
    // Snapping and leg building read only the roads' layer (and the graph,
    // which the router opens itself): the other layers' files stay shut,
    // keeping their places so that object ids still name the roads' layer.
    ObjectMapSetFiles files;
    files.GetFolderSet().Scan(mapSetPath);
    files.SetCacheBudgets(4 << 20, 4 << 20);
    // A geoset without the roads' layer has every layer opened, as the
    // program would.
    auto geoset = std::make_unique<LayerTable>();
    // Any result but 1 drops the table; roads then stays null and no layer filter is set.
    if (ReadGeosetFile(JoinPath(files.Base(), "geoset.map"), {}, *geoset) != 1) geoset.reset();
    const LayerInfo* roads = geoset ? geoset->FindByName(kRoadLayerName) : nullptr;
    // Set before Load, so the filter is in place when the files are opened. The roads pointer
    // belongs to the table, which is moved away below, so it must not be used after that.
    if (roads != nullptr) files.GetLayerFileSet().SetOnlyLayers({roads->fileName});
    files.Load();
    std::unique_ptr<MapLayerSet> map = OpenMapSetFromGeoset(files, std::move(geoset));
    if (map == nullptr) {
        out += "no map\n";
        return out;
    }
    // The router gets plain pointers to the map and the folder set; both are declared earlier and
    // so outlive it.
    GraphRouter router(map.get(), &files.GetFolderSet(), 0);
    // Asked before the check for a missing graph, so a caller that refuses empty bounds gets "ends
    // refused" rather than "no graph".
    if (request.acceptEnds && !request.acceptEnds(GraphBounds(*router.Graph()))) {
        out += "ends refused\n";
        return out;
    }
    std::vector<Waypoint> ends(2);
    // Map units to degrees: 1912345 becomes 19.12345.
    ends[0].longitude = request.fromX / 100000.0;
    ends[0].latitude = request.fromY / 100000.0;
    ends[1].longitude = request.toX / 100000.0;
    ends[1].latitude = request.toY / 100000.0;
    CalculationParams params;
    params.vehicle = request.pedestrian ? 0 : 1;
    // The same condition selects DistanceCost in DescribeRoute.
    params.mode = request.distance || request.pedestrian ? 0 : 100;
    const std::unique_ptr<RouteCalculation> calculation =
        router.CreateCalculation(ends, params, nullptr);
    const auto start = std::chrono::steady_clock::now();
    if (calculation == nullptr) {
        out += "no graph\n";
        return out;
    }
    // Waits only when Start returned 1; otherwise the result code is read at once.
    if (calculation->Start() == 1) calculation->Wait();
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const int result = calculation->GetResultCode();
    // The route is taken only for kRouteFound. Without a route the status is 4, and the edges,
    // length and duration lines are left out.
    const std::unique_ptr<Route> route =
        result == kRouteFound ? calculation->TakeResult() : nullptr;
    Append(out, "result %d\nstatus %d\n", result, route != nullptr ? 2 : 4);
    if (route != nullptr) {
        out += "edges";
        for (int32_t p = 0; p < route->PartCount(); ++p) {
            const RoutePart* part = route->PartAt(p);
            for (int32_t l = 0; l < part->LegCount(); ++l) {
                const RouteLeg* leg = part->LegAt(l);
                for (int32_t i = 0; i < leg->GetSegmentCount(); ++i)
                    Append(out, " 0x%08x", static_cast<uint32_t>(leg->GetSegment(i)->GetEdgeId()));
            }
        }
        out += "\n";
    }
    Append(out, "time %.3f ms\n", ms);
    if (route != nullptr) {
        Append(out, "length %d m\nduration %d s\n", route->GetLength(), route->GetTime());
    }
    // Must stay after the last Append, since the callback may end the process. The early returns
    // above do not reach it.
    if (request.reportReady) request.reportReady(out);
    return out;
}

}  // namespace

std::string DescribeRoute(const std::string& mapSetPath, const RouteRequest& request) {
    // Only two zero ids select the point calculation; a single zero still goes to the node search.
    if (request.from == 0 && request.to == 0) return DescribeCalculatedRoute(mapSetPath, request);
    std::string out;
    MapFolderSet folders;
    folders.Scan(mapSetPath);
    GraphManager graph(&folders, 0);
    const int loaded = graph.LoadGraphs();
    if (loaded != 0) {
        Append(out, "no graph (%d)\n", loaded);
        return out;
    }
    // Masks, not bit numbers: 1 << 3 is 8, 1 << 0 is 1.
    const uint32_t forbidden = request.pedestrian ? 8 : 1;
    const uint32_t from = request.from;
    const uint32_t to = request.to;
    RouteSearch search(graph);
    search.SetLimit(100000000);
    search.SetCostFunction(request.distance || request.pedestrian ? &DistanceCost : &TimeCost,
                           nullptr);
    // The class-mask bit each profile forbids: 0 for cars, 3 for pedestrians.
    search.SetForbiddenClasses(forbidden);
    search.SetTurnRestrictions(!request.pedestrian);
    search.SetArcFlags(request.flagSet >= 0);
    search.SelectFlagSet(request.flagSet);
    search.SetLevelTransitions(request.overview);

    const auto start = std::chrono::steady_clock::now();
    search.Run(from, to, 0, 0);
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    Append(out, "from 0x%08x\nto 0x%08x\nstatus %d\n", from, to, static_cast<int>(search.Status()));
    // Summed while the edges are written, but held back so that length and duration come after the
    // "labelled" and "time" lines.
    std::string totals;
    if (search.Status() == SearchStatus::kFound) {
        Append(out, "cost %u\n", search.BestCost());
        std::vector<uint32_t> path;
        if (request.overview) {
            search.ExtractRawPath(path);
            Append(out, "shortcuts %d\n",
                   static_cast<int>(std::count_if(path.begin(), path.end(), [](uint32_t id) {
                       // Counts nonzero ids whose bits 16 to 21 are all clear: 0x01000005 counts,
                       // 0x00010005 does not.
                       return id != 0 && (id & 0x3F0000) == 0;
                   })));
            // The vector is reused, so the raw path is emptied before ExtractPath fills in the
            // route's edges.
            path.clear();
        }
        search.ExtractPath(path, false);
        out += "edges";
        // Length and driving time along the edges (walking at 5 km/h).
        uint64_t metres = 0;
        double seconds = 0;
        for (uint32_t edge : path) {
            Append(out, " 0x%08x", edge);
            GraphEdge e;
            // An edge that cannot be read is still listed but adds nothing to the totals.
            if (graph.GetEdge(edge, e) != 0) continue;
            metres += e.length;
            // Metres times 3.6 over km/h gives seconds: 500 m take 36 s at 50 km/h and 360 s on
            // foot. An edge with speed 0 also counts at 5 km/h, which avoids dividing by zero.
            seconds += e.length * 3.6 / (request.pedestrian || e.speed == 0 ? 5 : e.speed);
        }
        out += "\n";
        Append(totals, "length %llu m\nduration %.0f s\n", static_cast<unsigned long long>(metres),
               seconds);
    }
    Append(out, "labelled %u\ntime %.3f ms\n", search.LabelledNodes(), ms);
    out += totals;
    return out;
}
