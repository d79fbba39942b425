// The R-tree index file beside boost::geometry::index::rtree (linear split,
// 20 entries per node, inserted one at a time: the same shape of tree) at
// 10^3 to 10^6 rectangles: window queries and building. Our file is
// searched with a cache that holds all of it, and again with the GPS logs'
// default cache, which must not be faster. The whole set loaded at once is
// set beside Boost's packing constructor, building and querying. All trees
// answer the same queries with the same ids before anything is timed; a
// linear scan of the rectangles in memory is the floor the index must beat.
// Our builds are timed twice: until the index answers (its pages in its
// cache), and until it is flushed to the disk (Synced); a new empty file is
// timed alone, the part of every build that Boost has no counterpart for.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <boost/geometry/geometries/box.hpp>
#include <boost/geometry/geometries/point.hpp>
#include <boost/geometry/index/rtree.hpp>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "RatioReporter.h"
#include "bench/BenchDeviceRoot.h"
#include "mapdata/ContainerHeader.h"
#include "mapdata/RTreeIndex.h"
#include "platform/files.h"

namespace {

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;
using BoostPoint = bg::model::point<int32_t, 2, bg::cs::cartesian>;
using BoostBox = bg::model::box<BoostPoint>;
using BoostValue = std::pair<BoostBox, uint32_t>;
using BoostTree = bgi::rtree<BoostValue, bgi::linear<20>>;

constexpr int kSpan = 10000000;     // about 10 degrees in millionths
constexpr int kQuerySide = 100000;  // about 10 km
constexpr int kQueries = 10000;
// A cache that holds the whole file of n rectangles (pages at least half
// full).
int WholeCache(int n) { return 64 * n + (1 << 16); }
constexpr int kDefaultCache = 0x40000;

const std::vector<Rect>& Rectangles(int n) {
    static std::map<int, std::vector<Rect>> sets;
    std::vector<Rect>& rects = sets[n];
    if (rects.empty()) {
        std::mt19937 rng(110);
        std::uniform_int_distribution<int> pos(0, kSpan);
        std::uniform_int_distribution<int> size(0, 2000);
        for (int i = 0; i < n; ++i) {
            const int x = pos(rng);
            const int y = pos(rng);
            rects.push_back(Rect{x, y, x + size(rng), y + size(rng)});
        }
    }
    return rects;
}

const std::vector<Rect>& Queries() {
    static const std::vector<Rect> queries = [] {
        std::mt19937 rng(7);
        std::uniform_int_distribution<int> pos(0, kSpan - kQuerySide);
        std::vector<Rect> q;
        for (int i = 0; i < kQueries; ++i) {
            const int x = pos(rng);
            const int y = pos(rng);
            q.push_back(Rect{x, y, x + kQuerySide, y + kQuerySide});
        }
        return q;
    }();
    return queries;
}

BoostBox ToBox(const Rect& r) { return BoostBox(BoostPoint(r.x0, r.y0), BoostPoint(r.x1, r.y1)); }

std::unique_ptr<RTreeIndex> NewIndex() {
    auto index = std::make_unique<RTreeIndex>("gps", ".log1", kGpsLogIndexMagic, 0x60000, 0x60400);
    index->SetFolder("");
    return index;
}

// Inserts every rectangle into a new file with write-through off; the
// caller flushes it once at the end (Finish).
void BuildOurs(RTreeIndex& index, const std::vector<Rect>& rects, int cacheBytes) {
    if (index.Open(true, nullptr, cacheBytes) != 0) std::abort();
    index.SetWriteThrough(false);
    for (size_t i = 0; i < rects.size(); ++i) {
        if (index.Insert(uint32_t(i), 0, rects[i]) != 0) std::abort();
    }
}

// The whole set at once, into a new file of its own; Finish flushes it.
void LoadOurs(RTreeIndex& index, const std::vector<Rect>& rects, int cacheBytes) {
    if (index.Open(true, "loaded", cacheBytes) != 0) std::abort();
    index.SetWriteThrough(false);
    std::vector<RTreeIndex::Item> items(rects.size());
    for (size_t i = 0; i < rects.size(); ++i) items[i] = {rects[i], uint32_t(i), 0};
    if (index.BulkLoad(std::move(items)) != 0) std::abort();
}

// Writes the pages out and flushes the file to the disk: one flush per build.
void Finish(RTreeIndex& index) {
    if (index.SetWriteThrough(true) != 0) std::abort();
}

BoostTree PackBoost(const std::vector<Rect>& rects) {
    std::vector<BoostValue> values;
    for (size_t i = 0; i < rects.size(); ++i) values.emplace_back(ToBox(rects[i]), uint32_t(i));
    return BoostTree(values.begin(), values.end());
}

void BuildBoost(BoostTree& tree, const std::vector<Rect>& rects) {
    for (size_t i = 0; i < rects.size(); ++i) tree.insert(BoostValue(ToBox(rects[i]), uint32_t(i)));
}

void Collect(int64_t id, uint32_t, int32_t, int32_t, int32_t, int32_t, void* user) {
    static_cast<std::vector<uint32_t>*>(user)->push_back(uint32_t(id));
}

void Count(int64_t, uint32_t, int32_t, int32_t, int32_t, int32_t, void* user) {
    ++*static_cast<int64_t*>(user);
}

// The same ids for every query from both trees, or nothing is timed.
void CheckEqual(RTreeIndex& index, const BoostTree& boost, int n) {
    for (const Rect& q : Queries()) {
        std::vector<uint32_t> ours, theirs;
        if (index.Search(q, 1u, Collect, &ours) != 0) std::abort();
        for (auto it = boost.qbegin(bgi::intersects(ToBox(q))); it != boost.qend(); ++it) {
            theirs.push_back(it->second);
        }
        std::sort(ours.begin(), ours.end());
        std::sort(theirs.begin(), theirs.end());
        if (ours != theirs) {
            std::fprintf(stderr, "answers differ at %d rectangles\n", n);
            std::abort();
        }
    }
}

struct Trees {
    BenchDeviceRoot root;
    std::unique_ptr<RTreeIndex> index;
    std::unique_ptr<RTreeIndex> loaded;
    BoostTree boost;
    BoostTree packed;

