// Projecting map points to the screen with the flat view: the per-point cost
// of every frame's geometry.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "mapdata/CoordinateSystem.h"
#include "maprender/ViewTransform2D.h"

namespace {

constexpr int kPoints = 100000;

void BM_WorldToScreen(benchmark::State& state) {
    UnitCoordinateSystem cs(100000);
    ViewTransform2D view;
    view.SetCoordinateSystem(&cs);
    view.SetScreenSize(800, 480);
    view.SetScale(2000);
    view.SetRotation(static_cast<int32_t>(state.range(0)));
    view.SetCentre(7.42, 43.73);  // every setter ends with Update

    // Points spread over a little more than the visible area.
    const Rect& r = view.VisibleRect();
    std::mt19937 rng(42);
    std::uniform_int_distribution<int32_t> ux(r.x0 - (r.x1 - r.x0) / 4, r.x1 + (r.x1 - r.x0) / 4);
    std::uniform_int_distribution<int32_t> uy(r.y0 - (r.y1 - r.y0) / 4, r.y1 + (r.y1 - r.y0) / 4);
    std::vector<int32_t> points(2 * kPoints);
    for (int i = 0; i < kPoints; ++i) {
        points[2 * i] = ux(rng);
        points[2 * i + 1] = uy(rng);
    }
    std::vector<int32_t> screen(2 * kPoints);

    for (auto _ : state) {
        for (int i = 0; i < kPoints; ++i) {
            view.WorldToScreen(points[2 * i], points[2 * i + 1], screen[2 * i], screen[2 * i + 1]);
        }
        benchmark::DoNotOptimize(screen.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
    state.SetLabel("points");
}

BENCHMARK(BM_WorldToScreen)->Arg(0)->Arg(37)->Unit(benchmark::kMicrosecond);

}  // namespace
