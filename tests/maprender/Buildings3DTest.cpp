#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "graphics/Canvas.h"
#include "graphics/ModelFile.h"
#include "graphics/ModelFixtures.h"
#include "graphics/ModelSet.h"
#include "graphics/Surface.h"
#include "mapdata/GeometryStyle.h"
#include "mapdata/LayerInfo.h"
#include "mapdata/LayerTable.h"
#include "mapdata/MapLayerSet.h"
#include "mapdata/StyleTable.h"
#include "maprender/ClippingTransformer.h"
#include "maprender/GeometryTransformer.h"
#include "maprender/LandmarkMeshes.h"
#include "maprender/MapRenderer.h"
#include "maprender/RendererMemory.h"
#include "maprender/TrafficSource.h"
#include "maprender/ViewTransform2D.h"
#include "maprender/ViewTransform3D.h"
#include "tests/mapdata/FakeMapLayers.h"

namespace {

constexpr int32_t kWidth = 160, kHeight = 120;
// 10000 units a degree at scale 84: camera distance 50, far distance 100.
constexpr int32_t kUnitsPerDegree = 10000;
constexpr int32_t kScale = 84;
constexpr double kLon = 7.42, kLat = 43.73;
constexpr int32_t kBuildingStyleId = 2;
constexpr uint32_t kWallColour = 0x000000C0, kEdgeColour = 0x00200000;
constexpr int32_t kCategory = 3;            // the map's area: the model set's key
constexpr int kLandmark = 0, kHeight_ = 1;  // attribute columns of the fake layer

// What the frame held when the overlays drew on the map image: after the
// collection, before the 3D pass drew and dropped it.
struct FrameProbe : MapOverlay {
    void OnFrameStart() override {}
    void OnRedrawStart() override {}
    void OnRedrawEnd() override {}
    void DrawOnScreen() override {}
    void DrawOnMapImage() override {
        opaque.clear();
        translucent.clear();
        farthest = 0.0;
        for (const ExtrudedMesh* m : OpaqueLandmarkMeshes()) {
            opaque.push_back(Top(*m));
            farthest = std::max(farthest, m->arrays.positions[0].z - eyeY);
        }
        for (const ExtrudedMesh* m : TranslucentLandmarkMeshes()) translucent.push_back(Top(*m));
        requested = ModelSet::InstanceExists() ? ModelSet::Instance().Requested(kCategory)
                                               : std::vector<int32_t>();
        layers.clear();
        for (const LayerDrawRecord& r : renderer->Records()) layers.push_back(r.layerIndex);
    }
    // The height of the top ring, 0 for a flat mesh.
    static float Top(const ExtrudedMesh& m) {
        return m.flat ? 0.0f : m.arrays.positions[m.quads.ringSize].y;
    }
    MapRenderer* renderer = nullptr;
    double eyeY = 0.0;
    // The farthest north offset of an opaque mesh's first point from the eye.
    double farthest = 0.0;
    std::vector<float> opaque, translucent;
    std::vector<int32_t> requested;
    std::vector<int32_t> layers;
};

class ShownTraffic : public TrafficSource {
public:
    bool IsOn() const override { return true; }
    bool HasTrafficForLayer(int32_t) override { return false; }
    void PrepareArea(const Rect&, int32_t) override {}
    bool FindSegments(int64_t, TrafficSegmentTable&) override { return false; }
    bool HasEvent(int64_t) override { return false; }
};

class Buildings3DTest : public ::testing::Test {
protected:
    Buildings3DTest() {
        GeometryStyle building;
        building.regionColour = static_cast<int32_t>(kWallColour);
        building.border.colour = static_cast<int32_t>(kEdgeColour);
        building.border.penWidth = 1;
        styles.AddStyle(kBuildingStyleId, building, LabelStyle());
        styles.backColour = 0x00F0F0F0;

        map = std::make_unique<MapLayerSet>(new UnitCoordinateSystem(kUnitsPerDegree));
        auto* table = new LayerTable();
        auto info = std::make_unique<LayerInfo>();
        info->name = "b3d";
        auto zooms = std::make_unique<ZoomRangeMap>();
        (*zooms)[1] = ZoomRange{0, 1000000};
        info->SetLabelZoomRanges(std::make_unique<ZoomRangeMap>(*zooms));
        info->SetObjectZoomRanges(std::move(zooms));
        auto mappings = std::make_unique<StyleMappingTable>();
        mappings->AddRule(1, 1, kBuildingStyleId, true, true, false, -1);
        info->SetStyleMappings(std::move(mappings));
        table->Add(std::move(info));
        map->SetLayerTable(table);
        layer.SetCoordinateSystem(map->GetCoordinateSystem());
        map->AddLayer(&layer, 0);
        map->has3DBuildings = true;
        map->has3DLandmarks = true;

        renderer = std::make_unique<MapRenderer>(&context, map.get(), nullptr, nullptr, 40);
        renderer->SetStyleTables(&styles, nullptr);
        renderer->SetViewTransform(&clipping);
        renderer->SetScreenSize(kWidth, kHeight);
        renderer->SetCentreAndScale(kLon, kLat, kScale);
        probe.renderer = renderer.get();
        renderer->AddOverlay(&probe);
        // The frame works in the map's units; so do the footprints here.
        view3d.SetCoordinateSystem(map->GetCoordinateSystem());
        view3d.GetCameraPosition(eye);
        probe.eyeY = eye.y;
    }
    ~Buildings3DTest() override {
        renderer.reset();
        ModelSet::DeleteInstance();
    }

