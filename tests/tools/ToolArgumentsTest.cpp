// The commands as a user runs them with bad arguments: each names the
// argument and the reason on standard error and exits with status 2 (bad
// extracts, which are not arguments of the wrong form, exit with 1), and
// never prints a route, a picture or a list as if all were well.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "search/UserPoiDatabase.h"
#include "search/UserPoiManager.h"
#include "support/Sanitized.h"
#include "support/TempDeviceRoot.h"
#include "support/TestPaths.h"
#include "tests/tools/ShellRun.h"
#include "tools/DemoDevice.h"
#include "tools/GpsLogWriter.h"
#include "tools/OsmSampleExtract.h"
#include "tools/SettingsFileWriter.h"

namespace {

namespace fs = std::filesystem;

// Runs a command of the build's tools folder; `args` is put on the shell's
// command line as it stands.
Outcome Tool(const std::string& name, const std::string& args, const fs::path& errFile) {
    return Shell(std::string(BinaryDir()) + "/tools/" + name + " " + args, errFile);
}

// A demo device whose map set is compiled from the small hand-drawn extract
// (roads around 7.40 E, 43.70 N).
class ToolArgumentsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        root_ = new TempDeviceRoot;
        root_->WriteFile("\\small.osm", SmallOsmExtract());
        root_->WriteFile("\\program", "program");
        DemoDeviceOptions options;
        options.root = root_->HostRoot();
        options.program = root_->HostPath("\\program");
        options.osmExtract = root_->HostPath("\\small.osm");
        laidOut_ = LayOutDemoDevice(options, error_);
    }
    static void TearDownTestSuite() {
        delete root_;
        root_ = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(laidOut_) << error_; }

    static TempDeviceRoot* root_;
    static bool laidOut_;
    static std::string error_;
};
TempDeviceRoot* ToolArgumentsTest::root_ = nullptr;
bool ToolArgumentsTest::laidOut_ = false;
std::string ToolArgumentsTest::error_;

TEST_F(ToolArgumentsTest, EachBadArgumentIsNamedWithItsReasonAndExitsWithTwo) {
    const std::string root = "'" + root_->HostRoot() + "' ";
    const std::string set = "'" + root_->HostPath("\\SDMMC\\Trovika\\Demo") + "' ";
    const std::string png = "'" + root_->HostPath("\\out.png") + "' ";
    const std::string device = root + "'\\SDMMC\\Trovika\\Demo' ";
    const struct {
        const char* tool;
        std::string args;
        const char* message;  // part of the first line on standard error
    } cases[] = {
        // trovika_route: "LON LAT" pairs of finite numbers on the map.
        {"trovika_route", set + "7.40 43.70 7.403", "FROM and TO are two \"LON LAT\" pairs"},
        {"trovika_route", set + "7.40 north 7.403 43.70", "FROM_LAT 'north': not a number"},
        {"trovika_route", set + "nan 43.70 7.403 43.70", "FROM_LON 'nan': not a finite number"},
        {"trovika_route", set + "7.40 43.70 inf 43.70", "TO_LON 'inf': not a finite number"},
        {"trovika_route", set + "7.40 43.70 7.403 95", "TO_LAT '95': out of range (-90 to 90)"},
        {"trovika_route", set + "7.40 43.70 21.01 52.23", "TO 21.01000 52.23000 lies far off"},
        {"trovika_route", set + "-5 7", "FROM_NODE '-5': not a node id"},
        {"trovika_route", set + "7.40 43.70 7.403 43.70 fast", "FLAG_SET 'fast': not a whole"},
        {"trovika_route", set + "7.40 43.70 7.403 43.70 foot 3 x", "too many arguments from 'x'"},
        // The map pictures: the view's values within their ranges, on the map.
        {"trovika_render_map", root + png + "--scale 0", "--scale '0': out of range (1 to"},
        {"trovika_render_map", root + png + "--scale 2e9", "--scale '2e9': not a whole number"},
        {"trovika_render_map", root + png + "--tilt 500", "--tilt '500': out of range (1 to 89)"},
        {"trovika_render_map", root + png + "--centre 7.40", "--centre '7.40': not LON,LAT"},
        {"trovika_render_map", root + png + "--centre 7.40,nan", "not a finite number"},
        {"trovika_render_map", root + png + "--centre 21.01,52.23", "lies off the map"},
        {"trovika_render_map", root + png + "--redraw 0", "--redraw '0': out of range (1 to"},
        {"trovika_render_map", root + png + "--marker 200,43.7", "out of range (-180 to 180)"},
        {"trovika_render_map", root + png + "--scale", "--scale needs a value"},
        {"trovika_render_map", root + png + "--zoom 3", "unknown argument '--zoom'"},
        {"trovika_render_map_view", root + png + "--tilt 0", "--tilt '0': out of range"},
        {"trovika_render_map_view", root + png + "--vehicle 7.4,43.7", "not LON,LAT,HEADING"},
        {"trovika_render_map_view", root + png + "--rotation 720", "out of range (-360 to 360)"},
        // The search commands: what they list and where the map set is.
        {"trovika_geocode", device + "roads Alpha", "'roads': not towns, streets, numbers"},
        {"trovika_geocode", device + "streets Alpha", "streets takes TOWN and TEXT after SET"},
        {"trovika_geocode", root + set + "towns A", "not a device path of the map set"},
        {"trovika_poi_near", device + "7.40 43.70", "4 arguments given, 5 or 6 are taken"},
        {"trovika_poi_near", device + "7.40 inf 6/601", "LAT 'inf': not a finite number"},
        {"trovika_poi_near", device + "7.40 43.70 cafe", "CATEGORY 'cafe': not a whole number"},
        {"trovika_graph_info", set + "-1", "FLAG_SET '-1': out of range (0 to 255)"},
        {"trovika_osm_compile", "only-one", "INPUT and TARGET are needed"},
        {"trovika_osm_compile", "--memory-limit 0 a b", "--memory-limit '0': out of range (1 to"},
        {"trovika_osm_compile", "--graph-blocks 64 a b", "--graph-blocks '64': out of range (1 to 63)"},
        {"trovika_osm_compile", "--blocks 2 a b", "--blocks: not an option"},
        {"trovika_tile_extract", "only-one", "SOURCE and TARGET are needed"},
        {"trovika_tile_extract", "a.osm b.osm 27", "TILES '27': out of range (1 to 26)"},
        {"trovika_demo_device", "--osm", "--osm needs an extract's path"},
        {"trovika_demo_device", "--map x y z", "unknown option --map"},
        {"trovika_demo_device", "--gps /dev/ttyUSB0 x y", "--gps needs a port such as COM2:"},
    };
    const fs::path errFile = root_->HostPath("\\stderr.txt");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.tool) + " " + c.args);
        const Outcome run = Tool(c.tool, c.args, errFile);
        EXPECT_EQ(run.status, 2) << run.err;
        const std::string first = run.err.substr(0, run.err.find('\n'));
        EXPECT_EQ(first.rfind(std::string(BinaryDir()) + "/tools/" + c.tool + ": ", 0), 0u)
            << run.err;
        EXPECT_NE(first.find(c.message), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("usage: "), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
    }
}

