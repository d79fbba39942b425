// Decoding speed of the integer codes, which run once per number of every
// decoded map object, and of a name index prefix lookup.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "mapdata/BitReader.h"
#include "mapdata/BitWriter.h"
#include "mapdata/CodeTable.h"
#include "mapdata/NameIndex.h"
#include "tools/NameIndexWriter.h"

namespace {

// Times three kinds of read from data prepared before the timed loop: numbers in the integer
// codes, fixed 13-bit fields, and prefix lookups in a name index of random names. The two number
// benchmarks encode 4096 values once and decode the whole buffer in every iteration, so their item
// rate is numbers decoded per second. Fixed seeds give each run the same input.
constexpr int kValues = 4096;

// Small values dominate map records: mostly below 1000, a few large.
std::vector<uint64_t> SampleValues() {
    std::mt19937_64 rng(42);
    std::geometric_distribution<uint64_t> small(0.01);
    std::vector<uint64_t> values(kValues);
    // Each 64th value is a 64-bit draw shifted down to below 2^44; the others follow a geometric
    // distribution whose mean is 99.
    for (int i = 0; i < kValues; ++i) values[i] = i % 64 == 0 ? rng() >> 20 : small(rng);
    return values;
}

void DecodeCode(benchmark::State& state) {
    const int code = static_cast<int>(state.range(0));
    BitWriter writer;
    for (uint64_t v : SampleValues()) CodeTable[code].Encode(v, writer);
    for (auto _ : state) {
        // A new reader in each iteration starts again at the first bit of the buffer.
        BitReader reader(writer.Bytes().data(), writer.Bytes().size());
        uint64_t sum = 0;
        for (int i = 0; i < kValues; ++i) sum += CodeTable[code].Decode(reader);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kValues);
}
BENCHMARK(DecodeCode)->DenseRange(1, 5)->ArgName("code");

void ReadFixedFields(benchmark::State& state) {
    BitWriter writer;
    for (int i = 0; i < kValues; ++i) writer.WriteBits(13, static_cast<uint64_t>(i) * 7919);
    for (auto _ : state) {
        BitReader reader(writer.Bytes().data(), writer.Bytes().size());
        // 32 bits are enough: 4096 fields of at most 8191 add up to 33550336.
        uint32_t sum = 0;
        for (int i = 0; i < kValues; ++i) sum += reader.ReadBits32(13);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kValues);
}
BENCHMARK(ReadFixedFields);

// One typed letter over 20000 street-like names: the case enumLimit bounds.
void NameIndexPrefixLookup(benchmark::State& state) {
    NameIndexWriter writer(1, 50, 0);
    std::mt19937 rng(7);
    for (int i = 0; i < 20000; ++i) {
        std::string name;
        // Gives 4 to 15 letters, so no query text is longer than a name.
        const int length = 4 + static_cast<int>(rng() % 12);
        for (int k = 0; k < length; ++k) name += static_cast<char>('A' + rng() % 26);
        writer.Add(name, i);
    }
    const std::vector<uint8_t> bytes = writer.Build();
    MemoryNameIndexSource source(bytes.data(), bytes.size());
    NameIndex index;
    index.Open(&source, 0);
    std::vector<uint32_t> next, ids;
    uint32_t count = 0;
    bool complete = false;
    const std::string texts[] = {"K", "MA", "QRS", "ZZZZ"};
    size_t t = 0;
    for (auto _ : state) {
        next.clear();
        // The texts take turns, so the reported time is a mean over prefixes of one to four
        // letters.
        index.Lookup(texts[t++ % 4], &next, count, ids, complete, 12, false, false);
        benchmark::DoNotOptimize(ids.data());
    }
}
BENCHMARK(NameIndexPrefixLookup);

}  // namespace
