// Exact arc flags for the graph encoder, with the turn bans kept.
//
// The route search keeps one label per node, but a ban makes the way on
// from a junction depend on the edge it was reached by, so the flags are
// computed over states "just travelled this direction of this edge" (two
// per edge), plus one state per (from, via) pair of a ban over a via edge,
// whose way on leaves out the edges that ban forbids. U-turns along the
// edge just travelled are never taken, as the search never takes them.
//
// A route into block B ends on B's own edges (the edges whose first node
// lies in B): every direction of them gets B's bit. Before that it reaches
// a node that B's edges share with other blocks' edges, for the last time
// by another block's edge, and from there the search moves to the node's
// twin in B with no edge to remember. So one backward search per such
// node X runs from "X reached by another block's edge", and every
// direction that is a cheapest way on from some state (or from a junction
// with nothing remembered, as at the start) gets B's bit.
//
// The searches cost one pass over the graph each, and a region cut into
// many small blocks has many such nodes: the work would grow with the graph
// times its border. So when the searches of a flag set would pass a fixed
// number, neighbouring blocks are grouped (those that share the most border
// for their size first) until they do not, and a group is searched for as
// one: from the nodes its blocks share with blocks outside it, setting the
// bits of all its blocks, and its own edges get all of them. A route into a
// block of the group is a route into the group, so every direction that
// leads into the block still has the block's bit: the flags only prune
// less inside a group and on the way to it, and a route found with them is
// the route found without them.

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <limits>
#include <map>
#include <thread>
#include <unordered_set>
#include <utility>
#include <vector>

#include "tools/GraphEncoder.h"