// The commands with good arguments over inputs they cannot use: each names
// the file or argument and the reason on standard error and exits non-zero
// (3 where the user POIs did change, only not as far as asked).
TEST_F(ToolArgumentsTest, EachFailureNamesTheFileOrArgumentAndTheReason) {
    const std::string root = "'" + root_->HostRoot() + "' ";
    const std::string png = "'" + root_->HostPath("\\out.png") + "' ";
    const std::string device = root + "'\\SDMMC\\Trovika\\Demo' ";
    const std::string pois = root + "'\\SDMMC\\Trovika\\TrovikaAddins' '\\SDMMC\\Trovika\\poi_VIZ.txt' ";
    root_->MakeDir("\\no-graph");
    std::string garbage(600, '\0');
    for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = char(i * 37 + 11);
    root_->WriteFile("\\garbage.glog", garbage);
    // More POIs than the list holds: the import takes what fits.
    std::string many = "# Trovika poi interchange format 6.0.0\n";
    for (int i = 0; i < 20005; ++i) {
        many += "1;101;7;\"P" + std::to_string(i) + "\";\"\";\"\";" + std::to_string(i % 100) + ";" +
                std::to_string(i / 100) + "\n";
    }
    root_->WriteFile("\\SDMMC\\Trovika\\TrovikaAddins\\many.csv", many);
    const struct {
        const char* tool;
        std::string args;
        const char* message;
        int status;
    } cases[] = {
        {"trovika_graph_info", "'" + root_->HostPath("\\no-graph") + "'",
         "no-graph: no routing graph could be loaded", 1},
        {"trovika_track_gpx", "'" + root_->HostPath("\\garbage.glog") + "' " + png,
         "garbage.glog: not a track log", 1},
        {"trovika_track_gpx", "'" + root_->HostPath("\\none.glog") + "' " + png,
         "none.glog: no such file", 1},
        {"trovika_render_map", root + png + "--track '\\none.glog'",
         "--track \\none.glog: no such file", 1},
        {"trovika_render_map", root + png + "--track '\\garbage.glog'",
         "--track \\garbage.glog: not a track file", 1},
        {"trovika_render_map", root + png + "--route 21.01,52.23,7.401,43.70",
         "--route: the start 21.01000,52.23000 lies off the map", 1},
        {"trovika_render_map_view",
         root + "'" + root_->HostPath("\\view") + "' " + "--route 7.401,43.70,21.01,52.23",
         "--route: the end 21.01000,52.23000 lies off the map", 1},
        {"trovika_geocode", device + "streets Nowhere bou", "TOWN 'Nowhere': no town of that name",
         1},
        {"trovika_user_pois", pois + "import '\\SDMMC\\Trovika\\TrovikaAddins\\none.csv'",
         "none.csv: no such file", 1},
        {"trovika_user_pois", pois + "import '\\SDMMC\\Trovika\\TrovikaAddins\\many.csv'",
         "20000 lines of \\SDMMC\\Trovika\\TrovikaAddins\\many.csv taken, then the list of POIs "
         "was full",
         3},
    };
    const fs::path errFile = root_->HostPath("\\stderr.txt");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.tool) + " " + c.args);
        const Outcome run = Tool(c.tool, c.args, errFile);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_EQ(run.err.rfind(std::string(BinaryDir()) + "/tools/" + c.tool + ": ", 0), 0u)
            << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
}

// Runs `command` through the shell in `folder`, standard error kept in
// `errFile`; at most two minutes, so that a command that sets to real work
// on a refused argument fails rather than runs on.
Outcome RunIn(const fs::path& folder, const std::string& command, const fs::path& errFile) {
    return Shell("cd '" + folder.string() + "' && timeout 120 " + command + " </dev/null",
                 errFile);
}

// Whatever `folder` holds, one path a line.
std::string Contents(const fs::path& folder) {
    std::string listed;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        listed += fs::relative(entry.path(), folder).string() + "\n";
    return listed;
}

// Every file under `folder` with its bytes, one after the other.
std::string FilesAndBytes(const fs::path& folder) {
    std::string all;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        all += fs::relative(entry.path(), folder).string() + "\n";
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        all.append(std::istreambuf_iterator<char>(in), {});
    }
    return all;
}

