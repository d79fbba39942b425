// Triangles per second through Rasterizer3D::DrawFaces into 640 x 480 with a
// depth test, over 20,000 small camera-space triangles wholly in view, flat
// and textured (affine, fill mode 0), and textured per-pixel perspective
// (fill mode 2). Beside each affine run the peer it is compared with: a plain
// textbook scan-line triangle fill with a float z-buffer (vertices sorted by
// y, edges interpolated in double, pixel centres on whole coordinates) over
// the same projected triangles. Before anything is timed the two pictures
// must agree: the same pixels covered, but for the edge pixels where the
// two rounding conventions differ. Then the same textured triangles in the
// perspective fill modes side by side, in frames per second: 1 (per row), 2
// (per pixel), 3 (by nearness: every triangle here is nearer than 100, so
// the per-pixel path plus the choice) and 8 (inverse depth, affine texels),
// each checked against the textbook fill first. Where Mesa's off-screen
// renderer is installed, its softpipe and llvmpipe drivers draw the same
// triangles too (vertices on the same whole pixels), checked against the
// textbook coverage first; the rasteriser's runs then report their time
// against both.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include "FrameTimer.h"
#include "graphics/MeshArrays.h"
#include "graphics/RasterTarget.h"
#include "graphics/Rasterizer3D.h"
#include "graphics/RenderState3D.h"
#include "graphics/VertexCache.h"
#include "graphics/VertexStream.h"
#ifdef TROVIKA_HAVE_OSMESA
#include "MesaPeer.h"
#endif

