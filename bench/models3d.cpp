// Frames per second of the 3D models into 640 x 480 with a depth test:
// a 2,000-triangle textured landmark model written by the model-file writer,
// read and drawn through the model set (each frame reads the file, loads the
// part, decodes its texture and draws; and drawing alone once loaded), and
// 600 extruded buildings built from their footprints and drawn every frame.
// The peer, run on the same data: a textbook edge-function triangle fill
// (double-precision projection, bounding box, float z-buffer, affine
// texture) of the same triangles. Before anything is timed both pictures must
// cover the same pixels, but for edge pixels.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "BenchDeviceRoot.h"
#include "FrameTimer.h"
#include "RatioReporter.h"
#include "base/File.h"
#include "graphics/ModelFile.h"
#include "graphics/ModelSet.h"
#include "graphics/RasterTarget.h"
#include "graphics/Rasterizer3D.h"
#include "maprender/LandmarkMeshes.h"
#include "tools/ImageFixtureWriters.h"
#include "tools/ModelFileWriter.h"

namespace {

constexpr int32_t kWidth = 640;
constexpr int32_t kHeight = 480;
constexpr int kColumns = 40;  // quads across the model
constexpr int kRows = 25;     // 40 x 25 quads = 2,000 triangles
constexpr int kTexture = 64;
constexpr int kBuildings = 600;
// Differing pixels allowed as a share of the covered ones: with 100,000 pixels covered, up to
// 5,000 may differ.
constexpr double kMaxCoverageDifference = 0.05;

// A camera-space triangle for the peer, with texture coordinates in texels
// (or none) and a flat colour.
struct PeerTriangle {
    double x[3], y[3], z[3], u[3], v[3];
    bool textured;
    uint32_t colour;
};

// The buffers for one picture. Our rasterizer draws through the two targets into colour and depth,
// PeerDraw into colour and zbuffer. The targets hold raw pointers into this object's own vectors,
// so a copied Picture would still draw into the original, and the vectors must not be resized.
struct Picture {
    std::vector<uint32_t> colour = std::vector<uint32_t>(kWidth * kHeight);
    std::vector<uint32_t> depth = std::vector<uint32_t>(kWidth * kHeight);
    std::vector<float> zbuffer = std::vector<float>(kWidth * kHeight);
    RasterTarget target;
    RasterTarget depthTarget;
    Picture() {
        target.width = depthTarget.width = kWidth;
        target.height = depthTarget.height = kHeight;
        target.stride = depthTarget.stride = kWidth * 4;
        target.pixels = colour.data();
        depthTarget.pixels = depth.data();
    }
    // Colour 0 marks a pixel as uncovered for CoverageDifference, so a drawn pixel must never be
    // 0. The 1e30 lies beyond every depth in both scenes, so the first triangle at a pixel passes
    // the peer's depth test.
    void Clear() {
        std::fill(colour.begin(), colour.end(), 0u);
        std::fill(depth.begin(), depth.end(), 0xFFFFFFFFu);
        std::fill(zbuffer.begin(), zbuffer.end(), 1e30f);
    }
};

// About 492 pixels. A point 20 to the right at depth 40 lands 492 * 20 / 40 = 246 pixels right of
// the centre, at column 566.
const double kFocal = std::tan(64.0 * M_PI / 180.0) * kHeight / 2.0;

// The textbook fill: project, walk the bounding box, keep pixels (centres on
// whole coordinates) on the inner side of all three edges.
void PeerDraw(Picture& p, const std::vector<PeerTriangle>& triangles,
              const std::vector<uint32_t>& texels) {
    // There is no near clipping, so every corner must lie in front of the camera. The fixtures see
    // to that: the model stays within depths 38 to 42, and the nearest building corner is more
    // than 130 away.
    for (const PeerTriangle& t : triangles) {
        double sx[3], sy[3];
        for (int k = 0; k < 3; ++k) {
            sx[k] = kFocal * t.x[k] / t.z[k] + kWidth / 2.0;
            // Camera y grows upwards but rows grow downwards, hence the subtraction from the
            // height.
            sy[k] = kHeight - (kFocal * t.y[k] / t.z[k] + kHeight / 2.0);
        }
        // Twice the signed area. Dividing the edge values by it makes the weights positive inside
        // for either winding, so the peer culls no back faces. A triangle seen edge-on has area 0
        // and is skipped before that division.
        const double area = (sx[1] - sx[0]) * (sy[2] - sy[0]) - (sx[2] - sx[0]) * (sy[1] - sy[0]);
        if (area == 0) continue;
        // Rounding inwards keeps only whole coordinates within the box: a span from 10.2 to 13.7
        // gives columns 11 to 13. For a triangle wholly off the screen the clamped start passes
        // the end and the loops do not run.
        const int x0 = std::max(0, static_cast<int>(std::ceil(std::min({sx[0], sx[1], sx[2]}))));
        const int x1 =
            std::min(kWidth - 1, static_cast<int>(std::floor(std::max({sx[0], sx[1], sx[2]}))));
        const int y0 = std::max(0, static_cast<int>(std::ceil(std::min({sy[0], sy[1], sy[2]}))));
        const int y1 =
            std::min(kHeight - 1, static_cast<int>(std::floor(std::max({sy[0], sy[1], sy[2]}))));
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) {
                double w[3];
                bool inside = true;
                for (int k = 0; k < 3 && inside; ++k) {
                    const int a = (k + 1) % 3, b = (k + 2) % 3;
                    // w[k] is the weight of corner k, taken from the edge opposite it: 1 at the
                    // corner, 0 on the edge. The loop stops at the first negative weight, so all
                    // three are set only when the pixel is inside.
                    w[k] = ((sx[b] - sx[a]) * (y - sy[a]) - (sy[b] - sy[a]) * (x - sx[a])) / area;
                    inside = w[k] >= 0;
                }
                if (!inside) continue;
                const float z = static_cast<float>(w[0] * t.z[0] + w[1] * t.z[1] + w[2] * t.z[2]);
                const size_t i = static_cast<size_t>(y) * kWidth + x;
                // At equal depth the earlier triangle keeps the pixel, which also settles shared
                // edges, where both neighbours count as inside.
                if (z >= p.zbuffer[i]) continue;
                p.zbuffer[i] = z;
                if (t.textured) {
                    const int u = static_cast<int>(w[0] * t.u[0] + w[1] * t.u[1] + w[2] * t.u[2]);
                    const int v = static_cast<int>(w[0] * t.v[0] + w[1] * t.v[1] + w[2] * t.v[2]);
                    // The masks wrap the coordinates into 0 to 63, which works only while kTexture
                    // is a power of two.
                    p.colour[i] = texels[static_cast<size_t>((v & (kTexture - 1)) * kTexture +
                                                             (u & (kTexture - 1)))];
                } else {
                    p.colour[i] = t.colour;
                }
            }
        }
    }
}

