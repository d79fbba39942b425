// The reference scene of the 3D rasteriser (a textured cube and a flat
// shaded box seen from above through the built-in camera) in every fill
// mode that writes colour: each covers the pixels fill mode 0 covers, but
// for a pixel on the edges. Each picture is written to
// <build>/review/scene3d-mode-*.png for review.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Raster3DScene.h"
#include "base/MemoryStream.h"
#include "graphics/Bitmap.h"
#include "graphics/ImageWriters.h"
#include "graphics/RasterTarget.h"
#include "graphics/Rasterizer3D.h"
#include "support/TestPaths.h"

namespace {

constexpr int32_t kWidth = 160;
constexpr int32_t kHeight = 120;

// A box over x0..x1, y0..y1, z0..z1 as six quads, texture coordinates at
// each quad's corners, one shade of colour per face.
struct BoxMesh {
    BoxMesh(const float lo[3], const float hi[3], uint32_t colour) {
        // Bit 0 of i chooses x, bit 1 y and bit 2 z, so corner 5 has high x, low y and high z. The
        // face table below depends on this numbering.
        for (int i = 0; i < 8; ++i) {
            positions.push_back({(i & 1) != 0 ? hi[0] : lo[0], (i & 2) != 0 ? hi[1] : lo[1],
                                 (i & 4) != 0 ? hi[2] : lo[2], 0});
        }
        texCoords = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        // In order the faces lie at low z, high z, low x, high x, high y and low y. shades follows
        // the same order, so the top gets 255 and the bottom 80.
        const int32_t faces[6][4] = {{0, 1, 3, 2}, {5, 4, 6, 7}, {4, 0, 2, 6},
                                     {1, 5, 7, 3}, {2, 3, 7, 6}, {4, 5, 1, 0}};
        const uint32_t shades[6] = {230, 150, 190, 120, 255, 80};
        for (int f = 0; f < 6; ++f) {
            indices.insert(indices.end(), faces[f], faces[f] + 4);
            texIndices.insert(texIndices.end(), {0, 1, 2, 3});
            uint32_t c = 0;
            // The three colour bytes are scaled one by one and byte 3 stays 0. 0xE0 at shade 230
            // gives 224 * 230 / 256 = 201.
            for (int shift = 0; shift < 24; shift += 8)
                c |= ((((colour >> shift) & 0xFFu) * shades[f]) >> 8) << shift;
            colours.push_back(c);
        }
    }
    // The stream points into the mesh's vectors, so they must not change during the call.
    // Positions and texture coordinates have separate indices, which lets six faces share four
    // coordinates. An empty texture list is passed as null, for faces in their flat shade.
    void Draw(Rasterizer3D& r, const RenderState3D& state) const {
        MeshArrays mesh;
        mesh.positions = positions.data();
        mesh.texCoords = texCoords.data();
        mesh.vertexCount = static_cast<int32_t>(positions.size());
        mesh.texCoordCount = static_cast<int32_t>(texCoords.size());
        VertexStream s;
        s.verticesPerFace = 4;
        s.positionIndices = indices.data();
        s.texCoordIndices = texIndices.data();
        s.faceColours = colours.data();
        s.textures = textures.empty() ? nullptr : textures.data();
        r.DrawFaces(mesh, s, state, 6);
    }
    std::vector<MeshPosition> positions;
    std::vector<MeshTexCoord> texCoords;
    std::vector<int32_t> indices, texIndices;
    std::vector<uint32_t> colours;
    std::vector<RasterTarget> textures;
};

struct Mode {
    const char* name;
    FillMode mode;
    bool inverse;
    int32_t attach;
};

// Draws the scene in one mode and answers the coverage (1 where drawn).
std::vector<uint8_t> DrawScene(Scene& s, const Mode& m) {
    // The squares are 8 texels wide in two colours, neither of them 0. That matters because a
    // pixel counts as covered when its colour is not 0; the box keeps to it too, its darkest byte
    // being 0x60 * 80 / 256 = 30.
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
    const float cubeLo[3] = {15, 0, -10}, cubeHi[3] = {45, 30, 20};
    const float boxLo[3] = {-60, 0, 0}, boxHi[3] = {-10, 40, 40};
    BoxMesh cube(cubeLo, cubeHi, 0x00FFFFFFu);
    cube.textures.assign(6, texture);
    const BoxMesh box(boxLo, boxHi, 0x0060A0E0u);

    // Inverse depth grows towards the viewer, so the buffer must start at 0, the farthest value,
    // before anything is drawn.
    if (m.inverse) s.r.ClearDepth(0);
    RenderState3D state;
    // Viewer 40 up and 90 back, looking down about 20 degrees.
    state.pose = CameraPose{0.342f, 0.940f, 0.0f, 1.0f, 0.0f, 40.0f, -90.0f};
    // The boxes are given in world space, so their vertices have to go through the pose first.
    state.transformVertices = true;
    state.fillMode = static_cast<int32_t>(m.mode);
    state.inverseDepth = m.inverse;
    cube.Draw(s.r, state);
    box.Draw(s.r, state);
    std::vector<uint8_t> coverage;
    for (uint32_t p : s.colour) coverage.push_back(p != 0 ? 1 : 0);
    return coverage;
}

void WriteReview(const Scene& s, const std::string& name) {
    Bitmap picture(kWidth, kHeight);
    ASSERT_NE(picture.Pixels(), nullptr);
    // Byte 3 of a drawn pixel can be 0, as in the box's colours, and would make it transparent in
    // the PNG, so it is forced to 255.
    for (size_t i = 0; i < s.colour.size(); ++i) picture.Pixels()[i] = s.colour[i] | 0xFF000000u;
    // The stream writes into this fixed buffer: 76800 bytes for the raw pixels and 65536 to spare.
    // The file then receives just the part up to Tell().
    std::vector<uint8_t> png(static_cast<size_t>(kWidth * kHeight * 4 + 65536));
    MemoryStream out(png.data(), static_cast<int32_t>(png.size()), true);
    WritePng(picture, out, "3D rasteriser scene, " + name);
    const std::filesystem::path dir = std::filesystem::path(BinaryDir()) / "review";
    std::filesystem::create_directories(dir);
    std::ofstream file(dir / ("scene3d-" + name + ".png"), std::ios::binary);
    file.write(reinterpret_cast<const char*>(png.data()), out.Tell());
    EXPECT_TRUE(file.good());
}

TEST(Rasterizer3DScene, EveryColourModeCoversWhatModeZeroCoversButForEdgePixels) {
    // Mode 0 has to stay first, because the loop takes the first coverage as its reference. The id
    // modes ask for attach 1.
    const Mode modes[] = {
        {"mode-0", FillMode::kAffine, false, 0},
        {"mode-1", FillMode::kRowPerspective, false, 0},
        {"mode-2", FillMode::kPixelPerspective, false, 0},
        {"mode-2-inverse", FillMode::kPixelPerspective, true, 0},
        {"mode-3", FillMode::kByDistance, false, 0},
        {"mode-7", FillMode::kWithIds, false, 1},
        {"mode-8", FillMode::kInverseDepth, true, 0},
        {"mode-9", FillMode::kInverseWithIds, true, 1},
    };
    std::vector<uint8_t> reference;
    for (const Mode& m : modes) {
        SCOPED_TRACE(m.name);
        Scene s(kWidth, kHeight, m.attach);
        const std::vector<uint8_t> coverage = DrawScene(s, m);
        WriteReview(s, m.name);
        if (reference.empty()) {
            reference = coverage;
            int32_t covered = 0;
            for (uint8_t c : coverage) covered += c;
            // More than 2400 of the 19200 pixels must be covered, so that an empty reference
            // cannot make the comparison meaningless.
            EXPECT_GT(covered, kWidth * kHeight / 8);
            continue;
        }
        // A pixel may differ only where mode 0's coverage changes within a
        // pixel of it.
        int32_t differing = 0;
        for (int32_t y = 0; y < kHeight; ++y) {
            for (int32_t x = 0; x < kWidth; ++x) {
                const size_t i = static_cast<size_t>(y * kWidth + x);
                if (coverage[i] == reference[i]) continue;
                ++differing;
                bool edge = false;
                // The 3 x 3 block is read from the reference alone. One neighbour with different
                // coverage makes this an edge pixel; a hole in the middle of a face has no such
                // neighbour and fails.
                for (int32_t dy = -1; dy <= 1; ++dy) {
                    for (int32_t dx = -1; dx <= 1; ++dx) {
                        const int32_t nx = x + dx, ny = y + dy;
                        // Neighbours outside the picture are skipped, so its border does not count
                        // as an edge.
                        if (nx < 0 || ny < 0 || nx >= kWidth || ny >= kHeight) continue;
                        edge |= reference[static_cast<size_t>(ny * kWidth + nx)] != reference[i];
                    }
                }
                EXPECT_TRUE(edge) << x << "," << y;
            }
        }
        // Differences on edges are limited too, to fewer than 200 pixels per mode.
        EXPECT_LT(differing, 200);
    }
}

}  // namespace