// A copy of the map set at `from` as `to` whose files hold other bytes of
// their own lengths, all but map.inf: a set that is found and cannot be read.
void WriteDamagedCopy(const fs::path& from, const fs::path& to) {
    for (const auto& entry : fs::recursive_directory_iterator(from)) {
        const fs::path copy = to / fs::relative(entry.path(), from);
        fs::create_directories(copy.parent_path());
        if (entry.is_directory()) continue;
        if (entry.path().filename() == "map.inf") {
            fs::copy_file(entry.path(), copy);
            continue;
        }
        std::string bytes(entry.file_size(), '\0');
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char(i * 131 + 7);
        std::ofstream(copy, std::ios::binary) << bytes;
    }
}

// One refused call: the program's arguments, a part of the first line it
// must write on standard error, and its exit status (2 for a bad argument).
struct Refusal {
    const char* program;
    std::string args;
    std::string reason;
    int status;
};

// Runs the program (`path`) in an emptied `scratch` folder and checks what
// every refusal shares: the status, the reason in the first line, the usage
// after a bad argument and nothing on standard output then, and nothing
// left in the folder. The outcome for the caller's own checks.
Outcome ExpectRefused(const Refusal& c, const std::string& path, const fs::path& scratch,
                      const fs::path& errFile) {
    fs::remove_all(scratch);
    fs::create_directories(scratch);
    const Outcome run = RunIn(scratch, "'" + path + "' " + c.args, errFile);
    EXPECT_EQ(run.status, c.status) << run.err;
    const std::string first = run.err.substr(0, run.err.find('\n'));
    EXPECT_NE(first.find(c.reason), std::string::npos) << run.err;
    // A refused argument reports nothing done; a failure may have said
    // what it found before it stopped, and says why in one line.
    if (c.status == 2) {
        EXPECT_NE(run.err.find("usage: "), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
    } else {
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
    EXPECT_EQ(Contents(scratch), "");
    return run;
}

// A track log of three fixes a second apart.
std::string SmallTrackLog() {
    std::vector<GpsLogRecord> fixes(3);
    for (size_t i = 0; i < fixes.size(); ++i) {
        fixes[i] = {
            7400000 + int32_t(i) * 1000, 43700000, 90, 30, 10, 2024, 5, 6, 10, 0, uint8_t(i)};
    }
    const std::vector<uint8_t> glog = BuildGpsLog(fixes);
    return {glog.begin(), glog.end()};
}

// What a newcomer types: an option where an output belongs, an output in a
// folder that is not there, an input the command cannot use (a folder given
// for a file, a file or folder that is not there, an empty or damaged map
// set), an output that is the input itself under the same or another name.
// Each command the README names exits non-zero with one line naming the
// input or the argument and the reason (the usage may follow a bad
// argument), leaves nothing behind in the folder it ran in, not even a file
// named after the option, and leaves its inputs as they were.
TEST_F(ToolArgumentsTest, EachCommandRefusesWhatItCannotUseAndLeavesNothing) {
    const std::string root = "'" + root_->HostRoot() + "' ";
    const std::string demo = "'\\SDMMC\\Trovika\\Demo' ";
    const std::string device = root + demo;
    const std::string extract = "'" + root_->HostPath("\\small.osm") + "' ";
    const std::string program = "'" + root_->HostPath("\\program") + "' ";
    root_->WriteFile("\\notes.txt", "time,lat,lon\n10:15,48.5,7.5\n10:16,48.6,7.5\n");
    root_->MakeDir("\\no-fonts");
    root_->MakeDir("\\no-graph");
    const std::string notes = "'" + root_->HostPath("\\notes.txt") + "' ";
    // A coordinate that libosmium's conversion overflows on before it
    // refuses it.
    root_->WriteFile("\\far.osm",
                     "<osm version=\"0.6\">\n"
                     " <node id=\"1\" version=\"1\" lat=\"43.7\" lon=\"7.E900\"/>\n"
                     " <node id=\"2\" version=\"1\" lat=\"43.8\" lon=\"7.5\"/>\n"
                     "</osm>\n");
    const std::string far = "'" + root_->HostPath("\\far.osm") + "' ";
    const std::string noFonts = "'" + root_->HostPath("\\no-fonts") + "' ";
    const std::string pois =
        root + "'\\SDMMC\\Trovika\\TrovikaAddins' '\\SDMMC\\Trovika\\poi_VIZ.txt' ";
    // An empty folder, for a file, a map set or a device root.
    const std::string empty = "'" + root_->HostPath("\\no-graph") + "' ";
    // A device whose map set is found and cannot be read.
    const fs::path damagedRoot = root_->HostPath("\\damaged");
    if (!fs::exists(damagedRoot)) {
        WriteDamagedCopy(root_->HostPath("\\SDMMC\\Trovika\\Demo"),
                         damagedRoot / "SDMMC" / "Trovika" / "Demo");
    }
    const std::string damaged = "'" + damagedRoot.string() + "' ";
    const std::string damagedSet = "'" + (damagedRoot / "SDMMC/Trovika/Demo").string() + "' ";
    // Bytes of another kind of file, '$' and line ends among them.
    std::string noise(600, '\0');
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = char(i * 37 + 11);
    root_->WriteFile("\\noise.nmea", noise);
    const std::string noiseLog = "'" + root_->HostPath("\\noise.nmea") + "' ";
    // Inputs that a command is also given as its output: they must stay as
    // they are.
    root_->WriteFile("\\same\\small.osm", SmallOsmExtract());
    root_->WriteFile("\\same\\track.glog", SmallTrackLog());
    const std::string same = root_->HostPath("\\same");
    const std::string track = "'" + same + "/track.glog' ";
    const std::string fonts = "'" + root_->HostPath("\\SDMMC\\Trovika") + "' ";
    const std::string database = "'\\SDMMC\\Trovika\\TrovikaAddins\\" +
                                 std::string(UserPoiManager::kDatabaseName) +
                                 UserPoiDatabase::kExtension + "' ";
    const std::string route = "7.40 43.70 7.403 43.70";
    const Refusal cases[] = {
        {"trovika_draw_scene", "--help", "OUT.png '--help': an option where a path", 2},
        {"trovika_draw_scene", "gone/scene.png", "cannot write gone/scene.png: No such file", 1},
        {"trovika_draw_scene", "scene.png labels " + noFonts, "no font in", 1},
        {"trovika_draw_scene3d", "--help", "OUT.png '--help': an option where a path", 2},
        {"trovika_draw_scene3d", "gone/scene.png", "cannot write gone/scene.png: No such file", 1},
        {"trovika_render_map", root + "--help", "OUT.png '--help': an option where a path", 2},
        {"trovika_render_map", root + "gone/map.png", "cannot write gone/map.png: No such file", 1},
        {"trovika_render_map_view", root + "--help", "OUT_PREFIX '--help': an option", 2},
        {"trovika_render_map_view", root + "gone/view",
         "cannot write gone/view-flat.png: No such file", 1},
        {"trovika_osm_compile", extract + "--help", "TARGET '--help': an option where a path", 2},
        {"trovika_osm_compile", extract + "set --verbose", "PRODUCT '--verbose': an option", 2},
        {"trovika_osm_compile", notes + "set", "notes.txt", 1},
        {"trovika_tile_extract", extract + "--help", "TARGET '--help': an option", 2},
        {"trovika_tile_extract", notes + "tiled.osm.pbf", "notes.txt", 1},
        {"trovika_tile_extract", far + "tiled.osm.pbf", "far.osm: wrong format for coordinate", 1},
        {"trovika_kit_sheet", "--help", "OUT_FOLDER '--help': an option", 2},
        {"trovika_kit_sheet", "sheets 0", "ZOOM '0': out of range (1 to 8)", 2},
        {"trovika_kit_sheet", "'" + root_->HostPath("\\notes.txt") + "/sheets'",
         "cannot make the folder", 1},
        {"trovika_layout_preview", "--help", "OUT_FOLDER '--help': an option", 2},
        {"trovika_layout_preview", "pages " + noFonts, "no *.ttf fonts in", 1},
        {"trovika_nmea_decode", "--help", "FILE '--help': an option", 2},
        {"trovika_nmea_decode", notes, "no NMEA sentence found", 1},
        {"trovika_graph_info", "--help", "MAPSET '--help': an option", 2},
        {"trovika_graph_info", "'" + root_->HostPath("\\no-graph") + "'",
         "no routing graph could be loaded", 1},
        {"trovika_route", "--help 7.40 43.70 7.403 43.70", "MAPSET '--help': an option", 2},
        {"trovika_geocode", device + "streets Nowhere bou", "TOWN 'Nowhere': no town", 1},
        {"trovika_drive_nmea", "plan " + device + "7.4000,43.7000 7.4030,43.7000 --help",
         "LOG '--help': an option", 2},
        {"trovika_drive_nmea", "plan " + device + "7.4000,43.7000 7.4030,43.7000 gone/drive.nmea",
         "cannot write gone/drive.nmea: No such file", 1},
        {"trovika_drive_nmea", "--help", "'--help': not plan, feed or port", 2},
        {"trovika_drive_nmea", "port /nowhere '\\Prog' COM1: 4800", "cannot write the settings", 1},
        {"trovika_demo_device", "device --help", "PROGRAM '--help': an option", 2},
        {"trovika_demo_device", "--osm " + notes + "device " + program, "notes.txt", 1},
        {"trovika_user_pois", pois + "export --help", "FILE '--help': an option", 2},
        {"trovika_user_pois", pois + "import '\\SDMMC\\Trovika\\TrovikaAddins\\none.csv'",
         "none.csv: no such file", 1},
        // A folder given for a file.
        {"trovika_nmea_decode", empty, "no-graph: not a file", 1},
        {"trovika_drive_nmea", "feed " + empty, "no-graph: not a file", 1},
        {"trovika_tile_extract", empty + "tiled.osm.pbf", "no-graph: not a file", 1},
        {"trovika_osm_compile", empty + "set", "no-graph: cannot open: not a file", 1},
        {"trovika_track_gpx", empty + "'" + same + "/out.gpx'", "no-graph: not a file", 1},
        {"trovika_render_map", root + "map.png --track '\\SDMMC'", "--track \\SDMMC: not a file",
         1},
        {"trovika_geocode", device + "type " + empty + "A", "no-graph: not a file", 1},
        {"trovika_user_pois", pois + "import '\\SDMMC\\Trovika'", "\\SDMMC\\Trovika: not a file",
         1},
        {"trovika_demo_device", "--osm " + empty + "device " + program,
         "no-graph: cannot open the OpenStreetMap extract: not a file", 1},
        // An input that is not there.
        {"trovika_nmea_decode", "gone.nmea", "gone.nmea: no such file", 1},
        {"trovika_drive_nmea", "feed gone.nmea", "gone.nmea: no such file", 1},
        {"trovika_drive_nmea", "plan gone " + demo + "7.4000,43.7000 7.4030,43.7000 drive.nmea",
         "gone: no such folder", 1},
        {"trovika_tile_extract", "gone.osm tiled.osm.pbf", "gone.osm: no such file", 1},
        {"trovika_osm_compile", "gone.osm set", "gone.osm: cannot open", 1},
        {"trovika_track_gpx", "'" + same + "/gone.glog' '" + same + "/out.gpx'",
         "gone.glog: no such file", 1},
        {"trovika_route", "gone " + route, "gone: no such folder", 1},
        {"trovika_graph_info", "gone", "gone: no such folder", 1},
        {"trovika_geocode", "gone " + demo + "towns A", "gone: no such folder", 1},
        {"trovika_poi_near", "gone " + demo + "7.40 43.70 0", "gone: no such folder", 1},
        {"trovika_render_map", "gone map.png", "gone: no such folder", 1},
        {"trovika_render_map_view", "gone view", "gone: no such folder", 1},
        {"trovika_layout_preview", "pages gone", "gone: no such folder", 1},
        {"trovika_draw_scene", "scene.png labels gone", "gone: no such folder", 1},
        {"trovika_user_pois",
         "gone '\\SDMMC\\Trovika\\TrovikaAddins' '\\SDMMC\\poi_VIZ.txt' "
         "import '\\SDMMC\\pois.csv'",
         "gone: no such folder", 1},
        {"trovika_demo_device", "device gone-program", "no program at gone-program", 1},
        // An empty folder or a damaged copy for a map set or its device.
        {"trovika_route", empty + route, "no-graph: not a map set that can be opened", 1},
        {"trovika_route", damagedSet + route, "Demo: not a map set that can be opened", 1},
        {"trovika_route", damagedSet + "1 2", "Demo: no routing graph could be loaded", 1},
        {"trovika_graph_info", damagedSet, "Demo: no routing graph could be loaded", 1},
        {"trovika_geocode", empty + demo + "towns A", "no map folder in \\SDMMC\\Trovika\\Demo", 1},
        {"trovika_geocode", damaged + demo + "towns A",
         "\\SDMMC\\Trovika\\Demo: no geocoder files could be opened", 1},
        {"trovika_poi_near", empty + demo + "7.40 43.70 0", "no map set in \\SDMMC\\Trovika\\Demo",
         1},
        {"trovika_poi_near", damaged + demo + "7.40 43.70 0",
         "\\SDMMC\\Trovika\\Demo: no POI layer could be opened", 1},
        {"trovika_render_map", empty + "map.png", "no-graph: no map set on the device", 1},
        {"trovika_render_map", damaged + "map.png", "damaged: ", 1},
        {"trovika_render_map_view", empty + "view", "no-graph: no map set on the device", 1},
        {"trovika_render_map_view", damaged + "view", "damaged: ", 1},
        {"trovika_drive_nmea", "plan " + empty + demo + "7.4000,43.7000 7.4030,43.7000 drive.nmea",
         "cannot open the map set \\SDMMC\\Trovika\\Demo", 1},
        {"trovika_drive_nmea",
         "plan " + damaged + demo + "7.4000,43.7000 7.4030,43.7000 drive.nmea",
         "cannot open the layers of \\SDMMC\\Trovika\\Demo", 1},
        // Another file's bytes for a log, and numbers of the wrong form.
        {"trovika_drive_nmea", "feed " + noiseLog + "1000", "noise.nmea: no NMEA sentence", 1},
        {"trovika_drive_nmea", "feed gone.nmea fast", "FACTOR 'fast': not a number", 2},
        {"trovika_drive_nmea", "port " + root + "'\\SDMMC\\Trovika' COM1: fast",
         "SPEED 'fast': not a whole number", 2},
        // Outputs that would replace the input, or that name no file.
        {"trovika_track_gpx", track + track, "' is the input LOG '" + same + "/track.glog'", 1},
        {"trovika_track_gpx", track + "'" + same + "/../same/./track.glog'", "is the input LOG", 1},
        {"trovika_track_gpx", track + "'" + same + "/dir\\y.gpx'", "a '\\' in a file's name", 2},
        {"trovika_track_gpx", track + "'" + same + "'", same + ": Is a directory", 1},
        {"trovika_tile_extract", "'" + same + "/small.osm' '" + same + "/../same/small.osm' 1",
         "is the input SOURCE '" + same + "/small.osm'", 1},
        {"trovika_tile_extract", "'" + same + "/small.osm' '" + same + "' 1",
         same + ": Is a directory", 1},
        {"trovika_tile_extract", "'" + same + "/small.osm' '" + same + "/tiled' 1",
         same + "/tiled: names no OpenStreetMap form: end it in .osm.pbf or .osm", 1},
        {"trovika_render_map", root + track + "--track '\\same\\track.glog'",
         "is the input --track", 1},
        {"trovika_layout_preview", fonts + fonts, "is the input FONT_FOLDER", 1},
        {"trovika_user_pois", pois + "export " + database, "is the input database", 1},
        {"trovika_render_map_view", root + ".", "OUT_PREFIX '.': a folder", 2},
    };
    const std::string sameBefore = FilesAndBytes(same);
    const fs::path errFile = root_->HostPath("\\stderr.txt");
    const fs::path scratch = root_->HostPath("\\scratch");
    for (const Refusal& c : cases) {
        SCOPED_TRACE(std::string(c.program) + " " + c.args);
        const std::string path = std::string(BinaryDir()) + "/tools/" + c.program;
        const Outcome run = ExpectRefused(c, path, scratch, errFile);
        EXPECT_EQ(run.err.rfind(path + ": ", 0), 0u) << run.err;
        // What may follow the reason is the usage, nothing else.
        for (size_t at = run.err.find('\n'); at != std::string::npos && at + 1 < run.err.size();
             at = run.err.find('\n', at + 1)) {
            const std::string rest = run.err.substr(at + 1, 7);
            EXPECT_TRUE(rest == "usage: " || rest.rfind("      ", 0) == 0) << run.err;
        }
    }
    EXPECT_EQ(FilesAndBytes(same), sameBefore);
    // An output folder that is not there yet is made, as every picture
    // command makes its own.
    fs::remove_all(scratch);
    fs::create_directories(scratch);
    const Outcome made = RunIn(
        scratch, "'" + std::string(BinaryDir()) + "/tools/trovika_kit_sheet' new/sheets", errFile);
    EXPECT_EQ(made.status, 0) << made.err;
    EXPECT_TRUE(fs::is_regular_file(scratch / "new" / "sheets" / "kit-320x240.png"));
}

// A folder of pictures that is there already: a run writes its pictures
// beside what the folder holds, and one that fails part way (a picture's
// name taken by a folder of the user's) takes away the pictures it added
// and nothing else.
TEST_F(ToolArgumentsTest, APictureFolderThatWasThereKeepsItsFilesAndGetsNothingFromAFailedRun) {
    const struct {
        const char* program;
        const char* blocked;  // written after `written`
        const char* written;
    } cases[] = {
        {"trovika_kit_sheet", "kit-night-320x240.png", "kit-320x240.png"},
        {"trovika_thumbnail_preview", "thumbnails-640x480.png", "thumbnails-320x240.png"},
        {"trovika_layout_preview", "widgets-320x240.png", "3001-AboutDlg.png"},
    };
    const fs::path errFile = root_->HostPath("\\stderr.txt");
    const fs::path folder = root_->HostPath("\\pictures");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        fs::remove_all(folder);
        fs::create_directories(folder / c.blocked);
        std::ofstream(folder / "notes.txt") << "mine";
        std::ofstream(folder / c.blocked / "inside.txt") << "mine too";
        const std::string before = FilesAndBytes(folder);
        const std::string command =
            "'" + std::string(BinaryDir()) + "/tools/" + c.program + "' '" + folder.string() + "'";
        const Outcome failed = RunIn(folder.parent_path(), command, errFile);
        EXPECT_EQ(failed.status, 1) << failed.err;
        EXPECT_EQ(std::count(failed.err.begin(), failed.err.end(), '\n'), 1) << failed.err;
        EXPECT_NE(failed.err.find(c.blocked), std::string::npos) << failed.err;
        EXPECT_EQ(FilesAndBytes(folder), before);

        fs::remove_all(folder / c.blocked);
        const Outcome written = RunIn(folder.parent_path(), command, errFile);
        EXPECT_EQ(written.status, 0) << written.err;
        EXPECT_TRUE(fs::is_regular_file(folder / c.written));
        EXPECT_TRUE(fs::is_regular_file(folder / c.blocked));
        std::ifstream notes(folder / "notes.txt");
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(notes), {}), "mine");
    }
}

