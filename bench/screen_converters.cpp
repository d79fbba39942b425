// Frames per second of the screen converters on a 640x480 frame, beside a
// plain memcpy of the same frame as the floor to compare against.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "graphics/ScreenConverters.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

std::vector<uint32_t> Frame() {
    std::vector<uint32_t> f(kWidth * kHeight);
    for (size_t i = 0; i < f.size(); ++i) f[i] = static_cast<uint32_t>(i * 2654435761u);
    return f;
}

void Fps(benchmark::State& state) {
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_Memcpy32(benchmark::State& state) {
    const auto src = Frame();
    std::vector<uint32_t> dst(src.size());
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), src.size() * 4);
        benchmark::ClobberMemory();
    }
    Fps(state);
}

void BM_BlitToScreen16(benchmark::State& state) {
    const auto src = Frame();
    std::vector<uint16_t> dst(src.size());
    for (auto _ : state) {
        BlitToScreen16(dst.data(), 0, 0, kWidth, src.data(), 0, 0, kWidth, kWidth, kHeight);
        benchmark::ClobberMemory();
    }
    Fps(state);
}

void BM_BlitToScreen16Dimmed(benchmark::State& state) {
    const auto src = Frame();
    std::vector<uint16_t> dst(src.size());
    for (auto _ : state) {
        BlitToScreen16Dimmed(dst.data(), 0, 0, kWidth, src.data(), 0, 0, kWidth, kWidth, kHeight,
                             1);
        benchmark::ClobberMemory();
    }
    Fps(state);
}

void BM_BlitToScreen32(benchmark::State& state) {
    const auto src = Frame();
    std::vector<uint32_t> dst(src.size());
    for (auto _ : state) {
        BlitToScreen32(dst.data(), 0, 0, kWidth, src.data(), 0, 0, kWidth, kWidth, kHeight);
        benchmark::ClobberMemory();
    }
    Fps(state);
}

void BM_BlitToScreen32Dimmed(benchmark::State& state) {
    const auto src = Frame();
    std::vector<uint32_t> dst(src.size());
    for (auto _ : state) {
        BlitToScreen32Dimmed(dst.data(), 0, 0, kWidth, src.data(), 0, 0, kWidth, kWidth, kHeight,
                             1);
        benchmark::ClobberMemory();
    }
    Fps(state);
}

}  // namespace

BENCHMARK(BM_Memcpy32);
BENCHMARK(BM_BlitToScreen16);
BENCHMARK(BM_BlitToScreen16Dimmed);
BENCHMARK(BM_BlitToScreen32);
BENCHMARK(BM_BlitToScreen32Dimmed);
