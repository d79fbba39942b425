// The vertex set-up of the 3D rasteriser: the four ways to camera space, the
// shared cache of transformed vertices and its lifetime, and faces that name
// vertices the mesh or the cache does not have.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "graphics/MatrixStack.h"
#include "graphics/Mesh3DFixture.h"
#include "graphics/Rasterizer3D.h"
#include "graphics/VertexCache.h"

namespace {

// The first four values are the sine and cosine of two angles, so 0, 1, 0, 1 means no rotation.
CameraPose PoseAt(float x, float y, float z) { return {0, 1, 0, 1, x, y, z}; }

// Positions (0, 0, 10), (1, 0, 10), (0, 1, 10), (1, 1, 10), each + offset.
TestMesh Square(float offset = 0) {
    TestMesh m;
    m.positions = {{offset, offset, 10 + offset, 0},
                   {1 + offset, offset, 10 + offset, 0},
                   {offset, 1 + offset, 10 + offset, 0},
                   {1 + offset, 1 + offset, 10 + offset, 0}};
    return m;
}

// Two triangles sharing the edge 1-2, each with its own edge flags.
TestFaces TwoTriangles() {
    TestFaces f;
    f.indices = {0, 1, 2, 2, 1, 3};
    f.edgeFlags = {1, 0, 1, 0, 1, 0};
    return f;
}

// Copies the face out, because the next set-up replaces what the rasteriser holds.
std::vector<ClipVertex> FaceOf(const Rasterizer3D& r) {
    return {r.FaceVertices(), r.FaceVertices() + r.FaceVertexCount()};
}

class VertexSetupTest : public ::testing::Test {
protected:
    // The matrix stack is reached through static calls, so its state outlives a test; it is reset
    // before and after so that no test sees another's matrix.
    void SetUp() override {
        MatrixStack::LoadIdentity();
        state.transformVertices = true;
        state.pose = PoseAt(0, 0, 0);
    }
    void TearDown() override { MatrixStack::LoadIdentity(); }

    // The rasteriser is destroyed with the fixture, which releases its use of the shared vertex
    // cache; the cache lifetime test below depends on that.
    std::unique_ptr<Rasterizer3D> r = std::make_unique<Rasterizer3D>();
    RenderState3D state;
};

}  // namespace

TEST_F(VertexSetupTest, EachSetupReachesCameraSpaceItsOwnWay) {
    // The position (1, 2, 15); the matrix moves it by (0, 0, 5); where the
    // camera transform runs, z is first stretched 2 x about 10 and the viewer
    // stands at (1, 0, 0).
    struct Case {
        const char* name;
        bool transformVertices;
        int32_t vertexTransform;
        float x, y, z;
    };
    // The stretch is (z - 10) * 2 + 10, so 15 gives 20, and after the matrix 20 gives 30. The
    // camera then takes the viewer's x of 1 off. The order of the cases matters: transform 7 is
    // unknown and repeats the matrix-only result because 2 ran just before it.
    const Case cases[] = {
        {"positions as they are", false, 0, 1, 2, 15},
        {"camera: 15 stretched to 20", true, 0, 0, 2, 20},
        {"matrix to 20, stretched to 30, then the camera", true, 1, 0, 2, 30},
        {"matrix only, no stretch", true, 2, 1, 2, 20},
        {"an unknown transform keeps the previous one", true, 7, 1, 2, 20},
    };
    MatrixStack::Translate(0, 0, 5);
    state.pose = PoseAt(1, 0, 0);
    state.zScaleOn = true;
    state.zScale = 2;
    state.zPivot = 10;
    TestMesh mesh;
    mesh.positions = {{1, 2, 15, 0}};
    TestFaces face;
    face.perFace = 1;
    face.indices = {0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state.transformVertices = c.transformVertices;
        state.vertexTransform = c.vertexTransform;
        r->BeginCall(state);
        ASSERT_TRUE(r->SetupFace(mesh.Arrays(), face.Stream(), state));
        ASSERT_EQ(r->FaceVertexCount(), 1);
        EXPECT_EQ(r->FaceVertices()[0].x, c.x);
        EXPECT_EQ(r->FaceVertices()[0].y, c.y);
        EXPECT_EQ(r->FaceVertices()[0].z, c.z);
        // Ending the call clears the cache; without it position 0 would come back as the previous
        // case computed it.
        r->EndCall(state);
    }
}