// The scripts the README names, given an option they do not take (--help
// among them) or a folder or commit that is not there: each says why in
// one line, its usage after it (exit 2; 1 for an input that is not there)
// and neither builds nor starts anything.
TEST_F(ToolArgumentsTest, EachScriptRefusesABadArgumentBeforeItDoesAnything) {
    const std::string build = std::string(BinaryDir()) + " ";
    const Refusal cases[] = {
        {"scripts/run-demo", "--help", "run-demo: unknown option --help", 2},
        {"scripts/run-demo", "--osm", "run-demo: --osm needs the path", 2},
        {"scripts/run-demo", "--osm gone.osm.pbf", "gone.osm.pbf: no such file", 1},
        {"scripts/run-tests", "--help", "run-tests: takes no arguments, not '--help'", 2},
        {"scripts/startup-time", "--help", "startup-time: unknown option --help", 2},
        {"scripts/startup-time", "gone", "startup-time: gone: no such build folder", 2},
        {"scripts/startup-time", build + "many", "RUNS 'many': not a whole number", 2},
        {"scripts/startup-order", "--help", "startup-order: unknown option --help", 2},
        {"scripts/check-unity-names", "--help", "check-unity-names: unknown option --help", 2},
        {"scripts/check-one-definition", "--help", "check-one-definition: unknown option --help",
         2},
        {"scripts/check-one-definition", "gone", "check-one-definition: gone: no such folder", 2},
        {"scripts/check-unity-names", "gone", "check-unity-names: gone: no such folder", 2},
        {"scripts/check-layering", "--help", "check-layering: unknown option --help", 2},
        {"tools/sanitize/changed_tests.py", "--help", "changed_tests.py: unknown option --help", 2},
        {"tools/sanitize/changed_tests.py", "no-such-commit",
         "changed_tests.py: 'no-such-commit': not a commit", 2},
        {"tools/sanitize/run-changed.sh", "--help", "run-changed.sh: unknown option --help", 2},
        {"tools/sanitize/run-changed.sh", "no-such-commit", "'no-such-commit': not a commit", 2},
        {"tools/sanitize/run-suite.sh", "--help", "run-suite.sh: unknown option --help", 2},
        {"tools/fuzz/run.sh", "--help", "run.sh: unknown option --help", 2},
        {"tools/fuzz/run.sh", "soon", "run.sh: seconds-per-target 'soon': not a whole number", 2},
        {"bench/run-all.sh", "--help", "run-all.sh: unknown option --help", 2},
        {"bench/startup_peer.sh", "--help", "startup_peer.sh: unknown option --help", 2},
        {"bench/drive_peer.sh", "--help", "drive_peer.sh: unknown option --help", 2},
        {"tests/e2e/demo-window.sh", "--help", "demo-window.sh: unknown option --help", 2},
        {"tests/e2e/gps-info.sh", "", "gps-info.sh: BUILD_DIR is needed", 2},
    };
    const fs::path errFile = root_->HostPath("\\stderr.txt");
    const fs::path scratch = root_->HostPath("\\scratch");
    for (const Refusal& c : cases) {
        SCOPED_TRACE(std::string(c.program) + " " + c.args);
        const Outcome run =
            ExpectRefused(c, std::string(SourceDir()) + "/" + c.program, scratch, errFile);
        EXPECT_LE(std::count(run.err.begin(), run.err.end(), '\n'), 2) << run.err;
    }
}

