#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "graphics/ModelFile.h"
#include "graphics/ModelFixtures.h"
#include "graphics/ModelSet.h"
#include "support/TestPaths.h"

namespace {

// A part that counts how often it is asked for its arrays (once per draw)
// and draws nothing.
class CountingPart : public Mesh3DBase {
public:
    explicit CountingPart(int* draws) : draws_(draws) {}
    const MeshArrays* GetArrays() override {
        ++*draws_;
        return nullptr;
    }
    VertexStream* GetStream() override { return nullptr; }
    int32_t GetFaceCount() const override { return 1; }
    const MeshBounds* GetBounds() const override { return nullptr; }
    bool IsLoaded() const override { return false; }
    void Release() override {}
    int32_t GetLoadedBytes() const override { return 0; }

private:
    int* draws_;
};

class CountingListener : public ModelSetListener {
public:
    int told = 0;
    void OnModelsLoaded() override { ++told; }
};

std::vector<uint8_t> Boxes(int n) {
    std::vector<ModelFileObject> objects;
    for (int i = 0; i < n; ++i) objects.push_back(BoxObject(i * 500, 2000));
    return BuildModelFile(objects);
}

class ModelSetTest : public ::testing::Test {
protected:
    void SetUp() override { SetLoadedModelBytesForTests(0); }
    void TearDown() override { SetLoadedModelBytesForTests(0); }

