/*
 * Finds runs of main-road edges and turns each into a shortcut with a speed that keeps it from
 * being too cheap. Edges are filtered first, and only those that pass are entered in the lists of
 * ways into and out of a node, which decide where a run goes straight on. Runs are then walked
 * from their starts, cut to a maximum length and offered to a final step that checks the limits
 * and records chain and speed side by side.
 */
#include "tools/GraphOverview.h"

#include <algorithm>
#include <set>

#include "tools/GraphBlockEncoder.h"

namespace {

// Long overview lengths without a code of their own share a table of 2048.
constexpr size_t kLengthTable = 2000;
// A longer run is split into several shortcuts, each starting where the one before ended.
constexpr size_t kMaxChainEdges = 64;

uint32_t Decoded(uint32_t speed) {
    // Rounds down to a multiple of five, but never to zero: 63 becomes 60 and 4 becomes 1.
    const uint32_t s = speed / 5 * 5;
    return s == 0 ? 1 : s;
}

}  // namespace

// Sums the edges' costs separately for each of the 100 cost functions, then tries speeds downwards
// until a single edge of the whole length reaches every sum. The first speed that passes is the
// highest allowed.
uint32_t HonestShortcutSpeed(const GraphInput& in, const std::vector<int>& chain) {
    // The costs a search may use: time (first), then blended with every
    // share of time from 1 to 99 %; distance is the summed length itself.
    constexpr int kCosts = 100;
    auto cost = [](const GraphEdge& e, int k) -> uint64_t {
        return k == 0 ? TimeCost(e, nullptr) : BlendedCost(e, &k);
    };
    uint64_t parts[kCosts] = {};
    uint64_t length = 0;
    // Also the upper limit of the result: edges that are all faster still start the search at 256.
    uint32_t slowest = 256;
    for (int index : chain) {
        const GraphInputEdge& input = in.edges[static_cast<size_t>(index)];
        GraphEdge e;
        e.length = input.length;
        e.speed = Decoded(input.speed);
        for (int k = 0; k < kCosts; ++k) parts[k] += cost(e, k);
        length += input.length;
        slowest = std::min(slowest, e.speed);
    }
    // A summed length above 268435455 is refused, and the caller then drops the chain.
    if (length > 0xFFFFFFF) return 0;
    GraphEdge shortcut;
    shortcut.length = static_cast<uint32_t>(length);
    // Starting at the slowest edge's speed keeps the shortcut from being faster than any edge it
    // replaces.
    for (uint32_t s = slowest; s >= 1; --s) {
        shortcut.speed = s;
        bool honest = true;
        for (int k = 0; k < kCosts && honest; ++k) honest = cost(shortcut, k) >= parts[k];
        if (honest) return s;
    }
    return 0;
}