    int size;

    explicit Trees(int n) : index(NewIndex()), loaded(NewIndex()), size(n) {
        const std::vector<Rect>& rects = Rectangles(n);
        BuildOurs(*index, rects, WholeCache(n));
        Finish(*index);
        BuildBoost(boost, rects);
        CheckEqual(*index, boost, n);
        LoadOurs(*loaded, rects, WholeCache(n));
        Finish(*loaded);
        packed = PackBoost(rects);
        CheckEqual(*loaded, packed, n);
    }
    // The index files close before the root goes.
    ~Trees() {
        index.reset();
        loaded.reset();
    }

    // The same file opened again with the given cache. Each size keeps its
    // files under a root of its own, and the device root is the one made
    // last: this size's is set while the file opens.
    void Reopen(int cacheBytes) {
        const std::string previous = platform::SetDeviceRoot(root.Host());
        const int opened = index->Open(false, nullptr, cacheBytes);
        platform::SetDeviceRoot(previous);
        if (opened != 0 || index->LeafEntries() != uint32_t(size)) std::abort();
    }
};

// The trees of each size, built on first use. Closed before main returns:
// their page caches go back to an allocator that static destruction would
// otherwise take away first.
std::map<int, std::unique_ptr<Trees>>& AllTrees() {
    static std::map<int, std::unique_ptr<Trees>> trees;
    return trees;
}

Trees& Shared(int n) {
    auto& t = AllTrees()[n];
    if (!t) t = std::make_unique<Trees>(n);
    return *t;
}

void QueryOurs(benchmark::State& state, int cacheBytes) {
    Trees& t = Shared(int(state.range(0)));
    t.Reopen(cacheBytes);
    int64_t found = 0;
    for (const Rect& q : Queries()) t.index->Search(q, 1u, Count, &found);  // warm the cache
    for (auto _ : state) {
        for (const Rect& q : Queries()) t.index->Search(q, 1u, Count, &found);
    }
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(state.iterations() * kQueries);
    state.counters["height"] = t.index->Height();
    int64_t pages = 0;
    for (const Rect& q : Queries()) {
        t.index->Search(q, 1u, Count, &found);
        pages += t.index->PagesVisited();
    }
    state.counters["pages"] = double(pages) / kQueries;
}

void BM_OursQuery(benchmark::State& state) { QueryOurs(state, WholeCache(int(state.range(0)))); }

void BM_OursLoadedQuery(benchmark::State& state) {
    Trees& t = Shared(int(state.range(0)));
    int64_t found = 0;
    for (auto _ : state) {
        for (const Rect& q : Queries()) t.loaded->Search(q, 1u, Count, &found);
    }
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(state.iterations() * kQueries);
    state.counters["height"] = t.loaded->Height();
}
void BM_OursQueryDefaultCache(benchmark::State& state) { QueryOurs(state, kDefaultCache); }

void QueryBoost(benchmark::State& state, const BoostTree& tree) {
    int64_t found = 0;
    for (auto _ : state) {
        for (const Rect& q : Queries()) {
            for (auto it = tree.qbegin(bgi::intersects(ToBox(q))); it != tree.qend(); ++it) {
                Count(it->second, 0, 0, 0, 0, 0, &found);
            }
        }
    }
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(state.iterations() * kQueries);
}

void BM_BoostQuery(benchmark::State& state) {
    QueryBoost(state, Shared(int(state.range(0))).boost);
}
void BM_BoostPackedQuery(benchmark::State& state) {
    QueryBoost(state, Shared(int(state.range(0))).packed);
}

void BM_LinearScan(benchmark::State& state) {
    const std::vector<Rect>& rects = Rectangles(int(state.range(0)));
    const std::vector<Rect>& queries = Queries();
    size_t q = 0;
    int64_t found = 0;
    for (auto _ : state) {
        const Rect& query = queries[q++ % queries.size()];
        for (size_t i = 0; i < rects.size(); ++i) {
            if (rects[i].Intersects(query)) Count(int64_t(i), 0, 0, 0, 0, 0, &found);
        }
    }
    benchmark::DoNotOptimize(found);
    // Per query, so multiply by kQueries to set it beside the others.
    state.SetItemsProcessed(state.iterations());
}

// A new index file of the set per iteration, made by `make`. A build ends
// with the index open and answering, its pages in its cache as Boost's tree
// is in memory; writing them to the disk is left to the owner's flush or
// close. The Synced runs time that too: the pages written, the file flushed
// to the disk and closed. The flush's share is the counter flush_ms, which
// is the disk's more than ours at the small sizes.
void TimeOurs(benchmark::State& state, void (*make)(RTreeIndex&, const std::vector<Rect>&, int),
              bool synced) {
    const std::vector<Rect>& rects = Rectangles(int(state.range(0)));
    BenchDeviceRoot root;
    double flushMs = 0;
    for (auto _ : state) {
        auto index = NewIndex();
        make(*index, rects, WholeCache(int(rects.size())));
        if (synced) {
            const auto start = std::chrono::steady_clock::now();
            Finish(*index);
            flushMs += std::chrono::duration<double, std::milli>(
                           std::chrono::steady_clock::now() - start)
                           .count();
        }
        // Each build makes a new file, as the owners' builds do: replacing
        // the file of the build before would wait for the disk to take it.
        state.PauseTiming();
        index->Delete();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(rects.size()));
    if (synced) state.counters["flush_ms"] = flushMs / double(state.iterations());
}

void BM_OursBuild(benchmark::State& state) { TimeOurs(state, BuildOurs, false); }
void BM_OursBuildSynced(benchmark::State& state) { TimeOurs(state, BuildOurs, true); }
void BM_OursBulkLoad(benchmark::State& state) { TimeOurs(state, LoadOurs, false); }
void BM_OursBulkLoadSynced(benchmark::State& state) { TimeOurs(state, LoadOurs, true); }

// What every build of ours costs before its first entry: a new, empty index
// file made and opened, with the page cache of the size of that build.
void BM_OursNewFile(benchmark::State& state) {
    BenchDeviceRoot root;
    for (auto _ : state) {
        auto index = NewIndex();
        if (index->Open(true, nullptr, WholeCache(int(state.range(0)))) != 0) std::abort();
        index->SetWriteThrough(false);
        state.PauseTiming();
        index->Delete();
        state.ResumeTiming();
    }
}

void BM_BoostPack(benchmark::State& state) {
    const std::vector<Rect>& rects = Rectangles(int(state.range(0)));
    for (auto _ : state) {
        BoostTree tree = PackBoost(rects);
        benchmark::DoNotOptimize(tree.size());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(rects.size()));
}

void BM_BoostBuild(benchmark::State& state) {
    const std::vector<Rect>& rects = Rectangles(int(state.range(0)));
    for (auto _ : state) {
        BoostTree tree;
        BuildBoost(tree, rects);
        benchmark::DoNotOptimize(tree.size());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(rects.size()));
}

constexpr int kSizes[] = {1000, 10000, 100000, 1000000};

// The query rows are repeated too, and their repetitions run in a random
// order among all the others: one timing of a row, taken minutes after its
// peer's, met a different load (a loaded machine moved the bulk-loaded
// rows' wall-clock ratio between 1 and 5.5), and the ratio of two medians
// of timings taken side by side does not.
constexpr int kQueryRepetitions = 5;

void Sizes(benchmark::internal::Benchmark* b) {
    for (int n : kSizes) b->Arg(n);
    b->Unit(benchmark::kMillisecond)->Repetitions(kQueryRepetitions)->ReportAggregatesOnly(true);
}

std::string QueryName(const char* name, int n) {
    return std::string(name) + "/" + std::to_string(n) + "/repeats:" +
           std::to_string(kQueryRepetitions) + "_median";
}

BENCHMARK(BM_OursQuery)->Apply(Sizes);
BENCHMARK(BM_OursLoadedQuery)->Apply(Sizes);
BENCHMARK(BM_BoostPackedQuery)->Apply(Sizes);
BENCHMARK(BM_OursQueryDefaultCache)->Apply(Sizes);
BENCHMARK(BM_BoostQuery)->Apply(Sizes);
BENCHMARK(BM_LinearScan)->Apply(Sizes);
// Builds are repeated at the small sizes, where one takes well under a
// millisecond, until a timing spans a million entries: a build of 10^3
// takes 0.02-0.2 ms, and a hundred of them (a few milliseconds, about one
// time slice of the scheduler) either ran whole or waited a slice on a
// loaded machine, which moved the wall-clock ratio of a row between 1.3 and
// 5 from one run to the next. A timing of a thousand builds spans many
// slices, and both sides wait their share alike. Every build row is then
// run several times and its ratios are taken between medians: one build of
// 10^6 entries is a single timing of a second or less, which the load of a
// shared machine moves by half or more, and the median of nine, five or
// three sets the rows' drift aside. The repetitions of all rows run in a
// random order among each other (unless the command line says otherwise),
// so that ours and Boost's are timed side by side through the same load
// rather than one after the other. The Synced rows wait milliseconds for the
// disk at every build whatever its size, and a timing of a hundred builds
// spans many slices already.
int BuildIterations(const std::string& name, int n) {
    const bool synced = name.find("Synced") != std::string::npos;
    return std::max(1, (synced ? 100000 : 1000000) / n);
}
int BuildRepetitions(int n) { return n >= 1000000 ? 3 : n >= 100000 ? 5 : 9; }

std::string BuildName(const char* name, int n) {
    return std::string(name) + "/" + std::to_string(n) + "/iterations:" +
           std::to_string(BuildIterations(name, n)) + "/repeats:" + std::to_string(BuildRepetitions(n)) +
           "_median";
}

void RegisterBuilds() {
    const std::pair<const char*, void (*)(benchmark::State&)> builds[] = {
        {"BM_OursBuild", BM_OursBuild},         {"BM_OursBuildSynced", BM_OursBuildSynced},
        {"BM_BoostBuild", BM_BoostBuild},       {"BM_OursBulkLoad", BM_OursBulkLoad},
        {"BM_OursBulkLoadSynced", BM_OursBulkLoadSynced}, {"BM_BoostPack", BM_BoostPack},
        {"BM_OursNewFile", BM_OursNewFile}};
    for (const auto& [name, function] : builds) {
        for (int n : kSizes) {
            benchmark::RegisterBenchmark(name, function)
                ->Arg(n)
                ->Iterations(BuildIterations(name, n))
                ->Repetitions(BuildRepetitions(n))
                ->ReportAggregatesOnly(true)
                ->Unit(benchmark::kMillisecond);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    RegisterBuilds();
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    std::vector<char*> args(argv, argv + argc);
    const bool chosen = std::any_of(args.begin(), args.end(), [](const char* a) {
        return std::string(a).rfind("--benchmark_enable_random_interleaving", 0) == 0;
    });
    if (!chosen) args.insert(args.begin() + 1, interleave);
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    AllTrees().clear();
    for (int n : kSizes) {
        reporter.PrintRatio(QueryName("BM_OursQuery", n), QueryName("BM_BoostQuery", n));
        reporter.PrintRatio(QueryName("BM_OursQueryDefaultCache", n), QueryName("BM_OursQuery", n));
        reporter.PrintRatio(BuildName("BM_OursBuild", n), BuildName("BM_BoostBuild", n));
        reporter.PrintRatio(BuildName("BM_OursBuildSynced", n), BuildName("BM_BoostBuild", n));
        reporter.PrintRatio(QueryName("BM_OursLoadedQuery", n), QueryName("BM_BoostPackedQuery", n));
        reporter.PrintRatio(BuildName("BM_OursBulkLoad", n), BuildName("BM_BoostPack", n));
        reporter.PrintRatio(BuildName("BM_OursBulkLoadSynced", n), BuildName("BM_BoostPack", n));
    }
    benchmark::Shutdown();
    return 0;
}