// Compares which pixels are covered, not their colours. The share is taken of the first picture's
// coverage, so the callers pass our picture first: if it came out empty the result is 1.0 and the
// check fails instead of dividing by zero.
double CoverageDifference(const Picture& a, const Picture& b) {
    int64_t differ = 0;
    int64_t covered = 0;
    for (size_t i = 0; i < a.colour.size(); ++i) {
        covered += a.colour[i] != 0;
        differ += (a.colour[i] != 0) != (b.colour[i] != 0);
    }
    return covered == 0 ? 1.0 : static_cast<double>(differ) / static_cast<double>(covered);
}

// The model: a bumpy upright sheet of 40 x 25 quads, 40 x 25 map units,
// 40 units ahead of a viewer at the origin looking north.
struct ModelFixture {
    BenchDeviceRoot root;
    std::string path = "\\bench.dx";
    std::vector<uint32_t> texels;
    std::vector<PeerTriangle> triangles;
    RenderState3D state;

    ModelFixture() {
        // A checkerboard of 8 x 8 texel squares: texel 0 gets the second colour, texel 8 of the
        // same row the first. The full top byte keeps both from being 0, which would count as
        // uncovered.
        for (int i = 0; i < kTexture * kTexture; ++i) {
            texels.push_back(
                0xFF000000u |
                (((i / kTexture / 8 + i % kTexture / 8) & 1) != 0 ? 0x00F0D0B0u : 0x00406080u));
        }
        ModelFilePart part;
        // The result stays within 200 either way, which the part's bounds below rely on.
        auto bump = [](int c, int r) { return 200.0f * std::sin(c * 0.7f) * std::cos(r * 0.5f); };
        for (int r = 0; r <= kRows; ++r) {
            for (int c = 0; c <= kColumns; ++c) {
                // File units are hundredths of a map unit: c runs from -2000 to 2000 and r from
                // -1250 to 1250, giving the 40 x 25 sheet.
                const float a = -2000.0f + 100.0f * c;
                const float up = -1250.0f + 100.0f * r;
                part.vertices.push_back({a, up, bump(c, r)});
                // 1024 stands for the full width or height of the texture, so column 10 of 40 gets
                // 256.
                part.texCoords.push_back({static_cast<int16_t>(c * 1024 / kColumns),
                                          static_cast<int16_t>(r * 1024 / kRows)});
            }
        }
        // Vertices lie row by row with 41 to a row, so at(0, 1) is 41. The 26 rows make 1,066
        // vertices, well within 16 bits.
        auto at = [](int c, int r) { return static_cast<uint16_t>(r * (kColumns + 1) + c); };
        for (int r = 0; r < kRows; ++r) {
            for (int c = 0; c < kColumns; ++c) {
                const uint16_t q[4] = {at(c, r), at(c + 1, r), at(c + 1, r + 1), at(c, r + 1)};
                // A face is three pairs of vertex index and texture coordinate index. Both lists
                // were filled in step, so each pair repeats one number. The two triangles share
                // the diagonal from q[0] to q[2].
                part.faces.push_back({q[0], q[0], q[1], q[1], q[2], q[2]});
                part.faces.push_back({q[0], q[0], q[2], q[2], q[3], q[3]});
            }
        }
        part.boundsMin = {-2000, -1250, -200};
        part.boundsMax = {2000, 1250, 200};
        part.texture = EncodeRgbaPng(texels, kTexture, kTexture);
        ModelFileObject object;
        // The 40 units ahead, in file units. The peer's copy adds the same distance as 40.0, so
        // the two must change together.
        object.z = 4000;
        object.parts.push_back(part);
        const std::vector<uint8_t> bytes = BuildModelFile({object});
        WriteWholeFile(path, bytes.data(), bytes.size());

        // The peer's copy: the reader's exchange of the second and third axes
        // and the file transform's (identity here, with its columns
        // exchanged) cancel out, so file (a, b, c) is (x, y, z), scaled by
        // 0.01 and placed 40 ahead.
        for (const auto& f : part.faces) {
            PeerTriangle t{};
            t.textured = true;
            for (int k = 0; k < 3; ++k) {
                const auto& v = part.vertices[f[2 * k]];
                const auto& tc = part.texCoords[f[2 * k + 1]];
                t.x[k] = v[0] * 0.01;
                t.y[k] = v[1] * 0.01;
                t.z[k] = v[2] * 0.01 + 40.0;
                // 1024 maps to texel 63, not 64, so the far edge of the sheet does not wrap to the
                // first texel.
                t.u[k] = tc[0] / 1024.0 * (kTexture - 1);
                t.v[k] = tc[1] / 1024.0 * (kTexture - 1);
            }
            triangles.push_back(t);
        }
        state = MakeModelRenderState();
        state.pose = CameraPose{0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f};
        state.zScale = 1.0f;
    }
};