OverviewShortcuts FindOverviewShortcuts(const GraphInput& in,
                                        const std::function<bool(const GraphInputEdge&)>& isMain,
                                        size_t limit) {
    const std::vector<int> blockOf = PartitionGraphNodes(in);
    const size_t nodeCount = in.nodes.size();
    // Junctions where a ban applies are left to the detailed level.
    std::vector<bool> banned(nodeCount, false);
    std::vector<bool> restricted(in.edges.size(), false);
    for (const GraphInputRestriction& r : in.restrictions) {
        for (int e : {r.from, r.via, r.to}) {
            // Skips the -1 that a ban without a middle street has in `via`.
            if (e < 0 || static_cast<size_t>(e) >= in.edges.size()) continue;
            restricted[static_cast<size_t>(e)] = true;
            banned[static_cast<size_t>(in.edges[static_cast<size_t>(e)].from)] = true;
            banned[static_cast<size_t>(in.edges[static_cast<size_t>(e)].to)] = true;
        }
    }
    std::vector<bool> eligible(in.edges.size(), false);
    std::vector<std::vector<int>> into(nodeCount), outOf(nodeCount);
    for (size_t i = 0; i < in.edges.size(); ++i) {
        const GraphInputEdge& e = in.edges[i];
        // A class code without a mask counts as having every bit set, so the test of bit 0 below
        // turns the edge away.
        const uint32_t classMask =
            e.classCode < in.classMasks.size() ? in.classMasks[e.classCode] : 0xFFFFFFFF;
        if ((classMask & 1) != 0 || e.penalties != 0 || e.kind != 0 || e.connector ||
            !e.firstPart || e.from == e.to || e.length == 0 || restricted[i] ||
            banned[static_cast<size_t>(e.from)] || banned[static_cast<size_t>(e.to)] || !isMain(e))
            continue;
        eligible[i] = true;
        outOf[static_cast<size_t>(e.from)].push_back(static_cast<int>(i));
        into[static_cast<size_t>(e.to)].push_back(static_cast<int>(i));
    }
    // The edge that goes straight on from `e` through its second node, or -1.
    auto next = [&](int e) {
        const GraphInputEdge& a = in.edges[static_cast<size_t>(e)];
        const auto at = static_cast<size_t>(a.to);
        // The lists hold eligible edges alone, so a side road that was filtered out does not end a
        // run, while a fork or merge of main roads does.
        if (into[at].size() != 1 || outOf[at].size() != 1) return -1;
        const int n = outOf[at][0];
        const GraphInputEdge& b = in.edges[static_cast<size_t>(n)];
        if (b.classCode != a.classCode || b.oneWay != a.oneWay ||
            blockOf[static_cast<size_t>(b.from)] != blockOf[static_cast<size_t>(a.from)])
            return -1;
        return n;
    };
    // Marks edges that another edge leads into. If 4 leads to 7 and 7 to 9, then 7 and 9 are
    // marked and the first pass starts at 4, not in the middle.
    std::vector<bool> follows(in.edges.size(), false);
    for (size_t i = 0; i < in.edges.size(); ++i) {
        if (!eligible[i]) continue;
        const int n = next(static_cast<int>(i));
        if (n >= 0) follows[static_cast<size_t>(n)] = true;
    }

    OverviewShortcuts out;
    std::set<uint32_t> tabled;
    std::vector<bool> used(in.edges.size(), false);
    std::vector<int> degree(nodeCount, 0);
    // A shortcut of one edge would only copy it: it takes part in no run.
    auto take = [&](const std::vector<int>& chain) {
        if (chain.size() < 2 || out.chains.size() >= limit) return;
        const uint32_t speed = HonestShortcutSpeed(in, chain);
        if (speed == 0) return;
        uint64_t length = 0;
        for (int e : chain) length += in.edges[static_cast<size_t>(e)].length;
        uint16_t code = 0;
        const bool coded = length <= 0xFFFFFFFF &&
                           EncodeLengthCode(static_cast<uint32_t>(length), true, code);
        if (!coded) {
            if (length > 0xFFFFFFFF) return;
            // The set counts distinct lengths: once it is full, a chain may still reuse a length
            // already in it, but a new one is refused.
            if (tabled.count(static_cast<uint32_t>(length)) == 0 && tabled.size() >= kLengthTable)
                return;
            tabled.insert(static_cast<uint32_t>(length));
        }
        const auto first = static_cast<size_t>(in.edges[static_cast<size_t>(chain.front())].from);
        const auto last = static_cast<size_t>(in.edges[static_cast<size_t>(chain.back())].to);
        // The search handles 12 edges at a node.
        if (degree[first] >= 12 || degree[last] >= 12) return;
        // Only the two end nodes count, as a shortcut passes over its inner junctions.
        ++degree[first];
        ++degree[last];
        out.chains.push_back(chain);
        out.speeds.push_back(speed);
    };
    // Runs start where no edge leads straight into them; what is left are
    // rings, cut anywhere.
    for (int pass = 0; pass < 2; ++pass) {
        for (size_t i = 0; i < in.edges.size(); ++i) {
            if (!eligible[i] || used[i] || (pass == 0 && follows[i])) continue;
            std::vector<int> chain;
            // The `used` test also ends a ring, which would otherwise lead back to its first edge
            // forever.
            for (int e = static_cast<int>(i); e >= 0 && !used[static_cast<size_t>(e)];
                 e = next(e)) {
                used[static_cast<size_t>(e)] = true;
                chain.push_back(e);
                // A run of 150 edges gives chains of 64, 64 and 22. With 65, the single edge left
                // over is dropped by `take`.
                if (chain.size() == kMaxChainEdges) {
                    take(chain);
                    chain.clear();
                }
            }
            take(chain);
        }
    }
    return out;
}