TEST_F(VertexSetupTest, CameraTransformMatchesTheMatrixStacksCamera) {
    // The built-in transform and LoadCamera + the matrix-only set-up are two
    // evaluations of one transform: they agree to float rounding.
    const double a = 0.4, b = -1.1;
    state.pose = {static_cast<float>(std::sin(a)),
                  static_cast<float>(std::cos(a)),
                  static_cast<float>(std::sin(b)),
                  static_cast<float>(std::cos(b)),
                  30,
                  -7,
                  12};
    TestMesh mesh;
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> coord(-200, 200);
    for (int i = 0; i < 200; ++i) mesh.positions.push_back({coord(rng), coord(rng), coord(rng), 0});
    TestFaces faces;
    // All 200 points go in as one face, each named once, so every output is a fresh transform and
    // the two results line up by index.
    faces.perFace = 200;
    for (int i = 0; i < 200; ++i) faces.indices.push_back(i);

    r->BeginCall(state);
    ASSERT_TRUE(r->SetupFace(mesh.Arrays(), faces.Stream(), state));
    const std::vector<ClipVertex> camera = FaceOf(*r);
    r->EndCall(state);

    // The camera now comes from the matrix stack, and the matrix-only set-up does not apply the
    // pose a second time.
    MatrixStack::LoadCamera(state.pose);
    state.vertexTransform = static_cast<int32_t>(VertexTransform::kMatrix);
    r->BeginCall(state);
    ASSERT_TRUE(r->SetupFace(mesh.Arrays(), faces.Stream(), state));
    const std::vector<ClipVertex> matrix = FaceOf(*r);
    r->EndCall(state);

    ASSERT_EQ(camera.size(), matrix.size());
    for (size_t i = 0; i < camera.size(); ++i) {
        SCOPED_TRACE("vertex " + std::to_string(i));
        // At coordinates of a few hundred, neighbouring floats are about 0.00003 apart, so 0.001
        // leaves room for differently ordered rounding.
        EXPECT_NEAR(camera[i].x, matrix[i].x, 1e-3);
        EXPECT_NEAR(camera[i].y, matrix[i].y, 1e-3);
        EXPECT_NEAR(camera[i].z, matrix[i].z, 1e-3);
    }
}

TEST_F(VertexSetupTest, SharedVerticesAreTransformedOnceAndKeepTheirFacesEdgeFlags) {
    // The viewer moves by 100 in x between the two faces: what the second
    // face takes from the cache still shows the first viewer.
    const TestMesh mesh = Square();
    const TestFaces faces = TwoTriangles();
    FlaggedStream stream = faces.Stream();
    r->BeginCall(state);
    ASSERT_TRUE(r->SetupFace(mesh.Arrays(), stream, state));
    // Moves on to indices 2, 1, 3 with the flags 0, 1, 0. Positions 1 and 2 are cached already;
    // position 3 is not, and only it is seen from x = 100, hence 1 - 100 = -99.
    stream.NextFace();
    state.pose = PoseAt(100, 0, 0);
    ASSERT_TRUE(r->SetupFace(mesh.Arrays(), stream, state));
    const std::vector<ClipVertex> second = FaceOf(*r);
    ASSERT_EQ(second.size(), 3u);
    struct Expected {
        float x, y;
        uint8_t flag;
    };
    const Expected expected[] = {
        {0, 1, 0},    // position 2, cached, with this face's flag 0 (not 1)
        {1, 0, 1},    // position 1, cached, flag 1 (not 0)
        {-99, 1, 0},  // position 3, new: seen from x = 100
    };
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE("vertex " + std::to_string(i));
        EXPECT_EQ(second[i].x, expected[i].x);
        EXPECT_EQ(second[i].y, expected[i].y);
        EXPECT_EQ(second[i].edgeFlag, expected[i].flag);
    }
    EXPECT_EQ(VertexCache::Shared()->HighestIndex(), 3);
    r->EndCall(state);
    EXPECT_EQ(VertexCache::Shared()->HighestIndex(), 0);
    for (int k = 0; k < 4; ++k) EXPECT_FALSE(VertexCache::Shared()->Has(k));
}