namespace {

constexpr uint64_t kOtherGraphsBit = uint64_t{1} << 63;
constexpr uint32_t kNone = std::numeric_limits<uint32_t>::max();
constexpr uint32_t kSeveral = kNone - 1;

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

uint64_t PairKey(uint32_t a, uint32_t b) { return uint64_t{a} << 32 | b; }

// Arc 2i runs along edge i from its first node to its second, 2i + 1 back.
struct StateGraph {
    std::vector<int> tail, head;         // per arc
    std::vector<uint32_t> cost;          // per arc
    std::vector<uint8_t> usable;         // per arc
    std::vector<uint32_t> arcOf;         // per state
    std::vector<uint32_t> stateCost;     // per state, its arc's cost
    std::vector<uint32_t> succStart;     // per state, into succ
    std::vector<uint32_t> succ;          // successor states
    std::vector<uint32_t> predStart;     // per state, into pred
    std::vector<uint32_t> pred;          // predecessor states
    std::vector<uint32_t> leavingStart;  // per node, into leaving
    std::vector<uint32_t> leaving;       // usable arcs, by their first node
};

StateGraph BuildStates(const GraphInput& in, const ExactFlagSet& set) {
    StateGraph g;
    const size_t edgeCount = in.edges.size();
    const size_t arcCount = 2 * edgeCount;
    g.tail.resize(arcCount);
    g.head.resize(arcCount);
    g.cost.assign(arcCount, 0);
    g.usable.assign(arcCount, 0);
    for (size_t i = 0; i < edgeCount; ++i) {
        const GraphInputEdge& e = in.edges[i];
        const uint32_t classMask =
            e.classCode < in.classMasks.size() ? in.classMasks[e.classCode] : 0xFFFFFFFF;
        for (int dir = 0; dir < 2; ++dir) {
            const size_t a = 2 * i + static_cast<size_t>(dir);
            g.tail[a] = dir == 0 ? e.from : e.to;
            g.head[a] = dir == 0 ? e.to : e.from;
            if ((classMask & set.forbiddenClasses) != 0) continue;
            if (dir == 1 && e.oneWay && set.forbiddenClasses != 8) continue;
            g.cost[a] = set.cost(AsDecoded(e, classMask, dir == 1), set.param);
            g.usable[a] = 1;
        }
    }
    g.leavingStart.assign(in.nodes.size() + 1, 0);
    for (size_t a = 0; a < arcCount; ++a) {
        if (g.usable[a]) ++g.leavingStart[static_cast<size_t>(g.tail[a]) + 1];
    }
    for (size_t n = 0; n < in.nodes.size(); ++n) g.leavingStart[n + 1] += g.leavingStart[n];
    g.leaving.resize(g.leavingStart.back());
    {
        std::vector<uint32_t> fill(g.leavingStart.begin(), g.leavingStart.end() - 1);
        for (size_t a = 0; a < arcCount; ++a) {
            if (!g.usable[a]) continue;
            g.leaving[fill[static_cast<size_t>(g.tail[a])]++] = static_cast<uint32_t>(a);
        }
    }

    // Bans straight from one edge into another, and bans over a via edge
    // by (from, via) pair.
    std::unordered_set<uint64_t> direct;
    std::map<std::pair<int, int>, std::vector<int>> overVia;
    if (set.turnBans) {
        for (const GraphInputRestriction& r : in.restrictions) {
            if (r.via < 0) {
                direct.insert(PairKey(static_cast<uint32_t>(r.from), static_cast<uint32_t>(r.to)));
            } else {
                overVia[{r.from, r.via}].push_back(r.to);
            }
        }
    }
    // One extra state per (from arc, via arc) that a via ban watches.
    g.arcOf.resize(arcCount);
    for (size_t a = 0; a < arcCount; ++a) g.arcOf[a] = static_cast<uint32_t>(a);
    std::map<std::pair<uint32_t, uint32_t>, uint32_t> watched;  // (from arc, via arc) -> state
    std::vector<const std::vector<int>*> watchedBans;           // per extra state
    for (const auto& [key, bans] : overVia) {
        for (uint32_t f : {2u * key.first, 2u * key.first + 1}) {
            for (uint32_t v : {2u * key.second, 2u * key.second + 1}) {
                if (!g.usable[v] || g.head[f] != g.tail[v] || (f ^ 1u) == v) continue;
                if (watched.emplace(std::pair{f, v}, static_cast<uint32_t>(g.arcOf.size()))
                        .second) {
                    g.arcOf.push_back(v);
                    watchedBans.push_back(&bans);
                }
            }
        }
    }

    const size_t states = g.arcOf.size();
    g.succStart.assign(states + 1, 0);
    for (size_t s = 0; s < states; ++s) {
        const uint32_t a = g.arcOf[s];
        const std::vector<int>* extra = s >= arcCount ? watchedBans[s - arcCount] : nullptr;
        const auto head = static_cast<size_t>(g.head[a]);
        for (uint32_t k = g.leavingStart[head]; k < g.leavingStart[head + 1]; ++k) {
            const uint32_t q = g.leaving[k];
            // A direction that may not be travelled is a state only at
            // the start, where the search may go back along its edge.
            if (q == (a ^ 1u) && g.usable[a]) continue;
            if (direct.count(PairKey(a / 2, q / 2)) != 0) continue;
            if (extra != nullptr &&
                std::find(extra->begin(), extra->end(), static_cast<int>(q / 2)) != extra->end())
                continue;
            const auto w = watched.find({a, q});
            g.succ.push_back(w != watched.end() ? w->second : q);
        }
        g.succStart[s + 1] = static_cast<uint32_t>(g.succ.size());
    }
    g.stateCost.resize(states);
    for (size_t s = 0; s < states; ++s) g.stateCost[s] = g.cost[g.arcOf[s]];
    g.predStart.assign(states + 1, 0);
    for (uint32_t q : g.succ) ++g.predStart[q + 1];
    for (size_t s = 0; s < states; ++s) g.predStart[s + 1] += g.predStart[s];
    g.pred.resize(g.succ.size());
    std::vector<uint32_t> fill(g.predStart.begin(), g.predStart.end() - 1);
    for (size_t s = 0; s < states; ++s) {
        for (uint32_t k = g.succStart[s]; k < g.succStart[s + 1]; ++k)
            g.pred[fill[g.succ[k]]++] = static_cast<uint32_t>(s);
    }
    return g;
}

// The search's queue: a radix heap, since the keys it hands out never
// fall (costs are not negative). A key goes to the bucket of the highest
// bit in which it differs from the last key taken; taking from an empty
// bucket 0 spreads the first non-empty bucket out again around its
// smallest key. Cheaper than a binary heap on the millions of entries of
// a country's searches, and it finds the same costs.
template <typename Key>
class RadixQueue {
public:
    using Entry = std::pair<Key, uint32_t>;

