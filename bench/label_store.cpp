// The route search's label table, and the B+tree it replaced, against
// std::map on search-like key sequences: node ids (graph, block, element)
// met in the order a search front spreads over a 300x300 grid of 9 blocks,
// each node met once from every neighbour (so most insertions find the key
// present), then finds of the same sequence. Answers are compared first;
// the ratios are printed.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "RatioReporter.h"
#include "routing/BPlusTree.h"
#include "routing/LabelTable.h"

namespace {

// Times insertion and look-up in three containers, LabelTable, BPlusTree and std::map, over one
// shared key sequence. Sequence builds the keys once out of NodeId values, and Label makes the
// record stored with each position. The insertion benchmarks of the table and the tree first
// compare their container with a std::map holding the same records. main runs everything through a
// RatioReporter and then asks it for ratios by name, so the strings there must stay equal to the
// registered function names.
constexpr int kSide = 300;

// Sets bit 22, puts the block number (1 to 9) at bit 16 and the element (1 to 10000) in the low 16
// bits. The fields cannot overlap, so each grid cell has its own id. Column 150, row 150 gives
// block 1 * 3 + 1 + 1 = 5 and element 50 * 100 + 50 + 1 = 5051, thus id 4527035.
int32_t NodeId(int col, int row) {
    const int block = (row / 100) * 3 + col / 100 + 1;
    const int element = (row % 100) * 100 + col % 100 + 1;
    return static_cast<int32_t>(1u << 22 | static_cast<uint32_t>(block) << 16 |
                                static_cast<uint32_t>(element));
}

// Breadth-first from the centre; every neighbour of a settled node is met.
const std::vector<int32_t>& Sequence() {
    // Built on the first call and shared afterwards; the benchmarks fetch it before their loops,
    // so the building is not timed.
    static const std::vector<int32_t> keys = [] {
        std::vector<int32_t> out;
        std::vector<bool> seen(kSide * kSide, false);
        std::deque<std::pair<int, int>> front{{kSide / 2, kSide / 2}};
        // The centre is marked but not put out here; its key first appears when one of its
        // neighbours is settled.
        seen[(kSide / 2) * kSide + kSide / 2] = true;
        while (!front.empty()) {
            const auto [c, r] = front.front();
            front.pop_front();
            const int steps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
            for (const auto& s : steps) {
                const int nc = c + s[0], nr = r + s[1];
                if (nc < 0 || nr < 0 || nc >= kSide || nr >= kSide) continue;
                // The key goes out before the seen test, which keeps the repeats. The grid gives 4
                // * 300 * 299 = 358800 keys for 90000 cells, so about one insertion in four is
                // new.
                out.push_back(NodeId(nc, nr));
                if (!seen[nr * kSide + nc]) {
                    // Marked when queued, not when taken out, so that a cell enters the front once
                    // however many neighbours meet it.
                    seen[nr * kSide + nc] = true;
                    front.emplace_back(nc, nr);
                }
            }
        }
        return out;
    }();
    return keys;
}

// Two of the three fields carry the position in the sequence, so the records made for a repeated
// key differ from each other.
SearchLabel Label(size_t i) {
    return SearchLabel{static_cast<int32_t>(i), static_cast<uint32_t>(i), 0};
}

bool SameAnswers() {
    BPlusTree tree;
    std::map<int32_t, SearchLabel> plain;
    const std::vector<int32_t>& keys = Sequence();
    for (size_t i = 0; i < keys.size(); ++i) {
        // Both sides must agree on whether the key was new. For a repeated key, emplace leaves the
        // first record in the map.
        if (tree.Insert(keys[i], Label(i)).inserted != plain.emplace(keys[i], Label(i)).second) {
            return false;
        }
    }
    // Walking the map visits each distinct key once; the size comparison at the end covers keys
    // that the tree might hold beyond these.
    for (const auto& [k, v] : plain) {
        const BPlusTree::Position p = tree.Find(k);
        if (p == tree.End() || p.Value().cost != v.cost) return false;
    }
    return tree.Size() == plain.size();
}

// The same comparison for the table, whose keys are unsigned. The ids are positive, so the casts
// keep their value.
bool TableAnswersAsTheMap() {
    LabelTable table;
    std::map<int32_t, SearchLabel> plain;
    const std::vector<int32_t>& keys = Sequence();
    for (size_t i = 0; i < keys.size(); ++i) {
        const auto key = static_cast<uint32_t>(keys[i]);
        if (table.Insert(key, Label(i)).inserted != plain.emplace(keys[i], Label(i)).second) {
            return false;
        }
    }
    for (const auto& [k, v] : plain) {
        const SearchLabel* found = table.Find(static_cast<uint32_t>(k));
        if (found == nullptr || found->cost != v.cost) return false;
    }
    return table.Size() == plain.size();
}

// Kept between runs and cleared, as the search keeps it.
void TableInsert(benchmark::State& state) {
    if (!TableAnswersAsTheMap()) state.SkipWithError("the table differs from std::map");
    const std::vector<int32_t>& keys = Sequence();
    LabelTable table;
    for (auto _ : state) {
        // Part of the measured time. Without it, every insertion after the first iteration would
        // find its key present.
        table.Clear();
        for (size_t i = 0; i < keys.size(); ++i) {
            table.Insert(static_cast<uint32_t>(keys[i]), Label(i));
        }
        benchmark::DoNotOptimize(table.Size());
    }
    state.counters["slots"] = static_cast<double>(table.Capacity());
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(keys.size()));
}
BENCHMARK(TableInsert);

