/*
 * Turns footprint rings into wall quads with a top outline and draws them. AddExtrudedMesh builds
 * a mesh in pool memory and queues it in one of two file-wide lists; DrawLandmarkMeshes runs both
 * lists through DrawList, the opaque one first so that the translucent meshes blend over it.
 * ResetLandmarkMeshes has to end the frame, because the lists hold bare pointers into the pools
 * that it resets.
 */
#include "maprender/LandmarkMeshes.h"

#include <algorithm>
#include <new>

#include "graphics/Rasterizer3D.h"
#include "maprender/RendererMemory.h"

namespace {

std::vector<ExtrudedMesh*> g_opaque;
std::vector<ExtrudedMesh*> g_translucent;

// Bands of the opaque pass, as fractions of the depth range.
constexpr float kBandFractions[3] = {0.1f, 0.75f, 1.0f};
constexpr uint8_t kBandAlpha = 190;
constexpr uint8_t kTranslucentAlpha = 153;
// Outlines of longer rings are not drawn (2n vertices at most 512).
constexpr int32_t kMaxOutlineVertices = 512;

// Walls running north-south keep the full colour, east-west ones 0.7 of it.
float WallFactor(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    const float dx = static_cast<float>(x1) - static_cast<float>(x0);
    const float dy = static_cast<float>(y1) - static_cast<float>(y0);
    const float length2 = dx * dx + dy * dy;
    // A wall of no length is never seen; its factor only must not be NaN.
    if (length2 == 0.0f) return 1.0f;
    // The squared northward share of the wall plus 0.7, capped at 1: dx 4, dy 1 gives 1/17 + 0.7 =
    // 0.76, while a diagonal wall gives 0.5 + 0.7 and is cut to 1.
    return std::min(dy * dy / length2 + 0.7f, 1.0f);
}

ExtrudedMesh* BuildMesh(const int32_t* packed, float height, uint32_t colour, uint32_t edgeColour) {
    const int32_t n = packed[0] >> 8;
    if (n <= 0) return nullptr;
    const int32_t* points = packed + 1;
    const bool flat = height == 0.0f;
    const uint32_t vertices = static_cast<uint32_t>(flat ? n : 2 * n);
    // A ring beyond one chunk gets null from the pool: skipped.
    auto* positions = static_cast<MeshPosition*>(
        VertexPool.AllocateBytes(vertices * sizeof(MeshPosition), sizeof(MeshPosition)));
    if (positions == nullptr) return nullptr;
    void* memory = MeshPool.AllocateBytes(sizeof(ExtrudedMesh), alignof(ExtrudedMesh));
    // The vertices already taken are not given back here; they stay in use until the pools are
    // reset.
    if (memory == nullptr) return nullptr;
    auto* mesh = new (memory) ExtrudedMesh();
    for (int32_t i = 0; i < n; ++i) {
        const float x = static_cast<float>(points[2 * i]);
        const float z = static_cast<float>(points[2 * i + 1]);
        positions[i] = {x, 0.0f, z, 0};
        // The top ring follows the bottom one, so point i has its roof vertex at n + i.
        // WallQuadStream and DrawList both rely on this layout.
        if (!flat) positions[n + i] = {x, height, z, 0};
    }
    uint32_t* walls = nullptr;
    if (!flat) {
        walls = reinterpret_cast<uint32_t*>(WordPool.AllocateWords(static_cast<uint32_t>(n), 1));
        // Without room for wall colours the mesh is still built: FaceColour then answers the plain
        // colour for its walls.
        if (walls != nullptr) {
            for (int32_t i = 1; i < n; ++i) {
                walls[i - 1] = ShadeColour(WallFactor(points[2 * i - 2], points[2 * i - 1],
                                                      points[2 * i], points[2 * i + 1]),
                                           colour);
            }
            // The last wall leads from the last point back to the first. In a closed ring the two
            // coincide, so this wall has no length and needs no shading.
            walls[n - 1] = colour;
        }
    }
    mesh->flat = flat;
    mesh->edgeColour = edgeColour;
    mesh->arrays.positions = positions;
    mesh->arrays.vertexCount = static_cast<int32_t>(vertices);
    mesh->quads.ringSize = n;
    mesh->quads.colour = colour;
    mesh->quads.wallColours = walls;
    // Rewind derives the first quad from ringSize, so it must come after the assignment above.
    mesh->quads.Rewind();
    return mesh;
}

void DrawList(const std::vector<ExtrudedMesh*>& meshes, RenderState3D& state,
              Rasterizer3D& rasteriser) {
    // The state is changed in place and carries over from mesh to mesh, so both the wall and the
    // outline settings are set anew each time.
    for (ExtrudedMesh* mesh : meshes) {
        const MeshArrays* arrays = mesh->GetArrays();
        VertexStream* stream = mesh->GetStream();
        const int32_t n = mesh->GetFaceCount();
        if (arrays == nullptr || stream == nullptr || n == 0) continue;
        // The rings are closed: the outline stops before the repeated point.
        int32_t first = 0;
        if (!mesh->flat) {
            state.cull = true;
            state.cullInScreenSpace = true;
            state.keepVertexCache = true;
            rasteriser.DrawFaces(*arrays, *stream, state, n);
            first = n;
        }
        state.keepVertexCache = false;
        state.cullInScreenSpace = false;
        state.cull = false;
        state.edgeColour = mesh->edgeColour;
        // For n = 5 the outline runs over vertices 5 to 8 of a solid, or 0 to 3 of a flat ring.
        if (2 * n <= kMaxOutlineVertices) {
            rasteriser.DrawEdges(*arrays, state, first, first + n - 2);
        }
    }
}

}  // namespace

