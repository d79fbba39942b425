// The navigation over the Monaco map set compiled from OpenStreetMap: a
// route calculated from the GPS position across the town, then driven by
// NMEA sentences (one RMC every 10 m along the route, parsed as the
// receiver parses them) with the map screen's part played by the test.
// Skipped when data/monaco.osm.pbf is not in the sources.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "app/RouteSimulationPoints.h"
#include "base/SettingsKeys.h"
#include "base/SettingsStore.h"
#include "dialogs/MenuRouteDlg.h"
#include "gps/GpsReceiver.h"
#include "gps/GpsSourceManager.h"
#include "gps/NmeaParser.h"
#include "mapdata/MapLayerSet.h"
#include "mapdata/OpenMapSet.h"
#include "navigation/NavigationController.h"
#include "navigation/SoundPlayer.h"
#include "navigation/VoiceGuide.h"
#include "platform/clock.h"
#include "platform/serial.h"
#include "routing/GraphRouter.h"
#include "search/GeosetLayerSource.h"
#include "support/CachedOsmMap.h"
#include "support/MonacoPlaces.h"
#include "support/ScopedEnv.h"
#include "support/SharedData.h"
#include "support/TempDeviceRoot.h"
#include "support/UiHarness.h"
#include "tests/app/RouteLine.h"
#include "tests/gps/SilentPort.h"
#include "tests/navigation/NaviTestKit.h"
#include "tools/DriveLog.h"
#include "tools/DrivePlan.h"
#include "tools/NmeaDriveWriter.h"
#include "tools/OsmMapCompiler.h"
#include "tools/WavWriter.h"
#include "ui/LabelButton.h"
#include "ui/MessageDlg.h"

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
        compiled_ = CompileOsmMapCached(options, &result, error_);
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
    // The car stands where the receiver's fix is; the route goes from there
    // to `to`, as when a destination is chosen during a drive.
    void RouteFromFix(const GpsReceiver& receiver, const DrivePoint& to) {
        env_.longitude = receiver.Longitude();
        env_.latitude = receiver.Latitude();
        env_.portOpen = true;
        env_.fixState = receiver.FixState();
        Location destination = Location::MakePoint(true);
        destination.x = int32_t(std::lround(to.lon * 1e6));
        destination.y = int32_t(std::lround(to.lat * 1e6));
        ASSERT_EQ(nav_->SetDestination(destination), 1);
        ASSERT_EQ(nav_->CalculateRoute(false), 1);
        ASSERT_TRUE(Collect());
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
    env_.longitude = kCasinoSquare.x;
    env_.latitude = kCasinoSquare.y;
    ASSERT_EQ(nav_->SetDestination(MapPointAt(kHarbourQuay)), 1);
    ASSERT_EQ(nav_->CalculateRoute(false), 1);
    ASSERT_TRUE(Collect());
    ASSERT_EQ(listener_.Take(), Events({1, 5, 8})) << "result " << nav_->ResultCode();
    Route* route = nav_->GetRoute();
    ASSERT_NE(route, nullptr);
    const int32_t length = route->GetLength();
    EXPECT_GT(length, 500);

    // The route's road shapes in degrees, then one RMC every 10 m or so.
    const std::vector<std::pair<double, double>> line =
        RouteLineDegrees(*route, *nav_->GetRoadInfo());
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

namespace {

// A prompt as the speaker would say it, with the guidance at that moment.
struct Said {
    std::string prompt;     // the file's name without folder and extension
    int32_t distanceM = 0;  // to the next manoeuvre
};

class PromptLog : public PromptOutput {
public:
    int Play(const char* path) override {
        std::string name = path;
        name = name.substr(name.find_last_of("\\/") + 1);
        name = name.substr(0, name.rfind('.'));
        said.push_back({name, now.distanceM});
        return 0;
    }
    std::vector<Said> said;
    ManeuverAhead now;
};

// The map screen's part in a drive: each position the receiver tells goes
// to the guidance model, the voice and the off-route check, as the map
// screen's position handler does.
class DriveScreen : public GpsListener {
public:
    DriveScreen(NavigationController& nav, VoiceGuide& voice, PromptLog& log)
        : nav_(nav), voice_(voice), log_(log) {}
    void OnGpsPosition(GpsReceiver& r) override {
        positions.push_back({r.Longitude(), r.Latitude()});
        NaviInfoModel* model = nav_.GetNaviInfo();
        if (model == nullptr || nav_.Calculating()) return;
        model->Update(r.Longitude(), r.Latitude(), r.SpeedKmh(), (450 - r.Course()) % 360);
        const RouteProgress& p = model->Progress();
        if (!remainingS.empty()) rise = std::max(rise, p.destinationS - remainingS.back());
        remainingS.push_back(p.destinationS);
        double lon = 0;
        double lat = 0;
        const int32_t off = model->GetRouteDistance(lon, lat);
        const int32_t road = model->GetRoadDistance(lon, lat);
        log_.now = p.Outlook().next;
        if (!(model->StalledUpdates() > 3 && off > 100)) {
            voice_.OnRouteProgress(&p, r.SpeedKmh());
            if (also != nullptr) also->OnRouteProgress(&p, r.SpeedKmh());
        }
        if (off > 100 && 100 >= road) {
            recalculations.push_back(off);
            nav_.Recalculate(off);
        } else if (p.nextValid && p.next.code == 18 && p.next.distanceM <= 30) {
            nav_.StopNavigation(true, true);
        }
    }
    // A second voice that hears the same progress, when set.
    VoiceGuide* also = nullptr;
    std::vector<std::pair<int32_t, int32_t>> positions;
    std::vector<int32_t> recalculations;
    std::vector<int32_t> remainingS;
    int32_t rise = 0;  // the largest rise of the remaining time, seconds

private:
    NavigationController& nav_;
    VoiceGuide& voice_;
    PromptLog& log_;
};

}  // namespace

namespace {

// The demo drive's two places: 5b Boulevard Albert 1er in La Condamine and
// 10 Avenue Princesse Grace in Larvotto, found as the address search finds them.
::testing::AssertionResult DemoDrivePlaces(DrivePoint& from, DrivePoint& to) {
    std::string error;
    if (!FindAddressPoint("\\Map", "La Condamine", "Boulevard Albert 1er", "5b", from, error) ||
        !FindAddressPoint("\\Map", "Larvotto", "Avenue Princesse Grace", "10", to, error)) {
        return ::testing::AssertionFailure() << error;
    }
    return ::testing::AssertionSuccess();
}

// The drive the drive tool plans between two addresses, simulated, as the
// NMEA sentences of each second.
::testing::AssertionResult PlanSeconds(const DrivePoint& from, const DrivePoint& to,
                                       std::vector<DriveSample>& samples,
                                       std::vector<std::string>& seconds) {
    DrivePath path;
    std::string error;
    if (!PlanDrive("\\Map", from, to, path, error)) return ::testing::AssertionFailure() << error;
    samples = SimulateDrive(path);
    const std::string nmea = DriveNmea(samples, DriveClock{2026, 12, 13, 11, 0, 0});
    seconds.clear();
    for (size_t at = nmea.find("$GPGGA"); at != std::string::npos;) {
        const size_t next = nmea.find("$GPGGA", at + 1);
        seconds.push_back(nmea.substr(at, next == std::string::npos ? next : next - at));
        at = next;
    }
    if (seconds.size() != samples.size()) return ::testing::AssertionFailure() << "seconds";
    return ::testing::AssertionSuccess();
}

// The demo drive as the drive tool plans it: its destination, and each
// second's sample and sentences.
::testing::AssertionResult PlanDemoDrive(DrivePoint& to, std::vector<DriveSample>& samples,
                                         std::vector<std::string>& seconds) {
    DrivePoint from;
    const ::testing::AssertionResult found = DemoDrivePlaces(from, to);
    if (!found) return found;
    return PlanSeconds(from, to, samples, seconds);
}

// A receiver on a silent port that the test feeds, tied to the controller,
// and the voice that hears the drive.
class DriveRig {
public:
    DriveRig(SettingsStore& settings, TimerQueue& timers, NavigationController& nav,
             MapLayerSet* map)
        : nav_(nav), timers_(timers) {
        platform::SetSerialOpener(
            [](std::string_view, int32_t&) -> std::unique_ptr<platform::SerialPort> {
                return std::make_unique<SilentPort>();
            });
        settings.SetString(SettingSection::Gps, SettingKey::GpsPort, "COM1:");
        settings.SetInt(SettingSection::Gps, SettingKey::GpsPortSpeed, 9600);
        receiver = std::make_unique<GpsReceiver>(settings, timers);
        receiver->SetMatchingMap(map, 0, true);
        nav.AddListener(receiver.get());
        receiver->SetNavigator(&nav);
        opened = receiver->Open();
        auto owned = std::make_unique<PromptLog>();
        log = owned.get();
        voice = std::make_unique<VoiceGuide>(settings, nullptr, std::move(owned));
    }
    ~DriveRig() {
        nav_.RemoveListener(receiver.get());
        platform::SetSerialOpener({});
    }
    // One second of a drive: its sentences, then the receiver's and the
    // controller's timers for a second.
    void Drive(const std::string& second, platform::ManualClock& clock) {
        receiver->SourceManager()->OnData(0, reinterpret_cast<const uint8_t*>(second.data()),
                                          int32_t(second.size()));
        for (int t = 0; t < 10; ++t) {
            clock.Advance(100);
            timers_.Dispatch();
        }
    }

    std::unique_ptr<GpsReceiver> receiver;
    std::unique_ptr<VoiceGuide> voice;
    PromptLog* log = nullptr;
    bool opened = false;

private:
    NavigationController& nav_;
    TimerQueue& timers_;
};

}  // namespace

TEST_F(NavigationMonacoTest, TheDemoDriveAsNmeaThroughTheReceiverHearsEachPromptOnceInItsBand) {
    // The demo drive: the route the drive tool plans, driven as NMEA.
    DrivePoint to;
    std::vector<DriveSample> samples;
    std::vector<std::string> seconds;
    ASSERT_TRUE(PlanDemoDrive(to, samples, seconds));
    ASSERT_GT(samples.size(), 60u);

    DriveRig rig(*settings_, timers_, *nav_, map_.get());
    ASSERT_TRUE(rig.opened);
    GpsReceiver* receiver = rig.receiver.get();
    PromptLog& log = *rig.log;
    DriveScreen screen(*nav_, *rig.voice, log);
    auto drive = [&](size_t i) {
        rig.Drive(seconds[i], clock_);
        ASSERT_TRUE(Collect());
    };
    drive(0);
    drive(1);
    ASSERT_NO_FATAL_FAILURE(RouteFromFix(*receiver, to));
    ASSERT_EQ(listener_.Take(), Events({1, 5, 8})) << "result " << nav_->ResultCode();
    receiver->AddPositionListener(&screen);

    // The route's own time: each segment's length at its road's speed.
    const Route* route = nav_->GetRoute();
    double roadS = 0;
    for (int32_t p = 0; p < route->PartCount(); ++p) {
        for (int32_t l = 0; l < route->PartAt(p)->LegCount(); ++l) {
            const RouteLeg* leg = route->PartAt(p)->LegAt(l);
            for (int32_t i = 0; i < leg->GetSegmentCount(); ++i) {
                const RouteSegment* s = leg->GetSegment(i);
                ASSERT_GT(s->GetSpeed(), 0);
                roadS += s->GetLength() * 3.6 / s->GetSpeed();
            }
        }
    }
    for (size_t i = 2; i < 4; ++i) drive(i);
    // Before setting off the remaining time is the route's own.
    const int32_t startS = nav_->GetNaviInfo()->Progress().destinationS;
    EXPECT_NEAR(startS, roadS, roadS * 0.15);

    // Where the receiver places the car while the tunnel hides the sky.
    std::vector<std::pair<int32_t, int32_t>> unfixed;
    for (size_t i = 4; i < seconds.size() && nav_->GetNaviInfo() != nullptr; ++i) {
        const size_t told = screen.positions.size();
        drive(i);
        if (!samples[i].fix && samples[i].speedKmh > 20) {
            unfixed.insert(unfixed.end(), screen.positions.begin() + long(told),
                           screen.positions.end());
        }
    }
    std::string heard;
    for (const Said& s : log.said) {
        heard += s.prompt + " at " + std::to_string(s.distanceM) + " m, ";
    }
    SCOPED_TRACE(heard);

    // Two keep-rights 34 m apart near the start, joined; the roundabout just
    // after the Boulevard Louis II tunnel, left at its first exit; the
    // destination. Each band once, inside its window of T = 60 m before the
    // manoeuvre, so none after it.
    struct Prompt {
        const char* name;
        int32_t band;
    };
    const Prompt expected[] = {
        {"keep_right_right_200", 200}, {"keep_right_0", 0}, {"round_200_exit_1", 200},
        {"round_exit_1", 0},           {"end_200", 200},    {"end_0", 0},
    };
    ASSERT_EQ(log.said.size(), std::size(expected));
    for (size_t i = 0; i < log.said.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(log.said[i].prompt, expected[i].name);
        EXPECT_GT(log.said[i].distanceM, expected[i].band);
        EXPECT_LT(log.said[i].distanceM, expected[i].band + 60);
    }
    // Through the tunnel the car moves on, and coming out of it on the
    // route is not leaving it.
    ASSERT_GT(unfixed.size(), 20u) << "the drive has a tunnel";
    std::set<std::pair<int32_t, int32_t>> places(unfixed.begin(), unfixed.end());
    EXPECT_GT(places.size(), unfixed.size() * 3 / 4) << "the marker moves while the fix is lost";
    EXPECT_EQ(screen.recalculations, std::vector<int32_t>()) << "no recalculation";
    EXPECT_LE(screen.rise, 5) << "the remaining time does not jump up";
    EXPECT_EQ(listener_.Take(), Events({10, 11})) << "arrived";
}

// The sound player, given each prompt once the one before has ended: the
// drive runs far faster than the prompts sound, and a player with all its
// voices busy takes no more.
class PlayerInTurn : public PromptOutput {
public:
    PlayerInTurn() { opened = player_.Open() == 1; }
    int Play(const char* path) override {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!player_.IsIdle() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return player_.Play(path);
    }
    bool opened = false;

private:
    SoundPlayer player_;
};

// The demo drive heard through the sound player, with a voice on the card
// whose roundabout prompt holds no sound: the drive's record tells that
// prompt as not played, once, and never as announced; the others are.
TEST_F(NavigationMonacoTest, APromptThatHoldsNoSoundIsToldAsNotPlayedAndNotAsAnnounced) {
    DrivePoint to;
    std::vector<DriveSample> samples;
    std::vector<std::string> seconds;
    ASSERT_TRUE(PlanDemoDrive(to, samples, seconds));

    const ScopedEnv audio("TROVIKA_AUDIO", "sink");
    const std::string voiceFolder = "\\SDMMC\\Trovika\\komunikaty";
    struct Removed {
        std::string folder;
        ~Removed() { std::filesystem::remove_all(folder); }
    } removed{root_->HostPath(voiceFolder)};  // the suite's other drives have no voice
    for (const char* name :
         {"keep_right_right_200", "keep_right_0", "round_exit_1", "end_200", "end_0"}) {
        root_->WriteFile(voiceFolder + "\\en_GB\\woman\\" + name + ".wav",
                         MakeWav(WavSpec(), std::vector<uint8_t>(50, 200)));
    }
    root_->WriteFile(voiceFolder + "\\en_GB\\woman\\round_200_exit_1.wav", MakeWav(WavSpec(), {}));

    DriveRig rig(*settings_, timers_, *nav_, map_.get());
    ASSERT_TRUE(rig.opened);
    auto player = std::make_unique<PlayerInTurn>();
    ASSERT_TRUE(player->opened);
    rig.voice = std::make_unique<VoiceGuide>(*settings_, nullptr, std::move(player));
    ASSERT_EQ(rig.voice->FindVoices("en_GB"), 1);
    PromptLog distances;  // the rig's own log went with the voice it was given to
    DriveScreen screen(*nav_, *rig.voice, distances);
    ::testing::internal::CaptureStderr();
    rig.Drive(seconds[0], clock_);
    rig.Drive(seconds[1], clock_);
    RouteFromFix(*rig.receiver, to);
    rig.receiver->AddPositionListener(&screen);
    for (size_t i = 2; i < seconds.size() && nav_->GetNaviInfo() != nullptr; ++i) {
        rig.Drive(seconds[i], clock_);
        if (!Collect()) break;
    }
    const std::string told = ::testing::internal::GetCapturedStderr();
    const Events events = listener_.Take();
    EXPECT_NE(std::find(events.begin(), events.end(), 11), events.end()) << "arrived";

    // What the guide told, in order; the player's own lines come from its
    // thread whenever a prompt ends.
    std::vector<std::string> record;
    std::istringstream lines(told);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("voice: announced ", 0) == 0) {
            record.push_back(line.substr(17, line.find(" for the manoeuvre at ") - 17));
        } else if (line.rfind("voice: ", 0) == 0 && line.rfind("voice: played ", 0) != 0) {
            record.push_back(line.substr(7));
        }
    }
    EXPECT_EQ(record, (std::vector<std::string>{"keep_right_right_200", "keep_right_0",
                                                "round_200_exit_1 not played: it holds no sound",
                                                "round_exit_1", "end_200", "end_0"}))
        << told;
}

