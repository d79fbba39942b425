// Plain shortest-path searches over a graph encoder's input, as the oracle
// of the route search tests: a node-based Dijkstra, and an edge-based one
// that honours turn bans. Costs are priced here from the caller's edges the
// way the graph stores them (speeds in steps of 5), independently of the
// search, and a seeded generator draws road networks with every attribute
// the search prices or refuses.
#pragma once

#include <cstdint>
#include <limits>
#include <map>
#include <queue>
#include <random>
#include <tuple>
#include <utility>
#include <vector>

#include "tools/GraphEncoder.h"

namespace oracle {

inline constexpr uint64_t kUnreached = std::numeric_limits<uint64_t>::max();

enum class Cost { kDistance, kTime, kBlended };

struct Profile {
    Cost cost = Cost::kTime;
    int blend = 50;            // the blended cost's parameter
    uint32_t forbidden = 1;    // forbidden classes
    uint32_t penaltyMask = 0;  // bit 0 toll, 1 unpaved, 2 third class, 3 ferry
    uint32_t multiplier = 10;  // of every class
};

// The cost of walking caller edge e from `from` to `to` (dir 0) or back
// (dir 1); kUnreached when the profile may not.
inline uint64_t DirectionCost(const GraphInput& in, size_t e, int dir, const Profile& p) {
    const GraphInputEdge& edge = in.edges[e];
    const uint32_t classMask =
        edge.classCode < in.classMasks.size() ? in.classMasks[edge.classCode] : 0xFFFFFFFF;
    if ((classMask & p.forbidden) != 0) return kUnreached;
    if (dir == 1 && edge.oneWay && p.forbidden != 8) return kUnreached;
    const uint64_t length = edge.length;
    const uint64_t speed = edge.speed / 5 * 5 == 0 ? 1 : edge.speed / 5 * 5;
    uint64_t base = 0;
    switch (p.cost) {
        case Cost::kDistance:
            base = length;
            break;
        case Cost::kTime:
            base = length * 16 / speed + 1;
            break;
        case Cost::kBlended:
            base = length * 16 * uint64_t(p.blend) / speed +
                   uint64_t(100 - p.blend) * length * 16 / 60 + 1;
            break;
    }
    const uint32_t classes = ((edge.penalties >> 3) & 7) | (edge.kind == 1 ? 8 : 0);
    uint64_t mult = 1;
    for (int c = 0; c < 4; ++c) {
        if ((classes & p.penaltyMask & (1u << c)) != 0)
            mult = std::min<uint64_t>(mult * p.multiplier, 1000);
    }
    return mult * base;
}

// Node-based Dijkstra from `source`: the cost of every caller node.
inline std::vector<uint64_t> Distances(const GraphInput& in, int source, const Profile& p) {
    std::vector<std::vector<std::pair<int, uint64_t>>> out(in.nodes.size());
    for (size_t e = 0; e < in.edges.size(); ++e) {
        for (int dir = 0; dir < 2; ++dir) {
            const uint64_t c = DirectionCost(in, e, dir, p);
            if (c == kUnreached) continue;
            const GraphInputEdge& edge = in.edges[e];
            out[size_t(dir == 0 ? edge.from : edge.to)].push_back(
                {dir == 0 ? edge.to : edge.from, c});
        }
    }
    std::vector<uint64_t> dist(in.nodes.size(), kUnreached);
    using Entry = std::pair<uint64_t, int>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> queue;
    dist[size_t(source)] = 0;
    queue.push({0, source});
    while (!queue.empty()) {
        const auto [d, v] = queue.top();
        queue.pop();
        if (d != dist[size_t(v)]) continue;
        for (const auto& [w, c] : out[size_t(v)]) {
            if (d + c < dist[size_t(w)]) {
                dist[size_t(w)] = d + c;
                queue.push({d + c, w});
            }
        }
    }
    return dist;
}

// Edge-based Dijkstra: the state is the node with the last two edges
// taken, so that bans with and without a via edge are both seen.
inline uint64_t DistanceWithBans(const GraphInput& in, int source, int target, const Profile& p) {
    if (source == target) return 0;
    using State = std::tuple<int, int, int>;  // node, last edge, edge before (-1: none)
    auto banned = [&in](int before, int last, int next) {
        for (const GraphInputRestriction& r : in.restrictions) {
            if (r.to != next) continue;
            if (r.via < 0 && r.from == last) return true;
            if (r.via >= 0 && r.via == last && r.from == before) return true;
        }
        return false;
    };
    std::map<State, uint64_t> dist;
    using Entry = std::pair<uint64_t, State>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> queue;
    dist[{source, -1, -1}] = 0;
    queue.push({0, {source, -1, -1}});
    while (!queue.empty()) {
        const auto [d, s] = queue.top();
        queue.pop();
        if (d != dist[s]) continue;
        const auto [v, last, before] = s;
        if (v == target) return d;
        for (size_t e = 0; e < in.edges.size(); ++e) {
            const GraphInputEdge& edge = in.edges[e];
            for (int dir = 0; dir < 2; ++dir) {
                if ((dir == 0 ? edge.from : edge.to) != v) continue;
                const uint64_t c = DirectionCost(in, e, dir, p);
                if (c == kUnreached || banned(before, last, int(e))) continue;
                const State next{dir == 0 ? edge.to : edge.from, int(e), last};
                const auto it = dist.find(next);
                if (it == dist.end() || d + c < it->second) {
                    dist[next] = d + c;
                    queue.push({d + c, next});
                }
            }
        }
    }
    return kUnreached;
}

struct NetworkOptions {
    uint32_t seed = 1;
    int side = 12;
    int gridCells = 3;
    int bans = 0;  // turn bans at random junctions inside a block
};

// A jittered street grid with holes: one-way streets, penalty classes,
// ferries, speeds from 5 to 130 km/h, and class codes 0 (any vehicle), 1
// (class mask 1: refused by the default forbidden mask) and 2 (mask 8: open
// only to the profile that forbids 8).
inline GraphInput RandomNetwork(const NetworkOptions& o) {
    std::mt19937 rng(o.seed);
    auto percent = [&rng](int p) { return int(rng() % 100) < p; };
    GraphInput in;
    in.gridCells = o.gridCells;
    in.classMasks = {0x2, 0x1, 0x8};
    for (int row = 0; row < o.side; ++row) {
        for (int col = 0; col < o.side; ++col) {
            in.nodes.push_back(
                {col * 1000 + int32_t(rng() % 300), row * 1000 + int32_t(rng() % 300), 0});
        }
    }
    for (int row = 0; row < o.side; ++row) {
        for (int col = 0; col < o.side; ++col) {
            const int i = row * o.side + col;
            for (int next : {col + 1 < o.side ? i + 1 : -1, row + 1 < o.side ? i + o.side : -1}) {
                if (next < 0 || percent(8)) continue;
                GraphInputEdge e;
                e.from = percent(50) ? i : next;
                e.to = e.from == i ? next : i;
                e.length = 1 + rng() % 1500;
                e.speed = 5 * (1 + rng() % 26);
                e.oneWay = percent(20);
                e.penalties = uint8_t((percent(12) ? 0x8 : 0) | (percent(8) ? 0x10 : 0) |
                                      (percent(5) ? 0x20 : 0));
                e.kind = percent(5) ? 1 : 0;
                e.classCode = percent(6) ? 1 : percent(6) ? 2 : 0;
                in.edges.push_back(e);
            }
        }
    }
    // Bans between two edges that meet, inside one block.
    const std::vector<int> blockOf = PartitionGraphNodes(in);
    for (int k = 0, tries = 0; k < o.bans && tries < 1000 * (o.bans + 1); ++tries) {
        const size_t a = rng() % in.edges.size();
        const size_t b = rng() % in.edges.size();
        const GraphInputEdge& ea = in.edges[a];
        const GraphInputEdge& eb = in.edges[b];
        if (a == b || blockOf[size_t(ea.from)] != blockOf[size_t(eb.from)]) continue;
        if (ea.to != eb.from && ea.to != eb.to && ea.from != eb.from && ea.from != eb.to) continue;
        in.restrictions.push_back({int(a), -1, int(b)});
        ++k;
    }
    return in;
}

}  // namespace oracle
