// The camera of the 3D rasteriser: perspective and parallel projection of
// camera-space faces, the depth-range test and clipping against the six
// planes. The standard camera is 53 degrees onto 320 x 240, depths 1..1500:
// focal 246.0159, so at depth z the view reaches x = +-0.6504 z and
// y = +-0.4878 z.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "graphics/Mesh3DFixture.h"
#include "graphics/Rasterizer3D.h"

namespace {

std::unique_ptr<Rasterizer3D> StandardCamera() {
    auto r = std::make_unique<Rasterizer3D>();
    r->SetPerspective(53, 320, 240, 1.0f, 1500.0f);
    return r;
}

ClipVertex V(float x, float y, float z, float u = 0, float v = 0, uint8_t flag = 0) {
    ClipVertex c;
    c.x = x;
    c.y = y;
    c.z = z;
    c.u = u;
    c.v = v;
    c.edgeFlag = flag;
    return c;
}

std::vector<ClipVertex> FaceOf(const Rasterizer3D& r) {
    return {r.FaceVertices(), r.FaceVertices() + r.FaceVertexCount()};
}

// A regular polygon of n vertices of radius 4 around the view axis at depth
// 10, well inside the standard view.
std::vector<ClipVertex> RegularPolygon(int n) {
    std::vector<ClipVertex> p;
    for (int i = 0; i < n; ++i) {
        const double a = 3.141592653589793 + 2 * 3.141592653589793 * i / n;
        p.push_back(
            V(static_cast<float>(4 * std::cos(a)), static_cast<float>(4 * std::sin(a)), 10));
    }
    return p;
}

}  // namespace

TEST(Rasterizer3DCameraTest, PerspectiveLooksFromTheWholeDegreeHalfAngle) {
    auto r = StandardCamera();
    // float(tan(64 x 3.1415 / 180)) x 120: the half angle of 53 is 26, and
    // pi is taken as 3.1415.
    EXPECT_EQ(r->Focal(), 246.01589965820312f);
    EXPECT_NEAR(r->Focal(), 246.016, 0.001);
    EXPECT_EQ(r->NearDepth(), 65536);
    EXPECT_EQ(r->FarDepth(), 1500 * 65536);
    EXPECT_EQ(r->DepthSpan(), 1499 * 65536);
    EXPECT_FALSE(r->IsOrthographic());

    r->SetPerspective(52, 320, 240, 1.0f, 1500.0f);
    EXPECT_EQ(r->Focal(), 246.01589965820312f) << "52 and 53 share the half angle 26";
    r->SetPerspective(90, 640, 480, 1.0f, 1500.0f);
    // With pi as 3.1415, tan(45 degrees) comes out 0.99991, not 1.
    EXPECT_NEAR(r->Focal(), 239.989, 0.001);
}

TEST(Rasterizer3DCameraTest, ProjectsKnownPointsToRoundedPixels) {
    struct Case {
        const char* name;
        ClipVertex point;
        int32_t x, y;
    };
    // fx = 246.0159 x / z + 160, fy = 240 - (246.0159 y / z + 120), + 0.5
    // and truncated.
    const Case cases[] = {
        {"on the axis", V(0, 0, 10, 0.25f, 0.75f, 1), 160, 120},
        {"right and up, far off", V(10, 5, 100), 185, 108},  // 184.60, 107.70
        {"left and up, near by", V(-3, 2, 7), 55, 50},       // 54.56, 49.71
        {"right and down", V(1, -1.5f, 4), 222, 212},        // 221.50, 212.26
    };
    auto r = StandardCamera();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A small triangle with the point as its first vertex.
        const ClipVertex& p = c.point;
        ASSERT_TRUE(SetUpCameraSpaceFace(
            *r, {p, V(p.x + 0.01f * p.z, p.y, p.z), V(p.x, p.y + 0.01f * p.z, p.z)}));
        ASSERT_TRUE(r->IsInDepthRange());
        ASSERT_TRUE(r->ClipPolygon());
        r->Project();
        ASSERT_EQ(r->ScreenCount(), 4);
        const ScreenVertex* s = r->ScreenVertices();
        EXPECT_EQ(s[0].x, c.x);
        EXPECT_EQ(s[0].y, c.y);
        EXPECT_EQ(s[0].z, p.z);
        EXPECT_EQ(s[0].u, p.u);
        EXPECT_EQ(s[0].v, p.v);
        EXPECT_EQ(s[0].edgeFlag, p.edgeFlag);
        EXPECT_EQ(s[3].x, s[0].x) << "the last entry repeats the first";
        EXPECT_EQ(s[3].y, s[0].y);
        EXPECT_EQ(s[3].z, s[0].z);
        EXPECT_NE(s[1].x, s[0].x);
        EXPECT_NE(s[2].y, s[0].y);
    }
}

