// Point buffers and the measurements that run once per segment of every road
// near the vehicle: appends must stay amortised constant, and a projection onto
// a segment should cost about one great-circle distance.
#include <benchmark/benchmark.h>

#include "mapdata/Geodesic.h"
#include "mapdata/GeometryMeasurements.h"
#include "mapdata/PlaneGeometry.h"
#include "mapdata/PointBuffer.h"

namespace {

void BM_PointBufferAppend(benchmark::State& state) {
    const int32_t n = int32_t(state.range(0));
    for (auto _ : state) {
        PointBuffer b(true, 0);
        for (int32_t i = 0; i < n; ++i) b.AppendPoint(i, -i);
        benchmark::DoNotOptimize(b.Data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_PointBufferAppend)->Range(16, 1 << 16);

void BM_HaversineDistance(benchmark::State& state) {
    double x = 7.41;
    for (auto _ : state) {
        benchmark::DoNotOptimize(HaversineDistance(x, 43.73, 7.43, 43.74));
        x += 1e-9;
    }
}
BENCHMARK(BM_HaversineDistance);

void BM_ProjectOnSegment(benchmark::State& state) {
    UnitCoordinateSystem cs(100000);
    int32_t px = 742300;
    for (auto _ : state) {
        int32_t qx, qy;
        benchmark::DoNotOptimize(
            ProjectOnSegment(cs, 742000, 4373000, 743000, 4373900, px, 4373400, qx, qy));
        px ^= 1;
    }
}
BENCHMARK(BM_ProjectOnSegment);

void BM_FastInverseSqrt(benchmark::State& state) {
    float x = 2.0f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(FastInverseSqrt(x));
        x += 1.0f;
    }
}
BENCHMARK(BM_FastInverseSqrt);

}  // namespace