void WallQuadStream::Rewind() {
    currentFace = 0;
    currentOffset = 0;
    quad_[0] = 0;
    quad_[1] = ringSize;
    quad_[2] = ringSize + 1;
    quad_[3] = 1;
}

void WallQuadStream::NextFace() {
    ++currentFace;
    currentOffset += 4;
    for (int32_t& i : quad_) ++i;
    // Plain counting would run past the top ring on the last wall. With ringSize 5, face 3 is (3,
    // 8, 9, 4) and face 4 would be (4, 9, 10, 5); it is bent back to (4, 9, 5, 0).
    if (currentFace == ringSize - 1) {
        quad_[2] = ringSize;
        quad_[3] = 0;
    }
}

uint32_t WallQuadStream::FaceColour() const {
    return wallColours != nullptr ? wallColours[currentFace] : colour;
}

int32_t AddExtrudedMesh(const int32_t* packedRing, float height, uint32_t colour,
                        uint32_t edgeColour, bool translucent) {
    if (packedRing == nullptr) return 0;
    ExtrudedMesh* mesh = BuildMesh(packedRing, height, colour, edgeColour);
    if (mesh == nullptr) return 0;
    (translucent ? g_translucent : g_opaque).push_back(mesh);
    return 1;
}

int32_t AddExtrudedMesh(const PackedRingRecord& record, float height, uint32_t colour,
                        uint32_t edgeColour, bool translucent) {
    if (record.count <= 0) return 0;
    return AddExtrudedMesh(record.ring, height, colour, edgeColour, translucent);
}

uint32_t ShadeColour(double factor, uint32_t colour) {
    uint32_t out = colour & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        const double c = static_cast<double>((colour >> shift) & 0xFFu) * factor;
        // Clamped before the cast, since converting a double outside the integer's range is
        // undefined. Example: 0xFF804020 times 0.7 gives 89, 44 and 22, thus 0xFF592C16.
        const auto v = static_cast<uint32_t>(c > 255.0 ? 255.0 : c > 0.0 ? c : 0.0);
        out |= v << shift;
    }
    return out;
}

bool IsWithinDistance(const float p[3], const float q[3], float limit, float& d2) {
    const float dx = p[0] - q[0];
    const float dz = p[2] - q[2];
    d2 = dx * dx + dz * dz;
    // Strict here and in IsBeyondDistance: a distance equal to the limit is neither within nor
    // beyond.
    return d2 < limit;
}

bool IsBeyondDistance(const float p[3], const float q[3], float limit, float& d2) {
    const float dx = p[0] - q[0];
    const float dz = p[2] - q[2];
    d2 = dx * dx + dz * dz;
    return d2 > limit;
}

void DrawLandmarkMeshes(const RenderState3D& state, Rasterizer3D& rasteriser) {
    const float nearZ = rasteriser.Near();
    const float farZ = rasteriser.Far();
    int32_t limits[3];
    for (int i = 0; i < 3; ++i) {
        // Limits are depths in 16.16: near 1 and far 101 give 11, 76 and 101, each times 65536.
        limits[i] = static_cast<int32_t>(((farZ - nearZ) * kBandFractions[i] + nearZ) * 65536.0f);
    }
    rasteriser.SetDepthBands(limits, kBandAlpha, kBandAlpha);

    // Both passes work on copies, so the caller's state stays as it was.
    RenderState3D opaque = state;
    opaque.distanceFade = false;
    opaque.depthBands = true;
    DrawList(g_opaque, opaque, rasteriser);

    RenderState3D translucent = state;
    translucent.depthBands = false;
    translucent.blend = true;
    translucent.distanceFade = false;
    translucent.alpha = kTranslucentAlpha;
    DrawList(g_translucent, translucent, rasteriser);
}

const std::vector<ExtrudedMesh*>& OpaqueLandmarkMeshes() { return g_opaque; }

const std::vector<ExtrudedMesh*>& TranslucentLandmarkMeshes() { return g_translucent; }

void ResetLandmarkMeshes() {
    // The lists are emptied together with the pools, as their pointers would otherwise lead to
    // memory that the next frame reuses.
    g_opaque.clear();
    g_translucent.clear();
    WordPool.Reset();
    VertexPool.Reset();
    MeshPool.Reset();
}
