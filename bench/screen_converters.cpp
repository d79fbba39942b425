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

// Converts the same frame into a fresh destination of Pixel elements at every
// iteration.
template <typename Pixel, typename Convert>
void ConvertFrames(benchmark::State& state, Convert convert) {
    const auto src = Frame();
    std::vector<Pixel> dst(src.size());
    for (auto _ : state) {
        convert(dst.data(), src.data());
        benchmark::ClobberMemory();
    }
    Fps(state);
}

void BM_Memcpy32(benchmark::State& state) {
    ConvertFrames<uint32_t>(
        state, [](void* d, const uint32_t* s) { std::memcpy(d, s, size_t{kWidth} * kHeight * 4); });
}

void BM_BlitToScreen16(benchmark::State& state) {
    ConvertFrames<uint16_t>(state, [](void* d, const uint32_t* s) {
        BlitToScreen16(d, 0, 0, kWidth, s, 0, 0, kWidth, kWidth, kHeight);
    });
}

void BM_BlitToScreen16Dimmed(benchmark::State& state) {
    ConvertFrames<uint16_t>(state, [](void* d, const uint32_t* s) {
        BlitToScreen16Dimmed(d, 0, 0, kWidth, s, 0, 0, kWidth, kWidth, kHeight, 1);
    });
}

void BM_BlitToScreen32(benchmark::State& state) {
    ConvertFrames<uint32_t>(state, [](void* d, const uint32_t* s) {
        BlitToScreen32(d, 0, 0, kWidth, s, 0, 0, kWidth, kWidth, kHeight);
    });
}

void BM_BlitToScreen32Dimmed(benchmark::State& state) {
    ConvertFrames<uint32_t>(state, [](void* d, const uint32_t* s) {
        BlitToScreen32Dimmed(d, 0, 0, kWidth, s, 0, 0, kWidth, kWidth, kHeight, 1);
    });
}

}  // namespace

BENCHMARK(BM_Memcpy32);
BENCHMARK(BM_BlitToScreen16);
BENCHMARK(BM_BlitToScreen16Dimmed);
BENCHMARK(BM_BlitToScreen32);
BENCHMARK(BM_BlitToScreen32Dimmed);