    TempDeviceRoot root_;
    ModelScene scene_{40, 30};
    RenderState3D state_ = StraightViewState();
};

TEST_F(ModelSetTest, EachFileIsReadOnceAndListenersHearOfEachRead) {
    ModelSet set;
    CountingListener listener;
    set.AddListener(&listener);
    WriteModel(root_, "\\a.dx", Boxes(2));
    WriteModel(root_, "\\b.dx", Boxes(1));
    EXPECT_TRUE(set.AddModelFile("\\a.dx", 7));
    EXPECT_EQ(set.ObjectCount(), 2);
    // Changed on disk, but not read again.
    WriteModel(root_, "\\a.dx", Boxes(3));
    EXPECT_TRUE(set.AddModelFile("\\a.dx", 7));
    EXPECT_EQ(set.ObjectCount(), 2);
    EXPECT_TRUE(set.AddModelFile("\\b.dx", 7));
    EXPECT_EQ(set.ObjectCount(), 3) << "the objects read, not the key's whole list again";
    ASSERT_NE(set.Objects(7), nullptr);
    EXPECT_EQ(set.Objects(7)->size(), 3u);
    EXPECT_EQ(*set.LastDrawn(7), std::vector<uint32_t>(3, 0));
    EXPECT_FALSE(set.AddModelFile("\\missing.dx", 9));
    EXPECT_EQ(set.ObjectCount(), 3);
    EXPECT_EQ(listener.told, 2);
    set.RemoveListener(&listener);
    WriteModel(root_, "\\c.dx", Boxes(1));
    EXPECT_TRUE(set.AddModelFile("\\c.dx", 9));
    EXPECT_EQ(listener.told, 2);
}

TEST_F(ModelSetTest, RequestedObjectsAreDrawnOncePerFrame) {
    ModelSet set;
    WriteModel(root_, "\\a.dx", Boxes(3));
    ASSERT_TRUE(set.AddModelFile("\\a.dx", 4));
    int draws[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        (*set.Objects(4))[static_cast<size_t>(i)]->AddPart(
            std::make_unique<CountingPart>(&draws[i]));
    }
    EXPECT_FALSE(set.Render(nullptr, scene_.r, false));
    EXPECT_EQ(set.Frame(), 0u);

    set.RequestDraw(2, 4);
    set.RequestDraw(0, 4);
    set.RequestDraw(2, 4);
    set.RequestDraw(3, 4);   // the object count: ignored
    set.RequestDraw(-1, 4);  // ignored
    set.RequestDraw(0, 5);   // no such key: ignored
    EXPECT_TRUE(set.Render(&state_, scene_.r, false));
    EXPECT_EQ(std::vector<int>(draws, draws + 3), (std::vector<int>{1, 0, 1}));
    EXPECT_EQ(set.Frame(), 1u);

    // Requests last one frame.
    EXPECT_TRUE(set.Render(&state_, scene_.r, false));
    EXPECT_EQ(std::vector<int>(draws, draws + 3), (std::vector<int>{1, 0, 1}));
    set.RequestDraw(1, 4);
    EXPECT_TRUE(set.Render(&state_, scene_.r, false));
    EXPECT_EQ(*set.LastDrawn(4), (std::vector<uint32_t>{0, 2, 0}));
}

// Frame 0 draws (and so loads) every object of keys 1 (three) and 2 (two);
// every later frame draws object 2 of key 1 only. Before frame `frame` the
// loaded byte count is set to `bytes`.
TEST_F(ModelSetTest, OverTheBudgetTheLongestUndrawnObjectOfEachKeyIsUnloaded) {
    struct Case {
        const char* name;
        int32_t bytes;
        uint32_t frame;
        std::vector<bool> key1;
        std::vector<bool> key2;
    };
    const Case cases[] = {
        {"999,999 bytes: nothing", 999999, 7, {true, true, true}, {true, true}},
        {"1,000,000 bytes, undrawn for 5 frames: nothing",
         1000000,
         5,
         {true, true, true},
         {true, true}},
        {"1,000,000 bytes, undrawn for 6 frames: the first of each key",
         1000000,
         6,
         {false, true, true},
         {false, true}},
    };
    WriteModel(root_, "\\one.dx", Boxes(3));
    WriteModel(root_, "\\two.dx", Boxes(2));
    auto loaded = [](const ModelSet& set, int32_t key) {
        std::vector<bool> out;
        for (const auto& o : *set.Objects(key)) out.push_back(o->HasLoadedPart());
        return out;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModelSet set;
        ASSERT_TRUE(set.AddModelFile("\\one.dx", 1));
        ASSERT_TRUE(set.AddModelFile("\\two.dx", 2));
        for (int i = 0; i < 3; ++i) set.RequestDraw(i, 1);
        for (int i = 0; i < 2; ++i) set.RequestDraw(i, 2);
        set.Render(&state_, scene_.r, false);
        EXPECT_EQ(loaded(set, 1), std::vector<bool>(3, true));
        while (set.Frame() < c.frame) {
            set.RequestDraw(2, 1);
            set.Render(&state_, scene_.r, false);
        }
        SetLoadedModelBytesForTests(c.bytes);
        set.RequestDraw(2, 1);
        set.Render(&state_, scene_.r, false);
        EXPECT_EQ(loaded(set, 1), c.key1);
        EXPECT_EQ(loaded(set, 2), c.key2);
    }

    // Far over the budget for many frames: everything goes but the object
    // drawn in every frame.
    ModelSet set;
    ASSERT_TRUE(set.AddModelFile("\\one.dx", 1));
    for (int i = 0; i < 3; ++i) set.RequestDraw(i, 1);
    set.Render(&state_, scene_.r, false);
    for (int frame = 1; frame < 20; ++frame) {
        SetLoadedModelBytesForTests(5000000);
        set.RequestDraw(2, 1);
        set.Render(&state_, scene_.r, false);
    }
    EXPECT_EQ(loaded(set, 1), (std::vector<bool>{false, false, true}));
}

struct Point2 {
    double x;
    double y;
};

// Signed distance of p from the convex polygon (counter-clockwise or
// clockwise): positive inside.
double InsideDistance(const std::vector<Point2>& hull, Point2 p) {
    double area = 0;
    for (size_t i = 0; i < hull.size(); ++i) {
        const Point2& a = hull[i];
        const Point2& b = hull[(i + 1) % hull.size()];
        area += a.x * b.y - b.x * a.y;
    }
    const double sense = area > 0 ? 1.0 : -1.0;
    double d = 1e300;
    for (size_t i = 0; i < hull.size(); ++i) {
        const Point2& a = hull[i];
        const Point2& b = hull[(i + 1) % hull.size()];
        const double len = std::hypot(b.x - a.x, b.y - a.y);
        const double cross = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
        d = std::min(d, sense * cross / len);
    }
    return d;
}

std::vector<Point2> ConvexHull(std::vector<Point2> p) {
    std::sort(p.begin(), p.end(),
              [](Point2 a, Point2 b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    auto cross = [](Point2 o, Point2 a, Point2 b) {
        return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
    };
    std::vector<Point2> h(2 * p.size());
    size_t k = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        while (k >= 2 && cross(h[k - 2], h[k - 1], p[i]) <= 0) --k;
        h[k++] = p[i];
    }
    for (size_t i = p.size() - 1, t = k + 1; i > 0; --i) {
        while (k >= t && cross(h[k - 2], h[k - 1], p[i - 1]) <= 0) --k;
        h[k++] = p[i - 1];
    }
    h.resize(k - 1);
    return h;
}

// A textured box written by the writer, read back and drawn through the
// set; its outline is compared with the box's corners projected in double
// precision, and the picture is kept for review.
TEST_F(ModelSetTest, WrittenTexturedBoxIsDrawnWhereADoublePrecisionProjectionPutsIt) {
    constexpr int32_t kW = 160;
    constexpr int32_t kH = 120;
    ModelScene scene(kW, kH);
    ASSERT_TRUE(scene.attached);
    // File box: a -500..500, b -500..500, c 0..1000. The reader exchanges
    // the vertices' second and third axes and the transform's second and
    // third columns, so the file transform acts on the file's own axes: with
    // this one b is up, giving a box 10 map units wide, 10 high and 10 deep,
    // placed at x 1.5, z 30.
    ModelFileObject object;
    object.x = 150;
    object.z = 3000;
    // A turn of 0.4 radians about the up axis.
    const float s = std::sin(0.4f), co = std::cos(0.4f);
    object.transform = {co, 0, -s, 0, 0, 1, 0, 0, s, 0, co, 0, 0, 0, 0, 1};
    object.parts.push_back(MakeBoxPart({-500, -500, 0}, {500, 500, 1000}, TwoColourPng()));
    WriteModel(root_, "\\box.dx", BuildModelFile({object}));

    RenderState3D state = MakeModelRenderState();
    state.pose = CameraPose{0.2f, std::sqrt(0.96f), 0.1f, std::sqrt(0.99f), 0.0f, 12.0f, 0.0f};
    state.zPivot = 10.0f;
    state.zScale = 1.5f;
    ModelSet set;
    ASSERT_TRUE(set.AddModelFile("\\box.dx", 0));
    set.RequestDraw(0, 0);
    ASSERT_TRUE(set.Render(&state, scene.r, true));

    const std::filesystem::path review = std::filesystem::path(BinaryDir()) / "review";
    std::filesystem::create_directories(review);
    const std::vector<uint8_t> png = EncodeRgbaPng(
        [&] {
            std::vector<uint32_t> opaque = scene.colour;
            for (uint32_t& c : opaque) c |= 0xFF000000u;
            return opaque;
        }(),
        kW, kH);
    std::ofstream(review / "model-box.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));

    // The reference: model (a, c, b) through the read transform (taken as
    // doubles), placed at (x, 0, (z - pivot) * 1.5 + pivot), then the camera
    // and the projection.
    const Matrix4& m = (*set.Objects(0))[0]->transform;
    const double sinA = state.pose.sinA, cosA = state.pose.cosA;
    const double sinB = state.pose.sinB, cosB = state.pose.cosB;
    const double zPlaced = (30.0 - 10.0) * 1.5 + 10.0;
    const double focal = std::tan(64.0 * M_PI / 180.0) * kH / 2.0;
    std::vector<Point2> corners;
    for (int k = 0; k < 8; ++k) {
        const double model[3] = {(k & 1) ? 500.0 : -500.0, (k & 4) ? 1000.0 : 0.0,
                                 (k & 2) ? 500.0 : -500.0};
        double world[3];
        for (int r = 0; r < 3; ++r) {
            world[r] = m.m[4 * r + 3];
            for (int c = 0; c < 3; ++c) world[r] += double(m.m[4 * r + c]) * model[c];
        }
        world[0] += 1.5;
        world[2] += zPlaced;
        const double dx = world[0] - state.pose.x, dy = world[1] - state.pose.y,
                     dz = world[2] - state.pose.z;
        const double x1 = cosB * dx - sinB * dz, z1 = sinB * dx + cosB * dz;
        const double y2 = cosA * dy + sinA * z1, z2 = -sinA * dy + cosA * z1;
        corners.push_back({focal * x1 / z2 + kW / 2.0, kH - (focal * y2 / z2 + kH / 2.0)});
    }
    const std::vector<Point2> hull = ConvexHull(corners);
    // Pixel (x, y) is sampled at its integer position: a 16.16 position v
    // lands in pixel (v + 0x8000) >> 16.
    int inside = 0;
    int red = 0;
    int blue = 0;
    for (int32_t y = 0; y < kH; ++y) {
        for (int32_t x = 0; x < kW; ++x) {
            const uint32_t c = scene.colour[static_cast<size_t>(y * kW + x)] & 0xFFFFFFu;
            const double d = InsideDistance(hull, {double(x), double(y)});
            SCOPED_TRACE(testing::Message() << "pixel " << x << "," << y << " distance " << d);
            if (d > 1.0) {
                ++inside;
                EXPECT_NE(c, 0u);
            } else if (d < -1.0) {
                EXPECT_EQ(c, 0u);
            }
            if (c == 0) continue;
            red += c == (kTexRed & 0xFFFFFFu);
            blue += c == (kTexBlue & 0xFFFFFFu);
            EXPECT_TRUE(c == (kTexRed & 0xFFFFFFu) || c == (kTexBlue & 0xFFFFFFu));
        }
    }
    EXPECT_GT(inside, 800);
    EXPECT_GT(red, 200);
    EXPECT_GT(blue, 200);
}

}  // namespace
