// A map layer query over a rectangle holding 10 000 objects: cold (every
// block read and decoded on the calling thread) and warm (every block in the
// block cache), in objects delivered per second.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/BenchDeviceRoot.h"
#include "mapdata/LayerFileSet.h"
#include "mapdata/LayerFiles.h"
#include "mapdata/MapFolderSet.h"
#include "mapdata/ObjectIdList.h"
#include "mapdata/QueryFilter.h"
#include "tools/MapSetBuilder.h"

namespace {

constexpr size_t kObjects = 10000;
constexpr int32_t kSide = 1000000;

// One map set of a single area folder, laid out once in a temporary device
// root that lives as long as the program.
struct BenchMapSet {
    BenchDeviceRoot root;
    MapFolderSet folders;
    std::unique_ptr<LayerFileSet> set;

    BenchMapSet() {
        MapSetBuilder builder("\\Trovika\\bench");
        builder.SetObjectsPerBlock(64);
        builder.AddLayer("b1", 0);
        builder.WriteArea("pol", 0, 1, GridObjects(kObjects, 0, 0, kSide));
        builder.WriteLayerConfig();
        folders.Scan(builder.Base());
        set = std::make_unique<LayerFileSet>(folders);
        set->Load();
    }
    // The layer files close before the root goes.
    ~BenchMapSet() { set.reset(); }
};

BenchMapSet& MapSet() {
    static BenchMapSet m;
    return m;
}

QueryFilter AllKinds() {
    QueryFilter f;
    f.word = -1;
    return f;
}

const Rect kAll{0, 0, kSide + 1000, kSide + 1000};

void BM_LayerQueryCold(benchmark::State& state) {
    BenchMapSet& m = MapSet();
    const QueryFilter filter = AllKinds();
    int64_t objects = 0;
    for (auto _ : state) {
        state.PauseTiming();
        m.set->Load();  // fresh, empty caches
        ObjectIdList hits;
        state.ResumeTiming();
        benchmark::DoNotOptimize(m.set->LayerAt(0)->Query(kAll, filter, hits, false));
        objects += hits.Count();
    }
    state.SetItemsProcessed(objects);
}
BENCHMARK(BM_LayerQueryCold)->Unit(benchmark::kMillisecond);

void BM_LayerQueryWarm(benchmark::State& state) {
    BenchMapSet& m = MapSet();
    const QueryFilter filter = AllKinds();
    m.set->Load();
    {
        ObjectIdList hits;
        m.set->LayerAt(0)->Query(kAll, filter, hits, false);
    }
    int64_t objects = 0;
    for (auto _ : state) {
        ObjectIdList hits;
        benchmark::DoNotOptimize(m.set->LayerAt(0)->Query(kAll, filter, hits, false));
        objects += hits.Count();
    }
    state.SetItemsProcessed(objects);
}
BENCHMARK(BM_LayerQueryWarm)->Unit(benchmark::kMillisecond);

}  // namespace
