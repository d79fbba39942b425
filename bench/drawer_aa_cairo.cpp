// Frames per second of the anti-aliased drawers (DrawerAA, and
// DrawerAADepth with every shape nearer than the ones before) against Cairo
// with anti-aliasing on, on the seeded 640x480 scene of the plain drawer's
// benchmark. Each drawer's polygon interiors are first checked against
// Cairo's; the ratios (Cairo's time over ours) are printed at the end.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <chrono>
#include <cstdio>
#include <vector>

#include "FrameTimer.h"
#include "bench/DrawerBenchScene.h"
#include "graphics/DrawerAA.h"
#include "graphics/DrawerAADepth.h"
#include "graphics/FillStyle.h"
#include "graphics/Pen.h"
#include "graphics/RasterTarget.h"
#include "graphics/ScratchArena.h"

namespace {

// Later shapes are nearer, so the depth test keeps the painter's order;
// steps of 256 keep every border (128 behind) behind the next shape.
constexpr uint32_t kFarthest = 0x40000000;
constexpr uint32_t kDepthStep = 256;

void DrawOurs(DrawerAA& drawer, const Scene& scene, bool lines) {
    drawer.Clear(0xFF000000);
    drawer.ClearDepth();
    uint32_t depth = kFarthest;
    for (const Shape& p : scene.polygons) {
        PointList ring = ListOf(p);
        PointList* one[1] = {&ring};
        FillStyle style;
        style.fillColour = p.colour;
        style.border.colour = p.colour;
        style.border.width = 1;
        style.depth = depth;
        style.border.depth = depth + 128;
        depth -= kDepthStep;
        drawer.FillPolygon(PointListSet{1, one}, style, 0, nullptr);
    }
    if (lines) {
        for (const Shape& l : scene.polylines) {
            Pen pen;
            pen.width = l.width;
            pen.colour = l.colour;
            pen.outlineColour = l.colour;
            pen.depth = depth;
            depth -= kDepthStep;
            drawer.DrawPolyline(ListOf(l), pen, 0, nullptr);
        }
    }
    ResetScratchPools();
}

template <typename Drawer>
struct OurTarget {
    OurTarget()
        : pixels(static_cast<size_t>(kWidth) * kHeight), depthPixels(pixels.size(), 0xFFFFFFFF) {
        target.width = depth.width = kWidth;
        target.height = depth.height = kHeight;
        target.stride = depth.stride = kWidth * 4;
        target.bitsPerPixel = 32;
        target.pixels = pixels.data();
        depth.pixels = depthPixels.data();
        drawer.AttachSurface(&target);
        drawer.SetDepthSurface(&depth);
    }
    uint32_t At(int32_t x, int32_t y) const { return pixels[y * kWidth + x] & 0xFFFFFF; }
    std::vector<uint32_t> pixels;
    std::vector<uint32_t> depthPixels;
    RasterTarget target;
    RasterTarget depth;
    Drawer drawer;
};

// The polygons alone: every pixel at least 2 px inside uniform colour in
// both pictures (5 x 5 neighbourhood) must agree. Edges differ by design:
// ours get a one-pixel anti-aliased border, Cairo's exact coverage.
template <typename Drawer>
bool InteriorsAgree() {
    OurTarget<Drawer> ours;
    CairoTarget cairo(CAIRO_ANTIALIAS_DEFAULT);
    DrawOurs(ours.drawer, TheScene(), false);
    DrawCairo(cairo.cr, TheScene(), false);
    auto uniform = [](const auto& t, int32_t x, int32_t y) {
        for (int32_t dy = -2; dy <= 2; ++dy) {
            for (int32_t dx = -2; dx <= 2; ++dx) {
                if (t.At(x + dx, y + dy) != t.At(x, y)) return false;
            }
        }
        return true;
    };
    int compared = 0;
    for (int32_t y = 2; y + 2 < kHeight; ++y) {
        for (int32_t x = 2; x + 2 < kWidth; ++x) {
            if (!uniform(ours, x, y) || !uniform(cairo, x, y)) continue;
            if (ours.At(x, y) != cairo.At(x, y)) return false;
            ++compared;
        }
    }
    return compared > kWidth * kHeight / 4;
}

double aaNsPerFrame = 0;
double depthNsPerFrame = 0;
double cairoNsPerFrame = 0;

void BM_DrawerAA(benchmark::State& state) {
    OurTarget<DrawerAA> ours;
    aaNsPerFrame = TimeFrames(state, InteriorsAgree<DrawerAA>(),
                              "the drawer's polygon interiors and Cairo's disagree",
                              [&] { DrawOurs(ours.drawer, TheScene(), true); });
}

void BM_DrawerAADepth(benchmark::State& state) {
    OurTarget<DrawerAADepth> ours;
    depthNsPerFrame = TimeFrames(state, InteriorsAgree<DrawerAADepth>(),
                                 "the drawer's polygon interiors and Cairo's disagree",
                                 [&] { DrawOurs(ours.drawer, TheScene(), true); });
}

void BM_CairoAntialiased(benchmark::State& state) {
    CairoTarget cairo(CAIRO_ANTIALIAS_DEFAULT);
    cairoNsPerFrame = TimeFrames(state, true, "", [&] { DrawCairo(cairo.cr, TheScene(), true); });
}

}  // namespace

BENCHMARK(BM_DrawerAA)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawerAADepth)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CairoAntialiased)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    if (cairoNsPerFrame > 0) {
        if (aaNsPerFrame > 0) {
            std::printf("DrawerAA %.2f ms, Cairo %.2f ms per frame: %.2fx Cairo's speed\n",
                        aaNsPerFrame / 1e6, cairoNsPerFrame / 1e6, cairoNsPerFrame / aaNsPerFrame);
        }
        if (depthNsPerFrame > 0) {
            std::printf("DrawerAADepth %.2f ms, Cairo %.2f ms per frame: %.2fx Cairo's speed\n",
                        depthNsPerFrame / 1e6, cairoNsPerFrame / 1e6,
                        cairoNsPerFrame / depthNsPerFrame);
        }
    }
    benchmark::Shutdown();
    return 0;
}