// Out to Larvotto and back to La Condamine in one run, through the same
// junctions: a new route makes the voice forget the junctions passed on
// the last, and the way back is heard as a program started afresh hears it.
TEST_F(NavigationMonacoTest, TheWayBackThroughTheSameJunctionsIsAnnouncedAsByAFreshVoice) {
    DrivePoint home;
    DrivePoint away;
    ASSERT_TRUE(DemoDrivePlaces(home, away));
    DriveRig rig(*settings_, timers_, *nav_, map_.get());
    ASSERT_TRUE(rig.opened);
    // The voice starts afresh on every route made, as the map screen tells it.
    struct NewRoutes : NaviListener {
        explicit NewRoutes(VoiceGuide& v) : voice(v) {}
        void OnNaviEvent(Navigator&, int32_t event) override {
            if (event == kNaviRouteReady) voice.StartRoute();
        }
        VoiceGuide& voice;
    } newRoutes(*rig.voice);
    nav_->AddListener(&newRoutes);
    struct Unlisten {
        NavigationController& nav;
        NaviListener* listener;
        ~Unlisten() { nav.RemoveListener(listener); }
    } unlisten{*nav_, &newRoutes};
    DriveScreen screen(*nav_, *rig.voice, *rig.log);
    rig.receiver->AddPositionListener(&screen);

    // Each way: two seconds to have a fix, the route to the other end from
    // there, then the drive until the car arrives.
    auto drive = [&](const DrivePoint& from, const DrivePoint& to, VoiceGuide* alsoHears) {
        std::vector<DriveSample> samples;
        std::vector<std::string> seconds;
        ASSERT_TRUE(PlanSeconds(from, to, samples, seconds));
        ASSERT_GT(seconds.size(), 60u);
        for (size_t i = 0; i < 2; ++i) rig.Drive(seconds[i], clock_);
        ASSERT_NO_FATAL_FAILURE(RouteFromFix(*rig.receiver, to));
        ASSERT_NE(nav_->GetNaviInfo(), nullptr) << "result " << nav_->ResultCode();
        screen.also = alsoHears;
        for (size_t i = 2; i < seconds.size() && nav_->GetNaviInfo() != nullptr; ++i) {
            rig.Drive(seconds[i], clock_);
            ASSERT_TRUE(Collect());
        }
        EXPECT_EQ(nav_->GetNaviInfo(), nullptr) << "the car did not arrive";
    };
    drive(home, away, nullptr);
    const size_t out = rig.log->said.size();
    ASSERT_GT(out, 2u);
    auto ownLog = std::make_unique<PromptLog>();
    PromptLog& fresh = *ownLog;
    VoiceGuide freshVoice(*settings_, nullptr, std::move(ownLog));
    drive(away, home, &freshVoice);

    auto names = [](const std::vector<Said>& said, size_t from) {
        std::vector<std::string> out;
        for (size_t i = from; i < said.size(); ++i) out.push_back(said[i].prompt);
        return out;
    };
    const std::vector<std::string> back = names(rig.log->said, out);
    EXPECT_EQ(back, names(fresh.said, 0));
    EXPECT_GT(back.size(), 2u) << "more than the arrival is said on the way back";
}