    bool empty() const { return size_ == 0; }
    void push(const Entry& e) {
        buckets_[BucketOf(e.first)].push_back(e);
        ++size_;
    }
    Entry pop() {
        if (buckets_[0].empty()) {
            size_t i = 1;
            while (buckets_[i].empty()) ++i;
            std::vector<Entry>& from = buckets_[i];
            last_ = std::min_element(from.begin(), from.end(), [](const Entry& x, const Entry& y) {
                        return x.first < y.first;
                    })->first;
            for (const Entry& e : from) buckets_[BucketOf(e.first)].push_back(e);
            from.clear();
        }
        const Entry e = buckets_[0].back();
        buckets_[0].pop_back();
        --size_;
        return e;
    }
    void reset() { last_ = 0; }

private:
    size_t BucketOf(Key key) const {
        if (key == last_) return 0;
        return 64 - static_cast<size_t>(__builtin_clzll(uint64_t{key ^ last_}));
    }

    std::vector<Entry> buckets_[65];
    Key last_ = 0;
    size_t size_ = 0;
};

// The search's queue where no state costs more than some thousands: one
// bucket per cost, in a ring of more buckets than the dearest state's cost.
// Every key waiting lies between the last key taken and that plus the
// dearest cost, so no two keys waiting share a bucket, and each entry is
// put down once and taken once, where the radix heap moves an entry down
// through several buckets before it is taken. A word of bits per 64
// buckets marks those that hold entries, and the entries of all buckets
// are kept in one pool, chained, with the ones taken used again.
class BucketRing {
public:
    using Entry = std::pair<uint32_t, uint32_t>;

    // The most buckets worth a ring: above it the radix heap is used.
    static constexpr uint32_t kMostBuckets = uint32_t{1} << 16;

    explicit BucketRing(uint32_t dearest)
        : mask_(std::bit_ceil(dearest + 1) - 1),
          first_(size_t{mask_} + 1, kNone),
          marks_(std::max<size_t>((size_t{mask_} + 1) / 64, 1), 0) {}

    bool empty() const { return size_ == 0; }
    void push(const Entry& e) {
        const uint32_t b = e.first & mask_;
        uint32_t at = free_;
        if (at != kNone) {
            free_ = pool_[at].next;
            pool_[at] = {e.second, first_[b]};
        } else {
            at = static_cast<uint32_t>(pool_.size());
            pool_.push_back({e.second, first_[b]});
        }
        first_[b] = at;
        marks_[b >> 6] |= uint64_t{1} << (b & 63);
        ++size_;
    }
    Entry pop() {
        uint32_t b = current_ & mask_;
        if (first_[b] == kNone) {
            const uint32_t next = NextMarked(b);
            current_ += (next - b) & mask_;
            b = next;
        }
        const uint32_t at = first_[b];
        first_[b] = pool_[at].next;
        if (first_[b] == kNone) marks_[b >> 6] &= ~(uint64_t{1} << (b & 63));
        pool_[at].next = free_;
        free_ = at;
        --size_;
        return {current_, pool_[at].state};
    }
    void reset() { current_ = 0; }

private:
    struct Link {
        uint32_t state, next;
    };

