/*
 * Splits a road network into blocks, numbers the edges and nodes inside them, and builds the bytes
 * of the graph, hierarchy and flag files from those numbers. PartitionGraphNodes assigns nodes to
 * blocks by grid or by halving; EncodeGraph then hands out edges, numbers nodes, works out ids,
 * shortcuts and restrictions, and encodes the blocks last. The map of Block objects carries the
 * state between these steps, and its element numbers stay fixed once given, because ids,
 * restriction records, chain lists and flag tables refer to them. Node flags still change while
 * shortcuts are read, so encoding must not start earlier. SaveEncodedGraph writes the finished
 * result to disk.
 */
#include "tools/GraphEncoder.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>

#include "base/ByteOrder.h"
#include "base/File.h"
#include "tools/GraphBlockEncoder.h"
#include "tools/GraphFileWriter.h"

namespace {

constexpr int kEntriesPerHierarchyBlock = 512;
// Element numbers within a block have 16 bits, 0 meaning none.
constexpr size_t kMaxBlockElements = 65535;

// One block under construction: caller edges and caller nodes with their
// element numbers.
struct Block {
    std::vector<int> edges;              // caller edge indexes, first part first
    // Doubles as the test for whether a node is already in the block, so a node gets one number
    // however many edges touch it.
    std::map<int, uint16_t> nodes;       // caller node -> element number
    std::vector<int> nodeOrder;          // caller nodes by element number
    std::vector<uint8_t> nodeFlags;      // by element number - 1
    std::map<int, uint16_t> edgeNumber;  // caller edge -> element number
    // Length of the first-part run at the front of `edges`; an index below it is a first-part
    // edge. `firstNodes` does the same for `nodeOrder`.
    int firstEdges = 0;
    int firstNodes = 0;
    Rect bounds;
    bool hasBounds = false;
};

// The first point sets all four sides, so that the rectangle's initial values never take part in
// the minimum and maximum.
void Extend(Block& b, int32_t x, int32_t y) {
    if (!b.hasBounds) {
        b.bounds = Rect{x, y, x, y};
        b.hasBounds = true;
        return;
    }
    b.bounds.x0 = std::min(b.bounds.x0, x);
    b.bounds.y0 = std::min(b.bounds.y0, y);
    b.bounds.x1 = std::max(b.bounds.x1, x);
    b.bounds.y1 = std::max(b.bounds.y1, y);
}

// A flag block where edges with the same four words share a combination,
// and combinations share words: exact flags repeat a few masks over many
// edges, so the tables a search reads stay small and in the cache.
// Combinations are numbered, and words placed, in the order the edges first
// use them. More distinct words than a 16-bit index reaches is refused.
std::vector<uint8_t> FlagBlock(const std::vector<ArcFlagMasks>& masks) {
    using Quad = std::array<uint32_t, 4>;
    // An ordered map, since std::array compares out of the box but has no standard hash.
    std::map<Quad, uint16_t> combinationOf;
    std::vector<Quad> combinations;  // word indexes
    std::unordered_map<uint32_t, uint32_t> wordOf;
    std::vector<uint32_t> words;
    std::vector<uint16_t> edgeCombination;
    for (const ArcFlagMasks& m : masks) {
        const Quad quad{m.forward[0], m.forward[1], m.backward[0], m.backward[1]};
        // The size is read before the push_back below, so it is the index the new entry will get.
        // A 65537th combination would wrap to 0 here, but the size check after the loop then
        // refuses the block before any number is written.
        const auto [it, fresh] =
            combinationOf.emplace(quad, static_cast<uint16_t>(combinations.size()));
        if (fresh) {
            Quad indexes{};
            for (int i = 0; i < 4; ++i) {
                // Equal words share one place even across the forward and backward halves, so an
                // edge with all four words alike adds one word at most.
                const auto [w, added] =
                    wordOf.emplace(quad[i], static_cast<uint32_t>(words.size()));
                if (added) words.push_back(quad[i]);
                indexes[i] = w->second;
            }
            combinations.push_back(indexes);
        }
        edgeCombination.push_back(it->second);
    }
    // Exactly 65536 entries still fit, as the last index is then 65535.
    if (words.size() > 0x10000 || combinations.size() > 0x10000)
        throw std::invalid_argument("more distinct flag words than a flag block indexes");
    const auto n = static_cast<uint32_t>(masks.size());
    // The layout is a header of five 32-bit words, one 16-bit combination index per edge padded to
    // four bytes, 8 bytes per combination, then the words. With 3 edges and 2 combinations the
    // combinations start at 20 + 8 = 28 and the words at 28 + 16 = 44.
    const uint32_t combinationsAt = 20 + (2 * n + 3) / 4 * 4;
    const auto wordsAt = static_cast<uint32_t>(combinationsAt + 8 * combinations.size());
    std::vector<uint8_t> out;
    for (uint32_t v : {20u, 0u, combinationsAt, 0u, wordsAt}) AppendLe32(out, v);
    for (uint16_t c : edgeCombination) AppendLe16(out, c);
    // Fills the two bytes left over when the number of edges is odd: 3 edges end at byte 26 and
    // the combinations start at 28.
    out.resize(combinationsAt, 0);
    for (const Quad& indexes : combinations) {
        for (uint32_t i : indexes) AppendLe16(out, static_cast<uint16_t>(i));
    }
    for (uint32_t w : words) AppendLe32(out, w);
    return out;
}

// Masks with each of the 64 bits set in both directions, the value for edges whose masks the
// caller left out.
ArcFlagMasks AllSet() {
    ArcFlagMasks m;
    m.forward[0] = m.forward[1] = m.backward[0] = m.backward[1] = 0xFFFFFFFF;
    return m;
}

// Uses find instead of operator[], which would insert a 0 for a missing index, and 0 means no
// element. `what` becomes the text of the exception, so callers name the rule that was broken.
uint16_t NumberOf(const std::map<int, uint16_t>& numbers, int index, const char* what) {
    const auto it = numbers.find(index);
    if (it == numbers.end()) throw std::invalid_argument(what);
    return it->second;
}

// Where to cut one block of the halving partition: the axis and the
// position in `nodes` (left sorted along that axis) with the fewest edges
// inside the block crossing the cut, among positions lo..hi, the one
// nearest `middle` among equals; axis -1 when no position separates two
// coordinates.
struct Cut {
    int axis = -1;
    // The lower side keeps the nodes before this index and the upper side starts at it.
    size_t at = 0;
};

// Takes each axis in turn, sorts the block's nodes along it and counts crossings for all positions
// in one sweep, using a difference array. It reorders `nodes` and overwrites their entries in
// `rank`. When a cut is found, `nodes` is left in the order that `at` refers to, so the caller can
// split it there directly.
Cut BestCut(const GraphInput& in, const std::vector<std::vector<int>>& around,
            const std::vector<int>& blockOf, int number, std::vector<int>& nodes, size_t lo,
            size_t hi, size_t middle, std::vector<size_t>& rank) {
    // Larger than any real count, so the first position allowed always wins and the initial
    // `best.at` is never compared by distance.
    size_t bestCrossing = SIZE_MAX;
    Cut best;
    auto coordOf = [&in](int axis, int v) {
        return axis == 0 ? in.nodes[static_cast<size_t>(v)].x : in.nodes[static_cast<size_t>(v)].y;
    };
    auto sortAlong = [&](int axis) {
        std::sort(nodes.begin(), nodes.end(), [&](int a, int b) {
            // Ties are broken by node index, which makes the order total: std::sort is not stable,
            // and without this equal coordinates could give different partitions for the same
            // graph.
            return coordOf(axis, a) != coordOf(axis, b) ? coordOf(axis, a) < coordOf(axis, b)
                                                        : a < b;
        });
    };
    for (int axis = 0; axis < 2; ++axis) {
        sortAlong(axis);
        for (size_t i = 0; i < nodes.size(); ++i) rank[static_cast<size_t>(nodes[i])] = i;
        // `change[i]` is how the number of crossing edges differs between cut i - 1 and cut i. An
        // edge between ranks 1 and 3 adds one at 2 and takes it off at 4, so it counts for cuts 2
        // and 3. The extra entry takes the decrement of an edge that ends at the last node.
        std::vector<int64_t> change(nodes.size() + 1, 0);
        for (int v : nodes) {
            for (int w : around[static_cast<size_t>(v)]) {
                // An edge is listed at both of its ends, so the pair is counted from the lower
                // node alone. Neighbours in other blocks are passed over: their `rank` belongs to
                // an earlier sort, and they cannot cross a cut of this block.
                if (blockOf[static_cast<size_t>(w)] != number || v > w) continue;
                const size_t a = rank[static_cast<size_t>(v)], b = rank[static_cast<size_t>(w)];
                ++change[std::min(a, b) + 1];
                --change[std::max(a, b) + 1];
            }
        }
        int64_t crossing = 0;
        const auto offCentre = [middle](size_t at) {
            return at > middle ? at - middle : middle - at;
        };
        for (size_t i = 1; i < nodes.size(); ++i) {
            crossing += change[i];
            // The running sum is advanced before this skip, because later counts build on it. A
            // position between two equal coordinates is no candidate, as no line across the axis
            // would separate those nodes.
            if (i < lo || i > hi || coordOf(axis, nodes[i - 1]) == coordOf(axis, nodes[i]))
                continue;
            if (static_cast<size_t>(crossing) < bestCrossing ||
                (static_cast<size_t>(crossing) == bestCrossing &&
                 offCentre(i) < offCentre(best.at))) {
                bestCrossing = static_cast<size_t>(crossing);
                best = {axis, i};
            }
        }
    }
    // The loop leaves the nodes sorted along the second axis, so a cut found on the first one
    // would otherwise split the wrong order.
    if (best.axis >= 0) sortAlong(best.axis);
    return best;
}

// The halving partition (see GraphInput::bisectBlocks). Plain: the block
// with the most nodes is cut anywhere from a fifth to four fifths along.
// Balanced: each block is given a number of final blocks and cut where
// both sides stay within what their shares of blocks may hold (at the
// thinnest place there, as near their shares as it can), so that no final
// block passes the element limit.
std::vector<int> BisectGraphNodes(const GraphInput& in, bool balanced) {
    const size_t n = in.nodes.size();
    // A block number has six bits in an element id, and 0 is taken by the overview, which leaves 1
    // to 63.
    if (in.bisectBlocks > 63) throw std::invalid_argument("more than 63 blocks");
    std::vector<std::vector<int>> around(n);
    for (const GraphInputEdge& e : in.edges) {
        // An edge from a node to itself can never cross a cut, so it is left out of the neighbour
        // lists.
        if (e.from < 0 || e.to < 0 || static_cast<size_t>(e.from) >= n ||
            static_cast<size_t>(e.to) >= n || e.from == e.to)
            continue;
        around[static_cast<size_t>(e.from)].push_back(e.to);
        around[static_cast<size_t>(e.to)].push_back(e.from);
    }
    // Block numbers are the index in `blocks` plus one, so everything starts in block 1.
    std::vector<int> blockOf(n, 1);
    std::vector<std::vector<int>> blocks(1);
    // How many final blocks each present block still has to yield. A cut divides the number
    // between the two sides, so the sum stays at the count asked for.
    std::vector<int> shares{std::max(1, in.bisectBlocks)};
    blocks[0].resize(n);
    for (size_t i = 0; i < n; ++i) blocks[0][i] = static_cast<int>(i);
    std::vector<size_t> rank(n, 0);
    // The nodes a block may hold, from the element limit: a block's edges
    // outnumber its nodes as the graph's do, and a tenth is kept back for
    // the border twins.
    const size_t capacity = static_cast<size_t>(
        double(in.blockElements) * 0.9 * double(n) / double(std::max(n, in.edges.size())));
    while (static_cast<int>(blocks.size()) < in.bisectBlocks) {
        size_t chosen = 0;
        if (balanced) {
            chosen = static_cast<size_t>(
                std::max_element(shares.begin(), shares.end()) - shares.begin());
            if (shares[chosen] < 2) break;
        } else {
            chosen = static_cast<size_t>(
                std::max_element(blocks.begin(), blocks.end(),
                                 [](const auto& a, const auto& b) { return a.size() < b.size(); }) -
                blocks.begin());
        }
        // The reference ends when `blocks` grows at the push_back below, so everything done
        // through it has to come before that.
        std::vector<int>& nodes = blocks[chosen];
        // A single node cannot be cut. Here, as when BestCut finds no separating position, the
        // loop ends with fewer blocks than were asked for.
        if (nodes.size() < 2) break;
        const int number = static_cast<int>(chosen) + 1;
        // For 10 nodes the cut may fall at 2 to 8, and 5 is preferred among equal crossings.
        size_t lo = std::max<size_t>(1, nodes.size() / 5);
        size_t hi = std::max(lo, nodes.size() - nodes.size() / 5);
        size_t middle = nodes.size() / 2;
        const int lowerShare = shares[chosen] / 2;
        if (balanced) {
            // Each side within what its share of blocks holds, so that the
            // cut may still follow a thin place where the limit leaves room.
            const size_t upperShare = static_cast<size_t>(shares[chosen] - lowerShare);
            // With 100 nodes, 5 shares and a capacity of 30, the lower side gets 2 shares and the
            // middle is 40. The lower side may hold 60 and the upper side 90, so the cut must lie
            // between 10 and 60, and the one-fifth rule raises the lower end to 20.
            middle = nodes.size() * static_cast<size_t>(lowerShare) /
                     static_cast<size_t>(shares[chosen]);
            const size_t below = static_cast<size_t>(lowerShare) * capacity;
            const size_t above = upperShare * capacity;
            lo = std::max<size_t>({1, nodes.size() > above ? nodes.size() - above : 0,
                                   std::min(lo, middle)});
            hi = std::min({nodes.size() - 1, below, std::max(hi, middle)});
            // No position keeps both sides within their limits, so the cut is tried at the
            // proportional place. Whether the outcome is acceptable is decided later, by
            // MostBlockElements.
            if (hi < lo) lo = hi = middle;
        }
        const Cut cut = BestCut(in, around, blockOf, number, nodes, lo, hi, middle, rank);
        if (cut.axis < 0) break;
        std::vector<int> upper(nodes.begin() + static_cast<std::ptrdiff_t>(cut.at), nodes.end());
        nodes.resize(cut.at);
        const int added = static_cast<int>(blocks.size()) + 1;
        for (int v : upper) blockOf[static_cast<size_t>(v)] = added;
        blocks.push_back(std::move(upper));
        // The upper share is worked out from the old value, so it has to be pushed before the
        // lower share replaces that value.
        shares.push_back(shares[chosen] - lowerShare);
        shares[chosen] = lowerShare;
    }
    return blockOf;
}

// The largest number of nodes, or of edges, one block of the partition
// holds: an edge lies in the block of its first node, with its second node
// there too.
size_t MostBlockElements(const GraphInput& in, const std::vector<int>& blockOf) {
    // Sorting and removing duplicates leaves one pair per node and block, so a second node that
    // lies elsewhere is counted in this block as well, just as its twin will be. Nodes without
    // edges do not count, since EncodeGraph gives them no element number.
    std::vector<std::pair<int, int>> nodesIn;  // (block, node) for each edge end
    std::map<int, size_t> edges;
    nodesIn.reserve(2 * in.edges.size());
    for (const GraphInputEdge& e : in.edges) {
        const int block = blockOf[static_cast<size_t>(e.from)];
        ++edges[block];
        nodesIn.push_back({block, e.from});
        nodesIn.push_back({block, e.to});
    }
    std::sort(nodesIn.begin(), nodesIn.end());
    nodesIn.erase(std::unique(nodesIn.begin(), nodesIn.end()), nodesIn.end());
    size_t most = 0;
    // Pairs are sorted by block, so `i` to `j` is the run of one block and its length is the
    // number of distinct nodes there.
    for (size_t i = 0, j = 0; i < nodesIn.size(); i = j) {
        while (j < nodesIn.size() && nodesIn[j].first == nodesIn[i].first) ++j;
        most = std::max(most, j - i);
    }
    for (const auto& [block, count] : edges) most = std::max(most, count);
    return most;
}

}  // namespace