// A GPX file given through a link is written into the file the link
// names, and the link stays, as with every command's output.
TEST_F(ToolArgumentsTest, TheTrackCommandWritesThroughALinkAndKeepsIt) {
    root_->WriteFile("\\gpx\\track.glog", SmallTrackLog());
    root_->WriteFile("\\gpx\\kept.gpx", "older");
    const fs::path folder = root_->HostPath("\\gpx");
    fs::create_symlink("kept.gpx", folder / "link.gpx");
    const Outcome run =
        Tool("trovika_track_gpx",
             "'" + (folder / "track.glog").string() + "' '" + (folder / "link.gpx").string() + "'",
             root_->HostPath("\\stderr.txt"));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(fs::is_symlink(folder / "link.gpx"));
    std::ifstream kept(folder / "kept.gpx");
    const std::string gpx{std::istreambuf_iterator<char>(kept), {}};
    EXPECT_EQ(gpx.rfind("<?xml", 0), 0u) << gpx;
    EXPECT_NE(gpx.find("<trkpt"), std::string::npos) << gpx;
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 3)
        << Contents(folder);
}

// The same commands with good arguments still answer as before (exit 0).
TEST_F(ToolArgumentsTest, GoodArgumentsStillAnswer) {
    const std::string root = "'" + root_->HostRoot() + "' ";
    const std::string set = "'" + root_->HostPath("\\SDMMC\\Trovika\\Demo") + "' ";
    const struct {
        const char* tool;
        std::string args;
        const char* printed;
    } cases[] = {
        {"trovika_route", set + "7.4000 43.7000 7.4030 43.7000", "status 2\n"},
        {"trovika_route", set + "7.35 43.7000 7.4030 43.7000", "status 2\n"},  // near enough
        {"trovika_render_map", root + "'" + root_->HostPath("\\map.png") +
                                   "' --centre 7.401,43.7005 --scale 100 --tilt 30",
         "scale 100"},
    };
    const fs::path errFile = root_->HostPath("\\stderr.txt");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.tool) + " " + c.args);
        const Outcome run = Tool(c.tool, c.args, errFile);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.out.find(c.printed), std::string::npos) << run.out;
    }
}