namespace {

constexpr int kTriangles = 20000;
constexpr int kBatch = VertexCache::kCapacity / 3;
constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kTexture = 64;

struct Fixture {
    std::vector<MeshPosition> positions;  // 3 per triangle, camera space
    std::vector<MeshTexCoord> texCoords;  // 3 per triangle
    std::vector<int32_t> indices;         // 0 .. 3 * kBatch - 1
    std::vector<uint32_t> colours;        // one per triangle
    std::vector<uint32_t> texels;
    RasterTarget texture;
    std::vector<RasterTarget> textures;  // kBatch copies
    float focal = 0;
};

const Fixture& TheFixture() {
    static const Fixture f = [] {
        Fixture f;
        Rasterizer3D r;
        r.SetPerspective(53, kWidth, kHeight, 1.0f, 1500.0f);
        f.focal = r.Focal();
        std::mt19937 rng(32);
        std::uniform_real_distribution<float> centreX(30, kWidth - 30), centreY(30, kHeight - 30);
        std::uniform_real_distribution<float> offset(-14, 14), depth(5, 60), dz(-1.5f, 1.5f),
            uv(0, 1);
        for (int t = 0; t < kTriangles; ++t) {
            const float cx = centreX(rng), cy = centreY(rng), cz = depth(rng);
            for (int k = 0; k < 3; ++k) {
                const float sx = cx + offset(rng), sy = cy + offset(rng), z = cz + dz(rng);
                f.positions.push_back({(sx - kWidth * 0.5f) * z / f.focal,
                                       (kHeight * 0.5f - sy) * z / f.focal, z, 0});
                f.texCoords.push_back({uv(rng), uv(rng)});
            }
            f.colours.push_back(0x00204060u + static_cast<uint32_t>(t % 97) * 0x00010203u);
        }
        for (int i = 0; i < 3 * kBatch; ++i) f.indices.push_back(i);
        f.texels.resize(kTexture * kTexture);
        for (int i = 0; i < kTexture * kTexture; ++i)
            f.texels[i] = 0xFF000000u | (i * 2654435761u >> 8);
        f.texture.width = f.texture.height = kTexture;
        f.texture.stride = kTexture * 4;
        f.texture.pixels = f.texels.data();
        f.textures.assign(kBatch, f.texture);
        return f;
    }();
    return f;
}

struct Picture {
    std::vector<uint32_t> colour = std::vector<uint32_t>(kWidth * kHeight);
    std::vector<uint32_t> depth = std::vector<uint32_t>(kWidth * kHeight);
    std::vector<float> zbuffer = std::vector<float>(kWidth * kHeight);
    // Inverse depth takes larger as nearer: its buffer starts at 0.
    void Clear(bool inverseDepth = false) {
        std::fill(colour.begin(), colour.end(), 0u);
        std::fill(depth.begin(), depth.end(), inverseDepth ? 0u : 0xFFFFFFFFu);
        std::fill(zbuffer.begin(), zbuffer.end(), 1e30f);
    }
};

// Every triangle through DrawFaces in batches that fit the vertex cache.
void DrawOurs(Rasterizer3D& r, const Fixture& f, bool textured, FillMode mode,
              bool inverseDepth = false) {
    RenderState3D state;
    state.fillMode = static_cast<int32_t>(mode);
    state.inverseDepth = inverseDepth;
    for (int first = 0; first < kTriangles; first += kBatch) {
        const int count = std::min(kBatch, kTriangles - first);
        MeshArrays mesh;
        mesh.positions = f.positions.data() + 3 * first;
        mesh.texCoords = f.texCoords.data() + 3 * first;
        mesh.vertexCount = 3 * count;
        mesh.texCoordCount = 3 * count;
        VertexStream s;
        s.verticesPerFace = 3;
        s.positionIndices = f.indices.data();
        s.texCoordIndices = f.indices.data();
        s.faceColours = f.colours.data() + first;
        s.textures = textured ? f.textures.data() : nullptr;
        r.DrawFaces(mesh, s, state, count);
    }
}

// The textbook peer: project, sort by y, walk both edges per scan line in
// double, fill the pixel centres between them with a float z-test; u, v
// interpolated affinely when textured.
void DrawPeer(Picture& p, const Fixture& f, bool textured) {
    struct V {
        double x, y, z, u, v;
    };
    for (int t = 0; t < kTriangles; ++t) {
        V v[3];
        for (int k = 0; k < 3; ++k) {
            const MeshPosition& m = f.positions[3 * t + k];
            v[k].x = std::floor(f.focal * m.x / m.z + kWidth * 0.5 + 0.5);
            v[k].y = std::floor(kHeight - (f.focal * m.y / m.z + kHeight * 0.5) + 0.5);
            v[k].z = m.z;
            v[k].u = f.texCoords[3 * t + k].u * (kTexture - 1);
            v[k].v = f.texCoords[3 * t + k].v * (kTexture - 1);
        }
        std::sort(v, v + 3, [](const V& a, const V& b) { return a.y < b.y; });
        if (v[2].y == v[0].y) continue;
        const uint32_t colour = f.colours[t];
        for (int y = static_cast<int>(v[0].y); y <= static_cast<int>(v[2].y); ++y) {
            const double sLong = (y - v[0].y) / (v[2].y - v[0].y);
            const bool upper = y < v[1].y || v[2].y == v[1].y;
            const V& a = upper ? v[0] : v[1];
            const V& b = upper ? v[1] : v[2];
            if (b.y == a.y) continue;
            const double sShort = (y - a.y) / (b.y - a.y);
            V l{v[0].x + (v[2].x - v[0].x) * sLong, 0, v[0].z + (v[2].z - v[0].z) * sLong,
                v[0].u + (v[2].u - v[0].u) * sLong, v[0].v + (v[2].v - v[0].v) * sLong};
            V r{a.x + (b.x - a.x) * sShort, 0, a.z + (b.z - a.z) * sShort,
                a.u + (b.u - a.u) * sShort, a.v + (b.v - a.v) * sShort};
            if (r.x < l.x) std::swap(l, r);
            const int x0 = static_cast<int>(std::ceil(l.x)), x1 = static_cast<int>(std::floor(r.x));
            const double w = r.x - l.x;
            for (int x = x0; x <= x1; ++x) {
                const double s = w > 0 ? (x - l.x) / w : 0;
                const float z = static_cast<float>(l.z + (r.z - l.z) * s);
                const size_t i = static_cast<size_t>(y) * kWidth + x;
                if (z >= p.zbuffer[i]) continue;
                p.zbuffer[i] = z;
                if (textured) {
                    const int tu = static_cast<int>(l.u + (r.u - l.u) * s) & (kTexture - 1);
                    const int tv = static_cast<int>(l.v + (r.v - l.v) * s) & (kTexture - 1);
                    p.colour[i] = f.texels[static_cast<size_t>(tv * kTexture + tu)];
                } else {
                    p.colour[i] = colour;
                }
            }
        }
    }
}

// The share of pixels that one picture covers and the other does not.
double CoverageDifference(const Picture& ours, const Picture& peer, int64_t& covered) {
    int64_t differ = 0;
    covered = 0;
    for (size_t i = 0; i < ours.colour.size(); ++i) {
        const bool a = ours.colour[i] != 0, b = peer.colour[i] != 0;
        covered += a ? 1 : 0;
        differ += a != b ? 1 : 0;
    }
    return covered == 0 ? 1.0 : static_cast<double>(differ) / static_cast<double>(covered);
}

double peerNsPerTriangle[2] = {0, 0};

double ProcessorNs(std::clock_t start) {
    return 1e9 * static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
}

void BM_TextbookScanline(benchmark::State& state) {
    const bool textured = state.range(0) != 0;
    const Fixture& f = TheFixture();
    Picture p;
    const std::clock_t start = std::clock();
    for (auto _ : state) {
        p.Clear();
        DrawPeer(p, f, textured);
        benchmark::DoNotOptimize(p.colour.data());
    }
    peerNsPerTriangle[textured ? 1 : 0] =
        ProcessorNs(start) / (static_cast<double>(state.iterations()) * kTriangles);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kTriangles);
    state.SetLabel(textured ? "textured triangles" : "flat triangles");
}

