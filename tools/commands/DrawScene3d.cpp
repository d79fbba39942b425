// trovika_draw_scene3d OUTPUT.png: draws a small 3D scene with the software
// rasteriser for review: extruded boxes like buildings (walls in depth
// bands, roofs filled as outline polygons through DrawEdges, a translucent box with global
// alpha 153) and a textured cube drawn per-pixel perspective, modulated by a
// fixed colour and faded with distance.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "base/MemoryStream.h"
#include "graphics/Bitmap.h"
#include "graphics/ImageWriters.h"
#include "graphics/RasterTarget.h"
#include "graphics/Rasterizer3D.h"
#include "tools/CommandArguments.h"

namespace {

constexpr int32_t kWidth = 480;
constexpr int32_t kHeight = 320;

// A box of quads (four walls and a roof) over x0..x1, z0..z1, from the
// ground to height h, with one shade per face of colour.
struct Box {
    std::vector<MeshPosition> positions;
    std::vector<MeshTexCoord> texCoords;
    std::vector<int32_t> indices;
    std::vector<uint32_t> colours;
    std::vector<RasterTarget> textures;

    Box(float x0, float x1, float y0, float y1, float z0, float z1, uint32_t colour) {
        const float xs[2] = {x0, x1}, ys[2] = {y0, y1}, zs[2] = {z0, z1};
        for (int i = 0; i < 8; ++i)
            positions.push_back({xs[i & 1], ys[(i >> 1) & 1], zs[i >> 2], 1});
        texCoords = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        const int32_t faces[6][4] = {{0, 1, 3, 2}, {5, 4, 6, 7}, {4, 0, 2, 6},
                                     {1, 5, 7, 3}, {2, 3, 7, 6}, {4, 5, 1, 0}};
        const int32_t shade[6] = {230, 150, 190, 120, 255, 80};
        for (int f = 0; f < 6; ++f) {
            indices.insert(indices.end(), faces[f], faces[f] + 4);
            uint32_t c = 0;
            for (int s = 0; s < 24; s += 8) {
                c |= ((((colour >> s) & 0xFFu) * static_cast<uint32_t>(shade[f])) >> 8) << s;
            }
            colours.push_back(c);
        }
    }
    MeshArrays Arrays() const {
        MeshArrays a;
        a.positions = positions.data();
        a.texCoords = texCoords.data();
        a.vertexCount = static_cast<int32_t>(positions.size());
        a.texCoordCount = static_cast<int32_t>(texCoords.size());
        return a;
    }
    VertexStream Stream(const std::vector<int32_t>& texIndices) const {
        VertexStream s;
        s.verticesPerFace = 4;
        s.positionIndices = indices.data();
        s.texCoordIndices = texIndices.data();
        s.faceColours = colours.data();
        s.textures = textures.empty() ? nullptr : textures.data();
        return s;
    }
};

}  // namespace