TEST(Rasterizer3DCameraTest, DepthRangeDropsFacesWhollyBeforeNearOrBeyondFar) {
    struct Case {
        const char* name;
        float z0, z1, z2;
        bool farClip;
        bool inRange;
        bool clipped;      // ClipPolygon's answer
        int32_t vertices;  // after clipping
    };
    const Case cases[] = {
        {"all exactly at near", 1, 1, 1, false, true, true, 3},
        {"all exactly at far", 1500, 1500, 1500, true, true, true, 3},
        {"all before near", 0.5f, 0.9f, 0.99f, false, false, false, 0},
        {"all beyond far", 1600, 1700, 1501, true, false, false, 0},
        {"all beyond far without far clipping", 1600, 1700, 1501, false, false, true, 3},
        {"from before near to beyond far, clipped at both", 0.5f, 2000, 2000, true, true, true, 4},
        {"from before near to beyond far, near only", 0.5f, 2000, 2000, false, true, true, 4},
        {"crossing far only", 1000, 2000, 2000, true, true, true, 3},
    };
    auto r = StandardCamera();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A thin triangle along the view axis, inside the side planes.
        ASSERT_TRUE(SetUpCameraSpaceFace(
            *r, {V(0, 0, c.z0), V(0.1f * c.z1, 0, c.z1), V(0, 0.1f * c.z2, c.z2)}, c.farClip));
        EXPECT_EQ(r->IsInDepthRange(), c.inRange);
        EXPECT_EQ(r->ClipPolygon(), c.clipped);
        EXPECT_EQ(r->FaceVertexCount(), c.vertices);
        // Cut from an edge 2000 long: within float precision of near.
        for (const ClipVertex& v : FaceOf(*r)) {
            EXPECT_GE(v.z, 0.999f);
            if (c.farClip) {
                EXPECT_LE(v.z, 1500.0f);
            }
        }
        r->ResetFace();
    }
}

TEST(Rasterizer3DCameraTest, EachPlaneCutsACrossingTriangleAndDropsAnOutsideOne) {
    // Signed distance inside each plane of the standard camera (positive
    // inside), in camera units.
    const double k = 160 / 246.01589965820312, m = 120 / 246.01589965820312;
    struct Case {
        const char* name;
        std::vector<ClipVertex> crossing;  // one vertex outside
        std::vector<ClipVertex> outside;   // all vertices outside
        double (*inside)(const ClipVertex&, double k, double m);
    };
    const Case cases[] = {
        {"near",
         {V(0, 0, 0.5f), V(1, 0, 5), V(-1, 0, 5)},
         {V(0, 0, 0.5f), V(0.1f, 0, 0.9f), V(-0.1f, 0, 0.9f)},
         [](const ClipVertex& v, double, double) { return v.z - 1.0; }},
        {"left",
         {V(-10, 0, 10), V(0, 1, 10), V(0, -1, 10)},
         {V(-10, 0, 10), V(-9, 1, 10), V(-9, -1, 10)},
         [](const ClipVertex& v, double k, double) { return v.x + k * v.z; }},
        {"right",
         {V(10, 0, 10), V(0, 1, 10), V(0, -1, 10)},
         {V(10, 0, 10), V(9, 1, 10), V(9, -1, 10)},
         [](const ClipVertex& v, double k, double) { return k * v.z - v.x; }},
        {"top",
         {V(0, 8, 10), V(1, 0, 10), V(-1, 0, 10)},
         {V(0, 8, 10), V(1, 7, 10), V(-1, 7, 10)},
         [](const ClipVertex& v, double, double m) { return m * v.z - v.y; }},
        {"bottom",
         {V(0, -8, 10), V(1, 0, 10), V(-1, 0, 10)},
         {V(0, -8, 10), V(1, -7, 10), V(-1, -7, 10)},
         [](const ClipVertex& v, double, double m) { return v.y + m * v.z; }},
        {"far",
         {V(0, 0, 1600), V(10, 0, 1000), V(-10, 0, 1000)},
         {V(0, 0, 1600), V(10, 0, 1550), V(-10, 0, 1550)},
         [](const ClipVertex& v, double, double) { return 1500.0 - v.z; }},
    };
    auto r = StandardCamera();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(SetUpCameraSpaceFace(*r, c.crossing, true));
        ASSERT_TRUE(r->ClipPolygon());
        const std::vector<ClipVertex> out = FaceOf(*r);
        ASSERT_EQ(out.size(), 4u) << "the cut corner becomes an edge";
        int onPlane = 0;
        for (const ClipVertex& v : out) {
            const double d = c.inside(v, k, m);
            EXPECT_GE(d, -1e-4 * std::max(1.0f, v.z));
            if (std::fabs(d) < 1e-4 * std::max(1.0f, v.z)) ++onPlane;
        }
        EXPECT_EQ(onPlane, 2);
        r->ResetFace();

        ASSERT_TRUE(SetUpCameraSpaceFace(*r, c.outside, true));
        EXPECT_FALSE(r->ClipPolygon());
        EXPECT_EQ(r->FaceVertexCount(), 0);
        r->ResetFace();
    }
}

