// The demo drive's NMEA log read back by the receiver's own sentence parser:
// on a small map compiled from a hand-drawn extract (a road east that dives
// through a tunnel, then a right-angle bend north into a slower street), and
// on the Monaco map set compiled from the extract in data/. Its
// detour, on small maps with and without a side street to take, and on
// Monaco.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/SettingsKeys.h"
#include "base/SettingsStore.h"
#include "gps/NmeaParser.h"
#include "navigation/RouteFile.h"
#include "support/CachedOsmMap.h"
#include "support/SharedData.h"
#include "support/TempDeviceRoot.h"
#include "support/TestPaths.h"
#include "tools/DriveDetour.h"
#include "tools/DriveLog.h"
#include "tools/DrivePlan.h"
#include "tools/OsmMapCompiler.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Metres between two points (degrees), flat earth: the maps are small.
double Metres(const DrivePoint& a, const DrivePoint& b) {
    const double dx = (b.lon - a.lon) * 111320 * std::cos(a.lat * kPi / 180);
    const double dy = (b.lat - a.lat) * 111320;
    return std::hypot(dx, dy);
}

double MetresToSegment(const DrivePoint& p, const DrivePoint& a, const DrivePoint& b) {
    const double scale = 111320 * std::cos(a.lat * kPi / 180);
    const double bx = (b.lon - a.lon) * scale, by = (b.lat - a.lat) * 111320;
    const double px = (p.lon - a.lon) * scale, py = (p.lat - a.lat) * 111320;
    const double len2 = bx * bx + by * by;
    const double t = len2 == 0 ? 0 : std::clamp((px * bx + py * by) / len2, 0.0, 1.0);
    return std::hypot(px - bx * t, py - by * t);
}

double MetresToLine(const DrivePoint& p, const std::vector<DrivePoint>& line) {
    double best = 1e12;
    for (size_t i = 0; i + 1 < line.size(); ++i) {
        best = std::min(best, MetresToSegment(p, line[i], line[i + 1]));
    }
    return best;
}

std::vector<DrivePoint> LineOf(const DrivePath& path) {
    std::vector<DrivePoint> line;
    for (const DriveStretch& s : path.stretches) line.insert(line.end(), s.points.begin(), s.points.end());
    return line;
}

// One second of the log as the parser saw it.
struct Second {
    GpsFix fix;          // after the second's GGA and RMC
    bool rmcValid = false;
    int ggaQuality = -1;
    int sentences = 0;   // complete or partial
    int gsvSatellites = 0;
    int gsvHeard = 0;    // satellites with a signal
};

// Parses the log sentence by sentence; a second starts at each GGA (of
// any talker). Every sentence must parse (checksums and fields right).
std::vector<Second> ReadBack(const std::string& log) {
    std::vector<Second> seconds;
    NmeaParser parser;
    size_t at = 0;
    while (at < log.size()) {
        const size_t end = log.find("\r\n", at);
        EXPECT_NE(end, std::string::npos) << "every sentence ends with CR LF";
        if (end == std::string::npos) break;
        const std::string sentence = log.substr(at, end - at);
        at = end + 2;
        if (sentence.size() > 6 && sentence.compare(3, 4, "GGA,") == 0) seconds.emplace_back();
        if (seconds.empty()) {
            ADD_FAILURE() << "the log starts with " << sentence;
            continue;
        }
        parser.Parse(sentence);
        const ParseStatus status = parser.Status();
        EXPECT_TRUE(status == ParseStatus::Complete || status == ParseStatus::Partial)
            << sentence << " -> " << static_cast<int>(status);
        Second& s = seconds.back();
        ++s.sentences;
        if (parser.Type() == SentenceType::Gga) s.ggaQuality = parser.Fix().fixQuality;
        if (parser.Type() == SentenceType::Rmc) {
            s.rmcValid = sentence.find(",A,") == 16;
            s.fix = parser.Fix();
        }
        if (parser.Type() == SentenceType::Gsv && status == ParseStatus::Complete) {
            s.gsvSatellites = static_cast<int>(parser.Satellites().size());
            for (const SatelliteInView& v : parser.Satellites()) s.gsvHeard += v.snr != kGpsUnknown;
        }
    }
    return seconds;
}

