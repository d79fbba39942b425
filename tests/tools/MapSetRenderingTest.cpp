#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/FileStream.h"
#include "graphics/ImageDecoders.h"
#include "maprender/LabelPlacer.h"
#include "maprender/MapRenderer.h"
#include "maprender/TrafficJamLayer.h"
#include "support/CachedDemoDevice.h"
#include "support/TempDeviceRoot.h"
#include "tools/DemoDevice.h"
#include "tools/DemoTraffic.h"
#include "tools/DeviceFile.h"
#include "tools/ImageFixtureWriters.h"
#include "tools/MapSetRendering.h"
#include "tools/OsmSampleExtract.h"

namespace {

constexpr uint32_t kMainStreet = 0x0040A0F8, kPark = 0x0090D0A0, kBuiltUp = 0x00D0D0DC,
                   kLake = 0x00E0C8A0;

class MapSetRenderingTest : public testing::Test {
protected:
    MapSetRenderingTest() {
        DemoDeviceOptions device;
        device.root = root_.HostRoot();
        device.program = "/bin/true";
        std::string error;
        laidOut_ = LayOutCachedDemoDevice(device, error);
        EXPECT_TRUE(laidOut_) << error;
        options_.root = root_.HostRoot();
        options_.output = root_.HostRoot() + "/frame.png";
    }

    // Pixels of the written picture by colour (alpha dropped).
    std::map<uint32_t, int> Colours() {
        FileStream png("\\frame.png", false);  // the device path of options_.output
        uint32_t* pixels = nullptr;
        int32_t width = 0, height = 0, depth = 0;
        std::map<uint32_t, int> counts;
        if (DecodePngPixels(png, pixels, width, height, depth) != 1) return counts;
        std::unique_ptr<uint32_t[]> owned(pixels);
        EXPECT_EQ(width, 640);
        EXPECT_EQ(height, 480);
        for (int32_t i = 0; i < width * height; ++i) ++counts[pixels[i] & 0x00FFFFFF];
        return counts;
    }

