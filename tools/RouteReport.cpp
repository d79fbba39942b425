#include "tools/RouteReport.h"

#include <chrono>
#include <cstdio>
#include <vector>

#include "mapdata/MapFolderSet.h"
#include "routing/GraphManager.h"
#include "routing/RouteSearch.h"

namespace {

template <typename... Args>
void Append(std::string& out, const char* format, Args... args) {
    char line[256];
    std::snprintf(line, sizeof line, format, args...);
    out += line;
}

// Whether a node has an edge that the forbidden classes leave.
bool Usable(GraphManager& graph, uint32_t node, uint32_t forbidden) {
    GraphEdge edges[kGraphMaxNodeEdges];
    const int count = graph.GetNodeEdges(node, edges, 1);
    for (int i = 0; i < count; ++i) {
        if ((edges[i].classMask & forbidden) == 0) return true;
    }
    return false;
}

}  // namespace

uint32_t NearestGraphNode(GraphManager& graph, int32_t x, int32_t y, uint32_t forbidden) {
    uint32_t best = 0;
    int64_t bestDistance = 0;
    for (const auto& [graphId, file] : graph.Cache().Graphs()) {
        for (int i = 0; i < file->BlockCount(); ++i) {
            const uint32_t number = file->Entry(i).number;
            if (number == 0) continue;
            const uint32_t key = (graphId & 0x1FF) << 22 | (number & 0x3F) << 16;
            GraphNode node;
            for (uint32_t element = 1; element <= 0xFFFF && graph.GetNode(key | element, node) == 0;
                 ++element) {
                if (forbidden != 0 && !Usable(graph, key | element, forbidden)) continue;
                const int64_t dx = int64_t{node.x} - x;
                const int64_t dy = int64_t{node.y} - y;
                const int64_t d = dx * dx + dy * dy;
                if (best == 0 || d < bestDistance) {
                    best = key | element;
                    bestDistance = d;
                }
            }
        }
    }
    return best;
}

std::string DescribeRoute(const std::string& mapSetPath, const RouteRequest& request) {
    std::string out;
    MapFolderSet folders;
    folders.Scan(mapSetPath);
    GraphManager graph(&folders, 0);
    const int loaded = graph.LoadGraphs();
    if (loaded != 0) {
        Append(out, "no graph (%d)\n", loaded);
        return out;
    }
    const uint32_t forbidden = request.pedestrian ? 8 : 1;
    const uint32_t from = request.from != 0
                              ? request.from
                              : NearestGraphNode(graph, request.fromX, request.fromY, forbidden);
    const uint32_t to = request.to != 0
                            ? request.to
                            : NearestGraphNode(graph, request.toX, request.toY, forbidden);
    if (from == 0 || to == 0) {
        out += "no node near the point\n";
        return out;
    }
    RouteSearch search(graph);
    search.SetLimit(100000000);
    search.SetCostFunction(request.distance || request.pedestrian ? &DistanceCost : &TimeCost,
                           nullptr);
    // The class-mask bit each profile forbids: 0 for cars, 3 for pedestrians.
    search.SetForbiddenClasses(forbidden);
    search.SetTurnRestrictions(!request.pedestrian);
    search.SetArcFlags(request.flagSet >= 0);
    search.SelectFlagSet(request.flagSet);

    const auto start = std::chrono::steady_clock::now();
    search.Run(from, to, 0, 0);
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    Append(out, "from 0x%08x\nto 0x%08x\nstatus %d\n", from, to, static_cast<int>(search.Status()));
    std::string totals;
    if (search.Status() == SearchStatus::kFound) {
        Append(out, "cost %u\n", search.BestCost());
        std::vector<uint32_t> path;
        search.ExtractPath(path, false);
        out += "edges";
        // Length and driving time along the edges (walking at 5 km/h).
        uint64_t metres = 0;
        double seconds = 0;
        for (uint32_t edge : path) {
            Append(out, " 0x%08x", edge);
            GraphEdge e;
            if (graph.GetEdge(edge, e) != 0) continue;
            metres += e.length;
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