void TableFind(benchmark::State& state) {
    const std::vector<int32_t>& keys = Sequence();
    LabelTable table;
    for (size_t i = 0; i < keys.size(); ++i) table.Insert(static_cast<uint32_t>(keys[i]), Label(i));
    for (auto _ : state) {
        int64_t sum = 0;
        // The result is used without a null test because the table was filled from this same
        // sequence.
        for (int32_t k : keys) sum += table.Find(static_cast<uint32_t>(k))->cost;
        // Using the sum keeps the compiler from dropping the look-ups.
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(keys.size()));
}
BENCHMARK(TableFind);

void TreeInsert(benchmark::State& state) {
    if (!SameAnswers()) state.SkipWithError("the tree differs from std::map");
    const std::vector<int32_t>& keys = Sequence();
    BPlusTree tree;
    for (auto _ : state) {
        tree.Clear();
        for (size_t i = 0; i < keys.size(); ++i) tree.Insert(keys[i], Label(i));
        benchmark::DoNotOptimize(tree.Size());
    }
    // Read after the loop, so the counters describe the tree as the last fill left it.
    state.counters["leaves"] = tree.LeafCount();
    state.counters["inner"] = tree.InnerCount();
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(keys.size()));
}
BENCHMARK(TreeInsert);

void MapInsert(benchmark::State& state) {
    const std::vector<int32_t>& keys = Sequence();
    for (auto _ : state) {
        // A new map in each iteration puts the freeing of its nodes into the measured time, where
        // the tree and the table are cleared and reused.
        std::map<int32_t, SearchLabel> plain;
        for (size_t i = 0; i < keys.size(); ++i) plain.emplace(keys[i], Label(i));
        benchmark::DoNotOptimize(plain.size());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(keys.size()));
}
BENCHMARK(MapInsert);

void TreeFind(benchmark::State& state) {
    const std::vector<int32_t>& keys = Sequence();
    BPlusTree tree;
    for (size_t i = 0; i < keys.size(); ++i) tree.Insert(keys[i], Label(i));
    for (auto _ : state) {
        int64_t sum = 0;
        for (int32_t k : keys) sum += tree.Find(k).Value().cost;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(keys.size()));
}
BENCHMARK(TreeFind);

void MapFind(benchmark::State& state) {
    const std::vector<int32_t>& keys = Sequence();
    std::map<int32_t, SearchLabel> plain;
    for (size_t i = 0; i < keys.size(); ++i) plain.emplace(keys[i], Label(i));
    for (auto _ : state) {
        int64_t sum = 0;
        for (int32_t k : keys) sum += plain.find(k)->second.cost;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(keys.size()));
}
BENCHMARK(MapFind);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("TreeInsert", "MapInsert");
    reporter.PrintRatio("TreeFind", "MapFind");
    reporter.PrintRatio("TableInsert", "TreeInsert");
    reporter.PrintRatio("TableFind", "TreeFind");
    benchmark::Shutdown();
    return 0;
}
