#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/SettingsKeys.h"
#include "base/SettingsStore.h"
#include "graphics/Bitmap.h"
#include "graphics/Canvas.h"
#include "graphics/Mesh3D.h"
#include "graphics/Surface.h"
#include "mapdata/CoordinateSystem.h"
#include "maprender/ClippingTransformer.h"
#include "maprender/FrameChunkPool.h"
#include "maprender/GeometryTransformer.h"
#include "maprender/ViewTransform2D.h"
#include "maprender/ViewTransform3D.h"
#include "mapscreen/VehicleMarker.h"
#include "mapscreen/VehiclePreview.h"
#include "tests/graphics/ModelFixtures.h"
#include "tests/mapscreen/MapViews.h"
#include "tools/LandmarkModelWriter.h"

namespace {

constexpr const char* kProgram = "\\prog";
constexpr uint32_t kMarkerWhite = 0xFFFFFFFFu;
constexpr uint32_t kRight = 0x0000FF00u, kLeft = 0x00FF0000u;  // green, blue

TEST(VehicleArrowTest, ThreePolygonsTurnWithTheHeading) {
    using P = std::vector<ArrowPoint>;
    struct Case {
        const char* name;
        int32_t heading;
        P outline, right, lower;
    };
    // Tip (0, 20), right wing (10, -8), notch (0, 2), left wing (-10, -8),
    // tail (0, -3); y squeezed by two thirds, rounded half up.
    const Case cases[] = {
        {"north", 0, P{{100, 213}, {110, 195}, {100, 198}, {90, 195}, {100, 213}},
         P{{100, 213}, {110, 195}, {100, 201}, {100, 213}},
         P{{100, 201}, {100, 198}, {90, 195}, {100, 201}}},
        {"east", 90, P{{120, 200}, {92, 193}, {97, 200}, {92, 207}, {120, 200}},
         P{{120, 200}, {92, 193}, {102, 200}, {120, 200}},
         P{{102, 200}, {97, 200}, {92, 207}, {102, 200}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto polygons = BuildArrowPolygons(100, 200, 1.0, c.heading);
        EXPECT_EQ(polygons[0], c.outline);
        EXPECT_EQ(polygons[1], c.right);
        EXPECT_EQ(polygons[2], c.lower);
    }
}

TEST(VehicleImageBlendTest, AlphaZeroIsTransparentUnlessRedOrGreenIsSet) {
    struct Case {
        const char* name;
        uint32_t image, expected;
    };
    const Case cases[] = {
        {"blue only, alpha 0", 0x00FF0000u, 0xFF204060u},
        {"red, alpha 0", 0x000000FFu, 0xFF0000FFu},
        {"green, alpha 0", 0x0000FF00u, 0xFF00FF00u},
        {"opaque", 0xFF123456u, 0xFF123456u},
        {"half, shifted towards minus infinity", 0x80000000u, 0xFF0F1F2Fu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Surface image(1, 1), target(3, 3);
        image.Pixels()[0] = c.image;
        std::fill(target.Pixels(), target.Pixels() + 9, 0xFF204060u);
        BlendVehicleImage(image, target, 1, 1);
        EXPECT_EQ(target.Pixels()[4], c.expected) << std::hex << target.Pixels()[4];
        EXPECT_EQ(target.Pixels()[0], 0xFF204060u);  // only the image's pixel changes
    }
    // Clipped at every edge of the target.
    Surface image(4, 4), target(3, 3);
    std::fill(image.Pixels(), image.Pixels() + 16, 0xFF0000FFu);
    std::fill(target.Pixels(), target.Pixels() + 9, 0u);
    BlendVehicleImage(image, target, 0, 0);
    EXPECT_EQ(std::count(target.Pixels(), target.Pixels() + 9, 0x000000FFu), 4);
}

// A marker over a flat or tilted 96 x 96 map of 100000 units per degree,
// with a car model in the program's "cars" folder.
class VehicleMarkerTest : public ::testing::Test {
public:
    VehicleMarkerTest() {
        root.MakeDir("\\prog\\cars");
        WriteModel(root, "\\prog\\cars\\car.dx", BuildModelFile({BoxObject()}));
        canvas.SetTarget(&picture);
        Clear();
        marker.SetModelSource(kProgram, &settings);
        marker.SetPosition(7.42, 43.73, 0);
        marker.SetColours(0x00FF00FFu, 0, kRight, kLeft);
        marker.CreateOffscreenImage();
    }
    void Clear() { std::fill(picture.Pixels(), picture.Pixels() + kSide * kSide, kMarkerWhite); }
    int Count(uint32_t colour) const {
        return static_cast<int>(
            std::count_if(picture.Pixels(), picture.Pixels() + kSide * kSide,
                          [&](uint32_t p) { return (p & 0xFFFFFF) == colour; }));
    }
    int Changed() const {
        return static_cast<int>(
            kSide * kSide - std::count(picture.Pixels(), picture.Pixels() + kSide * kSide, kMarkerWhite));
    }
    void UseVehicle(const std::string& name) {
        settings.SetString(SettingSection::Map, SettingKey::MapVehiclePath, name);
    }

    static constexpr int kSide = 96;
    TempDeviceRoot root;
    SettingsStore settings{"\\prog\\trovika.opt", "\\prog\\default.opt"};
    MapViews views{kSide, kSide, 50};
    ViewTransform2D& flat = views.flat;
    ViewTransform3D& tilted = views.tilted;
    Canvas canvas;
    Surface picture{kSide, kSide};
    RenderContext context{&canvas, nullptr, &views.flatTransformer, &picture};
    VehicleMarker marker{&context};
};

TEST_F(VehicleMarkerTest, WithoutAModelTheArrowIsDrawnInItsColours) {
    marker.Draw();
    EXPECT_FALSE(marker.HasModel());
    EXPECT_GT(Count(kRight), 0);
    EXPECT_GT(Count(kLeft), 0);
    EXPECT_GT(Count(0), 0);  // the outline shows where the halves leave it uncovered
}

TEST_F(VehicleMarkerTest, OnlyABareFileNameOfTheCarsFolderIsRead) {
    struct Case {
        const char* value;
        bool loaded;
    };
    const Case cases[] = {{"car.dx", true},        {"..\\prog\\cars\\car.dx", false},
                          {"cars\\car.dx", false}, {"sub/car.dx", false},
                          {"..", false},           {"\\prog\\cars\\car.dx", false},
                          {"c:car.dx", false},     {"", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        VehicleMarker m(&context);
        m.SetModelSource(kProgram, &settings);
        UseVehicle(c.value);
        m.Draw();
        EXPECT_EQ(m.HasModel(), c.loaded);
    }
}

TEST_F(VehicleMarkerTest, AMissingModelIsTriedAgainOnlyAfterLoadModelOrANewSetting) {
    UseVehicle("gone.dx");
    for (int i = 0; i < 3; ++i) marker.Draw();
    EXPECT_EQ(marker.ModelReads(), 1);
    EXPECT_FALSE(marker.HasModel());
    marker.LoadModel("gone.dx");
    marker.Draw();
    EXPECT_EQ(marker.ModelReads(), 2);
    UseVehicle("car.dx");
    marker.Draw();
    EXPECT_EQ(marker.ModelReads(), 3);
    EXPECT_TRUE(marker.HasModel());
}

TEST_F(VehicleMarkerTest, FlatMapTurnsTheModelByTheScreenHeading) {
    UseVehicle("car.dx");
    struct Case {
        int32_t heading;
        double turn;
    };
    for (const Case& c : {Case{0, 360.0}, Case{90, 90.0}, Case{180, 180.0}}) {
        SCOPED_TRACE(c.heading);
        marker.SetPosition(7.42, 43.73, c.heading);
        Clear();
        marker.Draw();
        ASSERT_TRUE(marker.HasModel());
        EXPECT_NEAR(marker.LastTurn(), c.turn, 1.0);
        EXPECT_GT(Changed(), 0);      // the image is blended onto the map
        EXPECT_EQ(Count(kRight), 0);  // and no arrow is drawn
    }
}

TEST_F(VehicleMarkerTest, OffscreenImageIsRedrawnOnlyWhenRotationScaleOrHeadingChange) {
    UseVehicle("car.dx");
    marker.Draw();
    ASSERT_EQ(marker.ImageRedraws(), 1);
    struct Step {
        const char* name;
        void (*change)(VehicleMarkerTest&);
        int redraws;
    };
    const Step steps[] = {
        {"nothing changed", [](VehicleMarkerTest&) {}, 1},
        {"position only", [](VehicleMarkerTest& t) { t.marker.SetPosition(7.4201, 43.73, 0); }, 1},
        {"heading", [](VehicleMarkerTest& t) { t.marker.SetPosition(7.4201, 43.73, 45); }, 2},
        {"scale", [](VehicleMarkerTest& t) { t.flat.SetScale(400); }, 3},
        {"rotation", [](VehicleMarkerTest& t) { t.flat.SetRotation(30); }, 4},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        s.change(*this);
        Clear();
        marker.Draw();
        EXPECT_EQ(marker.ImageRedraws(), s.redraws);
        EXPECT_GT(Changed(), 0);  // blended every frame
    }
}

TEST_F(VehicleMarkerTest, PerspectiveMapDrawsTheModelInTheScene) {
    // A box some 100 map units across, so that it covers pixels at scale 200.
    ModelFileObject big;
    big.parts.push_back(MakeBoxPart({-5000, -5000, -5000}, {5000, 5000, 5000}, TwoColourPng()));
    WriteModel(root, "\\prog\\cars\\big.dx", BuildModelFile({big}));
    UseVehicle("big.dx");
    context.transformer = &views.tiltedTransformer;
    canvas.SetDepthTestMode(true);
    struct Case {
        const char* name;
        double lon, lat;
    };
    const Case cases[] = {{"at the centre", 7.42, 43.73},
                          {"east of it", 7.4225, 43.73},
                          {"north-west of it", 7.419, 43.7310}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Clear();
        canvas.ClearDepth();
        marker.SetPosition(c.lon, c.lat, 30);
        marker.Draw();
        EXPECT_TRUE(marker.HasModel());
        EXPECT_EQ(marker.ImageRedraws(), 0);
        EXPECT_EQ(Count(kRight), 0);
        // The model covers the vehicle's point of the perspective view.
        int32_t sx = 0, sy = 0;
        tilted.DegreesToScreen(c.lon, c.lat, sx, sy);
        ASSERT_TRUE(sx > 0 && sx < kSide && sy > 0 && sy < kSide) << sx << "," << sy;
        EXPECT_NE(picture.Pixels()[sy * kSide + sx], kMarkerWhite) << sx << "," << sy;
        EXPECT_LT(Changed(), kSide * kSide / 4);
    }
}

TEST_F(VehicleMarkerTest, AttachingToNothingKeepsTheRasteriser) {
    ASSERT_TRUE(marker.IsAttached());
    const int32_t side = marker.AttachedWidth();
    uint32_t pixels[16] = {};
    marker.AttachRasteriser(pixels, 0, 4);
    marker.AttachRasteriser(pixels, 4, -1);
    marker.AttachRasteriser(nullptr, 4, 4);
    EXPECT_TRUE(marker.IsAttached());
    EXPECT_EQ(marker.AttachedWidth(), side);
    marker.AttachRasteriser(pixels, 4, 4);
    EXPECT_EQ(marker.AttachedWidth(), 4);
}

TEST_F(VehicleMarkerTest, GroundIsACrossroadsOf18VerticesAnd10Faces) {
    ASSERT_EQ(marker.LoadModel("car.dx"), 1);
    const int32_t parts = marker.CurrentObject()->PartCount();
    marker.AddGround();
    ASSERT_EQ(marker.CurrentObject()->PartCount(), parts + 1);
    Mesh3DBase* ground = marker.CurrentObject()->PartAt(parts);
    EXPECT_EQ(ground->GetFaceCount(), 10);
    const MeshArrays* arrays = ground->GetArrays();
    ASSERT_NE(arrays, nullptr);
    EXPECT_EQ(arrays->vertexCount, 18);
    for (int32_t i = 0; i < arrays->vertexCount; ++i) EXPECT_EQ(arrays->positions[i].y, 1.0f);
}

// The demo device's car with the colours of a fix, as the map screen shows
// it on the flat map: seen from above, lengthwise along the heading, the
// bonnet ahead of the (light) roof, about the arrow's size.
TEST_F(VehicleMarkerTest, DemoCarLiesAlongTheHeadingWithItsBonnetAhead) {
    WriteModel(root, "\\prog\\cars\\demo.dx", BuildModelFile({MakeCarObject()}));
    UseVehicle("demo.dx");
    marker.SetColours(0x99999999u, 0xFFFFFFFFu, kRight, kLeft);
    flat.SetScale(50);  // at the street, where the car has its full size
    struct Case {
        int32_t heading;
        int nx, ny;  // where the nose points in the image (row 0 on top)
    };
    for (const Case& c : {Case{0, 0, -1}, Case{90, 1, 0}, Case{180, 0, 1}, Case{270, -1, 0}}) {
        SCOPED_TRACE(c.heading);
        marker.SetPosition(7.42, 43.73, c.heading);
        marker.Draw();
        const Surface& image = *marker.OffscreenImage();
        int x0 = image.width, x1 = -1, y0 = image.height, y1 = -1;
        double carX = 0, carY = 0, roofX = 0, roofY = 0;
        int car = 0, roof = 0;
        for (int y = 0; y < image.height; ++y) {
            for (int x = 0; x < image.width; ++x) {
                const uint32_t p = image.Pixels()[y * image.width + x];
                if ((p & 0xFFFFFFu) == 0) continue;
                x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y),
                y1 = std::max(y1, y);
                carX += x, carY += y, ++car;
                const uint32_t r = p & 0xFF, g = p >> 8 & 0xFF, b = p >> 16 & 0xFF;
                if (r > 100 && g > 100 && b > 100) roofX += x, roofY += y, ++roof;
            }
        }
        ASSERT_GT(car, 0);
        ASSERT_GT(roof, 0);
        const int along = c.nx != 0 ? x1 - x0 : y1 - y0, across = c.nx != 0 ? y1 - y0 : x1 - x0;
        // As large as the arrow: visible, yet leaving the map round it.
        EXPECT_GT(along, image.width / 3);
        EXPECT_LT(along, image.width * 3 / 4);
        EXPECT_GT(along * 10, across * 18) << along << " x " << across;
        const double ahead =
            (carX / car - roofX / roof) * c.nx + (carY / car - roofY / roof) * c.ny;
        EXPECT_GT(ahead, 2.0);
    }
}

// On the flat map the car and the arrow are whole at the street and shrink
// to half their size from 200 m on, so that they leave the route in view.
TEST_F(VehicleMarkerTest, OnTheFlatMapTheVehicleShrinksFromTheStreetOut) {
    WriteModel(root, "\\prog\\cars\\demo.dx", BuildModelFile({MakeCarObject()}));
    const auto extent = [](const Surface& s) {
        int y0 = s.height, y1 = -1;
        for (int y = 0; y < s.height; ++y) {
            for (int x = 0; x < s.width; ++x) {
                if ((s.Pixels()[y * s.width + x] & 0xFFFFFFu) == 0) continue;
                y0 = std::min(y0, y), y1 = std::max(y1, y);
            }
        }
        return y1 - y0 + 1;
    };
    for (const char* vehicle : {"demo.dx", ""}) {
        SCOPED_TRACE(vehicle);
        UseVehicle(vehicle);
        marker.LoadModel(vehicle);
        std::map<int32_t, int> length;
        for (const int32_t scale : {50, 100, 200, 2000}) {
            flat.SetScale(scale);
            Clear();
            marker.Draw();
            // The car's length in its image; the arrow by the square root
            // of its right half's area (it may not fit the small picture).
            length[scale] = *vehicle != '\0'
                                ? extent(*marker.OffscreenImage())
                                : static_cast<int>(std::lround(std::sqrt(Count(kRight))));
        }
        EXPECT_GT(length[50], length[100]);
        EXPECT_GT(length[100], length[200]);
        EXPECT_NEAR(length[200] * 2, length[50], length[50] / 8 + 2);
        EXPECT_EQ(length[2000], length[200]);
    }
}

// In the 3D map the demo car grows with the scale, so that at the scales
// used while following it stays about as large on the 640 x 480 screen.
TEST(DemoCarInSceneTest, KeepsAVisibleSizeAtFollowingScales) {
    TempDeviceRoot root;
    root.MakeDir("\\prog\\cars");
    WriteModel(root, "\\prog\\cars\\demo.dx", BuildModelFile({MakeCarObject()}));
    SettingsStore settings{"\\prog\\trovika.opt", "\\prog\\default.opt"};
    settings.SetString(SettingSection::Map, SettingKey::MapVehiclePath, "demo.dx");
    constexpr int kWidth = 640, kHeight = 480;
    for (int32_t scale : {100, 160, 400}) {
        SCOPED_TRACE(scale);
        MapViews views{kWidth, kHeight, 50};
        views.tilted.SetScale(scale);
        Surface picture{kWidth, kHeight};
        std::fill(picture.Pixels(), picture.Pixels() + kWidth * kHeight, kMarkerWhite);
        Canvas canvas;
        canvas.SetTarget(&picture);
        canvas.SetDepthTestMode(true);
        canvas.ClearDepth();
        RenderContext context{&canvas, nullptr, &views.tiltedTransformer, &picture};
        VehicleMarker marker{&context};
        marker.SetModelSource(kProgram, &settings);
        marker.SetColours(0x99999999u, 0xFFFFFFFFu, kRight, kLeft);
        marker.SetPosition(7.42, 43.73, 30);
        marker.Draw();
        ASSERT_TRUE(marker.HasModel());
        const auto covered = std::count_if(picture.Pixels(), picture.Pixels() + kWidth * kHeight,
                                           [](uint32_t p) { return p != kMarkerWhite; });
        EXPECT_GT(covered, 500);
        EXPECT_LT(covered, 10000);
    }
}

TEST(TurntableTest, TurnsTenDegreesAStepAndComesBackAfterAFullTurn) {
    struct Case {
        int steps;
        float angle;
    };
    for (const Case& c :
         {Case{1, 10.0f}, Case{10, 100.0f}, Case{35, 350.0f}, Case{36, 0.0f}, Case{40, 40.0f}}) {
        SCOPED_TRACE(c.steps);
        Turntable t;
        float ax = 0, ay = 0, sx = 0, sy = 0, sz = 0;
        for (int i = 0; i < c.steps; ++i) t.Step(ax, ay, sx, sy, sz);
        EXPECT_FLOAT_EQ(ay, c.angle);
        EXPECT_FLOAT_EQ(ax, -45.0f);
        EXPECT_FLOAT_EQ(sx, 0.5f);
        t.Restart();
        t.Step(ax, ay, sx, sy, sz);
        EXPECT_FLOAT_EQ(ay, 10.0f);
    }
}

TEST(VehiclePreviewTest, PaintsTheModelAndKeepsItsPictureWhenLaidOutAtZero) {
    TempDeviceRoot root;
    root.MakeDir("\\prog\\cars");
    WriteModel(root, "\\prog\\cars\\car.dx", BuildModelFile({BoxObject()}));
    VehiclePreview preview("", 7, "Vehicle", kProgram);
    preview.SetVisible(true);
    preview.SetSize(48, 32);
    preview.OnLayout();
    ASSERT_EQ(preview.LoadModel("car.dx"), 1);
    const auto paint = [&] {
        Bitmap target(48, 32);
        std::fill(target.Pixels(), target.Pixels() + 48 * 32, 0xFF000000u);
        preview.Paint(target, {0, 0, 48, 32});
        return std::count_if(target.Pixels(), target.Pixels() + 48 * 32,
                             [](uint32_t p) { return p != 0xFF000000u; });
    };
    EXPECT_GT(paint(), 0);
    EXPECT_GT(paint(), 0);
    EXPECT_FLOAT_EQ(preview.Animation().Angle(), 20.0f);  // a step per picture
    preview.SetSize(0, 0);
    preview.OnLayout();
    EXPECT_EQ(preview.Picture().width, 48);
    EXPECT_GT(paint(), 0);
    EXPECT_EQ(preview.LoadModel("../car.dx"), 0);
}

}  // namespace