TEST_F(NavigationMonacoTest, ASimulatedDriveMovesAtTheSpeedItShowsAndSaysEachPromptAtItsDistance) {
    // The demo drive's two places, the route simulated by the receiver as
    // the map screen starts it, the receiver's timer at its usual 300 ms.
    DrivePoint from;
    DrivePoint to;
    ASSERT_TRUE(DemoDrivePlaces(from, to));
    settings_->SetInt(SettingSection::Gps, SettingKey::GpsUsed, 0);
    auto receiver = std::make_unique<GpsReceiver>(*settings_, timers_,
                                                  std::make_unique<RouteSimulationPoints>());
    struct Unhook {
        NavigationController& nav;
        GpsReceiver& receiver;
        ~Unhook() { nav.RemoveListener(&receiver); }
    } unhook{*nav_, *receiver};
    receiver->SetMatchingMap(map_.get(), 0, true);
    nav_->AddListener(receiver.get());
    receiver->SetNavigator(nav_.get());
    auto owned = std::make_unique<PromptLog>();
    PromptLog& log = *owned;
    VoiceGuide voice(*settings_, nullptr, std::move(owned));
    DriveScreen screen(*nav_, voice, log);

    env_.longitude = int32_t(std::lround(from.lon * 1e6));
    env_.latitude = int32_t(std::lround(from.lat * 1e6));
    Location destination = Location::MakePoint(true);
    destination.x = int32_t(std::lround(to.lon * 1e6));
    destination.y = int32_t(std::lround(to.lat * 1e6));
    ASSERT_EQ(nav_->SetDestination(destination), 1);
    ASSERT_EQ(nav_->CalculateRoute(true), 1);
    ASSERT_TRUE(Collect());
    ASSERT_EQ(listener_.Take(), Events({1, 5, 7})) << "result " << nav_->ResultCode();
    // Monaco is a city as a whole: the roads of the route tag no limit
    // above the town's 50 km/h, and those that tag none (Boulevard Albert
    // 1er, Avenue Princesse Grace) are not taken faster either, whatever
    // their class.
    ASSERT_NE(nav_->GetRoute(), nullptr);
    EXPECT_EQ(FastestSegmentKmh(*nav_->GetRoute()), 50);
    ASSERT_TRUE(receiver->StartSimulation(nav_->CurrentRoute()));
    receiver->AddPositionListener(&screen);

    // The shown speed and the route left, each tenth of a second.
    struct Moment {
        int64_t ms;
        int32_t speedKmh, remainingM;
    };
    std::vector<Moment> moments;
    int64_t ms = 0;
    while (nav_->GetNaviInfo() != nullptr && ms < 30 * 60 * 1000) {
        clock_.Advance(100);
        ms += 100;
        timers_.Dispatch();
        ASSERT_TRUE(Collect());
        if (NaviInfoModel* model = nav_->GetNaviInfo();
            model != nullptr && !screen.remainingS.empty())
            moments.push_back({ms, receiver->SpeedKmh(), model->Progress().destinationM});
    }
    receiver->RemovePositionListener(&screen);
    std::string heard;
    for (const Said& said : log.said)
        heard += said.prompt + " at " + std::to_string(said.distanceM) + " m, ";
    SCOPED_TRACE(heard);
    ASSERT_GT(moments.size(), 100u);

    // Between the first fix on the route and the last before arriving the
    // route left falls as fast as the shown speed says, within a tenth.
    const Moment& first = moments.front();
    const Moment& last = moments.back();
    const double covered = first.remainingM - last.remainingM;
    double shownMetres = 0;
    for (size_t i = 1; i < moments.size(); ++i)
        shownMetres += moments[i - 1].speedKmh / 3.6 * (moments[i].ms - moments[i - 1].ms) / 1000.0;
    EXPECT_GT(covered, 1000.0) << "the drive crosses the town";
    EXPECT_NEAR(covered, shownMetres, shownMetres * 0.1)
        << "shown " << first.speedKmh << " km/h, " << (last.ms - first.ms) / 1000 << " s";
    // Each prompt inside its band's window, none left for after the turn.
    ASSERT_FALSE(log.said.empty());
    for (const Said& said : log.said) {
        const int32_t band = said.prompt.find("_200") != std::string::npos ? 200
                             : said.prompt.find("_0") != std::string::npos ? 0
                                                                           : -1;
        if (band < 0) continue;
        SCOPED_TRACE(said.prompt);
        EXPECT_GT(said.distanceM, band - 5);
        EXPECT_LT(said.distanceM, band + 60);
    }
    EXPECT_EQ(screen.recalculations, std::vector<int32_t>()) << "no recalculation";
}

