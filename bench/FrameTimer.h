// Times whole frames of a drawing benchmark: nanoseconds per frame over the
// benchmark's iterations, with a frames/s counter. A benchmark whose answers
// disagree with its peer's is skipped with `disagreement` and answers 0.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>

template <typename Draw>
double TimeFrames(benchmark::State& state, bool agree, const char* disagreement, Draw draw) {
    if (!agree) {
        state.SkipWithError(disagreement);
        return 0;
    }
    std::chrono::nanoseconds total{0};
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        draw();
        total += std::chrono::steady_clock::now() - start;
        benchmark::ClobberMemory();
    }
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    return static_cast<double>(total.count()) / static_cast<double>(state.iterations());
}
