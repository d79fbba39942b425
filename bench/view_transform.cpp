// Projecting map points to the screen with the flat view (the per-point cost
// of every frame's geometry) beside a plain double-precision affine map of
// the same points: the floor an integer projection is measured against.
// The affine map is made from the view's own fields, and every point of
// both lands within a pixel of the other before anything is timed. The same
// projection with its three divisions written out per point (as it was
// before the divisors were prepared per frame) runs beside them, with equal
// answers checked first, and so does the batch form that projects a whole
// geometry's points in one call (as the renderer does).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "RatioReporter.h"
#include "mapdata/CoordinateSystem.h"
#include "maprender/ViewTransform2D.h"

namespace {

constexpr int kPoints = 100000;

struct Scene {
    UnitCoordinateSystem cs{100000};
    ViewTransform2D view;
    std::vector<int32_t> points = std::vector<int32_t>(2 * kPoints);
    // sx = ax * x + bx * y + cx, sy = ay * x + by * y + cy
    double ax, bx, cx, ay, by, cy;

    explicit Scene(int32_t rotation) {
        view.SetCoordinateSystem(&cs);
        view.SetScreenSize(800, 480);
        view.SetScale(2000);
        view.SetRotation(rotation);
        view.SetCentre(7.42, 43.73);  // every setter ends with Update
        view.Update();                // the correction of this centre

        // Points spread over a little more than the visible area.
        const Rect& r = view.VisibleRect();
        std::mt19937 rng(42);
        std::uniform_int_distribution<int32_t> ux(r.x0 - (r.x1 - r.x0) / 4,
                                                  r.x1 + (r.x1 - r.x0) / 4);
        std::uniform_int_distribution<int32_t> uy(r.y0 - (r.y1 - r.y0) / 4,
                                                  r.y1 + (r.y1 - r.y0) / 4);
        for (int i = 0; i < kPoints; ++i) {
            points[2 * i] = ux(rng);
            points[2 * i + 1] = uy(rng);
        }

        const Rect& b = view.BaseRect();
        const double s = view.Sine16() / 65536.0, c = view.Cosine16() / 65536.0;
        const double f = double(view.CorrectionNumerator()) / view.CorrectionDenominator();
        const double kx = double(view.ScreenWidth()) / (double(b.x1) - b.x0);
        const double ky = double(view.ScreenHeight()) / (double(b.y1) - b.y0);
        const double x0 = view.CentreX(), y0 = view.CentreY();
        ax = kx * c;
        bx = -kx * s * f;
        cx = kx * (x0 - b.x0) - ax * x0 - bx * y0;
        ay = -ky * s;
        by = -ky * c * f;
        cy = ky * (b.y1 - y0) - ay * x0 - by * y0;

        std::vector<int32_t> ours(2 * kPoints), affine(2 * kPoints), dividing(2 * kPoints),
            many(2 * kPoints);
        Project(ours.data());
        ProjectMany(many.data());
        if (ours != many) {
            std::fprintf(stderr, "the batch projection differs from the single one\n");
            std::abort();
        }
        Affine(affine.data());
        ProjectDividing(dividing.data());
        if (ours != dividing) {
            std::fprintf(stderr, "prepared divisors differ from division\n");
            std::abort();
        }
        for (size_t i = 0; i < ours.size(); ++i) {
            if (std::abs(ours[i] - affine[i]) > 1) {
                std::fprintf(stderr, "projections differ at point %zu\n", i / 2);
                std::abort();
            }
        }
    }

    // The projection with a 64-bit division per coordinate, out of line as
    // the view's own is.
    [[gnu::noinline]] void Dividing(int32_t x, int32_t y, int32_t& sx, int32_t& sy) const {
        const int64_t S = view.Sine16(), C = view.Cosine16();
        const int64_t dx = static_cast<int32_t>(int64_t{x} - view.CentreX());
        const int64_t dy = static_cast<int32_t>(
            static_cast<int64_t>(static_cast<int32_t>(int64_t{y} - view.CentreY())) *
            view.CorrectionNumerator() / view.CorrectionDenominator());
        const int32_t rx = static_cast<int32_t>((C * dx - S * dy) >> 16);
        const int32_t ry = static_cast<int32_t>((S * dx + C * dy) >> 16);
        const Rect& b = view.BaseRect();
        const int64_t x0 = b.x0, y0 = b.y0, x1 = b.x1, y1 = b.y1;
        sx = static_cast<int32_t>((view.CentreX() + int64_t{rx} - x0) * view.ScreenWidth() /
                                  (x1 - x0));
        sy = static_cast<int32_t>((y1 - (view.CentreY() + int64_t{ry})) * view.ScreenHeight() /
                                  (y1 - y0));
    }

    void ProjectDividing(int32_t* screen) const {
        for (int i = 0; i < kPoints; ++i) {
            Dividing(points[2 * i], points[2 * i + 1], screen[2 * i], screen[2 * i + 1]);
        }
    }

    void Project(int32_t* screen) const {
        for (int i = 0; i < kPoints; ++i) {
            view.WorldToScreen(points[2 * i], points[2 * i + 1], screen[2 * i], screen[2 * i + 1]);
        }
    }

    // Through the interface, as TransformGeometry calls it.
    void ProjectMany(int32_t* screen) const {
        const ViewTransform& v = view;
        v.WorldToScreenMany(points.data(), screen, kPoints);
    }
    void Affine(int32_t* screen) const {
        for (int i = 0; i < kPoints; ++i) {
            const double x = points[2 * i], y = points[2 * i + 1];
            screen[2 * i] = int32_t(ax * x + bx * y + cx);
            screen[2 * i + 1] = int32_t(ay * x + by * y + cy);
        }
    }
};

template <int kWhich>
void Run(benchmark::State& state) {
    const Scene scene(static_cast<int32_t>(state.range(0)));
    std::vector<int32_t> screen(2 * kPoints);
    for (auto _ : state) {
        if (kWhich == 0) scene.Project(screen.data());
        if (kWhich == 1) scene.Affine(screen.data());
        if (kWhich == 2) scene.ProjectDividing(screen.data());
        if (kWhich == 3) scene.ProjectMany(screen.data());
        benchmark::DoNotOptimize(screen.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
    state.SetLabel("points");
}

void BM_WorldToScreen(benchmark::State& state) { Run<0>(state); }
void BM_AffineDouble(benchmark::State& state) { Run<1>(state); }
void BM_DividingPerPoint(benchmark::State& state) { Run<2>(state); }
void BM_WorldToScreenMany(benchmark::State& state) { Run<3>(state); }

BENCHMARK(BM_WorldToScreen)->Arg(0)->Arg(37)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AffineDouble)->Arg(0)->Arg(37)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DividingPerPoint)->Arg(0)->Arg(37)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WorldToScreenMany)->Arg(0)->Arg(37)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char* rotation : {"/0", "/37"}) {
        reporter.PrintRatio(std::string("BM_WorldToScreen") + rotation,
                            std::string("BM_AffineDouble") + rotation);
        reporter.PrintRatio(std::string("BM_WorldToScreen") + rotation,
                            std::string("BM_DividingPerPoint") + rotation);
        reporter.PrintRatio(std::string("BM_WorldToScreenMany") + rotation,
                            std::string("BM_AffineDouble") + rotation);
    }
    benchmark::Shutdown();
    return 0;
}
