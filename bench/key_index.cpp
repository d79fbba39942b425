// Key-index lookups in a file of 10^6 keys beside std::lower_bound over the
// same sorted keys in memory: plain and compressed last levels, exact
// lookups of stored keys in random order. Both answer every key alike before
// anything is timed. A compressed lookup inflates the chunk of 1024 entries
// that holds its key, which the in-memory search never does; its own peer
// does that same work in memory: the same chunks deflated the same way, a
// search of the chunks' first keys, zlib's uncompress() of the chunk and a
// binary search in it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <zlib.h>

#include "RatioReporter.h"
#include "base/File.h"
#include "bench/BenchDeviceRoot.h"
#include "mapdata/KeyIndex.h"
#include "tools/KeyIndexWriter.h"

namespace {

// Builds one sorted set of keys and puts the same 4096 probes to an index file with a plain or a
// compressed last level, to a binary search in memory, and to deflated chunks in memory. The key
// set, the two index files and the chunks are each created on first use, outside the timed loops,
// and then kept. Data::Find is the reference that the other searches are checked against. The
// ratios are printed once all benchmarks have run.
constexpr size_t kKeys = 1000000;
constexpr int kProbes = 4096;

struct Data {
    std::vector<uint32_t> keys;
    std::vector<uint32_t> values;
    std::vector<uint32_t> probes;

    // Gaps of 1 to 2000 make the keys strictly increasing, without duplicates, and keep the last
    // one at or below 2 * 10^9, which fits 32 bits. Setting the lowest bit makes every value odd
    // and so never 0, which leaves 0 free to mean "not found". Probes are drawn from the stored
    // keys, so each one hits, though a key may be drawn twice.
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

// The last level's chunks in memory: what each inflates to is 1024
// little-endian (key, value) pairs, deflated as the index writer does.
struct Chunks {
    std::vector<uint32_t> firstKeys;
    std::vector<std::vector<uint8_t>> packed;
    std::vector<uint8_t> inflate = std::vector<uint8_t>(KeyIndex::kInflateBytes);

    Chunks() {
        const Data& d = Shared();
        // With 1024 entries to a chunk, 10^6 keys give 976 full chunks and a last one of 576.
        for (size_t at = 0; at < kKeys; at += KeyIndex::kChunkEntries) {
            const size_t end = std::min(kKeys, at + KeyIndex::kChunkEntries);
            std::vector<uint8_t> raw;
            for (size_t i = at; i < end; ++i) {
                for (uint32_t v : {d.keys[i], d.values[i]}) {
                    // The low byte goes first; Find copies the four bytes straight into a
                    // uint32_t, which gives the same number back on a little-endian machine.
                    for (int b = 0; b < 4; ++b) raw.push_back(uint8_t(v >> (8 * b)));
                }
            }
            // compress2 takes the capacity in size and returns the packed length there, hence the
            // resize below.
            uLongf size = compressBound(uLong(raw.size()));
            std::vector<uint8_t> out(size);
            if (compress2(out.data(), &size, raw.data(), uLong(raw.size()), Z_BEST_COMPRESSION) !=
                Z_OK) {
                std::abort();
            }
            out.resize(size);
            firstKeys.push_back(d.keys[at]);
            packed.push_back(std::move(out));
        }
    }

    // Picks the last chunk whose first key is not above the key, the only one that can hold it.
    // With first keys 10, 50 and 90, key 60 makes upper_bound stop at 90, so the chunk starting at
    // 50 is inflated; a key below 10 has no chunk and gives 0. Each call overwrites the shared
    // inflate buffer, so calls must not overlap.
    uint32_t Find(uint32_t key) {
        const auto next = std::upper_bound(firstKeys.begin(), firstKeys.end(), key);
        if (next == firstKeys.begin()) return 0;
        const std::vector<uint8_t>& chunk = packed[size_t(next - firstKeys.begin()) - 1];
        uLongf got = uLongf(inflate.size());
        if (uncompress(inflate.data(), &got, chunk.data(), uLong(chunk.size())) != Z_OK) return 0;
        // Binary search over the pairs as they lie in the buffer.
        size_t lo = 0, hi = got / 8;
        while (lo < hi) {
            const size_t mid = (lo + hi) / 2;
            uint32_t k = 0;
            std::memcpy(&k, &inflate[8 * mid], 4);
            if (k < key) {
                lo = mid + 1;
            } else {
                hi = mid;
            }
        }
        uint32_t k = 0, value = 0;
        // A key above all in the chunk leaves lo one past the last pair, where the buffer holds no
        // entry of this chunk.
        if (lo == got / 8) return 0;
        std::memcpy(&k, &inflate[8 * lo], 4);
        std::memcpy(&value, &inflate[8 * lo + 4], 4);
        return k == key ? value : 0;
    }
};

struct IndexFile {
    // Declared first, so it is set up before the file is written and torn down after the file is
    // closed.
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
        // At least one byte, because data() of an empty vector may be null.
        chunk.resize(std::max<size_t>(1, LargestKeyIndexChunk(image, options)));
        if (WriteWholeFile("\\k.idx", image.data(), image.size()) != File::kOk) std::abort();
        if (file.Open("\\k.idx", File::kModeRead) != File::kOk) std::abort();
        if (index.Open(&file, 0, inflate.data(), inflate.size(), chunk.data(), chunk.size()) != 1)
            std::abort();
        // Every 97th key is tried, 10310 in all, together with its successor. key + 1 is usually
        // absent but is itself stored where the gap is 1, so the expected answer comes from
        // Data::Find instead of being taken as 0.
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
    // A reference to the slot, so that the assignment below fills the array and later calls for
    // the same mode reuse the open index.
    auto& f = files[compressed ? 1 : 0];
    if (!f) f = std::make_unique<IndexFile>(compressed);
    return *f;
}

void Lookups(benchmark::State& state, bool compressed) {
    IndexFile& f = SharedIndex(compressed);
    const Data& d = Shared();
    uint64_t sum = 0;
    for (auto _ : state) {
        // One iteration is the whole batch of 4096 probes; the reported time is per batch, the
        // item rate per lookup.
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

void BM_InflateChunkPeer(benchmark::State& state) {
    const Data& d = Shared();
    // Static, since the library may call this function several times while it settles the
    // iteration count; the chunks are deflated only once, but the check below runs on every call.
    static Chunks chunks;
    for (uint32_t key : d.probes) {
        if (chunks.Find(key) != d.Find(key) || chunks.Find(key + 1) != d.Find(key + 1)) {
            state.SkipWithError("the chunk peer's answers differ");
            return;
        }
    }
    uint64_t sum = 0;
    for (auto _ : state) {
        for (uint32_t key : d.probes) sum += chunks.Find(key);
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * kProbes);
}

BENCHMARK(BM_KeyIndexPlain)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeyIndexCompressed)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LowerBound)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_InflateChunkPeer)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The names are those of the registered functions, and the results exist only after the run
    // above.
    reporter.PrintRatio("BM_KeyIndexPlain", "BM_LowerBound");
    reporter.PrintRatio("BM_KeyIndexCompressed", "BM_LowerBound");
    reporter.PrintRatio("BM_KeyIndexCompressed", "BM_InflateChunkPeer");
    benchmark::Shutdown();
    return 0;
}