TEST_F(VertexSetupTest, TheNextCallSeesAnotherMeshUnlessTheCacheIsKept) {
    // Call 1 draws the square; call 2 the same faces over a square moved by
    // 5. Without keepVertexCache every vertex of call 2 is the moved one.
    struct Case {
        const char* name;
        bool keep;
        float expectedX;  // of position 1 in call 2
    };
    const Case cases[] = {
        {"cleared", false, 6},
        {"kept: the first mesh's vertex is reused", true, 1},
    };
    const TestMesh first = Square(), moved = Square(5);
    const TestFaces faces = TwoTriangles();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The flag during call 1 decides whether its vertices survive. It is switched off again
        // before call 2, which still finds the kept vertex but clears the cache at its end, so the
        // next case starts empty.
        state.keepVertexCache = c.keep;
        r->BeginCall(state);
        ASSERT_TRUE(r->SetupFace(first.Arrays(), faces.Stream(), state));
        r->EndCall(state);
        state.keepVertexCache = false;
        r->BeginCall(state);
        ASSERT_TRUE(r->SetupFace(moved.Arrays(), faces.Stream(), state));
        EXPECT_EQ(r->FaceVertices()[1].x, c.expectedX);
        r->EndCall(state);
    }
}

TEST_F(VertexSetupTest, TexturedFacesTakeTheirOwnCoordinatesFromCachedVertices) {
    TestMesh mesh = Square();
    mesh.texCoords = {{0, 0}, {1, 0}, {0.5f, 0.5f}, {0.25f, 0.75f}};
    TestFaces faces = TwoTriangles();
    // The first face reads coordinates 0, 1, 2 and the second reads 3 three times. Positions 1 and
    // 2 come from the cache, yet must not bring along the (1, 0) and (0.5, 0.5) of the first face.
    faces.texIndices = {0, 1, 2, 3, 3, 3};
    faces.textures.resize(2);
    FlaggedStream stream = faces.Stream();
    r->BeginCall(state);
    ASSERT_TRUE(r->SetupFace(mesh.Arrays(), stream, state));
    stream.NextFace();
    ASSERT_TRUE(r->SetupFace(mesh.Arrays(), stream, state));
    for (const ClipVertex& v : FaceOf(*r)) {
        EXPECT_EQ(v.u, 0.25f);
        EXPECT_EQ(v.v, 0.75f);
    }
    r->EndCall(state);
}