DrivePoint Degrees(const GpsFix& fix) { return {fix.longitude / 1e6, fix.latitude / 1e6}; }

// A stretch of seconds whose fixes lie more than a street's width off a line.
struct OffRun {
    size_t first = 0, last = 0;  // seconds
    double farthestM = 0;
};
constexpr double kStreetWidthM = 20;

// The runs of seconds off `line` that last at least `seconds`; seconds
// without a fix neither start nor end a run.
std::vector<OffRun> OffRuns(const std::vector<Second>& log, const std::vector<DrivePoint>& line,
                            size_t seconds) {
    std::vector<OffRun> runs;
    bool off = false;
    for (size_t i = 0; i < log.size(); ++i) {
        if (!log[i].rmcValid) continue;
        const double d = MetresToLine(Degrees(log[i].fix), line);
        if (d > kStreetWidthM && !off) runs.push_back({i, i, 0});
        off = d > kStreetWidthM;
        if (off) {
            runs.back().last = i;
            runs.back().farthestM = std::max(runs.back().farthestM, d);
        }
    }
    std::erase_if(runs, [&](const OffRun& r) { return r.last + 1 - r.first < seconds; });
    return runs;
}

// East along "Alpha" (70 km/h) from node 1, through the "Alpha Tunnel"
// between lon 7.4250 and 7.4281, on to the corner at lon 7.4300, then north
// along "Beta" (50 km/h) to node 4; in the village "Gamma", with the
// addresses Alpha 12 beside the start and Beta 3 beside the end.
const char kExtract[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<osm version="0.6" generator="hand">
 <bounds minlat="43.7290" minlon="7.4190" maxlat="43.7350" maxlon="7.4310"/>
 <node id="1" version="1" lat="43.7300" lon="7.4200"/>
 <node id="2" version="1" lat="43.7300" lon="7.4250"/>
 <node id="3" version="1" lat="43.7300" lon="7.4281"/>
 <node id="5" version="1" lat="43.7300" lon="7.4300"/>
 <node id="4" version="1" lat="43.7340" lon="7.4300"/>
 <node id="6" version="1" lat="43.7320" lon="7.4250"><tag k="place" v="village"/><tag k="name" v="Gamma"/></node>
 <node id="7" version="1" lat="43.7301" lon="7.4201"><tag k="addr:housenumber" v="12"/><tag k="addr:street" v="Alpha"/></node>
 <node id="8" version="1" lat="43.7339" lon="7.4301"><tag k="addr:housenumber" v="3"/><tag k="addr:street" v="Beta"/></node>
 <way id="10" version="1"><nd ref="1"/><nd ref="2"/>
  <tag k="highway" v="primary"/><tag k="maxspeed" v="70"/><tag k="name" v="Alpha"/></way>
 <way id="11" version="1"><nd ref="2"/><nd ref="3"/>
  <tag k="highway" v="primary"/><tag k="maxspeed" v="70"/><tag k="tunnel" v="yes"/>
  <tag k="layer" v="-1"/><tag k="name" v="Alpha Tunnel"/></way>
 <way id="12" version="1"><nd ref="3"/><nd ref="5"/>
  <tag k="highway" v="primary"/><tag k="maxspeed" v="70"/><tag k="name" v="Alpha"/></way>
 <way id="13" version="1"><nd ref="5"/><nd ref="4"/>
  <tag k="highway" v="residential"/><tag k="maxspeed" v="50"/><tag k="name" v="Beta"/></way>
</osm>
)";

const DrivePoint kStart{7.4200, 43.7300};
const DrivePoint kCorner{7.4300, 43.7300};
const DrivePoint kEnd{7.4300, 43.7340};

class DriveLogTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        root_ = new TempDeviceRoot;
        const std::string osm = root_->HostPath("\\small.osm");
        std::ofstream(osm) << kExtract;
        OsmCompileOptions options;
        options.input = osm;
        options.target = root_->HostPath("\\Map");
        std::string error;
        ok_ = CompileOsmMap(options, nullptr, error) &&
              PlanDrive("\\Map", {7.42001, 43.73001}, {7.42999, 43.73399}, path_, error);
        error_ = error;
    }
    static void TearDownTestSuite() {
        delete root_;
        root_ = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(ok_) << error_; }

    static TempDeviceRoot* root_;
    static bool ok_;
    static std::string error_;
    static DrivePath path_;
};
TempDeviceRoot* DriveLogTest::root_ = nullptr;
bool DriveLogTest::ok_ = false;
std::string DriveLogTest::error_;
DrivePath DriveLogTest::path_;

TEST_F(DriveLogTest, ThePlannedLineKnowsItsRoadsSpeedsAndTunnel) {
    const std::vector<DrivePoint> line = LineOf(path_);
    ASSERT_GE(line.size(), 2u);
    EXPECT_LT(Metres(line.front(), kStart), 5);
    EXPECT_LT(Metres(line.back(), kEnd), 5);
    int tunnels = 0;
    for (const DriveStretch& s : path_.stretches) {
        const DrivePoint mid{(s.points.front().lon + s.points.back().lon) / 2,
                             (s.points.front().lat + s.points.back().lat) / 2};
        SCOPED_TRACE(testing::Message() << mid.lon << " " << mid.lat);
        const bool inTunnel = mid.lat < 43.7301 && mid.lon > 7.4250 && mid.lon < 7.4281;
        EXPECT_EQ(s.tunnel, inTunnel);
        tunnels += s.tunnel;
        EXPECT_EQ(s.speedKmh, mid.lat > 43.7301 ? 50 : 70);
    }
    EXPECT_EQ(tunnels, 1);
}

TEST_F(DriveLogTest, TheLogReadsBackOnTheRouteAtRealisticSpeedsWithALossInTheTunnel) {
    const std::vector<DriveSample> samples = SimulateDrive(path_);
    const std::string log = DriveNmea(samples, {2026, 12, 31, 23, 59, 50});
    const std::vector<Second> seconds = ReadBack(log);
    ASSERT_EQ(seconds.size(), samples.size());
    const std::vector<DrivePoint> line = LineOf(path_);

    double fastestAlpha = 0, fastestBeta = 0, slowestNearCorner = 1e9;
    int lostRuns = 0;
    bool lost = false;
    for (size_t i = 0; i < seconds.size(); ++i) {
        const Second& s = seconds[i];
        const DriveSample& truth = samples[i];
        SCOPED_TRACE(testing::Message() << "second " << i);
        EXPECT_EQ(s.sentences, 6) << "GGA, RMC, GSA and three GSV";
        EXPECT_EQ(s.gsvSatellites, 12);
        // The clock runs a second a step, over midnight into the new year.
        const int t = 23 * 3600 + 59 * 60 + 50 + static_cast<int>(i);
        EXPECT_EQ(s.fix.hour * 3600 + s.fix.minute * 60 + s.fix.second, t % 86400);

        const bool underRoof = truth.point.lat < 43.7301 && truth.point.lon > 7.4250 &&
                               truth.point.lon < 7.4281;
        EXPECT_EQ(truth.tunnel, underRoof);
        EXPECT_EQ(s.rmcValid, truth.fix);
        EXPECT_EQ(s.ggaQuality, truth.fix ? 1 : 0);
        EXPECT_EQ(s.gsvHeard, truth.fix ? 12 : 0);
        if (underRoof) {
            EXPECT_FALSE(truth.fix);
        }
        if (!truth.fix && !lost) ++lostRuns;
        lost = !truth.fix;
        if (!truth.fix) continue;

        EXPECT_EQ(s.fix.year * 10000 + s.fix.month * 100 + s.fix.day, t < 86400 ? 20261231 : 20270101);
        const DrivePoint at = Degrees(s.fix);
        EXPECT_LT(MetresToLine(at, line), 2.0);
        EXPECT_LT(Metres(at, truth.point), 1.0);
        const bool onBeta = at.lat > 43.7301;
        // Knots with one decimal: half a km/h of rounding.
        EXPECT_LE(s.fix.speedKmh, onBeta ? 50.5 : 70.5);
        (onBeta ? fastestBeta : fastestAlpha) = std::max(onBeta ? fastestBeta : fastestAlpha,
                                                         double(s.fix.speedKmh));
        if (s.fix.speedKmh > 3 && Metres(at, kCorner) > 10) {
            EXPECT_EQ(s.fix.courseDeg, onBeta ? 0 : 90);
        }
        if (Metres(at, kCorner) < 15) slowestNearCorner = std::min(slowestNearCorner, truth.speedKmh);
    }
    EXPECT_EQ(lostRuns, 1);
    EXPECT_EQ(seconds.front().fix.speedKmh, 0);
    EXPECT_EQ(seconds.back().fix.speedKmh, 0);
    EXPECT_LT(Metres(Degrees(seconds.back().fix), kEnd), 5);
    EXPECT_GE(fastestAlpha, 65) << "the open road is driven near its limit";
    EXPECT_GE(fastestBeta, 40);
    EXPECT_LT(slowestNearCorner, 36) << "the car slows into the right-angle bend";
    // Speeds change as a car's can: at most a few m/s each second.
    for (size_t i = 1; i < samples.size(); ++i) {
        EXPECT_LE(std::fabs(samples[i].speedKmh - samples[i - 1].speedKmh) / 3.6, 2.6)
            << i << ": " << samples[i - 1].speedKmh << " -> " << samples[i].speedKmh << " at "
            << samples[i].alongM;
    }
}

