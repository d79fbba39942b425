// Exact arc flags for the graph encoder: one backward Dijkstra per
// block-boundary node marks every edge direction that is tight for it.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <queue>
#include <thread>
#include <utility>
#include <vector>

#include "tools/GraphEncoder.h"

namespace {

constexpr uint64_t kUnreached = std::numeric_limits<uint64_t>::max();
constexpr uint64_t kOtherGraphsBit = uint64_t{1} << 63;

// One usable direction of a caller edge: arc 2i runs from -> to, 2i + 1
// to -> from.
struct Arc {
    int tail = 0;
    int head = 0;
    uint32_t cost = 0;
};

// The edge as the search will decode it: speeds are stored in steps of 5
// (0 reads as 1), lengths exactly.
GraphEdge AsDecoded(const GraphInputEdge& e, uint32_t classMask, bool reversed) {
    GraphEdge g;
    g.flags = (e.penalties & 0x38u) | (e.oneWay ? kEdgeOneWay : 0u) |
              (reversed && e.oneWay ? kEdgeReversed : 0u);
    g.classMask = classMask;
    g.length = e.length;
    g.speed = e.speed / 5 * 5;
    if (g.speed == 0) g.speed = 1;
    g.kind = e.kind;
    return g;
}

void SetBit(ArcFlagMasks& m, bool backward, int bit) {
    uint32_t* words = backward ? m.backward : m.forward;
    words[bit / 32] |= 1u << (bit % 32);
}

}  // namespace

std::vector<ArcFlagMasks> ComputeExactFlags(const GraphInput& in, const ExactFlagSet& set) {
    const std::vector<int> blockOf = PartitionGraphNodes(in);
    const size_t nodeCount = in.nodes.size();
    const size_t edgeCount = in.edges.size();

    std::vector<Arc> arcs(2 * edgeCount);
    std::vector<bool> usable(2 * edgeCount, false);
    std::vector<std::vector<int>> incoming(nodeCount);
    for (size_t i = 0; i < edgeCount; ++i) {
        const GraphInputEdge& e = in.edges[i];
        const uint32_t classMask =
            e.classCode < in.classMasks.size() ? in.classMasks[e.classCode] : 0xFFFFFFFF;
        if ((classMask & set.forbiddenClasses) != 0) continue;
        for (int dir = 0; dir < 2; ++dir) {
            if (dir == 1 && e.oneWay && set.forbiddenClasses != 8) continue;
            const size_t a = 2 * i + static_cast<size_t>(dir);
            arcs[a] = {dir == 0 ? e.from : e.to, dir == 0 ? e.to : e.from,
                       set.cost(AsDecoded(e, classMask, dir == 1), set.param)};
            usable[a] = true;
            incoming[static_cast<size_t>(arcs[a].head)].push_back(static_cast<int>(a));
        }
    }

    // Every direction leads towards other graphs; directions inside a block
    // lead into it.
    std::vector<uint64_t> bits(2 * edgeCount, kOtherGraphsBit);
    std::vector<int> boundary;
    std::vector<bool> isBoundary(nodeCount, false);
    for (size_t a = 0; a < arcs.size(); ++a) {
        if (!usable[a]) continue;
        const int tailBlock = blockOf[static_cast<size_t>(arcs[a].tail)];
        const int headBlock = blockOf[static_cast<size_t>(arcs[a].head)];
        if (tailBlock == headBlock) {
            bits[a] |= uint64_t{1} << (headBlock - 1);
        } else if (!isBoundary[static_cast<size_t>(arcs[a].head)]) {
            isBoundary[static_cast<size_t>(arcs[a].head)] = true;
            boundary.push_back(arcs[a].head);
        }
    }

    // Backward searches from the boundary nodes, spread over the threads;
    // each thread ORs into its own copy.
    const int threads =
        std::max(1, std::min<int>(in.flagThreads, static_cast<int>(boundary.size())));
    std::vector<std::vector<uint64_t>> partial(static_cast<size_t>(threads),
                                               std::vector<uint64_t>(arcs.size(), 0));
    auto work = [&](int t) {
        std::vector<uint64_t> dist(nodeCount, kUnreached);
        std::vector<int> touched;
        using Entry = std::pair<uint64_t, int>;
        std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> queue;
        std::vector<uint64_t>& mine = partial[static_cast<size_t>(t)];
        for (size_t k = static_cast<size_t>(t); k < boundary.size();
             k += static_cast<size_t>(threads)) {
            const int b = boundary[k];
            const uint64_t bit = uint64_t{1} << (blockOf[static_cast<size_t>(b)] - 1);
            for (int n : touched) dist[static_cast<size_t>(n)] = kUnreached;
            touched.clear();
            dist[static_cast<size_t>(b)] = 0;
            touched.push_back(b);
            queue.push({0, b});
            while (!queue.empty()) {
                const auto [d, v] = queue.top();
                queue.pop();
                if (d != dist[static_cast<size_t>(v)]) continue;
                for (int a : incoming[static_cast<size_t>(v)]) {
                    const Arc& arc = arcs[static_cast<size_t>(a)];
                    const uint64_t via = d + arc.cost;
                    uint64_t& du = dist[static_cast<size_t>(arc.tail)];
                    if (du == kUnreached) touched.push_back(arc.tail);
                    if (via < du) {
                        du = via;
                        queue.push({via, arc.tail});
                    }
                }
            }
            // Every tight direction lies on a shortest path to b.
            for (int v : touched) {
                for (int a : incoming[static_cast<size_t>(v)]) {
                    const Arc& arc = arcs[static_cast<size_t>(a)];
                    if (dist[static_cast<size_t>(arc.tail)] ==
                        dist[static_cast<size_t>(v)] + arc.cost)
                        mine[static_cast<size_t>(a)] |= bit;
                }
            }
        }
    };
    std::vector<std::thread> pool;
    for (int t = 1; t < threads; ++t) pool.emplace_back(work, t);
    work(0);
    for (std::thread& t : pool) t.join();
    for (const std::vector<uint64_t>& p : partial) {
        for (size_t a = 0; a < arcs.size(); ++a) bits[a] |= p[a];
    }

    std::vector<ArcFlagMasks> masks(edgeCount);
    for (size_t i = 0; i < edgeCount; ++i) {
        for (int dir = 0; dir < 2; ++dir) {
            const uint64_t b = bits[2 * i + static_cast<size_t>(dir)];
            for (int bit = 0; bit < 64; ++bit) {
                if ((b >> bit & 1) != 0) SetBit(masks[i], dir == 1, bit);
            }
        }
    }
    return masks;
}
