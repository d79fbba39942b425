// The route layer on a route of 10 000 segments (a meandering line of
// 12-unit steps): building its fine and coarse pieces, and answering a view
// (query plus the object of every hit) at the three scale levels: 100 000
// (coarse lines), 20 000 (fine lines) and 5 000 (lines rebuilt from the
// segments). The peer is what a layer without pieces does: it tests every
// segment of the route against the view and collects the points of those
// that meet it. Both must find the same segments in the view before
// anything is timed. Reported: views per second; the ratio of the fine-line
// view to the peer.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "RatioReporter.h"
#include "mapdata/Geometry.h"
#include "mapdata/MapObject.h"
#include "mapdata/ObjectIdList.h"
#include "mapdata/QueryFilter.h"
#include "maprender/RouteLayer.h"
#include "tests/mapdata/FakeRoute.h"

namespace {

constexpr int kSegments = 10000;
// A view of about a tenth of the route's extent.
const Rect kView{20000, -600, 32000, 600};

struct World {
    fake_route::TestRoute route{std::vector<std::vector<int>>{{kSegments}}};
    World() {
        int32_t x = 0, y = 0;
        for (int i = 0; i < kSegments; ++i) {
            EdgeSegment& s = route.At(0, 0, i);
            s.firstX = x, s.firstY = y;
            x += 12;
            y = (i / 40) % 2 == 0 ? y + 3 : y - 3;  // zigzag every 40 segments
            s.secondX = x, s.secondY = y;
            s.length = 13;
            s.edgeId = 0x10000 + i;
        }
        static_cast<GraphRouteLeg*>(route.PartAt(0)->LegAt(0))->UpdateTotals();
        route.RecomputeBounds();
    }
};

World& TheWorld() {
    static World w;
    return w;
}

// Objects made for one view; their points summed so that nothing is skipped.
int64_t View(RouteLayer& layer, int32_t scale) {
    ObjectIdList hits(-1);
    QueryFilter filter;
    filter.word = scale;
    layer.Query(&kView, &hits, &filter, 0);
    int64_t points = 0;
    for (int32_t i = 0; i < hits.Count(); ++i) {
        std::unique_ptr<MapObject> o(layer.CreateObject(hits.IdAt(i)));
        std::unique_ptr<Geometry> g(o != nullptr ? o->GetGeometry() : nullptr);
        points += g != nullptr ? g->PointCount() : 0;
    }
    return points;
}

Rect SegmentBox(const RouteSegment& s) {
    Rect r{s.GetFirstX(), s.GetFirstY(), s.GetSecondX(), s.GetSecondY()};
    r.Normalize();
    return r;
}

// The peer: every segment against the view.
int64_t ScanView(const Route& route, std::vector<int32_t>* found) {
    const RouteLeg& leg = *route.PartAt(0)->LegAt(0);
    int64_t points = 0;
    for (int32_t i = 0; i < leg.GetSegmentCount(); ++i) {
        const RouteSegment& s = *leg.GetSegment(i);
        if (!SegmentBox(s).Intersects(kView)) continue;
        points += 2;
        if (found != nullptr) found->push_back(i);
    }
    return points;
}

// The segments meeting the view inside the fine pieces the layer reports.
std::vector<int32_t> LayerSegments(RouteLayer& layer) {
    ObjectIdList hits(-1);
    QueryFilter filter;
    filter.word = 20000;
    layer.Query(&kView, &hits, &filter, 0);
    const RouteLeg& leg = *TheWorld().route.PartAt(0)->LegAt(0);
    std::vector<int32_t> out;
    for (int32_t h = 0; h < hits.Count(); ++h) {
        const RouteLayer::Piece& p = layer.FinePieces()[size_t(hits.IdAt(h))];
        for (int32_t i = p.first; i <= p.last; ++i) {
            if (SegmentBox(*leg.GetSegment(i)).Intersects(kView) &&
                (out.empty() || out.back() != i))
                out.push_back(i);
        }
    }
    return out;
}

void BM_RouteLayerBuildPieces(benchmark::State& state) {
    for (auto _ : state) {
        RouteLayer layer(&TheWorld().route, nullptr, nullptr);
        benchmark::DoNotOptimize(layer.FinePieces().size());
    }
    state.SetItemsProcessed(state.iterations() * kSegments);
}
BENCHMARK(BM_RouteLayerBuildPieces)->Unit(benchmark::kMillisecond);

void BM_RouteLayerView(benchmark::State& state) {
    RouteLayer layer(&TheWorld().route, nullptr, nullptr);
    const int32_t scale = int32_t(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(View(layer, scale));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RouteLayerView)->Arg(100000)->Arg(20000)->Arg(5000)->Unit(benchmark::kMicrosecond);

void BM_PeerScanView(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(ScanView(TheWorld().route, nullptr));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PeerScanView)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    {
        RouteLayer layer(&TheWorld().route, nullptr, nullptr);
        std::vector<int32_t> expected;
        ScanView(TheWorld().route, &expected);
        if (expected.empty() || LayerSegments(layer) != expected) {
            std::fprintf(stderr, "the layer and the scan see different segments in the view\n");
            return 1;
        }
        std::printf("%zu fine and %zu coarse pieces; %zu segments in the view\n",
                    layer.FinePieces().size(), layer.CoarsePieces().size(), expected.size());
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("BM_RouteLayerView/20000", "BM_PeerScanView");
    benchmark::Shutdown();
    return 0;
}