TEST_F(DriveLogTest, AReceiverOfGpsAndGlonassSendsTheSameDriveAsGnSentences) {
    const std::vector<DriveSample> samples = SimulateDrive(path_);
    const std::string gp = DriveNmea(samples, {2026, 12, 13, 11, 0, 0});
    const std::string gn = DriveNmea(samples, {2026, 12, 13, 11, 0, 0}, "GN");
    for (const char* kind : {"$GPGGA", "$GPRMC", "$GPGSA"}) {
        EXPECT_EQ(gn.find(kind), std::string::npos) << kind;
        EXPECT_NE(gn.find(std::string("$GN") + (kind + 3)), std::string::npos) << kind;
    }
    const std::vector<Second> gpSeconds = ReadBack(gp);
    const std::vector<Second> gnSeconds = ReadBack(gn);
    ASSERT_EQ(gnSeconds.size(), gpSeconds.size());
    for (size_t i = 0; i < gnSeconds.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(gnSeconds[i].fix.longitude, gpSeconds[i].fix.longitude);
        EXPECT_EQ(gnSeconds[i].fix.latitude, gpSeconds[i].fix.latitude);
        EXPECT_EQ(gnSeconds[i].fix.speedKmh, gpSeconds[i].fix.speedKmh);
        EXPECT_EQ(gnSeconds[i].fix.courseDeg, gpSeconds[i].fix.courseDeg);
        EXPECT_EQ(gnSeconds[i].rmcValid, gpSeconds[i].rmcValid);
        // A GSA and a GSV more, for GLONASS and its four satellites.
        EXPECT_EQ(gnSeconds[i].sentences, 8);
        EXPECT_EQ(gnSeconds[i].gsvSatellites, 16);
    }
}

TEST_F(DriveLogTest, AnEmptyPathDrivesNowhere) {
    EXPECT_TRUE(SimulateDrive(DrivePath()).empty());
    DrivePath still;
    still.stretches.push_back({{kStart, kStart}, 50, 3, false});
    EXPECT_TRUE(SimulateDrive(still).empty());
    EXPECT_EQ(DriveNmea({}, {}), "");
}

TEST_F(DriveLogTest, PlanningFailsWithAReason) {
    DrivePath path;
    std::string error;
    EXPECT_FALSE(PlanDrive("\\Nothing", kStart, kEnd, path, error));
    EXPECT_FALSE(error.empty());
    DrivePoint point;
    error.clear();
    EXPECT_FALSE(FindAddressPoint("\\Map", "Nowhere", "Alpha", "", point, error));
    EXPECT_FALSE(error.empty());
}