    TempDeviceRoot root_;
    bool laidOut_ = false;
    MapSetRenderOptions options_;
};

TEST_F(MapSetRenderingTest, TheDemoTownShowsStreetsAreasWaterPoisAndLabels) {
    ASSERT_TRUE(laidOut_);
    MapSetRenderResult result;
    std::string error;
    ASSERT_TRUE(RenderMapSetToPng(options_, &result, error)) << error;
    EXPECT_EQ(result.drawResult, 0);
    EXPECT_EQ(result.frames, 1);
    EXPECT_GT(result.labels, 3);
    // The start position the demo device writes is the map's centre.
    EXPECT_NEAR(result.lon, 7.44, 1e-6);
    EXPECT_NEAR(result.lat, 43.75, 1e-6);

    std::map<uint32_t, int> colours = Colours();
    EXPECT_GT(colours[kMainStreet], 1000);
    EXPECT_GT(colours[kPark], 10000);
    EXPECT_GT(colours[kBuiltUp], 10000);
    EXPECT_GT(colours[kLake], 1000);
    int dark = 0;  // POI markers and label text
    for (const auto& [colour, n] : colours) {
        if ((colour & 0xFF) < 0x60 && (colour >> 8 & 0xFF) < 0x60 && (colour >> 16) < 0x60) {
            dark += n;
        }
    }
    EXPECT_GT(dark, 200);
}

TEST_F(MapSetRenderingTest, ATiltedFrameShowsTheMapBelowItsHorizon) {
    ASSERT_TRUE(laidOut_);
    // Colours of the top and the bottom row of the written picture.
    const auto rows = [] {
        FileStream png("\\frame.png", false);
        uint32_t* pixels = nullptr;
        int32_t width = 0, height = 0, depth = 0;
        std::pair<std::set<uint32_t>, std::set<uint32_t>> out;
        if (DecodePngPixels(png, pixels, width, height, depth) != 1) return out;
        std::unique_ptr<uint32_t[]> owned(pixels);
        for (int32_t x = 0; x < width; ++x) {
            out.first.insert(pixels[x] & 0x00FFFFFF);
            out.second.insert(pixels[(height - 1) * width + x] & 0x00FFFFFF);
        }
        return out;
    };
    MapSetRenderResult result;
    std::string error;
    ASSERT_TRUE(RenderMapSetToPng(options_, &result, error)) << error;
    const auto [flatTop, flatBottom] = rows();
    EXPECT_GT(flatTop.size(), 2u);

    options_.tilt = 20;  // the camera looks above the horizon
    ASSERT_TRUE(RenderMapSetToPng(options_, &result, error)) << error;
    EXPECT_EQ(result.drawResult, 0);
    EXPECT_NEAR(result.lon, 7.44, 1e-6);
    EXPECT_NEAR(result.lat, 43.75, 1e-6);
    auto [top, bottom] = rows();
    ASSERT_EQ(top.size(), 1u);  // only the background beyond the far edge
    bottom.erase(*top.begin());
    EXPECT_FALSE(bottom.empty());  // the map in front of the camera
}

TEST_F(MapSetRenderingTest, TheTrafficDemoJamsAndMarksRoads) {
    ASSERT_TRUE(laidOut_);
    MapSetRenderResult result;
    std::string error;
    ASSERT_TRUE(RenderMapSetToPng(options_, &result, error)) << error;
    std::map<uint32_t, int> plain = Colours();
    std::unique_ptr<TrafficJamLayer> traffic = MakeDemoTrafficLayer();
    options_.traffic = traffic.get();
    ASSERT_TRUE(RenderMapSetToPng(options_, &result, error)) << error;
    std::map<uint32_t, int> jammed = Colours();
    // The event-marked roads take the line colour of style 16 in place of
    // their own; the demo style set has no style 16, so that is the default
    // style's black.
    constexpr uint32_t kMarked = 0x00000000;
    EXPECT_GT(jammed[kMarked], plain[kMarked] + 1000);
    EXPECT_LT(jammed[kMainStreet], plain[kMainStreet]);
}

TEST_F(MapSetRenderingTest, ADamagedBlockStillGivesAFrame) {
    ASSERT_TRUE(laidOut_);
    const std::string roads = root_.HostPath("\\SDMMC\\Trovika\\Demo\\eu\\b1.ldf");
    std::fstream file(roads, std::ios::in | std::ios::out | std::ios::binary);
    file.seekg(0, std::ios::end);
    const std::streamoff size = file.tellg();
    ASSERT_GT(size, 200);
    file.seekp(size / 2);
    const std::string garbage(static_cast<size_t>(size / 3), '\xA5');
    file.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
    file.close();

    MapSetRenderResult result;
    std::string error;
    ASSERT_TRUE(RenderMapSetToPng(options_, &result, error)) << error;
    EXPECT_LE(result.frames, 3);
    std::map<uint32_t, int> colours = Colours();
    EXPECT_GT(colours[kPark], 10000);  // the other layers are whole
    EXPECT_GT(colours[kBuiltUp], 10000);
}

TEST_F(MapSetRenderingTest, APoiIsDrawnWithItsSubcategorysIconFromThePoiFolder) {
    ASSERT_TRUE(laidOut_);
    // The town's first shop (subcategory 12, brand 1) sits mid-block at
    // (originX + 1750, originY + 250) in units of 1e-5 degrees; the view is
    // centred on it.
    options_.hasCentre = true;
    options_.lon = 7.43750;
    options_.lat = 43.73250;
    options_.scale = 60;
    constexpr uint32_t kIconColour = 0x00FF00FF;  // magenta: nothing else on the map
    constexpr int32_t kSide = 16;
    // Colours of the 9 x 9 pixels around the picture's centre.
    const auto middle = [] {
        FileStream png("\\frame.png", false);
        uint32_t* pixels = nullptr;
        int32_t width = 0, height = 0, depth = 0;
        std::map<uint32_t, int> counts;
        if (DecodePngPixels(png, pixels, width, height, depth) != 1) return counts;
        std::unique_ptr<uint32_t[]> owned(pixels);
        for (int32_t y = height / 2 - 4; y <= height / 2 + 4; ++y) {
            for (int32_t x = width / 2 - 4; x <= width / 2 + 4; ++x) {
                ++counts[pixels[y * width + x] & 0x00FFFFFF];
            }
        }
        return counts;
    };
    std::string error;
    ASSERT_TRUE(RenderMapSetToPng(options_, nullptr, error)) << error;
    EXPECT_EQ(middle()[kIconColour], 0);  // no icon: the plain dot

    const std::vector<uint32_t> square(kSide * kSide, 0xFF000000u | kIconColour);
    ASSERT_TRUE(WriteDeviceFile("\\SDMMC\\Trovika\\poi\\shop_12001.png",
                                EncodeRgbaPng(square, kSide, kSide)));
    ASSERT_TRUE(RenderMapSetToPng(options_, nullptr, error)) << error;
    EXPECT_EQ(middle()[kIconColour], 81);
}

TEST_F(MapSetRenderingTest, ARootWithoutMapSetsIsRefused) {
    TempDeviceRoot empty;
    options_.root = empty.HostRoot();
    std::string error;
    EXPECT_FALSE(RenderMapSetToPng(options_, nullptr, error));
    EXPECT_NE(error.find("no map set"), std::string::npos) << error;
}

// A map set compiled from OpenStreetMap data names its POIs on the map like
// its streets.
TEST(CompiledMapRenderingTest, PoisAreLabelledWithTheirNames) {
    TempDeviceRoot root;
    const std::string extract = root.HostRoot() + "/small.osm";
    std::ofstream(extract, std::ios::binary) << SmallOsmExtract();
    DemoDeviceOptions device;
    device.root = root.HostRoot();
    device.program = "/bin/true";
    device.osmExtract = extract;
    std::string error;
    ASSERT_TRUE(LayOutDemoDevice(device, error)) << error;

    MapSetRenderOptions options;
    options.root = root.HostRoot();
    options.hasCentre = true;
    options.lon = 7.4005;  // the cafe, with Rue Haute and Boulevard near
    options.lat = 43.7005;
    options.scale = 20;
    MapSetFrame frame;
    ASSERT_TRUE(frame.Open(options, error)) << error;
    frame.Draw();
    const PlacedLabelSet& placed = frame.Renderer().Placer().Placed();
    EXPECT_TRUE(placed.Contains("Rue Haute"));
    EXPECT_TRUE(placed.Contains("Café Central"));
}

}  // namespace