// The route preferences switched to walking while a car route runs: the
// page recalculates at once, and the walk, free of one-way streets and
// open to footways and steps, is shorter than the drive.
TEST_F(NavigationMonacoTest, ChangingTheVehicleToPedestrianRecalculatesTheRunningRouteOnFoot) {
    env_.longitude = kCasinoSquare.x;
    env_.latitude = kCasinoSquare.y;
    settings_->SetInt(SettingSection::Route, SettingKey::RouteVehicle, 0);
    ASSERT_EQ(nav_->SetDestination(MapPointAt(kHarbourQuay)), 1);
    ASSERT_EQ(nav_->CalculateRoute(false), 1);
    ASSERT_TRUE(Collect());
    ASSERT_NE(nav_->GetRoute(), nullptr);
    const int32_t driven = nav_->GetRoute()->GetLength();
    ASSERT_EQ(nav_->LastParams().vehicle, 1);
    listener_.Take();

    // Nobody watches the message that the route is calculated again.
    SetMessageBoxesSilent(true);
    UiHarness ui(320, 240);
    MenuRouteDlg page(*settings_, nav_.get(), nullptr);
    ui.Then([&](UiHarness&) {
        // A tap on the vehicle button: pressed and released over it.
        page.Vehicle()->OnPointerDown(1, 1, 1);
        page.Vehicle()->OnPointerUp(1, 1, 1);
    });
    ui.Then([&](UiHarness&) { page.OnBack(); });
    const int end = ui.Run(page);
    SetMessageBoxesSilent(false);
    EXPECT_EQ(end, Dialog::kEndBackToMap);
    EXPECT_EQ(settings_->GetInt(SettingSection::Route, SettingKey::RouteVehicle), 1);
    ASSERT_TRUE(Collect());
    const Events events = listener_.Take();
    EXPECT_NE(std::find(events.begin(), events.end(), kNaviRecalculationStarted), events.end());
    ASSERT_NE(nav_->GetRoute(), nullptr);
    EXPECT_EQ(nav_->LastParams().vehicle, 0);  // on foot
    EXPECT_EQ(nav_->LastParams().carFlag, 0);
    const int32_t walked = nav_->GetRoute()->GetLength();
    EXPECT_LT(walked, driven) << "the walk takes the car's way";
}