TEST(Rasterizer3DCameraTest, NearCutKeepsTheWindingAndInterpolatesTextureCoordinates) {
    //   A (0, 0, 0.5) is before near; B (1, 0, 5) and C (-1, 0, 5) are in.
    //   A->B enters at t = (1 - 0.5) / 4.5 = 1/9; C->A leaves at 8/9 of C->A.
    //   Out: [A on AB, B, C, A on CA].
    auto r = StandardCamera();
    ASSERT_TRUE(SetUpCameraSpaceFace(
        *r, {V(0, 0, 0.5f, 0, 0, 1), V(1, 0, 5, 0.9f, 0.45f, 2), V(-1, 0, 5, 0.0f, 0.9f, 3)}));
    ASSERT_TRUE(r->ClipPolygon());
    const std::vector<ClipVertex> out = FaceOf(*r);
    ASSERT_EQ(out.size(), 4u);
    struct Expected {
        float x, z, u, v;
        uint8_t flag;
    };
    const Expected expected[] = {
        {1.0f / 9, 1, 0.1f, 0.05f, 1},  // the part of A->B inside keeps A's edge
        {1, 5, 0.9f, 0.45f, 2},
        {-1, 5, 0, 0.9f, 3},
        {-1.0f / 9, 1, 0, 0.1f, 1},  // made from A (the outside end): A's flag
    };
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE("vertex " + std::to_string(i));
        EXPECT_NEAR(out[i].x, expected[i].x, 1e-6);
        EXPECT_NEAR(out[i].z, expected[i].z, 1e-6);
        EXPECT_NEAR(out[i].u, expected[i].u, 1e-6);
        EXPECT_NEAR(out[i].v, expected[i].v, 1e-6);
        EXPECT_EQ(out[i].edgeFlag, expected[i].flag);
    }
}

TEST(Rasterizer3DCameraTest, OrthographicBoxMapsOntoThePixelGrid) {
    // Box x -10..10, y -5..5 onto 201 x 101: 10 pixels per unit both ways.
    Rasterizer3D r;
    r.SetOrthographic(-10, 10, -5, 5, 201, 101, 1, 2000);
    EXPECT_TRUE(r.IsOrthographic());
    EXPECT_EQ(r.FarDepth(), 2000 * 65536);

    // Both right corners beyond x = 10: the cut leaves the first corner and
    // two vertices on x = 10 (pixel 200), depth unchanged.
    ASSERT_TRUE(SetUpCameraSpaceFace(r, {V(0, 0, 50), V(12, 1, 50), V(12.5f, -2, 50)}));
    ASSERT_TRUE(r.ClipPolygon());
    r.Project();
    ASSERT_EQ(r.ScreenCount(), 4);
    const ScreenVertex* s = r.ScreenVertices();
    EXPECT_EQ(s[0].x, 100);  // (0 - -10) x 10
    EXPECT_EQ(s[0].y, 51);   // 101 - (0 - -5) x 10
    for (int i = 1; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(s[i].x, 200);
        EXPECT_EQ(s[i].z, 50.0f);
    }
    r.ResetFace();

    // Wholly below the box.
    ASSERT_TRUE(SetUpCameraSpaceFace(r, {V(0, -6, 50), V(1, -7, 50), V(-1, -7, 50)}));
    EXPECT_FALSE(r.ClipPolygon());
}

TEST(Rasterizer3DCameraTest, DepthRangeChangeKeepsTheRestOfTheCamera) {
    auto r = StandardCamera();
    const ClipPlane left = r->Plane(Rasterizer3D::kLeftPlane);
    r->SetDepthRange(2.0f, 100.0f);
    EXPECT_EQ(r->Focal(), 246.01589965820312f);
    EXPECT_EQ(r->NearDepth(), 2 * 65536);
    EXPECT_EQ(r->DepthSpan(), 98 * 65536);
    EXPECT_EQ(r->Plane(Rasterizer3D::kLeftPlane).a, left.a);
    EXPECT_EQ(r->Plane(Rasterizer3D::kLeftPlane).c, left.c);

    ASSERT_TRUE(SetUpCameraSpaceFace(*r, {V(0, 0, 1.5f), V(0.1f, 0, 1.5f), V(0, 0.1f, 1.5f)}));
    EXPECT_FALSE(r->IsInDepthRange()) << "1.5 is now before near";
    ASSERT_TRUE(SetUpCameraSpaceFace(*r, {V(0, 0, 50), V(1, 0, 150), V(0, 1, 150)}, true));
    ASSERT_TRUE(r->ClipPolygon());
    for (const ClipVertex& v : FaceOf(*r)) EXPECT_LE(v.z, 100.0f);
}

