// The main loop runs the timer queue at every step: a step with nothing due
// must cost next to nothing, and each fired timer one heap pop and one map
// look-up.

#include <benchmark/benchmark.h>

#include <vector>

#include "base/TimerQueue.h"
#include "platform/clock.h"

namespace {

struct Counter : TimerClient {
    void OnTimer() override { ++fired; }
    long fired = 0;
};

// Many timers, none of them due.
void BM_DispatchNothingDue(benchmark::State& state) {
    platform::ManualClock clock(1000);
    platform::ScopedClock scoped(clock);
    TimerQueue queue;
    std::vector<Counter> clients(size_t(state.range(0)));
    for (auto& c : clients) queue.Start(&c, 60000);
    for (auto _ : state) queue.Dispatch();
}
BENCHMARK(BM_DispatchNothingDue)->Arg(10)->Arg(100)->Arg(1000);

// Every timer fires at every step and is re-armed.
void BM_DispatchAllDue(benchmark::State& state) {
    platform::ManualClock clock(1000);
    platform::ScopedClock scoped(clock);
    TimerQueue queue;
    std::vector<Counter> clients(size_t(state.range(0)));
    for (auto& c : clients) queue.Start(&c, 10);
    for (auto _ : state) {
        clock.Advance(11);
        queue.Dispatch();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DispatchAllDue)->Arg(10)->Arg(100)->Arg(1000);

}  // namespace
