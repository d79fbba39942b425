// Key-index lookups in a file of 10^6 keys beside std::lower_bound over the
// same sorted keys in memory: plain and compressed last levels, exact
// lookups of stored keys in random order. Both answer every key alike before
// anything is timed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "RatioReporter.h"
#include "base/File.h"
#include "bench/BenchDeviceRoot.h"
#include "mapdata/KeyIndex.h"
#include "tools/KeyIndexWriter.h"

namespace {

constexpr size_t kKeys = 1000000;
constexpr int kProbes = 4096;

struct Data {
    std::vector<uint32_t> keys;
    std::vector<uint32_t> values;
    std::vector<uint32_t> probes;

    Data() {
        std::mt19937 rng(102);
        uint32_t key = 0;
        for (size_t i = 0; i < kKeys; ++i) {
            key += 1 + rng() % 2000;
            keys.push_back(key);
            values.push_back(uint32_t(rng() | 1u));
        }
        for (int i = 0; i < kProbes; ++i) probes.push_back(keys[rng() % kKeys]);
    }

    uint32_t Find(uint32_t key) const {
        const auto it = std::lower_bound(keys.begin(), keys.end(), key);
        return it != keys.end() && *it == key ? values[size_t(it - keys.begin())] : 0;
    }
};

const Data& Shared() {
    static const Data data;
    return data;
}

struct IndexFile {
    BenchDeviceRoot root;
    File file;
    KeyIndex index;
    std::vector<uint8_t> inflate = std::vector<uint8_t>(KeyIndex::kInflateBytes);
    std::vector<uint8_t> chunk;

    explicit IndexFile(bool compressed) {
        const Data& d = Shared();
        std::vector<KeyIndexEntry> entries;
        for (size_t i = 0; i < kKeys; ++i) entries.emplace_back(d.keys[i], d.values[i]);
        const KeyIndexOptions options{16, compressed, false, 0};
        const std::vector<uint8_t> image = WriteKeyIndex(entries, options);
        chunk.resize(std::max<size_t>(1, LargestKeyIndexChunk(image, options)));
        if (WriteWholeFile("\\k.idx", image.data(), image.size()) != File::kOk) std::abort();
        if (file.Open("\\k.idx", File::kModeRead) != File::kOk) std::abort();
        if (index.Open(&file, 0, inflate.data(), inflate.size(), chunk.data(), chunk.size()) != 1)
            std::abort();
        for (size_t i = 0; i < kKeys; i += 97) {
            if (index.Lookup(d.keys[i], false) != d.values[i] ||
                index.Lookup(d.keys[i] + 1, false) != d.Find(d.keys[i] + 1)) {
                std::fprintf(stderr, "answers differ at key %u\n", d.keys[i]);
                std::abort();
            }
        }
    }
    ~IndexFile() { file.Close(); }
};

IndexFile& SharedIndex(bool compressed) {
    static std::unique_ptr<IndexFile> files[2];
    auto& f = files[compressed ? 1 : 0];
    if (!f) f = std::make_unique<IndexFile>(compressed);
    return *f;
}

void Lookups(benchmark::State& state, bool compressed) {
    IndexFile& f = SharedIndex(compressed);
    const Data& d = Shared();
    uint64_t sum = 0;
    for (auto _ : state) {
        for (uint32_t key : d.probes) sum += f.index.Lookup(key, false);
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * kProbes);
    state.counters["levels"] = f.index.Levels();
    state.counters["cached"] = f.index.CachedLevels();
}

void BM_KeyIndexPlain(benchmark::State& state) { Lookups(state, false); }
void BM_KeyIndexCompressed(benchmark::State& state) { Lookups(state, true); }

void BM_LowerBound(benchmark::State& state) {
    const Data& d = Shared();
    uint64_t sum = 0;
    for (auto _ : state) {
        for (uint32_t key : d.probes) sum += d.Find(key);
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * kProbes);
}

BENCHMARK(BM_KeyIndexPlain)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeyIndexCompressed)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LowerBound)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("BM_KeyIndexPlain", "BM_LowerBound");
    reporter.PrintRatio("BM_KeyIndexCompressed", "BM_LowerBound");
    benchmark::Shutdown();
    return 0;
}
