// Allocation and release of large buffers through the growing virtual-memory
// arena ("mmap-grow,2") against the general heap, for 8 KiB to 1 MiB.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "base/AllocatorRegistry.h"

namespace {

// Writes one byte per page, as filling a buffer would: both strategies pay
// for the pages they hand out.
void Touch(char* p, std::size_t n) {
    for (std::size_t i = 0; i < n; i += 4096) p[i] = 1;
    p[n - 1] = 1;
}

// One buffer at a time: what a bitmap created and destroyed per frame costs.
void BM_MmapGrowSingle(benchmark::State& state) {
    Allocator* a = AllocatorRegistry::Instance().GetAllocator("mmap-grow,2");
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    for (auto _ : state) {
        char* p = static_cast<char*>(a->Allocate(n));
        Touch(p, n);
        benchmark::DoNotOptimize(p);
        a->Free(p);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * n));
}

void BM_NewDeleteSingle(benchmark::State& state) {
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    for (auto _ : state) {
        char* p = new char[n];
        Touch(p, n);
        benchmark::DoNotOptimize(p);
        delete[] p;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * n));
}

// Sixteen buffers live at once, freed in an interleaved order, so that the
// arena has holes to fill and regions to give back.
constexpr int kLive = 16;

void BM_MmapGrowBatch(benchmark::State& state) {
    Allocator* a = AllocatorRegistry::Instance().GetAllocator("mmap-grow,2");
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    std::vector<char*> live(kLive);
    for (auto _ : state) {
        for (auto& p : live) {
            p = static_cast<char*>(a->Allocate(n));
            Touch(p, n);
        }
        for (int i = 0; i < kLive; i += 2) a->Free(live[i]);
        for (int i = 1; i < kLive; i += 2) a->Free(live[i]);
    }
    state.SetItemsProcessed(state.iterations() * kLive);
}

void BM_NewDeleteBatch(benchmark::State& state) {
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    std::vector<char*> live(kLive);
    for (auto _ : state) {
        for (auto& p : live) {
            p = new char[n];
            Touch(p, n);
            benchmark::DoNotOptimize(p);
        }
        for (int i = 0; i < kLive; i += 2) delete[] live[i];
        for (int i = 1; i < kLive; i += 2) delete[] live[i];
    }
    state.SetItemsProcessed(state.iterations() * kLive);
}

}  // namespace

BENCHMARK(BM_MmapGrowSingle)->RangeMultiplier(4)->Range(8 << 10, 1 << 20);
BENCHMARK(BM_NewDeleteSingle)->RangeMultiplier(4)->Range(8 << 10, 1 << 20);
BENCHMARK(BM_MmapGrowBatch)->RangeMultiplier(4)->Range(8 << 10, 1 << 20);
BENCHMARK(BM_NewDeleteBatch)->RangeMultiplier(4)->Range(8 << 10, 1 << 20);