    // The first marked bucket at or after b, round the ring.
    uint32_t NextMarked(uint32_t b) const {
        const size_t lastWord = marks_.size() - 1;
        size_t w = b >> 6;
        uint64_t word = marks_[w] & (~uint64_t{0} << (b & 63));
        while (word == 0) {
            w = w == lastWord ? 0 : w + 1;
            word = marks_[w];
        }
        return static_cast<uint32_t>(w << 6) + static_cast<uint32_t>(std::countr_zero(word));
    }

    uint32_t mask_;
    std::vector<uint32_t> first_;  // per bucket, its last entry put down
    std::vector<uint64_t> marks_;
    std::vector<Link> pool_;
    uint32_t free_ = kNone;
    uint32_t current_ = 0;
    size_t size_ = 0;
};

// Threads for the flag searches when the input leaves it open: the cores
// this process may run on, capped (each thread keeps a label and a flag
// word per state and per arc, so a country's graph costs some ten MiB a
// thread; more threads than cores would only hold more of them at once),
// unless TROVIKA_COMPILE_THREADS names a number.
int FlagThreadsFor(int asked) {
    if (asked > 0) return asked;
    constexpr int kMostThreads = 8;
    if (const char* env = std::getenv("TROVIKA_COMPILE_THREADS")) {
        char* end = nullptr;
        const long n = std::strtol(env, &end, 10);
        if (end != env && *end == '\0' && n > 0) return static_cast<int>(std::min<long>(n, 64));
    }
    int cores = static_cast<int>(std::thread::hardware_concurrency());
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) cores = CPU_COUNT(&allowed);
    return std::clamp(cores, 1, kMostThreads);
}

// The position of a point on a Hilbert curve over a 2^16 x 2^16 grid.
uint64_t HilbertKey(uint32_t x, uint32_t y) {
    constexpr uint32_t kLast = 0xFFFF;
    uint64_t key = 0;
    for (uint32_t s = 1u << 15; s > 0; s >>= 1) {
        const uint32_t rx = (x & s) != 0 ? 1 : 0;
        const uint32_t ry = (y & s) != 0 ? 1 : 0;
        key += uint64_t{s} * s * ((3 * rx) ^ ry);
        if (ry == 0) {
            if (rx == 1) {
                x = kLast - x;
                y = kLast - y;
            }
            std::swap(x, y);
        }
    }
    return key;
}

// The caller's graph with its nodes in the order of a Hilbert curve over
// their positions and its edges in the order of their first nodes, so that
// the states one search reaches after another mostly lie near one another
// in memory: on a large graph the searches wait on memory more than they
// add up costs. The same graph otherwise; `edgeOf` takes an edge back to
// the caller's index.
struct LocalGraph {
    GraphInput input;
    std::vector<int> blockOf;  // per node
    std::vector<int> edgeOf;   // per edge
};