// Every file and folder under `folder`, sorted, one a line: its path, and
// for a file (a link's target) its size and a hash of its bytes.
std::vector<std::string> Listing(const fs::path& folder) {
    std::vector<std::string> lines;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        std::string line = entry.path().lexically_relative(folder).string();
        if (entry.is_regular_file()) {
            std::ifstream in(entry.path(), std::ios::binary);
            const std::string bytes(std::istreambuf_iterator<char>(in), {});
            line += " " + std::to_string(bytes.size()) + " " +
                    std::to_string(std::hash<std::string>()(bytes));
        }
        lines.push_back(line);
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

// The lines of one listing missing from the other ("-" gone, "+" new); empty
// when they are the same.
std::string Changes(const std::vector<std::string>& before, const std::vector<std::string>& after) {
    std::vector<std::string> gone, added;
    std::set_difference(before.begin(), before.end(), after.begin(), after.end(),
                        std::back_inserter(gone));
    std::set_difference(after.begin(), after.end(), before.begin(), before.end(),
                        std::back_inserter(added));
    std::string changes;
    for (const std::string& line : gone) changes += "-" + line + "\n";
    for (const std::string& line : added) changes += "+" + line + "\n";
    return changes;
}

// A look at a device changes nothing on it. Every command that reads a
// device root or a map set on it, whether it ends well or not, leaves each
// of the device's files as it was, byte for byte: its settings file (none,
// a good one, one cut off inside a line, which only the program may set
// aside and tell about) and its registry among them. A tilted picture must
// not switch the program to 3D at its next start.
TEST_F(ToolArgumentsTest, ACommandThatReadsADeviceLeavesItsSettingsAndRegistryAsTheyWere) {
    // A device of its own, fresh as the demo lays it out: its registry
    // holds what the demo wrote and no mark of an opened map.
    TempDeviceRoot device;
    device.WriteFile("\\small.osm", SmallOsmExtract());
    device.WriteFile("\\program", "program");
    DemoDeviceOptions options;
    options.root = device.HostRoot();
    options.program = device.HostPath("\\program");
    options.osmExtract = device.HostPath("\\small.osm");
    std::string error;
    ASSERT_TRUE(LayOutDemoDevice(options, error)) << error;
    ASSERT_TRUE(device.Exists("\\registry.ini"));
    const std::string root = "'" + device.HostRoot() + "' ";
    const std::string set = "'" + device.HostPath("\\SDMMC\\Trovika\\Demo") + "' ";
    const std::string demo = root + "'\\SDMMC\\Trovika\\Demo' ";
    const std::string pois =
        root + "'\\SDMMC\\Trovika\\TrovikaAddins' '\\SDMMC\\Trovika\\poi_VIZ.txt' ";
    const fs::path errFile = root_->HostPath("\\stderr.txt");
    // A user POI, so that the export has one to read.
    device.WriteFile("\\mine.csv",
                     "# Trovika poi interchange format 6.0.0\n1;101;7;\"Mine\";\"\";\"\";7;43\n");
    const Outcome added = Tool("trovika_user_pois", pois + "add '\\mine.csv'", errFile);
    ASSERT_EQ(added.status, 0) << added.err;
    const struct {
        const char* tool;
        std::string args;
        int status;
        const char* written;  // a device file the command writes as asked, or null
    } cases[] = {
        {"trovika_render_map", root + "map.png", 0, nullptr},
        {"trovika_render_map", root + "map.png --tilt 40", 0, nullptr},
        {"trovika_render_map", root + "map.png --tilt 40 --route 21.01,52.23,7.401,43.70", 1,
         nullptr},
        {"trovika_render_map_view", root + "view", 0, nullptr},
        {"trovika_render_map_view", root + "view --tilt 50", 0, nullptr},
        {"trovika_render_map_view", root + "gone/view --tilt 50", 1, nullptr},
        {"trovika_geocode", demo + "towns A", 0, nullptr},
        {"trovika_poi_near", demo + "7.40 43.70 0", 0, nullptr},
        {"trovika_drive_nmea", "plan " + demo + "7.4000,43.7000 7.4030,43.7000 drive.nmea", 0,
         nullptr},
        {"trovika_route", set + "7.4000 43.7000 7.4030 43.7000", 0, nullptr},
        {"trovika_graph_info", set, 0, nullptr},
        {"trovika_user_pois", pois + "export '\\exported.csv'", 0, "\\exported.csv"},
    };
    const std::string settings = SettingsFileWriter()
                                     .Section("Map")
                                     .Key("MapView3D", "0")
                                     .Section("MapState")
                                     .Key("MapCenterX", "7.401000")
                                     .Key("MapCenterY", "43.700500")
                                     .Bytes(SettingsFileEncoding::kUtf8WithMark);
    const struct {
        const char* name;
        std::string bytes;  // empty: no settings file
    } states[] = {
        {"no settings file", ""},
        {"a settings file", settings},
        {"a settings file cut off inside a line", settings + "[Gps]\r\nGpsPo"},
    };
    const std::string registry = device.ReadFile("\\registry.ini");
    const fs::path scratch = root_->HostPath("\\scratch");
    for (const auto& state : states) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(state.name) + ": " + c.tool + " " + c.args);
            // Each command meets the device as the demo left it.
            fs::remove(device.HostPath("\\SDMMC\\Trovika\\trovika.opt"));
            if (!state.bytes.empty())
                device.WriteFile("\\SDMMC\\Trovika\\trovika.opt", state.bytes);
            device.WriteFile("\\registry.ini", registry);
            const std::vector<std::string> before = Listing(device.HostRoot());
            fs::remove_all(scratch);
            fs::create_directories(scratch);
            const std::string command = "'" + std::string(BinaryDir()) + "/tools/" + c.tool + "' ";
            const Outcome run = RunIn(scratch, command + c.args, errFile);
            EXPECT_EQ(run.status, c.status) << run.err;
            if (c.written != nullptr) {
                EXPECT_TRUE(device.Exists(c.written));
                fs::remove(device.HostPath(c.written));
            }
            EXPECT_EQ(Changes(before, Listing(device.HostRoot())), "");
        }
    }
}

