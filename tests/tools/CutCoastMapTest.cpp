// A user's own extract cut out of a larger one crosses the coast where it was
// cut: a box of Monaco cut with `osmium extract -b` (as the README suggests)
// and laid out as a set of its own beside the whole extract on the demo
// device, both drawn as the program draws them. The hills and the streets
// stay land, the harbour and the open sea are sea, in the cut as in the
// whole; the device starts on a road near the middle of the cut.
#include <gtest/gtest.h>

#include <osmium/handler.hpp>
#include <osmium/handler/node_locations_for_ways.hpp>
#include <osmium/index/map/flex_mem.hpp>
#include <osmium/io/any_input.hpp>
#include <osmium/visitor.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <tuple>

#include "base/SettingsKeys.h"
#include "base/SettingsStore.h"
#include "graphics/Surface.h"
#include "support/SharedData.h"
#include "support/TempDeviceRoot.h"
#include "tests/tools/MonacoDeviceSuite.h"
#include "tools/DemoDevice.h"
#include "tools/MapSetRendering.h"

namespace {

constexpr uint32_t kWater = 0x00E8C8A0;  // as the picture holds it (0x00BBGGRR)

// The cut's box, degrees.
constexpr double kWest = 7.405, kSouth = 43.725, kEast = 7.425, kNorth = 43.740;

// Metres from a point to the nearest road of an extract.
struct NearestRoad : osmium::handler::Handler {
    double lon = 0, lat = 0;
    double metres = 1e9;
    void way(const osmium::Way& w) {
        if (w.tags()["highway"] == nullptr) return;
        const double kx = 111320.0 * std::cos(lat * M_PI / 180), ky = 110540.0;
        for (size_t i = 0; i + 1 < w.nodes().size(); ++i) {
            const osmium::Location a = w.nodes()[i].location(), b = w.nodes()[i + 1].location();
            if (!a.valid() || !b.valid()) continue;
            const double ax = (a.lon() - lon) * kx, ay = (a.lat() - lat) * ky;
            const double dx = (b.lon() - a.lon()) * kx, dy = (b.lat() - a.lat()) * ky;
            const double length2 = dx * dx + dy * dy;
            const double t =
                length2 > 0 ? std::clamp(-(ax * dx + ay * dy) / length2, 0.0, 1.0) : 0.0;
            metres = std::min(metres, std::hypot(ax + t * dx, ay + t * dy));
        }
    }
};

class CutCoastMapTest : public MonacoDeviceSuite<CutCoastMapTest> {
protected:
    static void SetUpTestSuite() {
        MonacoDeviceSuite::SetUpTestSuite();
        if (root_ == nullptr || !laidOut_) return;
        if (std::system("command -v osmium >/dev/null 2>&1") != 0) return;
        cut_ = root_->HostPath("\\cut.osm.pbf");
        const std::string command = "osmium extract -b " + std::to_string(kWest) + "," +
                                    std::to_string(kSouth) + "," + std::to_string(kEast) + "," +
                                    std::to_string(kNorth) + " '" + MonacoExtract() + "' -o '" +
                                    cut_ + "' --overwrite 2>&1";
        if (std::system(command.c_str()) != 0) {
            cutError_ = "osmium extract failed";
            return;
        }
        DemoDeviceOptions device;
        device.root = root_->HostRoot();
        device.program = "/bin/true";
        device.osmExtract = cut_;
        device.osmProductName = "Cut";
        device.mapSetName = "Cut";
        cutLaidOut_ = LayOutDemoDevice(device, cutError_);
    }

    void SetUp() override {
        MonacoDeviceSuite::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        if (!cutLaidOut_ && cutError_.empty()) GTEST_SKIP() << "no osmium command";
        ASSERT_TRUE(cutLaidOut_) << cutError_;
    }

    // How many of the 5 x 5 pixels around the place are the sea's colour.
    static int WaterAround(const std::string& set, double lon, double lat) {
        MapSetRenderOptions options;
        options.root = root_->HostRoot();
        options.mapSet = set;
        options.hasCentre = true;
        options.lon = lon;
        options.lat = lat;
        options.scale = 500;
        MapSetFrame frame;
        std::string error;
        EXPECT_TRUE(frame.Open(options, error)) << error;
        EXPECT_EQ(frame.Draw(), 0);
        const Surface& picture = frame.Picture();
        int water = 0;
        for (int32_t y = picture.height / 2 - 2; y <= picture.height / 2 + 2; ++y) {
            for (int32_t x = picture.width / 2 - 2; x <= picture.width / 2 + 2; ++x) {
                water += (picture.Pixels()[y * picture.width + x] & 0x00FFFFFF) == kWater;
            }
        }
        return water;
    }

    static inline std::string cut_;
    static inline bool cutLaidOut_ = false;
    static inline std::string cutError_;
};

TEST_F(CutCoastMapTest, LandStaysLandAndTheSeaStaysSeaInTheCutAndTheWhole) {
    struct Place {
        const char* name;
        double lon, lat;
        bool sea;
    };
    const Place places[] = {
        {"the hill road above La Condamine", 7.4130, 43.7370, false},
        {"Moneghetti, in the north of the cut", 7.4160, 43.7390, false},
        {"the Rock", 7.4215, 43.7310, false},
        {"Fontvieille's stadium", 7.4155, 43.7275, false},
        {"Port Hercule", 7.4235, 43.7350, true},
        {"the sea off the Rock", 7.4245, 43.7265, true},
    };
    for (const Place& place : places) {
        for (const char* set : {"Cut", "Demo"}) {
            SCOPED_TRACE(testing::Message() << place.name << " in " << set);
            const int water = WaterAround(set, place.lon, place.lat);
            EXPECT_EQ(water > 12, place.sea) << water << " of 25 pixels of water";
        }
    }
}

// The middle of the cut lies beside houses off any road: the device starts
// on the road nearest it, where a route can begin.
TEST_F(CutCoastMapTest, TheDeviceStartsOnTheRoadNearestTheMiddleOfTheCut) {
    SettingsStore settings("\\SDMMC\\Trovika\\none.opt", "\\SDMMC\\Trovika\\default.opt");
    ASSERT_EQ(settings.GetString(SettingSection::Map, SettingKey::MapLastUsed), "Cut");
    NearestRoad road;
    road.lon = settings.GetDouble(SettingSection::Gps, SettingKey::GpsX);
    road.lat = settings.GetDouble(SettingSection::Gps, SettingKey::GpsY);
    EXPECT_NEAR(road.lon, (kWest + kEast) / 2, 0.003);
    EXPECT_NEAR(road.lat, (kSouth + kNorth) / 2, 0.003);
    using Index = osmium::index::map::FlexMem<osmium::unsigned_object_id_type, osmium::Location>;
    Index index;
    osmium::handler::NodeLocationsForWays<Index> locations{index};
    osmium::io::Reader reader{cut_};
    osmium::apply(reader, locations, road);
    reader.close();
    EXPECT_LT(road.metres, 1.5);
    for (const auto& [section, x, y] :
         {std::tuple{SettingSection::MapState, SettingKey::MapCenterX, SettingKey::MapCenterY},
          std::tuple{SettingSection::LastAddress, SettingKey::LastAddrX, SettingKey::LastAddrY}}) {
        EXPECT_DOUBLE_EQ(settings.GetDouble(section, x), road.lon);
        EXPECT_DOUBLE_EQ(settings.GetDouble(section, y), road.lat);
    }
}

}  // namespace