LocalGraph InLocalOrder(const GraphInput& in, const std::vector<int>& blockOf) {
    const size_t n = in.nodes.size();
    LocalGraph local;
    if (n == 0) return local;
    int64_t x0 = in.nodes[0].x, x1 = x0, y0 = in.nodes[0].y, y1 = y0;
    for (const GraphInputNode& node : in.nodes) {
        x0 = std::min<int64_t>(x0, node.x);
        x1 = std::max<int64_t>(x1, node.x);
        y0 = std::min<int64_t>(y0, node.y);
        y1 = std::max<int64_t>(y1, node.y);
    }
    std::vector<std::pair<uint64_t, int>> keyed(n);
    for (size_t i = 0; i < n; ++i) {
        const auto gx = static_cast<uint32_t>((in.nodes[i].x - x0) * 0xFFFF / (x1 - x0 + 1));
        const auto gy = static_cast<uint32_t>((in.nodes[i].y - y0) * 0xFFFF / (y1 - y0 + 1));
        keyed[i] = {HilbertKey(gx, gy), static_cast<int>(i)};
    }
    std::sort(keyed.begin(), keyed.end());
    std::vector<int> newIndex(n);
    local.input.nodes.resize(n);
    local.blockOf.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const auto old = static_cast<size_t>(keyed[i].second);
        newIndex[old] = static_cast<int>(i);
        local.input.nodes[i] = in.nodes[old];
        local.blockOf[i] = blockOf[old];
    }
    std::vector<std::pair<int, int>> byFirst(in.edges.size());
    for (size_t e = 0; e < in.edges.size(); ++e)
        byFirst[e] = {newIndex[static_cast<size_t>(in.edges[e].from)], static_cast<int>(e)};
    std::sort(byFirst.begin(), byFirst.end());
    std::vector<int> edgeIndex(in.edges.size());
    local.input.edges.resize(in.edges.size());
    local.edgeOf.resize(in.edges.size());
    for (size_t j = 0; j < byFirst.size(); ++j) {
        const auto old = static_cast<size_t>(byFirst[j].second);
        edgeIndex[old] = static_cast<int>(j);
        local.edgeOf[j] = byFirst[j].second;
        GraphInputEdge& e = local.input.edges[j];
        e = in.edges[old];
        e.from = newIndex[static_cast<size_t>(e.from)];
        e.to = newIndex[static_cast<size_t>(e.to)];
    }
    const auto edgeCount = static_cast<int>(in.edges.size());
    auto valid = [edgeCount](int e) { return e >= 0 && e < edgeCount; };
    for (const GraphInputRestriction& r : in.restrictions) {
        if (!valid(r.from) || !valid(r.to) || (r.via >= 0 && !valid(r.via))) continue;
        local.input.restrictions.push_back({edgeIndex[static_cast<size_t>(r.from)],
                                            r.via >= 0 ? edgeIndex[static_cast<size_t>(r.via)] : -1,
                                            edgeIndex[static_cast<size_t>(r.to)]});
    }
    local.input.classMasks = in.classMasks;
    return local;
}

// The bits of every node's blocks (bit b - 1 for block b).
using BlockBits = uint64_t;

uint64_t BitOf(int block) { return uint64_t{1} << (block - 1); }

// The distinct groups among the blocks of `bits`, each as the bits of its
// blocks.
void GroupsAt(BlockBits bits, const std::vector<uint64_t>& groupOf, std::vector<uint64_t>& out) {
    out.clear();
    for (; bits != 0; bits &= bits - 1) {
        const uint64_t group = groupOf[static_cast<size_t>(std::countr_zero(bits)) + 1];
        if (std::find(out.begin(), out.end(), group) == out.end()) out.push_back(group);
    }
    std::sort(out.begin(), out.end());
}

// Per block (1..63), the bits of the group it is searched for with: each
// block alone while the searches stay within `budget`, else neighbouring
// groups joined, each time the two whose join saves the most searches for
// the directions they hold together (the first pair in bit order among
// equals), until they do.
std::vector<uint64_t> SearchGroups(const std::vector<BlockBits>& blocksAt,
                                   const std::vector<size_t>& directionsIn, size_t budget) {
    std::vector<uint64_t> groupOf(64, 0);
    for (int b = 1; b < 64; ++b) groupOf[static_cast<size_t>(b)] = BitOf(b);
    // The nodes between blocks, counted by the blocks they lie between: a
    // graph has few such sets, and each join below looks at every one.
    std::map<BlockBits, size_t> between;
    for (BlockBits bits : blocksAt) {
        if (std::popcount(bits) >= 2) ++between[bits];
    }
    std::vector<uint64_t> groups;
    std::map<std::pair<uint64_t, uint64_t>, size_t> saved;
    for (;;) {
        size_t searches = 0;
        saved.clear();
        for (const auto& [bits, nodes] : between) {
            GroupsAt(bits, groupOf, groups);
            if (groups.size() < 2) continue;
            searches += groups.size() * nodes;
            // Joining two of them saves one search at each such node, or
            // both when they are the only ones.
            for (size_t i = 0; i < groups.size(); ++i) {
                for (size_t j = i + 1; j < groups.size(); ++j)
                    saved[{groups[i], groups[j]}] += (groups.size() == 2 ? 2 : 1) * nodes;
            }
        }
        if (searches <= budget || saved.empty()) return groupOf;
        auto size = [&directionsIn](uint64_t group) {
            size_t total = 0;
            for (; group != 0; group &= group - 1)
                total += directionsIn[static_cast<size_t>(std::countr_zero(group)) + 1];
            return std::max<size_t>(total, 1);
        };
        std::pair<uint64_t, uint64_t> best{};
        size_t bestSaved = 0, bestSize = 1;
        for (const auto& [pair, count] : saved) {
            const size_t joined = size(pair.first) + size(pair.second);
            // count / joined > bestSaved / bestSize, without division.
            if (bestSaved == 0 || count * bestSize > bestSaved * joined) {
                best = pair;
                bestSaved = count;
                bestSize = joined;
            }
        }
        const uint64_t joined = best.first | best.second;
        for (uint64_t& group : groupOf) {
            if (group == best.first || group == best.second) group = joined;
        }
    }
}