// The command as run-demo uses it; its status, standard output and error
// out.
int RunDriveCommand(const std::string& args, std::string& out) {
    const std::string command =
        std::string(BinaryDir()) + "/tools/trovika_drive_nmea " + args + " 2>&1";
    out.clear();
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return -1;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
    return pclose(pipe);
}

TEST_F(DriveLogTest, TheCommandPlansBetweenAddressesOrPointsAndNamesThePort) {
    const std::string root = "'" + root_->HostRoot() + "' '\\Map' ";
    const std::string log = root_->HostPath("\\drive.nmea");
    struct Case {
        const char* name;
        std::string options, from, to;
        int source;  // of the route file's points: 3 address, 1 map point
        std::string fromLabel;
        std::string firstRmc;  // empty: the clock starts now
    } cases[] = {
        {"addresses", "", "'Gamma, Alpha 12'", "'Gamma, Beta 3'", 3, "Gamma, Alpha 12", ""},
        {"points at a chosen time", "--clock 11:30 ", "7.42001,43.73001", "7.42999,43.73399", 1,
         "", "$GPRMC,113000.00,"},
        {"a receiver of several systems", "--talker GN --clock 11:30 ", "7.42001,43.73001",
         "7.42999,43.73399", 1, "", "$GNRMC,113000.00,"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::remove(log.c_str());
        std::string out;
        ASSERT_EQ(RunDriveCommand("plan " + c.options + root + c.from + " " + c.to + " '" + log +
                                      "' '\\Addins\\drive.trs'",
                                  out),
                  0)
            << out;
        EXPECT_NE(out.find("without fix"), std::string::npos) << out;
        std::ifstream in(log, std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        if (!c.firstRmc.empty()) {
            EXPECT_EQ(text.find(c.firstRmc.substr(0, 7)), text.find(c.firstRmc))
                << text.substr(0, 200);
        }
        const std::vector<Second> seconds = ReadBack(text);
        ASSERT_GT(seconds.size(), 60u);
        EXPECT_LT(Metres(Degrees(seconds.front().fix), kStart), 10);
        EXPECT_LT(Metres(Degrees(seconds.back().fix), kEnd), 20);

        int status = -1;
        const RouteFileData route = ReadRouteFile("\\Addins\\drive.trs", status);
        ASSERT_EQ(status, kRouteFileRead);
        ASSERT_EQ(route.points.size(), 2u);
        EXPECT_EQ(route.points[0].type, 0);
        EXPECT_EQ(route.points[1].type, 3);
        EXPECT_EQ(route.points[0].source, c.source);
        EXPECT_EQ(route.points[0].label, c.fromLabel);
        EXPECT_LT(Metres({route.points[1].x / 1e6, route.points[1].y / 1e6}, kEnd), 20);
    }

    std::string out;
    EXPECT_NE(RunDriveCommand("plan " + root + "'Gamma, Delta 1' 7.42999,43.73399 '" + log + "'",
                              out),
              0);
    EXPECT_NE(out.find("Delta"), std::string::npos) << out;
    EXPECT_NE(RunDriveCommand("plan " + root + "7.42001 7.42999,43.73399 '" + log + "'", out), 0);
    for (const char* talker : {"gn", "G", "GNS", "PG"}) {
        EXPECT_EQ(RunDriveCommand("plan --talker " + std::string(talker) + " " + root +
                                      "7.42001,43.73001 7.42999,43.73399 '" + log + "'",
                                  out) >> 8,
                  2)
            << talker << ": " << out;
    }
    for (const char* clock : {"24:00", "11", "11:30x"}) {
        EXPECT_EQ(RunDriveCommand("plan --clock " + std::string(clock) + " " + root +
                                      "7.42001,43.73001 7.42999,43.73399 '" + log + "'",
                                  out) >> 8,
                  2)
            << clock << ": " << out;
    }

    root_->MakeDir("\\Prog");
    ASSERT_EQ(RunDriveCommand("port '" + root_->HostRoot() + "' '\\Prog' COM4: 4800", out), 0)
        << out;
    SettingsStore settings("\\Prog\\trovika.opt", "\\Prog\\default.opt");
    EXPECT_EQ(settings.GetString(SettingSection::Gps, SettingKey::GpsPort), "COM4:");
    EXPECT_EQ(settings.GetInt(SettingSection::Gps, SettingKey::GpsPortSpeed), 4800);
}

// Main Street runs east from A to D. Above it, North Street (a slower
// residential street) joins it by two lanes at B and C, a block that a
// detour can go round; or, in the other map, only a dead end leaves it at
// B, which no detour may take: the car would have to turn on the spot.
//
//        E -------- F          43.7310      loop: B-E, E-F, F-C
//        |          |                       dead end: B-E, E-G (G at 7.4250)
//  A --- B -------- C ----- D  43.7300
//  7.4200 7.4230   7.4260  7.4300
std::string DetourExtract(const std::string& sideWays) {
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<osm version="0.6" generator="hand">
 <bounds minlat="43.7290" minlon="7.4190" maxlat="43.7320" maxlon="7.4310"/>
 <node id="1" version="1" lat="43.7300" lon="7.4200"/>
 <node id="2" version="1" lat="43.7300" lon="7.4230"/>
 <node id="3" version="1" lat="43.7300" lon="7.4260"/>
 <node id="4" version="1" lat="43.7300" lon="7.4300"/>
 <node id="5" version="1" lat="43.7310" lon="7.4230"/>
 <node id="6" version="1" lat="43.7310" lon="7.4260"/>
 <node id="7" version="1" lat="43.7310" lon="7.4250"/>
 <way id="10" version="1"><nd ref="1"/><nd ref="2"/><nd ref="3"/><nd ref="4"/>
  <tag k="highway" v="primary"/><tag k="maxspeed" v="50"/><tag k="name" v="Main Street"/></way>
)" + sideWays +
           "</osm>\n";
}

std::string SideWay(int id, int from, int to, const char* name) {
    return " <way id=\"" + std::to_string(id) + "\" version=\"1\"><nd ref=\"" +
           std::to_string(from) + "\"/><nd ref=\"" + std::to_string(to) +
           "\"/>\n  <tag k=\"highway\" v=\"residential\"/><tag k=\"maxspeed\" v=\"30\"/>"
           "<tag k=\"name\" v=\"" +
           name + "\"/></way>\n";
}

const DrivePoint kMainWest{7.42001, 43.73001};
const DrivePoint kMainEast{7.42999, 43.73001};

class DriveDetourTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        root_ = new TempDeviceRoot;
        const std::pair<const char*, std::string> maps[] = {
            {"\\Loop", SideWay(11, 2, 5, "West Lane") + SideWay(12, 5, 6, "North Street") +
                           SideWay(13, 6, 3, "East Lane")},
            {"\\DeadEnd", SideWay(11, 2, 5, "West Lane") + SideWay(12, 5, 7, "North Street")},
        };
        for (const auto& [folder, ways] : maps) {
            const std::string osm = root_->HostPath(std::string(folder) + ".osm");
            std::ofstream(osm) << DetourExtract(ways);
            OsmCompileOptions options;
            options.input = osm;
            options.target = root_->HostPath(folder);
            std::string error;
            if (!CompileOsmMap(options, nullptr, error)) error_ += error;
        }
    }
    static void TearDownTestSuite() {
        delete root_;
        root_ = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(error_.empty()) << error_; }

    static TempDeviceRoot* root_;
    static std::string error_;
};
TempDeviceRoot* DriveDetourTest::root_ = nullptr;
std::string DriveDetourTest::error_;

