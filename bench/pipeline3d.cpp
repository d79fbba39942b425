// Vertices per second through the front of the 3D rasteriser: camera
// transform through the shared vertex cache, depth-range test, clipping
// against the view and projection, over 100,000 random triangles. Beside it
// the floor it is compared with: a plain double-precision 4 x 4 transform
// and perspective divide of the same vertices, without clipping. The two
// must agree (to rounding) on every triangle wholly in view before either
// is timed.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <ctime>
#include <random>
#include <vector>

#include "graphics/MeshArrays.h"
#include "graphics/Rasterizer3D.h"
#include "graphics/RenderState3D.h"
#include "graphics/VertexCache.h"
#include "graphics/VertexStream.h"

namespace {

constexpr int kTriangles = 100000;
// Triangles per draw call: their vertices fit the shared cache.
constexpr int kBatch = VertexCache::kCapacity / 3;
constexpr int kWidth = 320;
constexpr int kHeight = 240;

struct Fixture {
    RenderState3D state;
    std::vector<MeshPosition> positions;  // 3 per triangle
    std::vector<int32_t> indices;         // 0 .. 3 * kBatch - 1, shared by every batch
    double matrix[16];                    // world to camera, row-major
    double focal = 0;
};

const Fixture& TheFixture() {
    static const Fixture f = [] {
        Fixture f;
        const double a = 0.35, b = -0.6;
        f.state.transformVertices = true;
        f.state.pose = {static_cast<float>(std::sin(a)),
                        static_cast<float>(std::cos(a)),
                        static_cast<float>(std::sin(b)),
                        static_cast<float>(std::cos(b)),
                        500,
                        80,
                        -200};
        const CameraPose& p = f.state.pose;
        // Ra x Rb x T(-position), as the camera transform applies them.
        const double ra[16] = {1, 0, 0, 0, 0, p.cosA, p.sinA, 0, 0, -p.sinA, p.cosA, 0, 0, 0, 0, 1};
        const double rb[16] = {p.cosB, 0, -p.sinB, 0, 0, 1, 0, 0, p.sinB, 0, p.cosB, 0, 0, 0, 0, 1};
        double r[16] = {};
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                for (int k = 0; k < 4; ++k) r[4 * i + j] += ra[4 * i + k] * rb[4 * k + j];
        for (int i = 0; i < 16; ++i) f.matrix[i] = r[i];
        for (int i = 0; i < 3; ++i)
            f.matrix[4 * i + 3] = -(r[4 * i] * p.x + r[4 * i + 1] * p.y + r[4 * i + 2] * p.z);
        f.focal = std::tan(64 * 3.1415 / 180) * (kHeight / 2.0);

        // Triangles of 1 to 30 units scattered ahead of the viewer and around
        // it: most in view, some cut by the near or the side planes, some
        // behind.
        std::mt19937 rng(31);
        std::uniform_real_distribution<float> cx(-300, 1300), cy(-100, 260), cz(-300, 1300);
        std::uniform_real_distribution<float> size(-15, 15);
        for (int t = 0; t < kTriangles; ++t) {
            const float x = cx(rng), y = cy(rng), z = cz(rng);
            for (int v = 0; v < 3; ++v)
                f.positions.push_back({x + size(rng), y + size(rng), z + size(rng), 0});
        }
        for (int i = 0; i < 3 * kBatch; ++i) f.indices.push_back(i);
        return f;
    }();
    return f;
}

struct Projected {
    double x, y, z;
};

Projected Reference(const Fixture& f, const MeshPosition& w) {
    const double* m = f.matrix;
    const double x = m[0] * w.x + m[1] * w.y + m[2] * w.z + m[3];
    const double y = m[4] * w.x + m[5] * w.y + m[6] * w.z + m[7];
    const double z = m[8] * w.x + m[9] * w.y + m[10] * w.z + m[11];
    return {f.focal * x / z + kWidth / 2.0, kHeight - (f.focal * y / z + kHeight / 2.0), z};
}

// Runs every triangle through the rasteriser; calls visit(triangle, r) for
// each one that survives clipping, after projection. The number of screen
// vertices written.
template <typename Visit>
int64_t RunFront(Rasterizer3D& r, const Fixture& f, Visit visit) {
    int64_t written = 0;
    for (int first = 0; first < kTriangles; first += kBatch) {
        const int count = std::min(kBatch, kTriangles - first);
        MeshArrays mesh;
        mesh.positions = f.positions.data() + 3 * first;
        mesh.vertexCount = 3 * count;
        VertexStream stream;
        stream.positionIndices = f.indices.data();
        stream.verticesPerFace = 3;
        r.BeginCall(f.state);
        for (int t = 0; t < count; ++t, stream.NextFace()) {
            if (r.SetupFace(mesh, stream, f.state) && r.IsInDepthRange() && r.ClipPolygon()) {
                r.Project();
                written += r.ScreenCount();
                visit(first + t, r);
            }
            r.ResetFace();
        }
        r.EndCall(f.state);
    }
    return written;
}

// Whether the triangle lies in view with a margin, so that clipping leaves
// it as it is.
bool WhollyInView(const Fixture& f, int t) {
    for (int v = 0; v < 3; ++v) {
        const Projected p = Reference(f, f.positions[3 * t + v]);
        if (p.z < 2 || p.z > 1400 || p.x < 1 || p.x > kWidth - 1 || p.y < 1 || p.y > kHeight - 1)
            return false;
    }
    return true;
}

// Every triangle wholly in view projects within rounding of the reference.
bool AnswersAgree(Rasterizer3D& r, const Fixture& f, int& checked) {
    bool agree = true;
    checked = 0;
    RunFront(r, f, [&](int t, const Rasterizer3D& rr) {
        if (!WhollyInView(f, t)) return;
        ++checked;
        if (rr.ScreenCount() != 4) agree = false;
        for (int v = 0; v < 3 && agree; ++v) {
            const Projected p = Reference(f, f.positions[3 * t + v]);
            const ScreenVertex& s = rr.ScreenVertices()[v];
            if (std::fabs(s.x - p.x) > 0.501 || std::fabs(s.y - p.y) > 0.501) agree = false;
        }
    });
    return agree && checked > kTriangles / 4;
}

double peerNsPerVertex = 0;

void BM_PlainDouble4x4(benchmark::State& state) {
    const Fixture& f = TheFixture();
    std::vector<int32_t> screen(2 * f.positions.size());
    const std::clock_t start = std::clock();
    for (auto _ : state) {
        for (size_t i = 0; i < f.positions.size(); ++i) {
            const Projected p = Reference(f, f.positions[i]);
            if (p.z < 1.0) continue;
            screen[2 * i] = static_cast<int32_t>(p.x + 0.5);
            screen[2 * i + 1] = static_cast<int32_t>(p.y + 0.5);
        }
        benchmark::DoNotOptimize(screen.data());
        benchmark::ClobberMemory();
    }
    // Processor time: the ratio should not depend on what else the machine runs.
    const double ns = 1e9 * static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
    peerNsPerVertex = ns / (static_cast<double>(state.iterations()) * f.positions.size());
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * f.positions.size()));
    state.SetLabel("vertices");
}