int main(int argc, char** argv) {
    constexpr const char* kUsage = "usage: trovika_draw_scene3d OUT.png\n";
    std::string error;
    if (argc != 2) {
        return RefuseArguments(argv[0], argc < 2 ? "OUT.png is needed" : "too many arguments",
                               kUsage);
    }
    if (!ReadOperand("OUT.png", argv[1], error)) return RefuseArguments(argv[0], error, kUsage);
    Bitmap picture(kWidth, kHeight);
    std::vector<uint32_t> depth(static_cast<size_t>(kWidth * kHeight));
    RasterTarget target;
    target.width = kWidth;
    target.height = kHeight;
    target.stride = kWidth * 4;
    target.pixels = picture.Pixels();
    RasterTarget depthTarget = target;
    depthTarget.pixels = depth.data();

    Rasterizer3D r;
    if (!r.AttachTarget(&target, &depthTarget, 0)) {
        std::fprintf(stderr, "%s: cannot attach the target\n", argv[0]);
        return 1;
    }
    r.SetDepthRange(1.0f, 400.0f);
    r.ClearDepth(0xFF);
    r.FillColour(0xFFE0C8A0u);
    const int32_t span = r.DepthSpan();
    const int32_t limits[3] = {r.NearDepth() + span / 10, r.NearDepth() + span * 3 / 4,
                               r.NearDepth() + span};
    r.SetDepthBands(limits, 190, 190);

    RenderState3D state;
    // Viewer 40 up and 90 back, looking down about 20 degrees.
    state.pose = CameraPose{0.342f, 0.940f, 0.0f, 1.0f, 0.0f, 40.0f, -90.0f};
    state.transformVertices = true;
    const std::vector<int32_t> texIndices = {0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3,
                                             0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3};

    // The ground, then buildings in depth bands with their roof outlines.
    Box ground(-400, 400, -1, 0, -60, 400, 0x00609060u);
    VertexStream gs = ground.Stream(texIndices);
    r.DrawFaces(ground.Arrays(), gs, state, 6);
    state.blend = true;
    state.depthBands = true;
    const Box buildings[] = {
        {-70, -40, 0, 45, 20, 50, 0x00D0D0F0u}, {-30, -5, 0, 25, 60, 90, 0x00B0C8E8u},
        {30, 70, 0, 60, 80, 120, 0x00C0C0C0u},  {-120, -80, 0, 80, 150, 200, 0x00A0B0D0u},
        {80, 130, 0, 35, 10, 40, 0x0090B0F0u},  {-10, 40, 0, 110, 250, 300, 0x00C8D0D8u},
    };
    for (const Box& b : buildings) {
        // The four walls as faces; the roof is the outline polygon.
        VertexStream s = b.Stream(texIndices);
        r.DrawFaces(b.Arrays(), s, state, 4);
        // The roof corners 2, 3, 7, 6 as a separate outline polygon.
        MeshArrays roof = b.Arrays();
        const MeshPosition corners[4] = {b.positions[2], b.positions[3], b.positions[7],
                                         b.positions[6]};
        roof.positions = corners;
        roof.vertexCount = 4;
        roof.texCoords = nullptr;
        roof.texCoordCount = 0;
        RenderState3D edges = state;
        edges.edgeColour = b.colours[4];
        edges.keepVertexCache = false;
        r.DrawEdges(roof, edges, 0, 3);
    }
    // A translucent box with global alpha 153.
    state.depthBands = false;
    state.alpha = 153;
    Box glass(-60, -20, 0, 30, -20, 0, 0x000060FFu);
    VertexStream glassStream = glass.Stream(texIndices);
    r.DrawFaces(glass.Arrays(), glassStream, state, 6);

    // A textured cube per-pixel perspective, tinted and faded by distance.
    std::vector<uint32_t> checker(64 * 64);
    for (int32_t y = 0; y < 64; ++y) {
        for (int32_t x = 0; x < 64; ++x) {
            checker[static_cast<size_t>(y * 64 + x)] =
                ((x / 8 + y / 8) & 1) != 0 ? 0xFFFFFFFFu : 0xFF3050D0u;
        }
    }
    RasterTarget texture;
    texture.width = texture.height = 64;
    texture.stride = 64 * 4;
    texture.pixels = checker.data();
    Box model(15, 45, 0, 30, -10, 20, 0x00FFFFFFu);
    model.textures.assign(6, texture);
    state.fillMode = static_cast<int32_t>(FillMode::kPixelPerspective);
    state.useFixedColour = true;
    state.fixedColour = 0x00E0FFFFu;
    state.distanceFade = true;
    VertexStream ms = model.Stream(texIndices);
    r.DrawFaces(model.Arrays(), ms, state, 6);

    // The PNG is built in memory (raw size is a generous bound) and written
    // to the host file.
    std::vector<uint8_t> png(static_cast<size_t>(kWidth * kHeight * 4 + 65536));
    MemoryStream out(png.data(), static_cast<int32_t>(png.size()), true);
    WritePng(picture, out, "3D rasteriser test scene");
    const auto size = static_cast<size_t>(out.Tell());
    if (!WriteOutputFile(argv[1], {reinterpret_cast<const char*>(png.data()), size}, error)) {
        std::fprintf(stderr, "%s: %s\n", argv[0], error.c_str());
        return 1;
    }
    return 0;
}