const ModelFixture& Model() {
    static const ModelFixture f;
    return f;
}

// Clearing is part of the frame: depths left from the frame before would otherwise reject the same
// surface drawn again.
void DrawModel(Picture& p, Rasterizer3D& r, ModelSet& set) {
    p.Clear();
    set.RequestDraw(0, 0);
    set.Render(&Model().state, r, true);
}

// Draws one frame each way and compares them. A target that cannot be attached or a file that
// cannot be added also counts as disagreement, and the timed benchmarks pass the result to
// TimeFrames.
bool ModelAgrees() {
    Picture ours;
    Rasterizer3D r;
    if (!r.AttachTarget(&ours.target, &ours.depthTarget, 0)) return false;
    ModelSet set;
    if (!set.AddModelFile(Model().path, 0)) return false;
    DrawModel(ours, r, set);
    Picture peer;
    peer.Clear();
    PeerDraw(peer, Model().triangles, Model().texels);
    return CoverageDifference(ours, peer) <= kMaxCoverageDifference;
}

void BM_ModelReadAndDraw(benchmark::State& state) {
    Picture p;
    Rasterizer3D r;
    r.AttachTarget(&p.target, &p.depthTarget, 0);
    TimeFrames(state, ModelAgrees(), "model picture differs from the peer's", [&] {
        // A new set for each frame, so nothing loaded in the frame before is reused. The picture
        // and rasterizer stay outside, as their setup is not what is measured.
        ModelSet set;
        set.AddModelFile(Model().path, 0);
        DrawModel(p, r, set);
    });
}