// A single node that names its block turns halving off for the whole graph; the grid then places
// the nodes that name none. An empty graph gives an empty result before any extent is taken.
std::vector<int> PartitionGraphNodes(const GraphInput& in) {
    std::vector<int> blockOf(in.nodes.size(), 0);
    if (in.nodes.empty()) return blockOf;
    if (in.bisectBlocks > 0 && std::all_of(in.nodes.begin(), in.nodes.end(),
                                           [](const GraphInputNode& n) { return n.block == 0; })) {
        blockOf = BisectGraphNodes(in, false);
        if (MostBlockElements(in, blockOf) <= in.blockElements) return blockOf;
        blockOf = BisectGraphNodes(in, true);
        const size_t most = MostBlockElements(in, blockOf);
        if (most > in.blockElements) {
            throw std::invalid_argument(
                "one of " + std::to_string(in.bisectBlocks) + " blocks would hold " +
                std::to_string(most) + " nodes or edges, more than " +
                std::to_string(in.blockElements) + " (a larger graph than one file takes)");
        }
        return blockOf;
    }
    // Kept in 64 bits because the distance between two 32-bit coordinates, and its product with
    // the number of cells, can pass the 32-bit range.
    int64_t x0 = in.nodes[0].x, x1 = x0, y0 = in.nodes[0].y, y1 = y0;
    for (const GraphInputNode& n : in.nodes) {
        x0 = std::min<int64_t>(x0, n.x);
        x1 = std::max<int64_t>(x1, n.x);
        y0 = std::min<int64_t>(y0, n.y);
        y1 = std::max<int64_t>(y1, n.y);
    }
    const int64_t cells = std::max(1, in.gridCells);
    // Seven cells a side (49 blocks) is the largest grid that passes. The check comes before the
    // loop, so it also applies when every node names its own block.
    if (cells * cells > 63) throw std::invalid_argument("more than 63 blocks");
    for (size_t i = 0; i < in.nodes.size(); ++i) {
        const GraphInputNode& n = in.nodes[i];
        if (n.block != 0) {
            if (n.block < 1 || n.block > 63) throw std::invalid_argument("block number");
            blockOf[i] = n.block;
            continue;
        }
        // The 1 added to the extent keeps the highest coordinate inside the last column and avoids
        // dividing by zero when all nodes share a coordinate. With 3 cells over x from 0 to 299, x
        // = 299 gives 897 / 300 = 2. Column 2 in row 1 becomes block 1 * 3 + 2 + 1 = 6.
        const int64_t col = std::min(cells - 1, (n.x - x0) * cells / (x1 - x0 + 1));
        const int64_t row = std::min(cells - 1, (n.y - y0) * cells / (y1 - y0 + 1));
        blockOf[i] = static_cast<int>(row * cells + col + 1);
    }
    return blockOf;
}

