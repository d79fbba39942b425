// Map objects per second through the geometry transformers, the per-object
// work of every frame before drawing: the flat projection, the route band,
// the traffic split, the perspective transformer's clip, and its outline and
// dot decorations. 2,000 roads of 12 points each, about a third of them
// crossing the far edge of the view; every result is released and the frame
// pool rewound per frame, as the renderer does.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "mapdata/BufferAllocator.h"
#include "mapdata/CoordinateSystem.h"
#include "mapdata/Geometry.h"
#include "maprender/ClippingTransformer.h"
#include "maprender/FrameChunkPool.h"
#include "maprender/GeometryTransformer.h"
#include "maprender/ViewTransform2D.h"

namespace {

// Builds one fixed set of random roads and sends each through a transformer chosen by the
// benchmark argument, with one iteration standing for one frame. The scene is a shared static,
// while pool, allocator and transformers are made anew for each run. The traffic split handles its
// own ownership and projection; the other kinds of work go through TransformOwned, Output and
// ReleaseResults. Results are released road by road, before the pool is reset at the end of the
// frame.
constexpr int kRoads = 2000;
constexpr int kPoints = 12;

struct Scene {
    UnitCoordinateSystem cs{10000000};
    ViewTransform2D view;
    std::vector<std::vector<int32_t>> roads;

    Scene() {
        view.SetCoordinateSystem(&cs);
        view.SetScreenSize(800, 480);
        view.SetScale(200);
        view.SetCentre(7.42, 43.73);
        view.Update();
        const Rect& r = view.VisibleRect();
        const int32_t w = r.x1 - r.x0, h = r.y1 - r.y0;
        std::mt19937 rng(7);
        // Starting points reach half a view height past y1, so about one third of them begin
        // beyond that edge.
        std::uniform_int_distribution<int32_t> x(r.x0, r.x1), y(r.y0, r.y1 + h / 2);
        std::uniform_int_distribution<int32_t> step(-w / 40, w / 40);
        for (int i = 0; i < kRoads; ++i) {
            std::vector<int32_t> road{x(rng), y(rng)};
            for (int k = 1; k < kPoints; ++k) {
                // Size - 2 is the previous point's same coordinate both times: with {x0, y0} it
                // reads x0, and after x1 is pushed it reads y0.
                road.push_back(road[road.size() - 2] + step(rng));
                road.push_back(road[road.size() - 2] + step(rng));
            }
            roads.push_back(std::move(road));
        }
    }
};

const Scene& TheScene() {
    static Scene scene;
    return scene;
}

PolylineGeometry* NewRoad(const std::vector<int32_t>& xy) {
    auto* g = new PolylineGeometry(kPoints);
    for (size_t i = 0; i + 1 < xy.size(); i += 2) g->AppendPoint(xy[i], xy[i + 1]);
    return g;
}

// The order matters: values from kClip up select the clipping transformer, those from kOutline up
// turn shapes on, and the value indexes kLabels.
enum Work { kProject, kBand, kTraffic, kClip, kOutline, kDots };

void BM_Transformer(benchmark::State& state) {
    const auto work = static_cast<Work>(state.range(0));
    Scene& scene = const_cast<Scene&>(TheScene());
    FrameChunkPool pool(1 << 16, 4, nullptr);
    HeapBufferAllocator heap;
    GeometryTransformer flat(&scene.view);
    ClippingTransformer clipping(&scene.view, &pool);
    GeometryTransformer& t = work >= kClip ? clipping : flat;
    t.SetAllocator(&heap);
    // The view is shared by all runs, so the option is set each time and not left over from the
    // previous one.
    scene.view.SetOption(work == kBand ? 6 : 300);
    t.SetStyleFlag(GeometryTransformer::kShapes, work == kBand || work >= kOutline ? 1 : 0);
    t.SetStyleFlag(GeometryTransformer::kRouteBand, work == kBand ? 1 : 0);
    t.SetStyleFlag(GeometryTransformer::kDots, work == kDots ? 1 : 0);
    const uint8_t entries[] = {20, 90, 5, 140, 230, 10};
    int64_t drawn = 0;
    for (auto _ : state) {
        for (const std::vector<int32_t>& xy : scene.roads) {
            if (work == kTraffic) {
                // This path keeps ownership of both the road and the split result, which may be
                // null, and so skips the release below.
                std::unique_ptr<PolylineGeometry> road(NewRoad(xy));
                TrafficSegmentTable table;
                table.count = 2;
                table.entries = entries;
                std::vector<uint8_t> codes;
                std::unique_ptr<Geometry> split(t.SplitByTrafficSegments(road.get(), table, &codes));
                if (split != nullptr) scene.view.TransformGeometry(*split);
                drawn += split != nullptr ? 1 : 0;
                continue;
            }
            // The new road is handed over here and not deleted by this loop.
            t.TransformOwned(NewRoad(xy));
            drawn += t.Output() != nullptr ? 1 : 0;
            t.ReleaseResults();
        }
        pool.Reset();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kRoads);
    state.counters["drawn_per_frame"] = static_cast<double>(drawn) / static_cast<double>(state.iterations());
    static const char* const kLabels[] = {"flat projection", "route band",   "traffic split",
                                          "perspective clip", "outline", "dots"};
    state.SetLabel(kLabels[work]);
}

}  // namespace

BENCHMARK(BM_Transformer)
    ->Arg(kProject)
    ->Arg(kBand)
    ->Arg(kTraffic)
    ->Arg(kClip)
    ->Arg(kOutline)
    ->Arg(kDots)
    ->Unit(benchmark::kMillisecond);