void BM_ModelDraw(benchmark::State& state) {
    Picture p;
    Rasterizer3D r;
    r.AttachTarget(&p.target, &p.depthTarget, 0);
    // This set lives through all frames, and the draw before TimeFrames takes the loading out of
    // the timing.
    ModelSet set;
    set.AddModelFile(Model().path, 0);
    DrawModel(p, r, set);  // loads
    TimeFrames(state, ModelAgrees(), "model picture differs from the peer's",
               [&] { DrawModel(p, r, set); });
}

void BM_ModelPeer(benchmark::State& state) {
    Picture p;
    TimeFrames(state, true, "", [&] {
        p.Clear();
        PeerDraw(p, Model().triangles, Model().texels);
    });
}

// 600 buildings on a 30 x 20 grid of 12 x 12 footprints, 10 to 60 high,
// seen from 150 up and 60 south, looking north 30 degrees down.
struct CityFixture {
    // Each ring is a leading value with 5 above its low byte, then five x, z pairs, the fifth
    // repeating the first to close the outline.
    std::vector<std::vector<int32_t>> rings;
    std::vector<float> heights;
    std::vector<uint32_t> colours;
    std::vector<PeerTriangle> triangles;
    RenderState3D state;

    CityFixture() {
        // The fixed seed gives the same city on each run, so timings can be compared.
        std::mt19937 rng(39);
        std::uniform_int_distribution<int> height(10, 60), shade(120, 250);
        const double sinA = 0.5, cosA = std::sqrt(0.75);
        const double camY = 150, camZ = -60;
        // Moves a world point to the camera and turns it 30 degrees about the x axis. The ground
        // point at z = 40 has dy = -150 and dz = 100, so its depth is 75 + 86.6 = 161.6 and its y
        // about -79.9, just below the bottom of the screen.
        auto camera = [&](double x, double y, double z, PeerTriangle& t, int k) {
            const double dy = y - camY, dz = z - camZ;
            t.x[k] = x;
            t.y[k] = cosA * dy + sinA * dz;
            t.z[k] = -sinA * dy + cosA * dz;
        };
        for (int i = 0; i < kBuildings; ++i) {
            // A pitch of 20 leaves gaps of 8 between the footprints. Building 31 is the second in
            // the second row: x0 = -280, z0 = 60.
            const int32_t x0 = -300 + (i % 30) * 20, z0 = 40 + (i / 30) * 20;
            const int32_t x1 = x0 + 12, z1 = z0 + 12;
            // Clockwise seen from above, as the walls' culling expects.
            rings.push_back({5 << 8, x0, z0, x0, z1, x1, z1, x1, z0, x0, z0});
            heights.push_back(static_cast<float>(height(rng)));
            const uint32_t s = static_cast<uint32_t>(shade(rng));
            // The lower two bytes hold the shade itself, the third 160 to 225, so no byte
            // overflows into the next.
            colours.push_back(s | s << 8 | (s / 2 + 100) << 16);
            // The first corner is repeated at the end so that wall 3 can use corners 3 and 4
            // without wrapping.
            const double xs[5] = {double(x0), double(x0), double(x1), double(x1), double(x0)};
            const double zs[5] = {double(z0), double(z1), double(z1), double(z0), double(z0)};
            const double h = heights.back();
            // The peer gets all four walls, the hidden ones too. They fall within the outline of
            // the visible faces, so they add work but do not change the coverage.
            for (int w = 0; w < 4; ++w) {
                for (int half = 0; half < 2; ++half) {
                    PeerTriangle t{};
                    // Plain white will do, as only coverage is compared; it just must not be 0.
                    t.colour = 0xFFFFFFFFu;
                    // For each corner, the first number picks the wall's near or far end (e = w or
                    // w + 1), the second the ground or the full height.
                    const double corner[2][3][2] = {{{0, 0}, {1, 0}, {1, 1}},
                                                    {{0, 0}, {1, 1}, {0, 1}}};
                    for (int k = 0; k < 3; ++k) {
                        const int e = w + static_cast<int>(corner[half][k][0]);
                        camera(xs[e], corner[half][k][1] * h, zs[e], t, k);
                    }
                    triangles.push_back(t);
                }
            }
            for (int half = 0; half < 2; ++half) {
                PeerTriangle t{};
                t.colour = 0xFFFFFFFFu;
                // The roof is a fan of two triangles from corner 0. No floor is made, as the
                // camera is above.
                const int idx[2][3] = {{0, 1, 2}, {0, 2, 3}};
                for (int k = 0; k < 3; ++k) camera(xs[idx[half][k]], h, zs[idx[half][k]], t, k);
                triangles.push_back(t);
            }
        }
        state = MakeModelRenderState();
        // The first two values are the sinA and cosA of the camera lambda and the last three its
        // position. Changing one view without the other makes CityAgrees fail.
        state.pose = CameraPose{0.5f, std::sqrt(0.75f), 0.0f, 1.0f, 0.0f, 150.0f, -60.0f};
        state.blend = true;
    }
};