void BM_Rasterizer3DFront(benchmark::State& state) {
    const Fixture& f = TheFixture();
    Rasterizer3D r;
    r.SetPerspective(53, kWidth, kHeight, 1.0f, 1500.0f);
    int checked = 0;
    if (!AnswersAgree(r, f, checked)) {
        state.SkipWithError("projections differ from the double-precision reference");
        return;
    }
    int64_t written = 0;
    const std::clock_t start = std::clock();
    for (auto _ : state) {
        written = RunFront(r, f, [](int, const Rasterizer3D&) {});
        benchmark::DoNotOptimize(written);
    }
    // Processor time: the ratio should not depend on what else the machine runs.
    const double ns = 1e9 * static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
    const double oursNsPerVertex =
        ns / (static_cast<double>(state.iterations()) * f.positions.size());
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * f.positions.size()));
    state.SetLabel("vertices");
    state.counters["checked_triangles"] = checked;
    state.counters["screen_vertices"] = static_cast<double>(written);
    if (peerNsPerVertex > 0)
        state.counters["time_vs_double4x4"] = oursNsPerVertex / peerNsPerVertex;
}

}  // namespace

// The peer first: the rasteriser's run divides by its time.
BENCHMARK(BM_PlainDouble4x4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rasterizer3DFront)->Unit(benchmark::kMillisecond);
