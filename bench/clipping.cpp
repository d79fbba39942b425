// Clipping of frame geometry against a view's four edges, with the frame pool
// rewound after every geometry as the renderer does after every frame: the
// goal is that a clip allocates nothing from the system once the pool's first
// chunk exists.
#include "mapdata/Clipping.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "mapdata/Geometry.h"
#include "maprender/FrameChunkPool.h"

namespace {

// A square view of side 2000 around the origin.
const std::vector<Line> kEdges{{0, 1, 1000}, {-1, 0, 1000}, {0, -1, 1000}, {1, 0, 1000}};

// A wavy line of n points that leaves and re-enters the view many times.
std::vector<int32_t> Wave(int n) {
    std::vector<int32_t> pts;
    for (int i = 0; i < n; ++i) {
        pts.push_back(-1500 + 3000 * i / n);
        pts.push_back(int32_t(1500 * std::sin(i * 0.05)));
    }
    return pts;
}

// A wave of n points as a polyline, with the pool and scratch its clips use.
struct WaveClip {
    explicit WaveClip(int n) : pts(Wave(n)) {
        line.AttachPoints(pts.data(), int32_t(pts.size() / 2), false);
    }
    // Ends one clip as the renderer ends a frame.
    void EndFrame() {
        benchmark::DoNotOptimize(parts.data());
        parts.clear();
        pool.Reset();
    }

    std::vector<int32_t> pts;
    PointBuffer line;
    FrameChunkPool pool{16, nullptr};
    HalfPlane scratch;
    std::vector<PointBuffer> parts;
};

void BM_ClipPolyline(benchmark::State& state) {
    WaveClip w(int(state.range(0)));
    for (auto _ : state) {
        ClipPolylineParts(w.scratch, w.parts, w.line, kEdges, 0, 0, w.pool);
        w.EndFrame();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ClipPolyline)->Arg(100)->Arg(1000);

void BM_ClipPolylineWithValues(benchmark::State& state) {
    WaveClip w(int(state.range(0)));
    std::vector<uint8_t> values;
    for (auto _ : state) {
        // The clip rewrites the values to those of its parts.
        values.assign(w.pts.size() / 2 - 1, 1);
        ClipPolylinePartsWithValues(w.scratch, w.parts, w.line, kEdges, 0, 0, values, w.pool);
        w.EndFrame();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ClipPolylineWithValues)->Arg(100)->Arg(1000);

void BM_ClipRing(benchmark::State& state) {
    std::vector<int32_t> pts = Wave(int(state.range(0)));
    std::vector<int32_t> ring{int32_t(uint32_t(pts.size() / 2) << 8 | kGeometryPolygon)};
    ring.insert(ring.end(), pts.begin(), pts.end());
    FrameChunkPool pool(16, nullptr);
    HalfPlane scratch;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            ClipToRegion(scratch, ring.data(), kEdges, 0, 0, kClipPolygonRing, pool));
        pool.Reset();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ClipRing)->Arg(100)->Arg(1000);

}  // namespace
