// Decoding of map object blocks in objects per second, and tree searches
// over a container's blocks. Blocks hold 256 road-like objects of four
// attribute columns and a polyline of 2 to 16 points each, as a layer of
// streets does.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "base/SlotCache.h"
#include "mapdata/ObjectBlock.h"
#include "mapdata/ObjectContainer.h"
#include "mapdata/TreeContainer.h"
#include "tools/ObjectContainerWriter.h"
#include "tools/TreeContainerWriter.h"

namespace {

// Streets() builds one synthetic container image in memory and both benchmarks share it. The
// decode benchmark unpacks its blocks into `buffers`, and the search benchmark builds a tree from
// `leaves`, which were recorded while the blocks were written.
struct Fixture {
    std::vector<uint8_t> file;
    ObjectContainer container;
    std::vector<std::vector<uint8_t>> buffers;
    std::vector<TreeLeafEntry> leaves;
    uint64_t objects = 0;
};

// Built on the first call and kept until the process ends. The fixed seed gives every run the same
// data.
Fixture& Streets() {
    static Fixture* f = [] {
        auto* f = new Fixture;
        ObjectContainerOptions o;
        o.sizeUnit = 16;
        o.groupSize = 16;
        o.columns = {{"", 5, kColumnGamma, false, {}},
                     {"id_nazwy", 24, kColumnSignedDelta, false, {}},
                     {"speed", 8, kColumnGamma, true, {30, 50, 70, 90, 110, 130}},
                     {"oneway", 1, kColumnBit, false, {}}};
        ObjectContainerWriter writer(o);
        std::mt19937 rng(42);
        for (int b = 0; b < 200; ++b) {
            const int32_t cx = static_cast<int32_t>(rng() % 1000000),
                          cy = static_cast<int32_t>(rng() % 1000000);
            std::vector<WrittenObject> objects(256);
            uint32_t name = rng() % 100000;
            for (WrittenObject& obj : objects) {
                // Steps of 0 to 39 keep the ids ascending within a block, so the differences stay
                // small. The largest possible id, 99999 + 256 * 39 = 109983, fits the column's 24
                // bits.
                name += rng() % 40;
                static const uint32_t kSpeeds[] = {30, 50, 70, 90};
                obj.values = {static_cast<uint32_t>(rng() % 12), name, kSpeeds[rng() % 4],
                              static_cast<uint32_t>(rng() % 2)};
                obj.geometry.type = 2;
                int32_t x = cx + static_cast<int32_t>(rng() % 4000),
                        y = cy + static_cast<int32_t>(rng() % 4000);
                // rng() % 15 gives 0 to 14, hence 2 to 16 points, each at most 100 units per axis
                // from the one before.
                for (int p = 0, n = 2 + static_cast<int>(rng() % 15); p < n; ++p) {
                    x += static_cast<int32_t>(rng() % 200) - 100;
                    y += static_cast<int32_t>(rng() % 200) - 100;
                    obj.geometry.points.emplace_back(x, y);
                }
            }
            const uint32_t block = writer.AddBlock(objects);
            // Block numbers start at 1, so 0 can only mean that no block was made.
            if (block == 0) std::abort();  // the fixture no longer forms blocks
            f->leaves.push_back({writer.BlockBounds(block), block, writer.BlockTypeMask(block), 0});
            f->objects += objects.size();
        }
        f->file = writer.Finish();
        f->container.OpenImage(f->file.data(), f->file.size());
        // Buffers are sized here so that the timed loop allocates none; block b decodes into
        // buffers[b - 1].
        for (uint32_t b = 1; b <= f->container.BlockCount(); ++b) {
            f->buffers.emplace_back(static_cast<size_t>(f->container.GetBlockSize(b)));
        }
        return f;
    }();
    return *f;
}

void BM_DecodeBlocks(benchmark::State& state) {
    Fixture& f = Streets();
    for (auto _ : state) {
        for (uint32_t b = 1; b <= f.container.BlockCount(); ++b) {
            std::vector<uint8_t>& out = f.buffers[b - 1];
            if (f.container.DecodeBlock(b, out.data(), out.size()) != 0)
                state.SkipWithError("decode failed");
            benchmark::DoNotOptimize(out.data());
        }
    }
    // The library multiplies this count by the iterations before dividing by time: 51200 objects
    // over 10 iterations in 0.5 s make 1024000 per second.
    state.counters["objects/s"] = benchmark::Counter(static_cast<double>(f.objects),
                                                     benchmark::Counter::kIsIterationInvariantRate);
    // Counts the encoded image, not the decoded output.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.file.size()));
}
BENCHMARK(BM_DecodeBlocks)->Unit(benchmark::kMillisecond);

void BM_TreeSearchFromCache(benchmark::State& state) {
    Fixture& f = Streets();
    static const std::vector<uint8_t> tree = WriteTreeContainer(f.leaves);
    // Declared before the container that points to it, so it is destroyed after it.
    SlotCache cache(256 * 512, 512);
    TreeContainer t(0, 0, &cache);
    t.OpenImage(tree.data(), tree.size());
    std::mt19937 rng(7);
    uint64_t hits = 0;
    for (auto _ : state) {
        const int32_t x = static_cast<int32_t>(rng() % 1000000),
                      y = static_cast<int32_t>(rng() % 1000000);
        // The window spans a twentieth of the coordinate range per axis, so with 200 blocks many
        // searches hit few or none. The lambda captures nothing and counts through the user
        // pointer.
        t.Search(
            Rect{x, y, x + 50000, y + 50000}, ~0u,
            [](uint32_t, uint32_t, void* user) { ++*static_cast<uint64_t*>(user); }, &hits);
    }
    benchmark::DoNotOptimize(hits);
}
BENCHMARK(BM_TreeSearchFromCache);

}  // namespace
