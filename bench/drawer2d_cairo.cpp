// Frames per second of the plain 2D drawer against Cairo (antialiasing off)
// on the same seeded 640x480 scene: 2,000 polylines of widths 1 to 8 and 500
// polygons, some reaching past the border. Both fills are first checked to
// agree away from edges; the ratio (Cairo's time over ours) is printed at the
// end.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

#include "FrameTimer.h"
#include "bench/DrawerBenchScene.h"
#include "graphics/Drawer2D.h"
#include "graphics/FillStyle.h"
#include "graphics/Pen.h"
#include "graphics/PointList.h"
#include "graphics/RasterTarget.h"
#include "graphics/ScratchArena.h"

namespace {

void DrawOurs(Drawer2D& drawer, const Scene& scene, bool lines) {
    drawer.Clear(0);
    for (const Shape& p : scene.polygons) {
        PointList ring = ListOf(p);
        PointList* one[1] = {&ring};
        FillStyle style;
        style.fillColour = p.colour;
        style.border.colour = p.colour;
        drawer.FillPolygon(PointListSet{1, one}, style, 0, nullptr);
    }
    if (lines) {
        for (const Shape& l : scene.polylines) {
            Pen pen;
            pen.width = l.width;
            pen.colour = l.colour;
            pen.outlineColour = 0xFF000000;
            drawer.DrawPolyline(ListOf(l), pen, 0, nullptr);
        }
    }
    // What the canvas does after every drawing call.
    ResetScratchPools();
}

// The polygons alone, drawn by both: every pixel whose 3 x 3 neighbourhood
// is uniform in both pictures must agree. Lines are not compared: ours are
// 2 * (width / 2) + 3 pixels across with an edge, Cairo's width pixels.
bool FillsAgree() {
    OurTarget<Drawer2D> ours;
    CairoTarget cairo(CAIRO_ANTIALIAS_NONE);
    DrawOurs(ours.drawer, TheScene(), false);
    DrawCairo(cairo.cr, TheScene(), false);
    auto uniform = [](const auto& t, int32_t x, int32_t y) {
        for (int32_t dy = -1; dy <= 1; ++dy) {
            for (int32_t dx = -1; dx <= 1; ++dx) {
                if (t.At(x + dx, y + dy) != t.At(x, y)) return false;
            }
        }
        return true;
    };
    int compared = 0;
    for (int32_t y = 1; y + 1 < kHeight; ++y) {
        for (int32_t x = 1; x + 1 < kWidth; ++x) {
            if (!uniform(ours, x, y) || !uniform(cairo, x, y)) continue;
            if (ours.At(x, y) != cairo.At(x, y)) return false;
            ++compared;
        }
    }
    return compared > kWidth * kHeight / 4;
}

double oursNsPerFrame = 0;
double cairoNsPerFrame = 0;

void BM_Drawer2D(benchmark::State& state) {
    OurTarget<Drawer2D> ours;
    oursNsPerFrame = TimeFrames(state, FillsAgree(), "Drawer2D and Cairo fills disagree",
                                [&] { DrawOurs(ours.drawer, TheScene(), true); });
}

void BM_Cairo(benchmark::State& state) {
    CairoTarget cairo(CAIRO_ANTIALIAS_NONE);
    cairoNsPerFrame = TimeFrames(state, FillsAgree(), "Drawer2D and Cairo fills disagree",
                                 [&] { DrawCairo(cairo.cr, TheScene(), true); });
}

}  // namespace

BENCHMARK(BM_Drawer2D)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Cairo)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    if (oursNsPerFrame > 0 && cairoNsPerFrame > 0) {
        std::printf("Drawer2D %.2f ms, Cairo %.2f ms per frame: Drawer2D is %.2fx Cairo's speed\n",
                    oursNsPerFrame / 1e6, cairoNsPerFrame / 1e6, cairoNsPerFrame / oursNsPerFrame);
    }
    benchmark::Shutdown();
    return 0;
}