TEST(Rasterizer3DCameraTest, FacesBeyondTheFixedPoolsAreDroppedWhole) {
    auto r = StandardCamera();
    // 511 vertices in view: the most a face may have, with the repeated first
    // one the screen array is full.
    ASSERT_TRUE(SetUpCameraSpaceFace(*r, RegularPolygon(511)));
    ASSERT_TRUE(r->ClipPolygon());
    r->Project();
    EXPECT_EQ(r->ScreenCount(), 512);
    r->ResetFace();

    // One vertex of the 511 pushed past the left plane: the cut adds a vertex
    // and the face would need 513 screen entries.
    std::vector<ClipVertex> spiked = RegularPolygon(511);
    spiked[0].x = -8;
    ASSERT_TRUE(SetUpCameraSpaceFace(*r, spiked));
    EXPECT_FALSE(r->ClipPolygon());
    EXPECT_EQ(r->FaceVertexCount(), 0);
    r->ResetFace();

    // 512 fit the pools but not the screen array.
    ASSERT_TRUE(SetUpCameraSpaceFace(*r, RegularPolygon(512)));
    EXPECT_FALSE(r->ClipPolygon());
    r->ResetFace();

    // 600 do not even fit the set-up's pool.
    EXPECT_FALSE(SetUpCameraSpaceFace(*r, RegularPolygon(600)));
    EXPECT_EQ(r->FaceVertexCount(), 0);
    EXPECT_FALSE(r->IsInDepthRange());
    EXPECT_FALSE(r->ClipPolygon());
}

TEST(Rasterizer3DCameraTest, AgreesWithADoublePrecisionReferenceWithinHalfAPixel) {
    RenderState3D state;
    state.transformVertices = true;
    const double a = 0.3, b = 0.7;  // radians
    state.pose = {static_cast<float>(std::sin(a)),
                  static_cast<float>(std::cos(a)),
                  static_cast<float>(std::sin(b)),
                  static_cast<float>(std::cos(b)),
                  100,
                  20,
                  -50};
    const CameraPose& p = state.pose;
    const double focal = std::tan(64 * 3.1415 / 180) * 120;

    struct Reference {
        double x, y, z;
    };
    auto camera = [&](const MeshPosition& w) {
        const double dx = w.x - double{p.x}, dy = w.y - double{p.y}, dz = w.z - double{p.z};
        const double t = p.sinB * dx + p.cosB * dz;
        return Reference{p.cosB * dx - p.sinB * dz, p.sinA * t + p.cosA * dy,
                         p.cosA * t - p.sinA * dy};
    };
    auto inView = [](const Reference& c) {
        return c.z > 2 && c.z < 1400 && std::fabs(c.x) < 0.6 * c.z && std::fabs(c.y) < 0.45 * c.z;
    };

    std::mt19937 rng(7);
    std::uniform_real_distribution<float> ux(-400, 600), uy(-200, 200), uz(-400, 600);
    TestMesh mesh;
    std::vector<Reference> refs;
    while (mesh.positions.size() < 900) {
        const MeshPosition w{ux(rng), uy(rng), uz(rng), 0};
        const Reference c = camera(w);
        if (!inView(c)) continue;
        mesh.positions.push_back(w);
        refs.push_back(c);
    }
    TestFaces faces;
    for (int i = 0; i < 900; ++i) faces.indices.push_back(i);
    FlaggedStream stream = faces.Stream();

    auto r = StandardCamera();
    r->BeginCall(state);
    double worst = 0;
    for (int f = 0; f < 300; ++f, stream.NextFace()) {
        SCOPED_TRACE("face " + std::to_string(f));
        ASSERT_TRUE(r->SetupFace(mesh.Arrays(), stream, state));
        ASSERT_TRUE(r->IsInDepthRange());
        ASSERT_TRUE(r->ClipPolygon());
        r->Project();
        ASSERT_EQ(r->ScreenCount(), 4);
        for (int i = 0; i < 3; ++i) {
            const Reference& c = refs[3 * f + i];
            const double fx = focal * c.x / c.z + 160;
            const double fy = 240 - (focal * c.y / c.z + 120);
            worst = std::max({worst, std::fabs(r->ScreenVertices()[i].x - fx),
                              std::fabs(r->ScreenVertices()[i].y - fy)});
        }
        r->ResetFace();
    }
    r->EndCall(state);
    EXPECT_LE(worst, 0.5 + 1e-3);
}
