// The navigation over the Monaco map set compiled from OpenStreetMap: a
// route calculated from the GPS position across the town, then driven by
// NMEA sentences (one RMC every 10 m along the route, parsed as the
// receiver parses them) with the map screen's part played by the test.
// Skipped when data/monaco.osm.pbf is not in the sources.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include "base/SettingsKeys.h"
#include "base/SettingsStore.h"
#include "gps/NmeaParser.h"
#include "mapdata/MapLayerSet.h"
#include "mapdata/OpenMapSet.h"
#include "navigation/NavigationController.h"
#include "platform/clock.h"
#include "routing/GraphRouter.h"
#include "search/GeosetLayerSource.h"
#include "support/SharedData.h"
#include "support/TempDeviceRoot.h"
#include "tests/navigation/NaviTestKit.h"
#include "tools/NmeaDriveWriter.h"
#include "tools/OsmMapCompiler.h"

namespace {

using Events = std::vector<int32_t>;

// "ddmm.mmm" or "dddmm.mmm" of a positive angle.
std::string DegreesMinutes(double degrees, int width) {
    const int whole = int(degrees);
    char text[32];
    std::snprintf(text, sizeof text, "%0*d%06.3f", width, whole, (degrees - whole) * 60.0);
    return text;
}

std::string Rmc(double lon, double lat, int courseDeg) {
    char body[160];
    std::snprintf(body, sizeof body, "GPRMC,120000,A,%s,N,%s,E,027.0,%03d.0,121226,,",
                  DegreesMinutes(lat, 2).c_str(), DegreesMinutes(lon, 3).c_str(), courseDeg);
    return NmeaSentence(body) + "\r\n";
}

class NavigationMonacoTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (MonacoExtract().empty()) return;
        root_ = new TempDeviceRoot;
        OsmCompileOptions options;
        options.input = MonacoExtract();
        options.target = root_->HostPath("\\Map");
        OsmCompileResult result;
        compiled_ = CompileOsmMap(options, &result, error_);
    }
    static void TearDownTestSuite() {
        delete root_;
        root_ = nullptr;
    }
    void SetUp() override {
        if (root_ == nullptr) GTEST_SKIP() << "no data/monaco.osm.pbf in the sources";
        ASSERT_TRUE(compiled_) << error_;
        files_.GetFolderSet().Scan("\\Map");
        files_.SetCacheBudgets(1 << 22, 1 << 22);
        ASSERT_EQ(files_.Load(), 0);
        map_ = OpenMapSet(files_, {});
        ASSERT_NE(map_, nullptr);
        settings_ = std::make_unique<SettingsStore>("\\trovika.opt", "\\default.opt");
        settings_->SetInt(SettingSection::Gps, SettingKey::GpsUsed, 1);
        nav_ = std::make_unique<NavigationController>(
            *settings_, timers_, &env_,
            std::make_unique<GraphRouter>(map_.get(), &files_.GetFolderSet(), 0));
        nav_->AddListener(&listener_);
    }
    void TearDown() override {
        nav_.reset();
        settings_.reset();
    }
    bool Collect() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (nav_->Calculating()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            clock_.Advance(NavigationController::kTimerMs + 1);
            timers_.Dispatch();
            if (nav_->Calculating()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    static TempDeviceRoot* root_;
    static bool compiled_;
    static std::string error_;
    SearchMapSetFiles files_;
    std::unique_ptr<MapLayerSet> map_;
    platform::ManualClock clock_;
    platform::ScopedClock scoped_{clock_};
    std::unique_ptr<SettingsStore> settings_;
    TimerQueue timers_;
    ScriptedNaviEnvironment env_;
    RecordingNaviListener listener_;
    std::unique_ptr<NavigationController> nav_;
};
TempDeviceRoot* NavigationMonacoTest::root_ = nullptr;
bool NavigationMonacoTest::compiled_ = false;
std::string NavigationMonacoTest::error_;

TEST_F(NavigationMonacoTest, AnNmeaDriveAcrossTownMeetsItsManoeuvresAndArrives) {
    // From the Casino square to the harbour's western quay.
    env_.longitude = 7427700;
    env_.latitude = 43739500;
    Location harbour = Location::MakePoint(true);
    harbour.x = 7421300;
    harbour.y = 43734400;
    ASSERT_EQ(nav_->SetDestination(harbour), 1);
    ASSERT_EQ(nav_->CalculateRoute(false), 1);
    ASSERT_TRUE(Collect());
    ASSERT_EQ(listener_.Take(), Events({1, 5, 8})) << "result " << nav_->ResultCode();
    Route* route = nav_->GetRoute();
    ASSERT_NE(route, nullptr);
    const int32_t length = route->GetLength();
    EXPECT_GT(length, 500);

    // The route's road shapes in degrees, then one RMC every 10 m or so.
    std::vector<std::pair<double, double>> line;
    const RoutePart* part = route->PartAt(0);
    for (int32_t l = 0; l < part->LegCount(); ++l) {
        const RouteLeg* leg = part->LegAt(l);
        for (int32_t i = 0; i < leg->GetSegmentCount(); ++i) {
            const RouteSegment* s = leg->GetSegment(i);
            if (const Geometry* g = s->GetGeometry()) {
                for (int32_t k = 0; k < g->PointCount(); ++k) {
                    line.emplace_back(g->X(k) / 100000.0, g->Y(k) / 100000.0);
                }
            } else {
                // The road's own shape, in travel direction.
                Rect box{s->GetFirstX(), s->GetFirstY(), s->GetSecondX(), s->GetSecondY()};
                box.Normalize();
                const RoadAttributes* road = nav_->GetRoadInfo()->Get(s->GetEdgeId(), box);
                ASSERT_NE(road, nullptr);
                ASSERT_NE(road->shape, nullptr);
                const Geometry& shape = *road->shape;
                const bool along = shape.X(0) == s->GetFirstX() && shape.Y(0) == s->GetFirstY();
                for (int32_t k = 0; k < shape.PointCount(); ++k) {
                    const int32_t j = along ? k : shape.PointCount() - 1 - k;
                    line.emplace_back(shape.X(j) / 100000.0, shape.Y(j) / 100000.0);
                }
            }
        }
    }
    ASSERT_GE(line.size(), 2u);
    std::vector<std::string> sentences;
    const double step = 0.00009;  // degrees of latitude, about 10 m
    for (size_t i = 0; i + 1 < line.size(); ++i) {
        const double dx = (line[i + 1].first - line[i].first) * std::cos(43.73 * M_PI / 180);
        const double dy = line[i + 1].second - line[i].second;
        const double d = std::hypot(dx, dy);
        const int course = (int(std::lround(std::atan2(dx, dy) * 180 / M_PI)) + 360) % 360;
        for (double t = 0; t < d; t += step) {
            sentences.push_back(Rmc(line[i].first + (line[i + 1].first - line[i].first) * t / d,
                                    line[i].second + dy * t / d, course));
        }
    }
    sentences.push_back(Rmc(line.back().first, line.back().second, 0));

    // The map screen: every fix updates the panel model; arrival stops.
    std::vector<int32_t> codes;
    int32_t lastCode = 0;
    int32_t lastDistance = 0;
    RoutePosition lastManeuver{-1, -1, -1};
    int rises = 0;
    NmeaParser parser;
    for (const std::string& sentence : sentences) {
        parser.Parse(sentence.substr(0, sentence.size() - 2));
        ASSERT_EQ(parser.Status(), ParseStatus::Complete) << sentence;
        const GpsFix& fix = parser.Fix();
        NaviInfoModel* model = nav_->GetNaviInfo();
        if (model == nullptr) break;
        model->Update(fix.longitude, fix.latitude, fix.speedKmh, (450 - fix.courseDeg) % 360);
        const RouteProgress& p = model->Progress();
        ASSERT_EQ(p.nextValid, 1);
        if (p.next.code != lastCode || p.next.maneuver != lastManeuver) {
            codes.push_back(p.next.code);
        } else if (p.next.distanceM > lastDistance + 5) {
            ++rises;
        }
        lastCode = p.next.code;
        lastManeuver = p.next.maneuver;
        lastDistance = p.next.distanceM;
        double lon = 0;
        double lat = 0;
        EXPECT_LT(model->GetRouteDistance(lon, lat), 15) << "the drive keeps to the route";
        if (p.destinationM < 15) nav_->StopNavigation(true, true);
    }
    EXPECT_EQ(rises, 0) << "the distance to a manoeuvre only falls";
    ASSERT_GE(codes.size(), 2u);
    EXPECT_EQ(codes.back(), 18);
    int turns = 0;
    for (int32_t c : codes) turns += c == -100 || c == 100 || c == -102 || c == 102 ? 1 : 0;
    EXPECT_GE(turns, 1) << "a drive across town turns somewhere";
    EXPECT_EQ(listener_.Take(), Events({10, 11})) << "arrived";
}

}  // namespace