    // A footprint of width x length (north; clockwise for a positive
    // length) whose first point lies `ahead` units north of the camera's
    // ground point and `right` east.
    void AddFootprint(int64_t id, double ahead, int32_t height, int32_t landmark = 0,
                      double right = 0.0, int32_t width = 4, int32_t length = 4) {
        fake::Object o;
        o.id = (int64_t{kCategory} << 32) | id;
        o.kind = 1;
        o.shape = kGeometryPolygon;
        const auto x = static_cast<int32_t>(std::lround(eye.x + right));
        const auto y = static_cast<int32_t>(std::lround(eye.y + ahead));
        o.points = {x, y, x, y + length, x + width, y + length, x + width, y, x, y};
        o.ints[kLandmark] = landmark;
        o.ints[kHeight_] = height;
        layer.Add(o);
    }

    // A model file of n boxes under the map's area key.
    void LoadModels(int n) {
        std::vector<ModelFileObject> objects;
        for (int i = 0; i < n; ++i) objects.push_back(BoxObject());
        WriteModel(root, "\\b3d.dx", BuildModelFile(objects));
        ASSERT_TRUE(ModelSet::Instance().AddModelFile("\\b3d.dx", kCategory));
    }

    int32_t Draw() {
        renderer->MarkDirty();
        return renderer->Draw(target);
    }

    TempDeviceRoot root;
    // Owned by the map layer set.
    fake::Layer& layer = *new fake::Layer({"landmark", "wysokosc"});
    std::unique_ptr<MapLayerSet> map;
    StyleTable styles;
    ViewTransform2D view2d;
    GeometryTransformer flat{&view2d};
    ViewTransform3D view3d{50, 0};
    ClippingTransformer clipping{&view3d, &ClippingPool};
    Canvas canvas;
    Surface surface{kWidth, kHeight};
    Surface target{kWidth, kHeight};
    RenderContext context{&canvas, nullptr, &flat, &surface};
    std::unique_ptr<MapRenderer> renderer;
    FrameProbe probe;
    Point4D eye;
};

TEST_F(Buildings3DTest, FootprintsAreExtrudedToTheirHeightWhenFarEnoughFromTheCamera) {
    // Beyond the near distance (25.75 units) every footprint stands at its
    // height: v * 3 / 2 up to 20, then (v - 20) * 8 / 10 + 30. They are
    // built nearest first.
    const struct {
        int32_t value;
        float height;
    } cases[] = {{10, 15.0f}, {20, 30.0f}, {21, 30.0f}, {45, 50.0f}, {100, 94.0f}};
    int64_t id = 1;
    for (const auto& c : cases) {
        AddFootprint(id, 35.0 + 5.0 * static_cast<double>(id), c.value);
        ++id;
    }
    ASSERT_EQ(Draw(), 0);
    ASSERT_EQ(probe.opaque.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].value);
        EXPECT_EQ(probe.opaque[i], cases[i].height);
    }
    EXPECT_TRUE(probe.translucent.empty());
    // The layer is drawn as buildings, not as flat areas.
    EXPECT_TRUE(probe.layers.empty());
}