EncodedGraph EncodeGraph(const GraphInput& in) {
    const int nodeCount = static_cast<int>(in.nodes.size());
    // Has to come before the partition, because MostBlockElements uses the edge's start as an
    // index without checking it.
    for (const GraphInputEdge& e : in.edges) {
        if (e.from < 0 || e.from >= nodeCount || e.to < 0 || e.to >= nodeCount) {
            throw std::invalid_argument("edge node out of range");
        }
    }
    const std::vector<int> blockOf = PartitionGraphNodes(in);
    // Ordered by block number, so later loops visit blocks in ascending order. A block comes into
    // being with the first edge that starts in it; one where no edge starts has no entry and is
    // not written.
    std::map<int, Block> blocks;

    // Edges go to the block of their first node, first-part edges first.
    for (int pass = 0; pass < 2; ++pass) {
        for (size_t i = 0; i < in.edges.size(); ++i) {
            if (in.edges[i].firstPart != (pass == 0)) continue;
            Block& b = blocks[blockOf[static_cast<size_t>(in.edges[i].from)]];
            b.edges.push_back(static_cast<int>(i));
            // The number can wrap past 65535, but the size check after node numbering throws
            // before an id is made from it.
            b.edgeNumber[static_cast<int>(i)] = static_cast<uint16_t>(b.edges.size());
            if (pass == 0) b.firstEdges = static_cast<int>(b.edges.size());
        }
    }
    // Nodes touched by first-part edges come first; a node present in
    // another block than its own (or in several) is a border twin.
    std::map<int, std::vector<int>> presence;  // caller node -> blocks
    for (auto& [number, b] : blocks) {
        for (int pass = 0; pass < 2; ++pass) {
            for (int i = 0; i < static_cast<int>(b.edges.size()); ++i) {
                if ((i < b.firstEdges) != (pass == 0)) continue;
                const GraphInputEdge& e =
                    in.edges[static_cast<size_t>(b.edges[static_cast<size_t>(i)])];
                for (int node : {e.from, e.to}) {
                    // Skipping numbered nodes also means that `presence` names a block once per
                    // node, so the length of its list tells whether the node has twins.
                    if (b.nodes.count(node) != 0) continue;
                    b.nodeOrder.push_back(node);
                    b.nodes[node] = static_cast<uint16_t>(b.nodeOrder.size());
                    presence[node].push_back(number);
                    // Twins count towards the bounds too, so a block's rectangle reaches out to
                    // the far ends of edges that leave it.
                    Extend(b, in.nodes[static_cast<size_t>(node)].x,
                           in.nodes[static_cast<size_t>(node)].y);
                }
            }
            if (pass == 0) b.firstNodes = static_cast<int>(b.nodeOrder.size());
        }
        b.nodeFlags.assign(b.nodeOrder.size(), 0);
        if (b.edges.size() > kMaxBlockElements || b.nodeOrder.size() > kMaxBlockElements)
            throw std::invalid_argument("more than 65535 nodes or edges in block " +
                                        std::to_string(number));
    }

    EncodedGraph out;
    // An id holds the element number in bits 0 to 15, the block in bits 16 to 21 and nine bits of
    // graph id from bit 22. Graph 1, block 2, element 5 gives 0x400000 + 0x20000 + 5 = 0x420005.
    const uint32_t graphBits = (in.graphId & 0x1FF) << 22;
    auto idOf = [graphBits](int block, uint16_t element) {
        return graphBits | static_cast<uint32_t>(block) << 16 | element;
    };
    // Nodes that no edge touches never enter `presence` and keep the id 0.
    out.nodeIds.assign(in.nodes.size(), 0);
    for (const auto& [node, where] : presence) {
        const auto own = std::find(where.begin(), where.end(), blockOf[static_cast<size_t>(node)]);
        // A node can be missing from its own block when no edge starting there touches it. If a
        // node of block 4 has just one incoming edge from block 2, its id names block 2; with
        // several such blocks the lowest number is taken.
        const int home = own != where.end() ? *own : where.front();
        out.nodeIds[static_cast<size_t>(node)] = idOf(home, blocks[home].nodes[node]);
        if (where.size() > 1) {
            for (int block : where)
                blocks[block].nodeFlags[blocks[block].nodes[node] - 1u] |= kNodeBorderTwin;
        }
    }
    out.edgeIds.assign(in.edges.size(), 0);
    for (auto& [number, b] : blocks) {
        for (int e : b.edges) out.edgeIds[static_cast<size_t>(e)] = idOf(number, b.edgeNumber[e]);
    }

    // The overview: one edge per shortcut between the chain's end nodes.
    EncoderBlock overview;
    overview.overview = true;
    overview.oldCoordinates = in.formatCode < 0x80000;
    std::map<int, uint16_t> overviewNodes;
    std::vector<int> overviewOrder;
    std::vector<std::vector<uint16_t>> overviewEdgesOfNode;
    // The block of each shortcut in caller order, kept for the expansion table further down.
    std::vector<int> shortcutBlock;
    for (const std::vector<int>& chain : in.shortcuts) {
        if (chain.empty()) throw std::invalid_argument("empty shortcut");
        int block = -1;
        EncoderEdge edge;
        edge.speed = 256;
        for (int index : chain) {
            if (index < 0 || index >= static_cast<int>(in.edges.size())) {
                throw std::invalid_argument("shortcut edge out of range");
            }
            const GraphInputEdge& e = in.edges[static_cast<size_t>(index)];
            const int b = blockOf[static_cast<size_t>(e.from)];
            // An expansion entry has room for one block number and lists 16-bit element numbers,
            // so a chain over two blocks could not be written.
            if (block != -1 && b != block) throw std::invalid_argument("shortcut across blocks");
            block = b;
            edge.length += e.length;
            // A speed of 0 counts as 1, so the derived speed cannot become 0: edges at 50 and 0
            // give 1.
            edge.speed = std::min(edge.speed, std::max<uint32_t>(e.speed, 1));
            // One edge with a penalty is enough to put it on the shortcut; the mask 0x38 lets
            // through the three penalty bits. A ferry edge marks the whole shortcut in the same
            // way.
            edge.flags |= e.penalties & 0x38;
            if (e.kind == 1) edge.kind = 1;
        }
        // One id is pushed per shortcut at the end of this loop, so the count so far is the index
        // of the present one.
        const size_t k = out.shortcutIds.size();
        if (k < in.shortcutSpeeds.size() && in.shortcutSpeeds[k] != 0)
            edge.speed = in.shortcutSpeeds[k];
        const GraphInputEdge& head = in.edges[static_cast<size_t>(chain.front())];
        edge.classCode = head.classCode;
        if (head.oneWay) edge.flags |= kEdgeOneWay;
        shortcutBlock.push_back(block);
        // Taken before the edge is pushed, because the end nodes below already have to list it.
        const uint16_t element = static_cast<uint16_t>(overview.firstEdges.size() + 1);
        const int ends[2] = {head.from, in.edges[static_cast<size_t>(chain.back())].to};
        for (int k = 0; k < 2; ++k) {
            const int node = ends[k];
            if (overviewNodes.count(node) == 0) {
                overviewOrder.push_back(node);
                overviewNodes[node] = static_cast<uint16_t>(overviewOrder.size());
                overviewEdgesOfNode.emplace_back();
                const GraphInputNode& n = in.nodes[static_cast<size_t>(node)];
                overview.firstNodes.push_back(
                    {kNodeLevelTwin, n.x, n.y, static_cast<uint8_t>(block), {}});
                Block& detail = blocks[block];
                // The lookup finds both ends, since an edge brings its two nodes into the block it
                // lies in.
                const uint16_t local =
                    NumberOf(detail.nodes, node, "shortcut node outside its block");
                detail.nodeFlags[local - 1u] |= kNodeLevelTwin;
            }
            overviewEdgesOfNode[overviewNodes[node] - 1u].push_back(element);
        }
        edge.first = overviewNodes[ends[0]];
        edge.second = overviewNodes[ends[1]];
        overview.firstEdges.push_back(edge);
        // Block number 0 marks the id as one of the overview.
        out.shortcutIds.push_back(idOf(0, element));
    }
    if (overview.firstEdges.size() > kMaxBlockElements ||
        overview.firstNodes.size() > kMaxBlockElements)
        throw std::invalid_argument("more than 65535 nodes or edges in the overview");
    // The edge lists are copied in after all shortcuts have been read, because a later shortcut
    // may still end at an earlier node.
    for (size_t i = 0; i < overview.firstNodes.size(); ++i) {
        overview.firstNodes[i].edges = overviewEdgesOfNode[i];
        if (overview.firstNodes[i].edges.size() > kGraphMaxNodeEdges) {
            throw std::invalid_argument("more than 16 overview edges at a node");
        }
    }

    // Restrictions live in the block of the restricted edge.
    std::map<int, std::vector<std::vector<uint16_t>>> restrictions;
    std::vector<bool> restricted(in.edges.size(), false);
    for (const GraphInputRestriction& r : in.restrictions) {
        const int edgesCount = static_cast<int>(in.edges.size());
        // `via` has no lower bound here, as a negative value means that there is none.
        if (r.to < 0 || r.to >= edgesCount || r.from < 0 || r.from >= edgesCount ||
            r.via >= edgesCount) {
            throw std::invalid_argument("restriction edge out of range");
        }
        const int block = blockOf[static_cast<size_t>(in.edges[static_cast<size_t>(r.to)].from)];
        const Block& b = blocks[block];
        // The record is a leading 0, then `from`, `to` and, where present, `via` last, so its
        // length of 3 or 4 shows whether there is a middle edge. NumberOf refuses edges that have
        // no number in the block of `to`.
        std::vector<uint16_t> record = {0,
                                        NumberOf(b.edgeNumber, r.from, "restriction across blocks"),
                                        NumberOf(b.edgeNumber, r.to, "restriction across blocks")};
        if (r.via >= 0)
            record.push_back(NumberOf(b.edgeNumber, r.via, "restriction across blocks"));
        restrictions[block].push_back(record);
        restricted[static_cast<size_t>(r.to)] = true;
    }

    // Classes the caller gives no word for keep all bits set, and words past the 32nd are ignored.
    std::vector<uint32_t> classMasks(32, 0xFFFFFFFF);
    for (size_t i = 0; i < in.classMasks.size() && i < 32; ++i) classMasks[i] = in.classMasks[i];
    overview.classMasks = classMasks;

    std::vector<GraphWriterBlock> written;
    Rect graphBounds;
    bool anyBounds = false;
    // Needs the finished node flags and `restricted` marks, so the shortcut and restriction passes
    // must have run. Edges and nodes are pushed in element order, which makes their places agree
    // with the numbers given above.
    for (auto& [number, b] : blocks) {
        if (number < 1 || number > 63) throw std::invalid_argument("block number");
        EncoderBlock enc;
        enc.oldCoordinates = in.formatCode < 0x80000;
        enc.classMasks = classMasks;
        enc.restrictions = restrictions[number];
        std::vector<std::vector<uint16_t>> edgesOfNode(b.nodeOrder.size());
        for (size_t i = 0; i < b.edges.size(); ++i) {
            const GraphInputEdge& e = in.edges[static_cast<size_t>(b.edges[i])];
            EncoderEdge r;
            r.first = b.nodes[e.from];
            r.second = b.nodes[e.to];
            r.length = e.length;
            r.speed = e.speed;
            r.classCode = e.classCode;
            r.kind = e.kind;
            r.flags = static_cast<uint8_t>(
                (e.penalties & 0x38) | (e.oneWay ? kEdgeOneWay : 0) |
                (e.connector ? kEdgeConnector : 0) |
                (restricted[static_cast<size_t>(b.edges[i])] ? kEdgeRestricted : 0));
            (static_cast<int>(i) < b.firstEdges ? enc.firstEdges : enc.secondEdges).push_back(r);
            const auto element = static_cast<uint16_t>(i + 1);
            edgesOfNode[r.first - 1u].push_back(element);
            // An edge from a node to itself is listed once there, so it takes up one of the 16
            // places.
            if (r.second != r.first) edgesOfNode[r.second - 1u].push_back(element);
        }
        for (size_t i = 0; i < b.nodeOrder.size(); ++i) {
            const GraphInputNode& n = in.nodes[static_cast<size_t>(b.nodeOrder[i])];
            // Counts incoming and outgoing edges of both parts within this block; a border twin
            // has a separate list, and a separate limit, in each of its blocks.
            if (edgesOfNode[i].size() > kGraphMaxNodeEdges) {
                throw std::invalid_argument("more than 16 edges at a node");
            }
            EncoderNode node{b.nodeFlags[i], n.x, n.y, static_cast<uint8_t>(number),
                             edgesOfNode[i]};
            (static_cast<int>(i) < b.firstNodes ? enc.firstNodes : enc.secondNodes).push_back(node);
            // Level twins get a record here as well as border twins, since either flag makes the
            // value non-zero.
            if (b.nodeFlags[i] != 0)
                enc.borders.push_back({n.x, n.y, static_cast<uint16_t>(i + 1)});
        }
        auto [first, second] = EncodeGraphBlock(enc);
        written.push_back(
            {static_cast<uint32_t>(number), std::move(first), std::move(second), b.bounds});
        if (!anyBounds) {
            graphBounds = b.bounds;
            anyBounds = true;
        } else {
            graphBounds.x0 = std::min(graphBounds.x0, b.bounds.x0);
            graphBounds.y0 = std::min(graphBounds.y0, b.bounds.y0);
            graphBounds.x1 = std::max(graphBounds.x1, b.bounds.x1);
            graphBounds.y1 = std::max(graphBounds.y1, b.bounds.y1);
        }
    }
    if (!overview.firstEdges.empty()) {
        auto [first, second] = EncodeGraphBlock(overview);
        // Added last because it takes the bounds of all detailed blocks, but placed in front
        // because it is block 0. Without shortcuts there is no block 0.
        written.insert(written.begin(), {0, std::move(first), std::move(second), graphBounds});
    }

    GraphFileOptions options;
    options.graphId = in.graphId;
    options.formatCode = in.formatCode;
    options.bounds = graphBounds;
    out.graphFile = WriteGraphFile(options, written);

    // The expansion table, 512 entries per hierarchy block.
    std::vector<GraphWriterBlock> tables;
    // Tables are numbered by the index of their first shortcut, not consecutively: 1000 shortcuts
    // give table 0 with 512 entries and table 512 with 488.
    for (size_t f = 0; f < in.shortcuts.size(); f += kEntriesPerHierarchyBlock) {
        const size_t n = std::min<size_t>(kEntriesPerHierarchyBlock, in.shortcuts.size() - f);
        std::vector<uint8_t> block;
        std::vector<uint8_t> lists;
        // The header gives the offset of the entries, their number and the offset of the lists.
        // With 2 entries the lists start at 12 + 8 = 20.
        for (uint32_t v : {12u, static_cast<uint32_t>(n), static_cast<uint32_t>(12 + 4 * n)})
            AppendLe32(block, v);
        for (size_t k = 0; k < n; ++k) {
            const std::vector<int>& chain = in.shortcuts[f + k];
            const auto count = static_cast<uint32_t>(chain.size());
            // An entry has the chain length from bit 22, the block from bit 16 and a 16-bit value
            // below. For a chain of one edge that value is the element number itself; for a longer
            // one it is a position in the lists. Three edges in block 2 whose list starts at
            // position 4 give 0xC20004.
            const uint32_t head = count << 22 | static_cast<uint32_t>(shortcutBlock[f + k]) << 16;
            if (count == 1) {
                AppendLe32(block, head | (out.edgeIds[static_cast<size_t>(chain[0])] & 0xFFFF));
                continue;
            }
            // `lists` counts bytes and the position counts 16-bit numbers, hence the division. It
            // must be read before the chain is appended.
            AppendLe32(block, head | static_cast<uint32_t>(lists.size() / 2));
            // The cast drops the graph and block bits of the id and keeps the element number.
            for (int e : chain)
                AppendLe16(lists, static_cast<uint16_t>(out.edgeIds[static_cast<size_t>(e)]));
        }
        block.insert(block.end(), lists.begin(), lists.end());
        tables.push_back({static_cast<uint32_t>(f), std::move(block), {}, {}});
    }
    GraphFileOptions hierarchy;
    hierarchy.kind = GraphFileKind::kHierarchy;
    hierarchy.graphId = in.graphId;
    out.hierarchyFile = WriteGraphFile(hierarchy, tables);

    std::vector<std::vector<ArcFlagMasks>> flagSets = in.flagSets;
    for (size_t i = 0; i < in.flagSets.size(); ++i) out.flagNumbers.push_back(static_cast<int>(i));
    for (const ExactFlagSet& set : in.exactFlagSets) {
        flagSets.push_back(ComputeExactFlags(in, set));
        // With two caller sets, a first computed set numbered -1 becomes 2, its position among all
        // sets.
        out.flagNumbers.push_back(set.number >= 0 ? set.number
                                                  : static_cast<int>(out.flagNumbers.size()));
    }
    // A shortcut is never cheaper than the edges it stands for, and exact
    // flags already lead along those edges to every block of its own graph.
    // In a graph alone in its set a shortcut therefore leads nowhere a route
    // needs it, and a search leaves the overview alone instead of spreading
    // over it unpruned. (With other graphs beside it, a route from one of
    // them comes down into the target's block over this graph's overview.)
    ArcFlagMasks shortcutMasks = AllSet();
    if (in.onlyGraph && in.graphId < 64) {
        // The two 32-bit words together cover ids 0 to 63, which is why larger ids are left alone
        // above. Graph 37 is bit 5 of word 1.
        const uint32_t word = in.graphId / 32, bit = 1u << (in.graphId % 32);
        shortcutMasks.forward[word] &= ~bit;
        shortcutMasks.backward[word] &= ~bit;
    }
    for (size_t s = 0; s < flagSets.size(); ++s) {
        const std::vector<ArcFlagMasks>& set = flagSets[s];
        // Computed sets were appended after the caller's, so the position alone tells them apart.
        // Shortcuts in the caller's own sets keep all bits set.
        const bool exact = s >= in.flagSets.size();
        std::vector<GraphWriterBlock> flagBlocks;
        if (!overview.firstEdges.empty()) {
            flagBlocks.push_back({0,
                                  FlagBlock(std::vector<ArcFlagMasks>(
                                      overview.firstEdges.size(), exact ? shortcutMasks : AllSet())),
                                  {},
                                  {}});
        }
        for (const auto& [number, b] : blocks) {
            std::vector<ArcFlagMasks> masks;
            // Walks the edges in element order, since FlagBlock finds an edge's combination by its
            // place in the list. A set shorter than the edge list is filled up with full masks.
            for (int e : b.edges) {
                masks.push_back(static_cast<size_t>(e) < set.size() ? set[static_cast<size_t>(e)]
                                                                    : AllSet());
            }
            flagBlocks.push_back({static_cast<uint32_t>(number), FlagBlock(masks), {}, {}});
        }
        GraphFileOptions flags;
        flags.kind = GraphFileKind::kFlags;
        flags.graphId = in.graphId;
        out.flagFiles.push_back(WriteGraphFile(flags, flagBlocks));
    }
    return out;
}

// Stops at the first file that fails; files written before it stay on disk.
bool SaveEncodedGraph(const std::string& basePath, const EncodedGraph& graph) {
    auto save = [](const std::string& path, const std::vector<uint8_t>& bytes) {
        return WriteWholeFile(path, bytes.data(), bytes.size()) == File::kOk;
    };
    if (!save(basePath + ".g", graph.graphFile) || !save(basePath + ".m", graph.hierarchyFile)) {
        return false;
    }
    for (size_t i = 0; i < graph.flagFiles.size(); ++i) {
        // Falls back to the position in the list when `flagNumbers` is shorter than `flagFiles`.
        const int number = i < graph.flagNumbers.size() ? graph.flagNumbers[i] : static_cast<int>(i);
        if (!save(basePath + ".gf" + std::to_string(number), graph.flagFiles[i])) return false;
    }
    return true;
}
