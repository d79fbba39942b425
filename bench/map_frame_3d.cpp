// The perspective frame of the demo map against the flat frame of the same
// view, in the same run: Monaco compiled as the demo device lays it out (3D
// buildings on, one landmark model), 640x480 at scale 200 round
// 7.4246,43.7384, drawn by the map renderer tilted by 50 degrees (buildings
// extruded, the landmark model rendered) and flat. First checked: both
// frames are complete, the tilted one built extruded buildings and asked for
// the landmark model, the flat one neither. The ratio is printed last. Then
// both views at the scales the map is read at, from the street to the
// overview, where the map's zoom ranges decide how much a frame draws.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "FrameTimer.h"
#include "bench/MonacoDemoRoot.h"
#include "graphics/ModelSet.h"
#include "maprender/LandmarkMeshes.h"
#include "maprender/MapOverlay.h"
#include "maprender/MapRenderer.h"
#include "tools/MapSetRendering.h"

namespace {

constexpr int32_t kTilt = 50;

// Counts, when the overlays draw on the map image (after the collection,
// before the 3D pass), the extruded buildings and the models asked for.
struct FrameProbe : MapOverlay {
    void OnFrameStart() override {}
    void OnRedrawStart() override {}
    void OnRedrawEnd() override {}
    void DrawOnScreen() override {}
    void DrawOnMapImage() override {
        buildings = OpaqueLandmarkMeshes().size() + TranslucentLandmarkMeshes().size();
        models = 0;
        if (ModelSet::InstanceExists()) {
            for (int32_t key = 0; key < 64; ++key) {
                models += ModelSet::Instance().Requested(key).size();
            }
        }
    }
    size_t buildings = 0;
    size_t models = 0;
};

struct Demo {
    MonacoDemoRoot demo;
    BenchDeviceRoot& root = demo.root;
    std::string& error = demo.error;
    bool laidOut = demo.laidOut;
    FrameProbe flatProbe;
    FrameProbe tiltedProbe;
    MapSetFrame flat;
    MapSetFrame tilted;
    bool agree = [this] {
        if (!laidOut || !Open(flat, 0, flatProbe) || !Open(tilted, kTilt, tiltedProbe)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return false;
        }
        const int32_t flatAnswer = flat.Draw();
        const int32_t tiltedAnswer = tilted.Draw();
        std::printf(
            "flat: answer %d, %zu buildings, %zu models; tilted %d: answer %d, %zu "
            "buildings, %zu models\n",
            flatAnswer, flatProbe.buildings, flatProbe.models, kTilt, tiltedAnswer,
            tiltedProbe.buildings, tiltedProbe.models);
        return flatAnswer == 0 && tiltedAnswer == 0 && flatProbe.buildings == 0 &&
               flatProbe.models == 0 && tiltedProbe.buildings > 100 && tiltedProbe.models == 1;
    }();

    bool Open(MapSetFrame& frame, int32_t tilt, FrameProbe& probe) {
        MapSetRenderOptions options;
        options.root = root.Host();
        options.hasCentre = true;
        options.lon = 7.4246;
        options.lat = 43.7384;
        options.scale = 200;
        options.tilt = tilt;
        if (!frame.Open(options, error)) return false;
        frame.Renderer().AddOverlay(&probe);
        return true;
    }
};

Demo& TheDemo() {
    static Demo demo;
    return demo;
}

double tiltedNs = 0, flatNs = 0;

void BM_TiltedFrame(benchmark::State& state) {
    Demo& demo = TheDemo();
    tiltedNs = TimeFrames(state, demo.agree, "the demo map's frames are not as expected",
                          [&] { demo.tilted.Draw(); });
}

void BM_FlatFrame(benchmark::State& state) {
    Demo& demo = TheDemo();
    flatNs = TimeFrames(state, demo.agree, "the demo map's frames are not as expected",
                        [&] { demo.flat.Draw(); });
}

void BM_FrameAtScale(benchmark::State& state) {
    Demo& demo = TheDemo();
    MapSetFrame& frame = state.range(0) != 0 ? demo.tilted : demo.flat;
    frame.Renderer().SetScale(static_cast<int32_t>(state.range(1)));
    TimeFrames(state, demo.agree, "the demo map's frames are not as expected",
               [&] { frame.Draw(); });
    frame.Renderer().SetScale(200);
}

}  // namespace

BENCHMARK(BM_TiltedFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlatFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameAtScale)
    ->ArgNames({"tilted", "scale"})
    ->ArgsProduct({{0, 1}, {60, 500, 2000}})
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    if (tiltedNs > 0 && flatNs > 0) {
        std::printf("tilted %.2f ms, flat %.2f ms per frame: tilted / flat = %.2f\n",
                    tiltedNs / 1e6, flatNs / 1e6, tiltedNs / flatNs);
    }
    benchmark::Shutdown();
    return 0;
}