#ifdef TROVIKA_HAVE_OSMESA
// Time per triangle of each Mesa driver (softpipe, llvmpipe), flat and
// textured; 0 until measured.
double mesaNsPerTriangle[2][2] = {{0, 0}, {0, 0}};
constexpr const char* kMesaDrivers[2] = {"softpipe", "llvmpipe"};

// The fixture's vertices moved onto the whole pixels the textbook fill
// projects them to, so that both peers see the same screen triangles.
std::vector<MeshPosition> SnappedPositions(const Fixture& f) {
    std::vector<MeshPosition> out = f.positions;
    for (MeshPosition& m : out) {
        const double sx = std::floor(f.focal * m.x / m.z + kWidth * 0.5 + 0.5);
        const double sy = std::floor(kHeight - (f.focal * m.y / m.z + kHeight * 0.5) + 0.5);
        m.x = static_cast<float>((sx - kWidth * 0.5) * m.z / f.focal);
        m.y = static_cast<float>((kHeight * 0.5 - sy) * m.z / f.focal);
    }
    return out;
}

void BM_Mesa(benchmark::State& state) {
    const int driver = static_cast<int>(state.range(0));
    const bool textured = state.range(1) != 0;
    const Fixture& f = TheFixture();
    const std::vector<MeshPosition> snapped = SnappedPositions(f);
    MesaTriangles t;
    t.positions = snapped.data();
    t.texCoords = textured ? f.texCoords.data() : nullptr;
    t.colours = f.colours.data();
    t.texels = f.texels.data();
    t.side = kTexture;
    t.triangles = kTriangles;
    t.width = kWidth;
    t.height = kHeight;
    t.focal = f.focal;
    Picture peer;
    peer.Clear();
    DrawPeer(peer, f, textured);
    double seconds = 0;
    for (auto _ : state) {
        const MesaResult r = DrawWithMesa(kMesaDrivers[driver], t);
        if (!r.ok) {
            state.SkipWithError("Mesa's off-screen driver did not draw");
            return;
        }
        Picture mesa;
        mesa.Clear();
        for (size_t i = 0; i < r.covered.size(); ++i) mesa.colour[i] = r.covered[i];
        int64_t covered = 0;
        const double differ = CoverageDifference(mesa, peer, covered);
        state.counters["coverage_differs"] = differ;
        if (differ > 0.08) {
            state.SkipWithError("Mesa's coverage differs from the textbook fill");
            return;
        }
        seconds = r.secondsPerFrame;
        state.SetIterationTime(seconds);
    }
    mesaNsPerTriangle[driver][textured ? 1 : 0] = 1e9 * seconds / kTriangles;
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kTriangles);
    state.SetLabel(std::string(kMesaDrivers[driver]) +
                   (textured ? ", textured triangles" : ", flat triangles"));
}

void ReportAgainstMesa(benchmark::State& state, bool textured, double ns) {
    for (int d = 0; d < 2; ++d) {
        const double peer = mesaNsPerTriangle[d][textured ? 1 : 0];
        if (peer > 0) state.counters[std::string("time_vs_") + kMesaDrivers[d]] = ns / peer;
    }
}
#else
void ReportAgainstMesa(benchmark::State&, bool, double) {}
#endif