// Whether an executable names a program interpreter, the loader that maps
// its shared objects before it runs: a 64-bit ELF file's program headers
// hold one of type 3.
bool NamesALoader(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    unsigned char header[64] = {};
    if (!in.read(reinterpret_cast<char*>(header), sizeof header)) return true;
    auto word = [](const unsigned char* p, int bytes) {
        uint64_t v = 0;
        for (int i = bytes - 1; i >= 0; --i) v = v << 8 | p[i];
        return v;
    };
    const uint64_t at = word(header + 0x20, 8);
    const uint64_t size = word(header + 0x36, 2);
    const uint64_t count = word(header + 0x38, 2);
    for (uint64_t i = 0; i < count; ++i) {
        unsigned char entry[4] = {};
        in.seekg(static_cast<std::streamoff>(at + i * size));
        if (!in.read(reinterpret_cast<char*>(entry), sizeof entry)) return true;
        if (word(entry, 4) == 3) return true;
    }
    return false;
}

// The route command is timed as a whole process beside another router's: it
// is linked whole from archives, so that no loader maps or binds anything
// before it runs, and so loads no window, sound, POI database, voice, image,
// font, XML or C++ runtime library (the traffic code, which reaches the map
// drawing and the GPS receiver, stays out of its link, which would fail
// otherwise). A sanitizer build links its runtime and the C++ library as it
// must; the loader lists them and exits when LD_TRACE_LOADED_OBJECTS is set.
// The shared objects the loader would map for `tool`, as it lists them;
// empty for a program that names no loader.
std::string LoadedObjects(const fs::path& tool) {
    std::string listed;
    if (!NamesALoader(tool)) return listed;
    const std::string command = "LD_TRACE_LOADED_OBJECTS=1 '" + tool.string() + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return "(not run)";
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe) != nullptr) listed += buffer;
    pclose(pipe);
    return listed;
}