TEST_F(DriveDetourTest, TheDriveGoesRoundTheBlockWhileTheRouteFileKeepsMainStreet) {
    DrivePath planned;
    std::string error;
    ASSERT_TRUE(PlanDrive("\\Loop", kMainWest, kMainEast, planned, error)) << error;
    const std::vector<DrivePoint> line = LineOf(planned);

    const std::string log = root_->HostPath("\\detour.nmea");
    std::string out;
    ASSERT_EQ(RunDriveCommand("plan --detour '" + root_->HostRoot() +
                                  "' '\\Loop' 7.42001,43.73001 "
                                  "7.42999,43.73001 '" +
                                  log + "' '\\Addins\\detour.trs'",
                              out),
              0)
        << out;
    EXPECT_NE(out.find("off the route from"), std::string::npos) << out;
    std::ifstream in(log, std::ios::binary);
    const std::vector<Second> seconds =
        ReadBack({std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()});
    ASSERT_GT(seconds.size(), 30u);

    // North Street lies 111 m north of Main Street: up a lane, along it
    // and down the other lane is some 420 m beyond a street's width, at up
    // to 30 km/h.
    const std::vector<OffRun> runs = OffRuns(seconds, line, 1);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_GT(runs[0].farthestM, 100);
    EXPECT_GE(runs[0].last - runs[0].first, 30u);
    EXPECT_LT(MetresToLine(Degrees(seconds.front().fix), line), 2);
    EXPECT_LT(Metres(Degrees(seconds.back().fix), line.back()), 2) << "it ends at the destination";
    // Off the route only round the block between the lanes.
    for (size_t i = runs[0].first; i <= runs[0].last; ++i) {
        const DrivePoint at = Degrees(seconds[i].fix);
        EXPECT_GT(at.lon, 7.4229) << i;
        EXPECT_LT(at.lon, 7.4261) << i;
    }

    int status = -1;
    const RouteFileData route = ReadRouteFile("\\Addins\\detour.trs", status);
    ASSERT_EQ(status, kRouteFileRead);
    ASSERT_EQ(route.points.size(), 2u) << "the detour's points stay out of the route file";
    EXPECT_LT(Metres({route.points[0].x / 1e6, route.points[0].y / 1e6}, kMainWest), 1);
    EXPECT_LT(Metres({route.points[1].x / 1e6, route.points[1].y / 1e6}, kMainEast), 1);
}