// One backward search: a job is a node and the group of blocks it leads
// into.
struct Job {
    int node;
    uint64_t group;
};

}  // namespace

std::vector<ArcFlagMasks> ComputeExactFlags(const GraphInput& caller, const ExactFlagSet& set) {
    const LocalGraph local = InLocalOrder(caller, PartitionGraphNodes(caller));
    const GraphInput& in = local.input;
    const std::vector<int>& blockOf = local.blockOf;
    const size_t edgeCount = in.edges.size();
    const StateGraph g = BuildStates(in, set);
    const size_t arcCount = 2 * edgeCount;
    const size_t states = g.arcOf.size();
    auto blockOfArc = [&](uint32_t a) {
        return blockOf[static_cast<size_t>(in.edges[a / 2].from)];
    };

    std::vector<BlockBits> blocksAt(in.nodes.size(), 0);
    std::vector<size_t> directionsIn(64, 0);
    for (size_t a = 0; a < arcCount; ++a) {
        if (!g.usable[a]) continue;
        const int block = blockOfArc(static_cast<uint32_t>(a));
        blocksAt[static_cast<size_t>(g.tail[a])] |= BitOf(block);
        blocksAt[static_cast<size_t>(g.head[a])] |= BitOf(block);
        ++directionsIn[static_cast<size_t>(block)];
    }
    const std::vector<uint64_t> groupOf =
        SearchGroups(blocksAt, directionsIn,
                     caller.flagSearches + caller.flagWork / std::max<size_t>(states, 1));
    auto groupOfArc = [&](uint32_t a) { return groupOf[static_cast<size_t>(blockOfArc(a))]; };

    // Every direction leads towards other graphs; a group's own edges lead
    // into each of its blocks whichever way they may be travelled.
    std::vector<uint64_t> bits(arcCount, kOtherGraphsBit);
    for (size_t a = 0; a < arcCount; ++a) {
        if (g.usable[a]) bits[a] |= groupOfArc(static_cast<uint32_t>(a));
    }
    std::vector<Job> jobs;
    std::vector<uint32_t> jobNode(in.nodes.size(), kNone);  // into statesStart
    std::vector<uint64_t> groups;
    uint32_t startNodes = 0;
    for (size_t n = 0; n < blocksAt.size(); ++n) {
        GroupsAt(blocksAt[n], groupOf, groups);
        if (groups.size() < 2) continue;
        jobNode[n] = startNodes++;
        for (uint64_t group : groups) jobs.push_back({static_cast<int>(n), group});
    }
    // The states of the usable arcs into each node where a search starts,
    // so that a search does not look through every state for them.
    std::vector<uint32_t> statesStart(startNodes + 1, 0);
    for (uint32_t s = 0; s < states; ++s) {
        const uint32_t a = g.arcOf[s];
        const uint32_t at = jobNode[static_cast<size_t>(g.head[a])];
        if (g.usable[a] && at != kNone) ++statesStart[at + 1];
    }
    for (uint32_t i = 0; i < startNodes; ++i) statesStart[i + 1] += statesStart[i];
    std::vector<uint32_t> statesInto(statesStart.back());
    {
        std::vector<uint32_t> fill(statesStart.begin(), statesStart.end() - 1);
        for (uint32_t s = 0; s < states; ++s) {
            const uint32_t a = g.arcOf[s];
            const uint32_t at = jobNode[static_cast<size_t>(g.head[a])];
            if (g.usable[a] && at != kNone) statesInto[fill[at]++] = s;
        }
    }

    // Per state, whether settling it does anything: it has states before
    // it, or it is a usable direction whose junction's best way on counts.
    std::vector<uint8_t> settles(states, 0);
    for (size_t s = 0; s < states; ++s)
        settles[s] = g.predStart[s + 1] > g.predStart[s] || (s < arcCount && g.usable[s]) ? 1 : 0;

    // The searches differ much in size (a node on a motorway between blocks
    // reaches far more than one in a lane), so a thread takes the next job
    // when it is done rather than a fixed share. The bits are ORed into the
    // shared words (only where missing, which after the first searches of a
    // block is nearly everywhere not), so the flags do not depend on who ran
    // which search, and no thread keeps a copy of them.
    const int threads = std::max(
        1, std::min<int>(FlagThreadsFor(caller.flagThreads), static_cast<int>(jobs.size())));
    std::atomic<size_t> nextJob{0};
    // Costs are summed in 32 bits where no way can reach past them (a way
    // travels each state once at most): half the memory the searches go
    // through at random.
    uint64_t allCosts = 0;
    for (uint32_t c : g.stateCost) allCosts += c;
    const uint32_t dearest =
        g.stateCost.empty() ? 0 : *std::max_element(g.stateCost.begin(), g.stateCost.end());
    auto work = [&]<typename Queue>(Queue queue) {
        using Cost = typename Queue::Entry::first_type;
        constexpr Cost kUnreached = std::numeric_limits<Cost>::max();
        // Per state, its cost to the node and the one way on that reaches
        // the node at that cost, or kNone, or kSeveral when more than one
        // does (looked for again); side by side, as a search reads both.
        struct Label {
            Cost dist;
            uint32_t wayOn;
        };
        std::vector<Label> label(states, Label{kUnreached, kNone});
        // Per node, the cheapest of its leaving directions, found as each
        // is settled, and that direction (kSeveral as above).
        std::vector<Cost> nodeBest(in.nodes.size(), kUnreached);
        std::vector<uint32_t> nodeWay(in.nodes.size(), kNone);
        std::vector<uint32_t> touched;
        std::vector<uint32_t> nodes;
        for (size_t k = nextJob.fetch_add(1, std::memory_order_relaxed); k < jobs.size();
             k = nextJob.fetch_add(1, std::memory_order_relaxed)) {
            // A search of a country's graph takes milliseconds: stopping
            // between them is prompt enough.
            if (caller.stop.stop_requested()) {
                nextJob.store(jobs.size(), std::memory_order_relaxed);
                break;
            }
            const Job job = jobs[k];
            auto mark = [&bits, group = job.group](uint32_t a) {
                std::atomic_ref<uint64_t> word(bits[a]);
                if ((word.load(std::memory_order_relaxed) & group) != group)
                    word.fetch_or(group, std::memory_order_relaxed);
            };
            for (uint32_t s : touched) {
                label[s] = {kUnreached, kNone};
            }
            touched.clear();
            for (uint32_t n : nodes) {
                nodeBest[n] = kUnreached;
                nodeWay[n] = kNone;
            }
            nodes.clear();
            queue.reset();
            // Reached by an edge of a block outside the group: every state
            // of such an arc into the node.
            const uint32_t at = jobNode[static_cast<size_t>(job.node)];
            for (uint32_t i = statesStart[at]; i < statesStart[at + 1]; ++i) {
                const uint32_t s = statesInto[i];
                if (groupOfArc(g.arcOf[s]) == job.group) continue;
                label[s].dist = 0;
                touched.push_back(s);
                queue.push({0, s});
            }
            // Every state is settled once, at its final cost, and offers
            // that cost plus its own to each state before it: so a state's
            // ways on that reach the node at its final cost are exactly the
            // offers equal to it, whatever the order of settling.
            while (!queue.empty()) {
                const auto [d, q] = queue.pop();
                if (d != label[q].dist) continue;
                const Cost via = d + g.stateCost[q];
                if (q < arcCount && g.usable[q]) {
                    const auto n = static_cast<uint32_t>(g.tail[q]);
                    if (nodeBest[n] == kUnreached) nodes.push_back(n);
                    if (via < nodeBest[n]) {
                        nodeBest[n] = via;
                        nodeWay[n] = q;
                    } else if (via == nodeBest[n]) {
                        nodeWay[n] = kSeveral;
                    }
                }
                for (uint32_t k2 = g.predStart[q]; k2 < g.predStart[q + 1]; ++k2) {
                    const uint32_t p = g.pred[k2];
                    Label& l = label[p];
                    if (via < l.dist) {
                        if (l.dist == kUnreached) touched.push_back(p);
                        l = {via, q};
                        // A state that nothing comes into and that no
                        // junction leaves by has nothing to pass on: its
                        // label is final once every offer is in.
                        if (settles[p]) queue.push({via, p});
                    } else if (via == l.dist) {
                        l.wayOn = l.wayOn == kNone ? q : kSeveral;
                    }
                }
            }
            auto reach = [&](uint32_t q) -> Cost {
                const Cost d = label[q].dist;
                return d == kUnreached ? kUnreached : d + g.stateCost[q];
            };
            // The cheapest ways on from every state that reaches the node.
            for (uint32_t p : touched) {
                const uint32_t a = g.arcOf[p];
                const uint32_t way = label[p].wayOn;
                const Cost dist = label[p].dist;
                if (way == kSeveral) {
                    for (uint32_t k2 = g.succStart[p]; k2 < g.succStart[p + 1]; ++k2) {
                        const uint32_t q = g.succ[k2];
                        if (reach(q) == dist) mark(g.arcOf[q]);
                    }
                } else if (way != kNone) {
                    mark(g.arcOf[way]);
                }
                // At the start the edge the search starts on may be taken
                // back.
                const uint32_t back = a ^ 1u;
                if (p < arcCount && g.usable[back] && reach(back) <= dist) mark(back);
            }
            // And from a junction with nothing remembered.
            for (uint32_t n : nodes) {
                if (nodeWay[n] != kSeveral) {
                    mark(nodeWay[n]);
                    continue;
                }
                for (uint32_t k2 = g.leavingStart[n]; k2 < g.leavingStart[n + 1]; ++k2) {
                    if (reach(g.leaving[k2]) == nodeBest[n]) mark(g.leaving[k2]);
                }
            }
        }
    };
    auto search = [&] {
        if (allCosts >= std::numeric_limits<uint32_t>::max()) {
            work(RadixQueue<uint64_t>());
        } else if (dearest < BucketRing::kMostBuckets) {
            work(BucketRing(dearest));
        } else {
            work(RadixQueue<uint32_t>());
        }
    };
    std::vector<std::thread> pool;
    for (int t = 1; t < threads; ++t) pool.emplace_back(search);
    search();
    for (std::thread& t : pool) t.join();
    if (caller.stop.stop_requested()) throw GraphEncodingStopped();

    std::vector<ArcFlagMasks> masks(edgeCount);
    for (size_t i = 0; i < edgeCount; ++i) {
        ArcFlagMasks& m = masks[static_cast<size_t>(local.edgeOf[i])];
        for (int dir = 0; dir < 2; ++dir) {
            const uint64_t b = bits[2 * i + static_cast<size_t>(dir)];
            uint32_t* words = dir == 1 ? m.backward : m.forward;
            words[0] = static_cast<uint32_t>(b);
            words[1] = static_cast<uint32_t>(b >> 32);
        }
    }
    return masks;
}