TEST_F(Buildings3DTest, NearFootprintsAreTranslucentAndTheNearestFlat) {
    // Far distance 100: flat below d^2 = 354.19, translucent below 663.06,
    // left out beyond 6432.04.
    const struct {
        const char* name;
        double ahead;
        int opaque, translucent;
        float height;
    } cases[] = {
        {"d^2 225: flat", 15.0, 1, 0, 0.0f},
        {"d^2 400: translucent", 20.0, 0, 1, 15.0f},
        {"d^2 900: solid", 30.0, 1, 0, 15.0f},
        {"d^2 7225: beyond the far limit", 85.0, 0, 0, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        layer.objects.clear();
        // The footprint reaches back toward the camera so that it stays in
        // view whatever its first point.
        AddFootprint(1, c.ahead, 10, 0, 0.0, 4, -30);
        ASSERT_EQ(Draw(), 0);
        EXPECT_EQ(static_cast<int>(probe.opaque.size()), c.opaque);
        ASSERT_EQ(static_cast<int>(probe.translucent.size()), c.translucent);
        for (float h : probe.opaque) EXPECT_EQ(h, c.height);
        for (float h : probe.translucent) EXPECT_EQ(h, c.height);
    }
}

TEST_F(Buildings3DTest, LandmarkNumbersChooseBetweenModelHiddenAndExtruded) {
    LoadModels(6);
    AddFootprint(1, 40.0, 10, 5);
    AddFootprint(2, 40.0, 10, -1, 10.0);
    AddFootprint(3, 40.0, 10, 0, -10.0);
    ASSERT_EQ(Draw(), 0);
    EXPECT_EQ(probe.requested, std::vector<int32_t>{4});
    EXPECT_EQ(probe.opaque.size(), 1u);
    EXPECT_TRUE(probe.translucent.empty());
    // Drawn and dropped by the 3D pass.
    EXPECT_TRUE(ModelSet::Instance().Requested(kCategory).empty());
}

TEST_F(Buildings3DTest, WithoutModelsLandmarkFootprintsAreExtruded) {
    AddFootprint(1, 40.0, 10, 5);
    AddFootprint(2, 40.0, 10, -1, 10.0);
    ASSERT_EQ(Draw(), 0);
    EXPECT_EQ(probe.opaque.size(), 2u);
}

TEST_F(Buildings3DTest, WithTrafficShownFootprintsAreLeftOutButModelsRequested) {
    LoadModels(6);
    ShownTraffic traffic;
    renderer->SetTrafficSource(&traffic);
    AddFootprint(1, 40.0, 10, 5);
    AddFootprint(2, 40.0, 10, 0, 10.0);
    ASSERT_EQ(Draw(), 0);
    EXPECT_EQ(probe.requested, std::vector<int32_t>{4});
    EXPECT_TRUE(probe.opaque.empty());
    EXPECT_TRUE(probe.translucent.empty());
    EXPECT_TRUE(probe.layers.empty());  // not drawn flat either
}

TEST_F(Buildings3DTest, LandmarksOnlyDrawsTheOtherFootprintsFlat) {
    LoadModels(6);
    map->has3DBuildings = false;
    AddFootprint(1, 40.0, 10, 5);
    AddFootprint(2, 40.0, 10, 0, 10.0);
    ASSERT_EQ(Draw(), 0);
    EXPECT_EQ(probe.requested, std::vector<int32_t>{4});
    EXPECT_TRUE(probe.opaque.empty());
    ASSERT_EQ(probe.layers, std::vector<int32_t>{0});
}

TEST_F(Buildings3DTest, TheFlatViewHasNo3DContent) {
    LoadModels(6);
    renderer->SetViewTransform(&flat);
    AddFootprint(1, 40.0, 10, 5);
    AddFootprint(2, 40.0, 10, 0, 10.0);
    ASSERT_EQ(Draw(), 0);
    EXPECT_TRUE(probe.requested.empty());
    EXPECT_TRUE(probe.opaque.empty());
    EXPECT_EQ(probe.layers, std::vector<int32_t>{0});
}

TEST_F(Buildings3DTest, AtMost600FootprintsAreExtrudedInAFrameTheNearestOnes) {
    // 108 far footprints listed first, then 621 nearer ones: the 600
    // nearest are built.
    int64_t id = 1;
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 27; ++column) {
            AddFootprint(id++, 70.0 + row, 10, 0, column - 13.0, 1, 1);
        }
    }
    for (int row = 0; row < 23; ++row) {
        for (int column = 0; column < 27; ++column) {
            AddFootprint(id++, 30.0 + row, 10, 0, column - 13.0, 1, 1);
        }
    }
    ASSERT_EQ(Draw(), 0);
    EXPECT_EQ(probe.opaque.size() + probe.translucent.size(), 600u);
    EXPECT_LT(probe.farthest, 60.0);
}

// The rows of the picture that differ from the background, top and bottom.
std::pair<int32_t, int32_t> DrawnRows(const Surface& picture, uint32_t background) {
    int32_t top = picture.height, bottom = -1;
    for (int32_t y = 0; y < picture.height; ++y) {
        for (int32_t x = 0; x < picture.width; ++x) {
            if ((picture.Pixels()[y * picture.width + x] & 0x00FFFFFFu) != background) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    return {top, bottom};
}

TEST_F(Buildings3DTest, ABuildingStandsOnItsFootprintAndRisesAboveIt) {
    // The same block given clockwise and counter-clockwise (first point at
    // its far corner): either way it stands on its footprint.
    const struct {
        const char* name;
        double ahead;
        int32_t length;
    } cases[] = {{"clockwise", 45.0, 10}, {"counter-clockwise", 55.0, -10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        layer.objects.clear();
        AddFootprint(1, c.ahead, 20, 0, -10.0, 20, c.length);
        // The footprint drawn flat by the perspective view's transformer...
        map->has3DBuildings = false;
        ASSERT_EQ(Draw(), 0);
        const auto [groundTop, groundBottom] = DrawnRows(target, styles.backColour);
        ASSERT_LT(groundTop, groundBottom);
        // ...and extruded by the 3D rasteriser with the same camera.
        map->has3DBuildings = true;
        ASSERT_EQ(Draw(), 0);
        const auto [top, bottom] = DrawnRows(target, styles.backColour);
        EXPECT_NEAR(bottom, groundBottom, 2);
        EXPECT_LT(top, groundTop - 10);
        // Its front wall is seen: the middle of the block's base row is drawn.
        const uint32_t front =
            target.Pixels()[(bottom - 2) * kWidth + kWidth / 2 - 5] & 0x00FFFFFFu;
        EXPECT_NE(front, styles.backColour);
    }
}

}  // namespace