TEST_F(DriveDetourTest, NoDetourIsMadeOfADeadEndOrAnEmptyRoute) {
    DrivePlanner planner;
    std::string error;
    ASSERT_TRUE(planner.Open("\\DeadEnd", error)) << error;
    DrivePath planned;
    ASSERT_TRUE(planner.Plan({kMainWest, kMainEast}, planned, error)) << error;
    DriveDetour detour;
    error.clear();
    EXPECT_FALSE(PlanDetour(planner, kMainWest, kMainEast, planned, DetourRules(), detour, error));
    EXPECT_NE(error.find("no detour"), std::string::npos) << error;

    error.clear();
    EXPECT_FALSE(
        PlanDetour(planner, kMainWest, kMainEast, DrivePath(), DetourRules(), detour, error));
    EXPECT_FALSE(error.empty());
    std::string out;
    EXPECT_NE(RunDriveCommand("plan --detour '" + root_->HostRoot() +
                                  "' '\\DeadEnd' 7.42001,43.73001 "
                                  "7.42999,43.73001 '" +
                                  root_->HostPath("\\none.nmea") + "'",
                              out),
              0);
    EXPECT_NE(out.find("no detour"), std::string::npos) << out;
}

// The drive of the demo on the Monaco map set, compiled once: from the
// harbour to Larvotto through the tunnel of Boulevard Louis II.
class DriveLogMonacoTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (MonacoExtract().empty()) return;
        root_ = new TempDeviceRoot;
        OsmCompileOptions options;
        options.input = MonacoExtract();
        options.target = root_->HostPath("\\Map");
        std::string error;
        ok_ =
            CompileOsmMapCached(options, nullptr, error) &&
            FindAddressPoint("\\Map", "La Condamine", "Boulevard Albert 1er", "5b", from_, error) &&
            FindAddressPoint("\\Map", "Larvotto", "Avenue Princesse Grace", "10", to_, error);
        error_ = error;
    }
    static void TearDownTestSuite() {
        delete root_;
        root_ = nullptr;
    }
    void SetUp() override {
        if (MonacoExtract().empty())
            GTEST_SKIP() << "no data/monaco.osm.pbf in the sources";
        ASSERT_TRUE(ok_) << error_;
    }

    static TempDeviceRoot* root_;
    static bool ok_;
    static std::string error_;
    static DrivePoint from_, to_;
};
TempDeviceRoot* DriveLogMonacoTest::root_ = nullptr;
bool DriveLogMonacoTest::ok_ = false;
std::string DriveLogMonacoTest::error_;
DrivePoint DriveLogMonacoTest::from_;
DrivePoint DriveLogMonacoTest::to_;

