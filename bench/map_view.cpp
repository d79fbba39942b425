// The map screen's map view painting a whole 640x480 frame of a town of
// 30 x 30 blocks made by the map-set writers (opened as the program opens
// it, labels in the fonts of the program folder), against the map renderer
// drawing the same frame alone. The view adds its overlay layers (route
// markers), the vehicle arrow and the compass button. First checked: with
// the vehicle and the markers left out, the view's picture equals the
// renderer's pixel for pixel. Aim: the view adds at most 5 % to the
// renderer's frame time; the ratio is printed last.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "FrameTimer.h"
#include "bench/BenchDeviceRoot.h"
#include "bench/TownDevice.h"
#include "graphics/Bitmap.h"
#include "graphics/FontEngine.h"
#include "graphics/Surface.h"
#include "mapdata/MapLayerList.h"
#include "mapdata/MapManager.h"
#include "maprender/AnnotationLayer.h"
#include "maprender/MapRenderer.h"
#include "mapscreen/MapView.h"
#include "tools/MapSetRendering.h"

namespace {

constexpr int32_t kBlocks = 30;
constexpr int32_t kScale = 2500;
constexpr int32_t kWidth = 640, kHeight = 480;
constexpr double kLon = 7.42 + kBlocks * 0.005 / 2, kLat = 43.73 + kBlocks * 0.005 / 2;

struct Town {
    BenchDeviceRoot root;
    bool written = WriteTownDevice(root.Host(), kBlocks);
};

Town& TheTown() {
    static Town town;
    return town;
}

MapSetRenderOptions TownOptions() {
    MapSetRenderOptions options;
    options.root = TheTown().root.Host();
    options.hasCentre = true;
    options.lon = kLon;
    options.lat = kLat;
    options.scale = kScale;
    options.width = kWidth;
    options.height = kHeight;
    return options;
}

// The renderer alone, as trovika_render_map draws, with an empty marker
// layer as the view has (the overlay pass changes the canvas modes of the
// passes after it).
struct RendererFrame {
    MapLayerList overlays;
    MapSetFrame frame;
    bool open = [this] {
        overlays.Add("annotation_layer", new AnnotationLayer());
        MapSetRenderOptions options = TownOptions();
        options.overlays = &overlays;
        std::string error;
        if (!TheTown().written || !frame.Open(options, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return false;
        }
        return frame.Draw() == 0;
    }();
};

// A map view over the same opened map set (borrowed from a frame of its own).
struct ViewFrame {
    RendererFrame base;
    FontEngine fonts{true};
    std::unique_ptr<MapView> view;
    Bitmap picture{kWidth, kHeight};

    explicit ViewFrame(bool extras) {
        if (!base.open) return;
        fonts.ScanFonts("\\SDMMC\\Trovika\\");
        fonts.SetPixelSizeMode(true);
        MapViewServices services;
        services.manager = &base.frame.Manager();
        services.fonts = &fonts;
        MapManager& manager = base.frame.Manager();
        view = std::make_unique<MapView>("", MapView::kViewId, manager.GetMapLayerSet(), "MapView",
                                         extras, false, services);
        view->SetVisible(true);
        view->SetRect({0, 0, kWidth, kHeight});
        // The same screen as the renderer's (a resize gives the view one row
        // more than its height).
        view->Renderer().SetScreenSize(kWidth, kHeight);
        std::map<int32_t, bool> pois;
        for (int32_t id = 0; id < 10000; ++id) pois[id] = true;
        view->Renderer().SetPoiCategoryVisibility(pois);
        view->Renderer().SetReferencePosition(kLon, kLat);
        // Every layer delivered completely in every frame, as the peer does.
        view->Renderer().SetAsyncLoading(0);
        view->SetCentreAndScale(kLon, kLat, kScale);
        view->SetNorthButtonVisible(extras);
        if (extras) {
            view->ShowRouteMarkers({}, Location::MakePoint(true), Location::MakePoint(true));
            view->AddMarker("here", kLon + 0.001, kLat, MapView::kSymbolVia);
            view->SetVehiclePosition(kLon - 0.001, kLat - 0.0005, 45);
            view->SetFixColours(true);
        }
    }
    void Paint() {
        view->MarkDirty();
        view->PaintTree(picture, {0, 0, kWidth, kHeight});
    }
};

// The view without its extras draws exactly the renderer's picture. Both
// pictures are taken once their placed labels have settled (they carry over
// between frames), before any timed frame: label placement also depends on
// process-wide text caches that many frames fill.
bool PicturesAgree() {
    RendererFrame alone;
    ViewFrame bare(false);
    if (!alone.open || bare.view == nullptr) return false;
    for (int i = 0; i < 3; ++i) {
        alone.frame.Draw();
        bare.view->MarkDirty();
        bare.view->RenderToImage(bare.picture);
    }
    const Surface& expected = alone.frame.Picture();
    const uint32_t* a = expected.Pixels();
    const uint32_t* b = bare.picture.Pixels();
    const auto differing = std::mismatch(a, a + kWidth * kHeight, b).first - a;
    int64_t count = 0;
    for (int32_t i = 0; i < kWidth * kHeight; ++i) count += a[i] != b[i];
    std::printf("view against renderer: %lld of %d pixels differ (first at %lld)\n",
                static_cast<long long>(count), kWidth * kHeight, static_cast<long long>(differing));
    return count == 0;
}

// The best frame time over the repetitions (the least disturbed by other load).
double rendererNs = 0, viewNs = 0;
bool agree = false;

void BM_RendererDraw(benchmark::State& state) {
    RendererFrame alone;
    const double ns = TimeFrames(state, alone.open, "the town's frame is not complete",
                                 [&] { alone.frame.Draw(); });
    if (ns > 0 && (rendererNs == 0 || ns < rendererNs)) rendererNs = ns;
}

void BM_MapViewPaint(benchmark::State& state) {
    ViewFrame full(true);
    const double ns =
        TimeFrames(state, agree && full.view != nullptr,
                   "the view's picture differs from the renderer's", [&] { full.Paint(); });
    if (ns > 0 && (viewNs == 0 || ns < viewNs)) viewNs = ns;
}

}  // namespace

BENCHMARK(BM_RendererDraw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapViewPaint)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    agree = PicturesAgree();
    benchmark::RunSpecifiedBenchmarks();
    if (rendererNs > 0 && viewNs > 0) {
        std::printf(
            "best frames: map view %.2f ms, renderer alone %.2f ms: the view adds %.1f %% "
            "(aim: at most 5 %%)\n",
            viewNs / 1e6, rendererNs / 1e6, (viewNs / rendererNs - 1.0) * 100.0);
    }
    benchmark::Shutdown();
    return 0;
}
