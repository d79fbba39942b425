// Routing graph blocks through the block cache, stored and zlib: cold loads
// (a budget of 12 blocks walked round-robin over 64, so every access reads
// the file and evicts) against plain reads into a vector, and warm lookups
// against a std::unordered_map of the same unpacked blocks. Answers are
// compared first; the ratios are printed at the end.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "RatioReporter.h"
#include "bench/BenchDeviceRoot.h"
#include "routing/GraphBlockCache.h"
#include "routing/GraphFile.h"
#include "tools/GraphFileWriter.h"

namespace {

// Builds two graph files of the same shape with random contents, reads them through a
// GraphBlockCache, and times that against two peers. All benchmarks share one fixture, made on
// first use, which holds the file paths and an in-memory copy of every block. Each cache benchmark
// makes its own cache, compares all the blocks it will use with that copy, and only then enters
// its timed loop. The main function runs the benchmarks through a reporter and afterwards prints
// the ratios by benchmark name.
constexpr uint32_t kBlocks = 64;
constexpr size_t kFirstBytes = 6000;
constexpr size_t kSecondBytes = 3000;
constexpr uint32_t kGraph[2] = {1, 2};  // stored, zlib

// The number has six bits (16 to 21) below the graph id, so kBlocks can't exceed 64: number 64
// would carry into the graph bits. Graph 2, block 5 gives 0x800000 | 0x50000 = 0x850000.
uint32_t Key(uint32_t graph, uint32_t number) { return graph << 22 | number << 16; }

struct Fixture {
    BenchDeviceRoot root;
    std::string path[2];
    // The unpacked blocks (both parts) by key, the peer's store.
    std::unordered_map<uint32_t, std::vector<uint8_t>> blocks;
};

// The fixture is allocated once and never deleted, so references to it stay valid until the
// process ends. The fixed seed gives the same file contents on every run.
Fixture& Shared() {
    static Fixture* f = [] {
        auto* f = new Fixture;
        std::mt19937 rng(17);
        // Words from a small table: compresses to about half, as packed
        // records of a road network do.
        std::vector<uint8_t> table(64);
        for (uint8_t& b : table) b = static_cast<uint8_t>(rng());
        for (int m = 0; m < 2; ++m) {
            GraphFileOptions options;
            options.graphId = kGraph[m];
            options.method = m == 0 ? kGraphMethodStored : kGraphMethodZlib;
            std::vector<GraphWriterBlock> blocks;
            for (uint32_t b = 0; b < kBlocks; ++b) {
                std::vector<uint8_t> whole(kFirstBytes + kSecondBytes, 0);
                // The first four bytes stay zero because the cache keeps its state word there;
                // SameBlock skips them too.
                for (size_t i = 4; i < whole.size(); ++i) whole[i] = table[rng() % 64];
                f->blocks[Key(kGraph[m], b)] = whole;
                GraphWriterBlock w;
                w.number = b;
                w.first.assign(whole.begin(), whole.begin() + kFirstBytes);
                w.second.assign(whole.begin() + kFirstBytes, whole.end());
                blocks.push_back(std::move(w));
            }
            f->path[m] = "\\d" + std::to_string(kGraph[m]) + ".g";
            if (!SaveGraphFile(f->path[m], options, blocks)) std::abort();
        }
        return f;
    }();
    return *f;
}

std::unique_ptr<GraphBlockCache> MakeCache(int64_t budget) {
    Fixture& f = Shared();
    auto cache = std::make_unique<GraphBlockCache>(budget);
    GraphBlockCache::GraphFiles files;
    for (int m = 0; m < 2; ++m) {
        auto file = std::make_unique<GraphDataFile>();
        if (file->Open(f.path[m]) != 0) std::abort();
        files.emplace(kGraph[m], std::move(file));
    }
    cache->SetGraphFiles(files);
    return cache;
}

// Whether the cache's block equals the peer's (the state word aside).
bool SameBlock(const BlockView& view, const std::vector<uint8_t>& expected) {
    return view.Block() != nullptr && view.BlockBytes() == expected.size() &&
           std::memcmp(view.Block() + 4, expected.data() + 4, expected.size() - 4) == 0;
}

void CacheColdLoads(benchmark::State& state) {
    const int m = static_cast<int>(state.range(0));
    Fixture& f = Shared();
    // 12 * 9000 + 1 = 108001 bytes, against 576000 for the 64 blocks of one graph.
    auto cache = MakeCache(12 * (kFirstBytes + kSecondBytes) + 1);
    for (uint32_t b = 0; b < kBlocks; ++b) {
        if (!SameBlock(cache->GetBlock(Key(kGraph[m], b)), f.blocks[Key(kGraph[m], b)])) {
            state.SkipWithError("the cache's block differs from the file's");
            return;
        }
    }
    uint32_t b = 0;
    for (auto _ : state) {
        // The view is destroyed at the end of each pass, so no earlier block is still held by this
        // loop when the next one is requested.
        BlockView view = cache->GetBlock(Key(kGraph[m], b));
        benchmark::DoNotOptimize(view.Block());
        b = (b + 1) % kBlocks;
    }
    state.SetItemsProcessed(state.iterations());
    // This is the cache that also served the comparison pass above, not a fresh one.
    state.counters["evictions"] = cache->GetStatistics().blockEvictions;
}
BENCHMARK(CacheColdLoads)->ArgName("zlib")->Arg(0)->Arg(1);

void PlainReads(benchmark::State& state) {
    const int m = static_cast<int>(state.range(0));
    Fixture& f = Shared();
    GraphDataFile file;
    if (file.Open(f.path[m]) != 0) std::abort();
    std::vector<uint8_t> buffer(kFirstBytes + kSecondBytes);
    int i = 0;
    for (auto _ : state) {
        // Blocks are addressed here by their position in the file, which needs no key; the buffer
        // has room for both parts.
        if (file.ReadBlock(i, buffer.data(), 3) != 0) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(buffer.data());
        i = (i + 1) % static_cast<int>(kBlocks);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(PlainReads)->ArgName("zlib")->Arg(0)->Arg(1);

// The fixed seed hands both lookup benchmarks the same 4096 keys in the same order, about 32 for
// each of the 128 blocks.
std::vector<uint32_t> RandomKeys() {
    std::mt19937 rng(3);
    std::vector<uint32_t> keys(4096);
    for (uint32_t& k : keys) k = Key(kGraph[rng() % 2], rng() % kBlocks);
    return keys;
}

void CacheWarmLookups(benchmark::State& state) {
    Fixture& f = Shared();
    auto cache = MakeCache(0);
    const std::vector<uint32_t> keys = RandomKeys();
    // This pass requests all 128 blocks before timing starts, which keeps their first loads out of
    // the loop.
    for (const auto& [key, bytes] : f.blocks) {
        if (!SameBlock(cache->GetBlock(key), bytes)) {
            state.SkipWithError("the cache's block differs from the map's");
            return;
        }
    }
    size_t k = 0;
    uint64_t sum = 0;
    for (auto _ : state) {
        BlockView view = cache->GetBlock(keys[k++ % keys.size()]);
        // Reading a byte of the block makes both lookup loops touch the data itself, and the sum
        // keeps the compiler from dropping the work.
        sum += view.Block()[100];
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
    state.counters["loads"] = cache->GetStatistics().blockLoads;
}
BENCHMARK(CacheWarmLookups);

void UnorderedMapLookups(benchmark::State& state) {
    Fixture& f = Shared();
    const std::vector<uint32_t> keys = RandomKeys();
    size_t k = 0;
    uint64_t sum = 0;
    for (auto _ : state) {
        // The result needs no check against end(), since RandomKeys draws only from graphs and
        // numbers that Shared has stored.
        const auto it = f.blocks.find(keys[k++ % keys.size()]);
        sum += it->second[100];
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(UnorderedMapLookups);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The names must match the registered ones: function name, then ArgName and Arg, so zlib:0 is
    // the stored file and zlib:1 the compressed one. Renaming a benchmark means changing its
    // string here.
    reporter.PrintRatio("CacheColdLoads/zlib:0", "PlainReads/zlib:0");
    reporter.PrintRatio("CacheColdLoads/zlib:1", "PlainReads/zlib:1");
    reporter.PrintRatio("CacheWarmLookups", "UnorderedMapLookups");
    benchmark::Shutdown();
    return 0;
}