TEST_F(VertexSetupTest, FacesNamingVerticesOutsideTheMeshOrTheCacheAreSkippedUnwritten) {
    // A mesh larger than the cache, so that index 10000 is a real position.
    TestMesh big;
    big.positions.resize(VertexCache::kCapacity + 10, {0, 0, 10, 0});
    big.texCoords.resize(4);
    struct Case {
        const char* name;
        bool transformVertices;
        std::vector<int32_t> indices;
        std::vector<int32_t> texIndices;
        int32_t vertexCount;  // the mesh's count as the face sees it
        bool accepted;
    };
    const int32_t n = static_cast<int32_t>(big.positions.size());
    // An index must lie within the mesh's count and, when vertices are transformed, below the
    // cache's capacity as well. A texture index is checked against the mesh's four coordinates.
    const Case cases[] = {
        {"index 10000, past the cache", true, {0, 1, 10000}, {}, n, false},
        {"index 9999, the last cached", true, {0, 1, 9999}, {}, n, true},
        {"negative index", true, {0, -1, 2}, {}, n, false},
        {"index at the mesh's count", true, {0, 1, 4}, {}, 4, false},
        {"texture coordinate past the mesh's", true, {0, 1, 2}, {0, 1, 4}, n, false},
        {"pass-through reads no cache: 10000 is a position", false, {0, 1, 10000}, {}, n, true},
        {"pass-through still checks the mesh", false, {0, 1, 4}, {}, 4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state.transformVertices = c.transformVertices;
        TestFaces face;
        face.indices = c.indices;
        face.texIndices = c.texIndices;
        if (!c.texIndices.empty()) face.textures.resize(1);
        MeshArrays arrays = big.Arrays();
        // The arrays stay large and only the count shrinks, so index 4 is refused by the count and
        // not for want of data.
        arrays.vertexCount = c.vertexCount;
        r->BeginCall(state);
        EXPECT_EQ(r->SetupFace(arrays, face.Stream(), state), c.accepted);
        EXPECT_EQ(r->FaceVertexCount(), c.accepted ? 3 : 0);
        if (!c.accepted) {
            // The refused faces start with the valid index 0, so finding it uncached shows that
            // all indices are checked before the first is transformed. The EndCall below keeps an
            // accepted case's vertices from spoiling this.
            EXPECT_FALSE(VertexCache::Shared()->Has(0)) << "nothing of the face was cached";
            EXPECT_EQ(VertexCache::Shared()->HighestIndex(), 0);
        }
        r->EndCall(state);
    }
}

TEST_F(VertexSetupTest, OutlinePolygonTakesFlagsAndCoordinatesFromItsPositions) {
    TestMesh mesh = Square();
    mesh.positions[1].edgeFlag = 0x101;  // only the low byte counts
    mesh.positions[2].edgeFlag = 1;
    mesh.texCoords = {{0, 0}, {0.1f, 0.2f}, {0.3f, 0.4f}, {0.5f, 0.6f}};
    state.pose = PoseAt(0, 0, 5);
    r->BeginCall(state);
    // The range includes both ends, so 1 to 3 makes three vertices; z becomes 10 - 5 = 5. The
    // position's index in the mesh serves as the cache key as well, as the check of entry 3 shows.
    ASSERT_TRUE(r->SetupEdgeVertices(mesh.Arrays(), 1, 3, state));
    const std::vector<ClipVertex> face = FaceOf(*r);
    ASSERT_EQ(face.size(), 3u);
    EXPECT_EQ(face[0].x, 1);
    EXPECT_EQ(face[0].z, 5);
    EXPECT_EQ(face[0].edgeFlag, 1);
    EXPECT_EQ(face[1].edgeFlag, 1);
    EXPECT_EQ(face[2].edgeFlag, 0);
    EXPECT_EQ(face[2].u, 0.5f);
    EXPECT_EQ(face[2].v, 0.6f);
    EXPECT_TRUE(VertexCache::Shared()->Has(3));
    r->EndCall(state);

    struct Range {
        const char* name;
        int32_t first, last;
    };
    const Range refused[] = {
        {"negative start", -1, 2}, {"reversed", 2, 1}, {"past the mesh", 2, 4}};
    for (const Range& c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(r->SetupEdgeVertices(mesh.Arrays(), c.first, c.last, state));
        EXPECT_EQ(r->FaceVertexCount(), 0);
    }
    TestMesh ring;
    ring.positions.resize(600, {0, 0, 10, 0});
    // 0 to 511 is 512 vertices, the most a polygon may have; the mesh holds 600, so the limit and
    // not the mesh refuses the next one.
    EXPECT_TRUE(r->SetupEdgeVertices(ring.Arrays(), 0, 511, state));
    EXPECT_FALSE(r->SetupEdgeVertices(ring.Arrays(), 0, 512, state)) << "513 vertices";
    r->EndCall(state);
}

TEST(VertexCacheTest, LivesFromTheFirstRasteriserToTheLast) {
    // The cache is created with the first rasteriser and destroyed with the last, so this holds
    // only if every earlier fixture released its own.
    ASSERT_EQ(VertexCache::Shared(), nullptr) << "another test left a rasteriser alive";
    auto first = std::make_unique<Rasterizer3D>();
    // This pointer is compared and read only while a rasteriser is alive; after the last one goes,
    // the test asks Shared() again.
    VertexCache* cache = VertexCache::Shared();
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(cache->Users(), 1);
    auto second = std::make_unique<Rasterizer3D>();
    EXPECT_EQ(VertexCache::Shared(), cache) << "one cache for the process";
    EXPECT_EQ(cache->Users(), 2);
    // The rasteriser that created the cache goes first, which shows that the cache belongs to its
    // users together and not to its creator.
    first.reset();
    EXPECT_EQ(VertexCache::Shared(), cache);
    EXPECT_EQ(cache->Users(), 1);
    second.reset();
    EXPECT_EQ(VertexCache::Shared(), nullptr);
}