const CityFixture& City() {
    static const CityFixture f;
    return f;
}

// The meshes are not passed from call to call but gathered behind these functions, so the order
// add, draw, reset matters, and the reset ends the frame's collection before the next one adds its
// own 600.
void DrawCity(Picture& p, Rasterizer3D& r) {
    p.Clear();
    const CityFixture& c = City();
    for (int i = 0; i < kBuildings; ++i) {
        AddExtrudedMesh(c.rings[static_cast<size_t>(i)].data(), c.heights[static_cast<size_t>(i)],
                        c.colours[static_cast<size_t>(i)], 0x00404040u, false);
    }
    // A copy, since the fixture is const and shared; the culling flags are set on it for this
    // draw.
    RenderState3D s = c.state;
    s.cullInScreenSpace = true;
    s.cull = true;
    DrawLandmarkMeshes(s, r);
    ResetLandmarkMeshes();
}

bool CityAgrees() {
    Picture ours;
    Rasterizer3D r;
    if (!r.AttachTarget(&ours.target, &ours.depthTarget, 0)) return false;
    DrawCity(ours, r);
    Picture peer;
    peer.Clear();
    // The empty texel list is never indexed, because the city's triangles leave textured false.
    PeerDraw(peer, City().triangles, {});
    return CoverageDifference(ours, peer) <= kMaxCoverageDifference;
}

void BM_Buildings600(benchmark::State& state) {
    Picture p;
    Rasterizer3D r;
    r.AttachTarget(&p.target, &p.depthTarget, 0);
    TimeFrames(state, CityAgrees(), "city picture differs from the peer's",
               [&] { DrawCity(p, r); });
}

void BM_Buildings600Peer(benchmark::State& state) {
    Picture p;
    // The peer is the reference, so it runs without a check of its own.
    TimeFrames(state, true, "", [&] {
        p.Clear();
        PeerDraw(p, City().triangles, {});
    });
}

}  // namespace

BENCHMARK(BM_ModelReadAndDraw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModelDraw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModelPeer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Buildings600)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Buildings600Peer)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Passed to the run in place of the default reporter, so that it sees the results the ratios
    // are made from.
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The names must match the registered functions exactly. The first two ratios share one peer,
    // which only draws, so the first also carries our file reading and texture decoding.
    reporter.PrintRatio("BM_ModelReadAndDraw", "BM_ModelPeer");
    reporter.PrintRatio("BM_ModelDraw", "BM_ModelPeer");
    reporter.PrintRatio("BM_Buildings600", "BM_Buildings600Peer");
    benchmark::Shutdown();
    return 0;
}
