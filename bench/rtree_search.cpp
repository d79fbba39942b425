// Searching an R-tree index file of 100 000 rectangles against a scan of the
// same rectangles in memory: a query covering a small part of the area
// should read a handful of pages, so the index should answer many times
// faster than the scan. Queries per second are reported as items.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchDeviceRoot.h"
#include "mapdata/ContainerHeader.h"
#include "mapdata/RTreeIndex.h"

namespace {

constexpr int kRectangles = 100000;
constexpr int kSpan = 10000000;  // about 10 degrees in millionths

struct Item {
    Rect rect;
    uint32_t id;
};

struct Fixture {
    BenchDeviceRoot root;
    std::vector<Item> items;
    std::unique_ptr<RTreeIndex> index;

    Fixture() {
        std::mt19937 rng(110);
        std::uniform_int_distribution<int> pos(0, kSpan);
        std::uniform_int_distribution<int> size(0, 2000);
        index = std::make_unique<RTreeIndex>("gps", ".log1", kGpsLogIndexMagic, 0x60000, 0x60400);
        index->SetFolder("");
        if (index->Open(true, nullptr, 0x40000) != 0) std::abort();
        index->SetWriteThrough(false);
        for (int i = 0; i < kRectangles; ++i) {
            const int x = pos(rng);
            const int y = pos(rng);
            const Item item{Rect{x, y, x + size(rng), y + size(rng)}, uint32_t(i)};
            if (index->Insert(item.id, 0, item.rect) != 0) std::abort();
            items.push_back(item);
        }
        index->SetWriteThrough(true);
    }
    // The index file closes before the root goes.
    ~Fixture() { index.reset(); }
};

Fixture& Shared() {
    static Fixture fixture;
    return fixture;
}

std::vector<Rect> Queries(int side) {
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> pos(0, kSpan - side);
    std::vector<Rect> queries;
    for (int i = 0; i < 1024; ++i) {
        const int x = pos(rng);
        const int y = pos(rng);
        queries.push_back(Rect{x, y, x + side, y + side});
    }
    return queries;
}

void Count(int64_t, uint32_t, int32_t, int32_t, int32_t, int32_t, void* user) {
    ++*static_cast<int64_t*>(user);
}

// Query side in millionths of a degree: 10000 is about a kilometre.
void BM_IndexSearch(benchmark::State& state) {
    Fixture& f = Shared();
    const std::vector<Rect> queries = Queries(int(state.range(0)));
    size_t q = 0;
    int64_t found = 0;
    for (auto _ : state) {
        f.index->Search(queries[q++ % queries.size()], 1u, Count, &found);
    }
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(state.iterations());
    state.counters["pages"] = f.index->PagesVisited();
    state.counters["height"] = f.index->Height();
}
BENCHMARK(BM_IndexSearch)->Arg(10000)->Arg(100000)->Arg(1000000);

void BM_LinearScan(benchmark::State& state) {
    Fixture& f = Shared();
    const std::vector<Rect> queries = Queries(int(state.range(0)));
    size_t q = 0;
    int64_t found = 0;
    for (auto _ : state) {
        const Rect& query = queries[q++ % queries.size()];
        for (const Item& item : f.items) {
            if (item.rect.Intersects(query)) Count(item.id, 0, 0, 0, 0, 0, &found);
        }
    }
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LinearScan)->Arg(10000)->Arg(100000)->Arg(1000000);

}  // namespace