TEST_F(DriveLogMonacoTest, TheDemoDriveKeepsToItsRouteAndLosesTheFixInATunnel) {
    std::string error;
    DrivePoint to;
    EXPECT_FALSE(FindAddressPoint("\\Map", "Larvotto", "Avenue Princesse Grace", "9999", to, error));
    DrivePath path;
    ASSERT_TRUE(PlanDrive("\\Map", from_, to_, path, error)) << error;
    EXPECT_GT(path.lengthM, 1000);

    const std::vector<DriveSample> samples = SimulateDrive(path);
    const std::vector<Second> seconds = ReadBack(DriveNmea(samples, {}));
    ASSERT_EQ(seconds.size(), samples.size());
    const std::vector<DrivePoint> line = LineOf(path);
    int lost = 0;
    for (size_t i = 0; i < seconds.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "second " << i);
        if (!samples[i].fix) {
            EXPECT_FALSE(seconds[i].rmcValid);
            ++lost;
            continue;
        }
        EXPECT_LT(MetresToLine(Degrees(seconds[i].fix), line), 2.0);
        EXPECT_LE(seconds[i].fix.speedKmh, 90);
    }
    EXPECT_GE(lost, 5) << "a tunnel lies on the way";
    EXPECT_LT(lost, static_cast<int>(seconds.size()) / 2);
    EXPECT_LT(Metres(Degrees(seconds.back().fix), line.back()), 2) << "the drive ends at the destination";
    // The address lies off the road, beside it.
    EXPECT_LT(Metres(line.back(), to_), 100);
}

TEST_F(DriveLogMonacoTest, TheDetourLeavesTheRouteOnceRejoinsItAndStillPassesTheTunnel) {
    DrivePlanner planner;
    std::string error;
    DrivePath planned;
    ASSERT_TRUE(planner.Open("\\Map", error) && planner.Plan({from_, to_}, planned, error))
        << error;
    DriveDetour detour;
    ASSERT_TRUE(PlanDetour(planner, from_, to_, planned, DetourRules(), detour, error)) << error;

    const std::vector<DriveSample> samples = SimulateDrive(detour.path);
    const std::vector<Second> seconds = ReadBack(DriveNmea(samples, {}));
    ASSERT_EQ(seconds.size(), samples.size());
    const std::vector<DrivePoint> line = LineOf(planned);
    // Brief partings where two roads of a junction run close count as none.
    const std::vector<OffRun> runs = OffRuns(seconds, line, 5);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_GT(runs[0].farthestM, 40);
    EXPECT_GT(runs[0].first, 10u) << "it leaves the route partway";
    EXPECT_LT(runs[0].last + 10, seconds.size()) << "and rejoins it before the end";
    // The drive first leaves the planned roads where its first fix off them
    // lies (a fix a second: within a second's driving), not later than where
    // it is off the route; here a street beside the route comes first.
    double driven = 0;
    double firstOffRoad = -1;
    for (size_t i = 1; i < seconds.size() && firstOffRoad < 0; ++i) {
        driven += Metres(Degrees(seconds[i - 1].fix), Degrees(seconds[i].fix));
        if (MetresToLine(Degrees(seconds[i].fix), line) > 5) firstOffRoad = driven;
    }
    EXPECT_NEAR(detour.divergeM, firstOffRoad, 15);
    EXPECT_LT(detour.divergeM, detour.leaveM);
    EXPECT_LT(MetresToLine(Degrees(seconds.front().fix), line), 2);
    EXPECT_LT(Metres(Degrees(seconds.back().fix), line.back()), 2)
        << "the drive ends at the destination";
    int lost = 0;
    for (const DriveSample& s : samples) lost += s.fix ? 0 : 1;
    EXPECT_GE(lost, 5) << "the tunnel is still on the way";
}

}  // namespace
