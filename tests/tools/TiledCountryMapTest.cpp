// The wide views of a country's map set: a 2 x 2 tiled Monaco compiled as a
// country (its width threshold lowered to fit it) on the demo device and
// drawn as the program draws it. From the 2 km scale out the picture shows
// the main roads of every tile, and no frame takes more objects of a layer
// than a 10 x 10 country could offer within the renderer's per-layer limit.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "graphics/Surface.h"
#include "maprender/MapRenderer.h"
#include "support/CachedOsmMap.h"
#include "support/CachedDemoDevice.h"
#include "support/SharedData.h"
#include "support/TempDeviceRoot.h"
#include "tools/DemoDevice.h"
#include "tools/MapSetRendering.h"
#include "tools/OsmMapCompiler.h"
#include "tools/OsmTiledExtract.h"

namespace {

// Colours as the picture holds them (0x00BBGGRR).
constexpr uint32_t kMotorway = 0x004080E0, kTrunk = 0x003090F0, kPrimary = 0x0040A0F8;
constexpr uint32_t kResidential = 0x0090E0FF, kPark = 0x00C0E4C8, kForest = 0x00A8D8B0;
constexpr uint32_t kWater = 0x00E8C8A0;

class TiledCountryMapTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        if (MonacoExtract().empty()) return;
        root_ = new TempDeviceRoot;
        DemoDeviceOptions device;
        device.root = root_->HostRoot();
        device.program = "/bin/true";
        ok_ = LayOutCachedDemoDevice(device, error_);
        const std::string extract = root_->HostPath("\\country.osm.pbf");
        ok_ = ok_ && WriteTiledExtract(MonacoExtract(), extract, 2, &summary_, error_);
        OsmCompileOptions options;
        options.input = extract;
        options.target = root_->HostPath("\\SDMMC\\Trovika\\Country");
        options.productName = "Country";
        options.listObjects = false;
        options.countryWidth = 20000;  // the 2 x 2 country is about 28,000 across
        OsmCompileResult result;
        ok_ = ok_ && CompileOsmMapCached(options, &result, error_);
    }
    static void TearDownTestSuite() {
        delete root_;
        root_ = nullptr;
    }
    void SetUp() override {
        if (root_ == nullptr) GTEST_SKIP() << "no data/monaco.osm.pbf in the sources";
        ASSERT_TRUE(ok_) << error_;
    }

    static MapSetRenderOptions Options(int32_t scale) {
        MapSetRenderOptions options;
        options.root = root_->HostRoot();
        options.mapSet = "Country";
        options.hasCentre = true;
        options.lon = summary_.west + summary_.tileWidth;
        options.lat = summary_.south + summary_.tileHeight;
        options.scale = scale;
        return options;
    }

    static TempDeviceRoot* root_;
    static TiledExtractSummary summary_;
    static bool ok_;
    static std::string error_;
};
TempDeviceRoot* TiledCountryMapTest::root_ = nullptr;
TiledExtractSummary TiledCountryMapTest::summary_;
bool TiledCountryMapTest::ok_ = false;
std::string TiledCountryMapTest::error_;

TEST_F(TiledCountryMapTest, WideViewsDrawTheMainRoadsOfEveryTileFromFewObjects) {
    struct Case {
        int32_t scale;
        bool detailed;  // side streets and land use are drawn
    };
    for (const Case& c : {Case{1000, true}, Case{2000, false}, Case{8000, false},
                          Case{20000, false}, Case{100000, false}}) {
        SCOPED_TRACE(c.scale);
        MapSetFrame frame;
        std::string error;
        ASSERT_TRUE(frame.Open(Options(c.scale), error)) << error;
        ASSERT_EQ(frame.Draw(), 0);
        const Surface& picture = frame.Picture();
        int mainRoads[2][2] = {}, detail = 0;
        for (int32_t y = 0; y < picture.height; ++y) {
            for (int32_t x = 0; x < picture.width; ++x) {
                const uint32_t p = picture.Pixels()[y * picture.width + x] & 0x00FFFFFF;
                if (p == kMotorway || p == kTrunk || p == kPrimary) {
                    ++mainRoads[2 * y / picture.height][2 * x / picture.width];
                }
                detail += p == kResidential || p == kPark || p == kForest ? 1 : 0;
            }
        }
        // The four tiles meet at the centre of the picture.
        if (c.scale >= 2000 && c.scale <= 20000) {
            for (const auto& row : mainRoads) {
                EXPECT_GT(row[0], 20);
                EXPECT_GT(row[1], 20);
            }
        }
        EXPECT_EQ(detail > 0, c.detailed) << detail << " pixels of side streets and land use";
        // A 10 x 10 country offers 25 times as much.
        if (!c.detailed) {
            EXPECT_LE(frame.Renderer().LargestLayerCount(), MapRenderer::kMaxItemsPerLayer / 25);
        }
    }
}

}  // namespace

namespace {

TEST_F(TiledCountryMapTest, EveryTileShowsItsSeaOffItsCoastInTheDetailedAndTheWideViews) {
    // Out at sea off Fontvieille, and inland on the hill above Monaco-Ville,
    // in the source's degrees; the country's south-west tile is the source.
    struct Place {
        const char* name;
        double lon, lat;
        bool sea;
    };
    const Place places[] = {{"off Fontvieille", 7.4400, 43.7230, true},
                            {"off Cap d'Ail", 7.3800, 43.7150, true},
                            {"above Monaco-Ville", 7.4150, 43.7450, false}};
    // The detailed map and the wide views from their first scale out, while
    // a tile's sea is many pixels across.
    for (const int32_t scale : {500, 2000, 5000}) {
        for (const Place& place : places) {
            for (int tile = 0; tile < 4; ++tile) {
                SCOPED_TRACE(testing::Message()
                             << place.name << " in tile " << tile << " at " << scale);
                MapSetRenderOptions options = Options(scale);
                options.lon = place.lon + (tile % 2) * summary_.tileWidth;
                options.lat = place.lat + (tile / 2) * summary_.tileHeight;
                MapSetFrame frame;
                std::string error;
                ASSERT_TRUE(frame.Open(options, error)) << error;
                ASSERT_EQ(frame.Draw(), 0);
                // Most of the 5 x 5 pixels around the centre: a thin road or
                // line may cross it.
                const Surface& picture = frame.Picture();
                int water = 0;
                for (int32_t y = picture.height / 2 - 2; y <= picture.height / 2 + 2; ++y) {
                    for (int32_t x = picture.width / 2 - 2; x <= picture.width / 2 + 2; ++x) {
                        water += (picture.Pixels()[y * picture.width + x] & 0x00FFFFFF) == kWater;
                    }
                }
                EXPECT_EQ(water > 12, place.sea) << water << " of 25 pixels of water";
            }
        }
    }
}

}  // namespace

namespace {

TEST_F(TiledCountryMapTest, ACountryDrawnWithoutACentreIsSeenAtItsMiddle) {
    // The demo device keeps the program's place in Monaco, which the
    // country holds in its south-west tile; the country is seen whole.
    MapSetRenderOptions options = Options(20000);
    options.hasCentre = false;
    MapSetFrame frame;
    std::string error;
    ASSERT_TRUE(frame.Open(options, error)) << error;
    EXPECT_NEAR(frame.Renderer().GetCentreX(), summary_.west + summary_.tileWidth, 0.005);
    EXPECT_NEAR(frame.Renderer().GetCentreY(), summary_.south + summary_.tileHeight, 0.005);
}

}  // namespace