TEST_F(ToolArgumentsTest, TheRouteCommandLoadsOnlyTheLibrariesItCalls) {
    const fs::path tool = fs::path(BinaryDir()) / "tools" / "trovika_route";
    const bool loader = NamesALoader(tool);
    const std::string listed = LoadedObjects(tool);
    if (loader) {
        ASSERT_NE(listed.find("libc.so"), std::string::npos) << listed;
        if (listed.find("san.so") != std::string::npos) GTEST_SKIP() << "a sanitizer build";
    }
#ifdef TROVIKA_TEST_SANITIZED
    GTEST_SKIP() << "a sanitizer build, its runtime linked into the program";
#endif
    for (const char* library :
         {"libSDL2", "libX11", "libasound", "libpulse", "libstdc++", "libsqlite3", "libvorbisidec",
          "libogg", "libpng", "libjpeg", "libfreetype", "libexpat", "libbrotli"})
        EXPECT_EQ(listed.find(library), std::string::npos) << library << " in\n" << listed;
    EXPECT_FALSE(loader) << "trovika_route loads shared objects:\n" << listed;
}

// The map compile starts twice for a small extract: it loads what it reads
// and writes with, not the program's window and sound.
TEST_F(ToolArgumentsTest, TheMapCompileLoadsNeitherTheWindowNorTheSound) {
    const std::string listed =
        LoadedObjects(fs::path(BinaryDir()) / "tools" / "trovika_osm_compile");
    ASSERT_NE(listed.find("libc.so"), std::string::npos) << listed;
    if (listed.find("san.so") != std::string::npos) GTEST_SKIP() << "a sanitizer build";
    for (const char* library : {"libsqlite3", "libexpat", "libz.so"})
        EXPECT_NE(listed.find(library), std::string::npos) << library << " not in\n" << listed;
    for (const char* library : {"libSDL2", "libX11", "libasound", "libpulse", "libvorbisidec",
                                "libogg", "libfreetype", "libjpeg", "libsystemd"})
        EXPECT_EQ(listed.find(library), std::string::npos) << library << " in\n" << listed;
}

}  // namespace