void BM_DrawFaces(benchmark::State& state) {
    const bool textured = state.range(0) != 0;
    const FillMode mode = state.range(1) != 0 ? FillMode::kPixelPerspective : FillMode::kAffine;
    const Fixture& f = TheFixture();
    Picture ours;
    RasterTarget target, depthTarget;
    target.width = depthTarget.width = kWidth;
    target.height = depthTarget.height = kHeight;
    target.stride = depthTarget.stride = kWidth * 4;
    target.pixels = ours.colour.data();
    depthTarget.pixels = ours.depth.data();
    Rasterizer3D r;
    r.AttachTarget(&target, &depthTarget, 0);
    // Answers first: the same coverage as the textbook fill, to within the
    // edge pixels (the rasteriser fills both ends of every span).
    ours.Clear();
    DrawOurs(r, f, textured, mode);
    Picture peer;
    peer.Clear();
    DrawPeer(peer, f, textured);
    int64_t covered = 0;
    const double differ = CoverageDifference(ours, peer, covered);
    if (differ > 0.08) {
        state.SkipWithError("coverage differs from the textbook fill");
        return;
    }
    const std::clock_t start = std::clock();
    for (auto _ : state) {
        ours.Clear();
        DrawOurs(r, f, textured, mode);
        benchmark::DoNotOptimize(ours.colour.data());
    }
    const double ns = ProcessorNs(start) / (static_cast<double>(state.iterations()) * kTriangles);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kTriangles);
    state.SetLabel(textured ? "textured triangles" : "flat triangles");
    state.counters["covered_pixels"] = static_cast<double>(covered);
    state.counters["coverage_differs"] = differ;
    const double peerNs = peerNsPerTriangle[textured ? 1 : 0];
    if (peerNs > 0) state.counters["time_vs_textbook"] = ns / peerNs;
    ReportAgainstMesa(state, textured, ns);
}

// Textured triangles in one fill mode, frames per second; time_vs_textbook
// divides by the textured textbook fill's time per triangle.
void BM_FillMode(benchmark::State& state) {
    const auto mode = static_cast<FillMode>(state.range(0));
    const bool inverse = mode == FillMode::kInverseDepth;
    const Fixture& f = TheFixture();
    Picture ours;
    RasterTarget target, depthTarget;
    target.width = depthTarget.width = kWidth;
    target.height = depthTarget.height = kHeight;
    target.stride = depthTarget.stride = kWidth * 4;
    target.pixels = ours.colour.data();
    depthTarget.pixels = ours.depth.data();
    Rasterizer3D r;
    r.AttachTarget(&target, &depthTarget, 0);
    ours.Clear(inverse);
    DrawOurs(r, f, true, mode, inverse);
    Picture peer;
    peer.Clear();
    DrawPeer(peer, f, true);
    int64_t covered = 0;
    const double differ = CoverageDifference(ours, peer, covered);
    const double ns =
        TimeFrames(state, differ <= 0.08, "coverage differs from the textbook fill", [&] {
            ours.Clear(inverse);
            DrawOurs(r, f, true, mode, inverse);
            benchmark::DoNotOptimize(ours.colour.data());
        });
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kTriangles);
    state.SetLabel("textured triangles");
    state.counters["coverage_differs"] = differ;
    if (peerNsPerTriangle[1] > 0 && ns > 0) {
        state.counters["time_vs_textbook"] = ns / kTriangles / peerNsPerTriangle[1];
    }
    if (ns > 0) ReportAgainstMesa(state, true, ns / kTriangles);
}

}  // namespace

// The peers first: the rasteriser's runs divide by their time. Arguments:
// textured, per-pixel perspective.
BENCHMARK(BM_TextbookScanline)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
#ifdef TROVIKA_HAVE_OSMESA
// Arguments: driver (0 softpipe, 1 llvmpipe), textured. Each iteration is a
// child process that times its own frames.
BENCHMARK(BM_Mesa)
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
#endif
BENCHMARK(BM_DrawFaces)->Args({0, 0})->Args({1, 0})->Args({1, 1})->Unit(benchmark::kMillisecond);
// Fill modes 1, 2, 3 and 8 side by side.
BENCHMARK(BM_FillMode)->Arg(1)->Arg(2)->Arg(3)->Arg(8)->Unit(benchmark::kMillisecond);
