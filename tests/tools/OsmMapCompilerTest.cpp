#include <gtest/gtest.h>

#include "tools/OsmMapCompiler.h"
// libosmium's builders trip a false -Wstringop-overread once inlined (a gcc
// warning that clang does not know).
#pragma GCC diagnostic push
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wstringop-overread"
#endif
#include <osmium/handler.hpp>
#include <osmium/handler/node_locations_for_ways.hpp>
#include <osmium/index/map/flex_mem.hpp>
#include <osmium/io/any_input.hpp>
#include <osmium/io/any_output.hpp>
#include <osmium/osm/box.hpp>
#include <osmium/visitor.hpp>
#pragma GCC diagnostic pop

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "base/SettingsStore.h"
#include "graphics/Mesh3D.h"
#include "graphics/ModelFile.h"
#include "mapdata/AttributeSchema.h"
#include "mapdata/Geometry.h"
#include "mapdata/LabelDatabase.h"
#include "mapdata/LayerAccess.h"
#include "mapdata/MapLayerSet.h"
#include "mapdata/MapManager.h"
#include "mapdata/MapObject.h"
#include "mapdata/MapObjectSource.h"
#include "mapdata/PriorityObjectCollector.h"
#include "maprender/ClippingTransformer.h"
#include "maprender/MapRenderer.h"
#include "search/GeosetLayerSource.h"
#include "support/CachedOsmMap.h"
#include "support/Sanitized.h"
#include "support/SharedData.h"
#include "support/TempDeviceRoot.h"
#include "support/TestPaths.h"
#include "tests/tools/ExtractCut.h"
#include "tests/tools/ShellRun.h"
#include "tools/CompleteMapSet.h"
#include "tools/OsmMapStyle.h"
#include "tools/OsmRoadNumbers.h"
#include "tools/OsmSampleExtract.h"
#include "tools/OsmTiledExtract.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kProgramFolder = "\\SDMMC\\Trovika";
constexpr const char* kMapSet = "\\SDMMC\\Trovika\\Map";

std::string ReadHost(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteHost(const fs::path& path, const std::string& content) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

// Every file below a folder with its content, by relative path.
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
        files[fs::relative(entry.path(), folder).string()] =
            entry.is_regular_file() ? ReadHost(entry.path()) : "";
    }
    return files;
}

class SearchServices : public MapManagerServices {
public:
    std::unique_ptr<MapSetFiles> CreateMapSetFiles() override {
        return std::make_unique<SearchMapSetFiles>();
    }
};

// A device root holding one compiled map set, opened by the program's map
// manager with the program's layer classes.
class CompiledDevice {
public:
    explicit CompiledDevice(const std::string& input,
                            std::map<std::string, int32_t> landmarks = {}) {
        root_.SetProgramPath();
        root_.MakeDir(kProgramFolder);
        OsmCompileOptions options;
        options.input = input;
        options.landmarks = std::move(landmarks);
        options.target = root_.HostPath(kMapSet);
        compiled_ = CompileOsmMapCached(options, &result_, error_);
        if (!compiled_) return;
        WritePanelStyleFile(kProgramFolder);
        settings_ = std::make_unique<SettingsStore>("\\SDMMC\\Trovika\\trovika.opt",
                                                    "\\SDMMC\\Trovika\\default.opt");
        manager_ = std::make_unique<MapManager>(*settings_, std::make_unique<SearchServices>());
        opened_ = manager_->GetMapSetCount() == 1 && manager_->SelectMapSetByPath(kMapSet) == 1 &&
                  manager_->LoadMapSet() == 1;
    }

    bool Ready() const { return compiled_ && opened_; }
    const std::string& Error() const { return error_; }
    const OsmCompileResult& Result() const { return result_; }
    MapManager& Manager() { return *manager_; }
    MapObjectSource* Layer(const std::string& name) {
        return manager_->GetMapLayerSet()->GetLayer(name);
    }

    // A new object of the layer, made as the program's readers make them.
    MapObject* Object(const std::string& layer, int64_t id) {
        MapObjectSource* source = Layer(layer);
        EnsureLayerAllocator(source);
        return source->CreateObject(id);
    }

    // The objects the compiler wrote for one OSM object in one layer.
    std::vector<const CompiledObject*> Find(const std::string& layer, char type, int64_t id) const {
        std::vector<const CompiledObject*> out;
        for (const CompiledObject& o : result_.objects) {
            if (o.layer == layer && o.osmType == type && o.osmId == id) out.push_back(&o);
        }
        return out;
    }

    // A number column of an object as the program reads it; -1 without the
    // object.
    int64_t Attribute(const std::string& layer, int64_t id, const char* column) {
        std::unique_ptr<MapObject> object(Object(layer, id));
        if (object == nullptr) return -1;
        return object->GetIntAttribute(Layer(layer)->GetSchema()->FindColumn(column));
    }

    // The text of a label column as the program finds it: the object's
    // 64-bit attribute looked up in the label database.
    std::string Label(const std::string& layer, int64_t id, const char* column = "id_nazwy") {
        std::unique_ptr<MapObject> object(Object(layer, id));
        if (object == nullptr) return "(no object)";
        const auto oid = static_cast<uint64_t>(
            object->GetAttribute(Layer(layer)->GetSchema()->FindColumn(column)));
        std::string text;
        if (LabelDatabase::OffsetOf(static_cast<uint32_t>(oid)) == 0) return text;
        if (manager_->GetLabelDatabase()->GetPrimaryLabel(
                static_cast<uint32_t>(oid), static_cast<uint32_t>(oid >> 32), text) != 0)
            return "(no label file)";
        return text;
    }

    // Every label of the object's name group, as the current-road display
    // reads them.
    std::vector<std::string> Labels(const std::string& layer, int64_t id) {
        std::unique_ptr<MapObject> object(Object(layer, id));
        std::vector<std::string> texts;
        if (object == nullptr) return texts;
        const auto oid = static_cast<uint64_t>(
            object->GetAttribute(Layer(layer)->GetSchema()->FindColumn("id_nazwy")));
        manager_->GetLabelDatabase()->GetLabels(static_cast<uint32_t>(oid),
                                                static_cast<uint32_t>(oid >> 32), texts);
        return texts;
    }

    std::vector<std::pair<int32_t, int32_t>> Points(const std::string& layer, int64_t id) {
        std::unique_ptr<MapObject> object(Object(layer, id));
        std::vector<std::pair<int32_t, int32_t>> points;
        if (object == nullptr) return points;
        std::unique_ptr<Geometry> g(object->GetGeometry());
        for (int32_t i = 0; g != nullptr && i < g->PointCount(); ++i)
            points.push_back({g->X(i), g->Y(i)});
        return points;
    }

    std::vector<int64_t> Query(const std::string& layer, const Rect& rect) {
        PriorityObjectCollector hits(-1, 0);
        EXPECT_EQ(QueryLayer(Layer(layer), rect, hits), 0);
        std::vector<int64_t> ids;
        for (int32_t i = 0; i < hits.Count(); ++i) ids.push_back(hits.IdAt(i));
        return ids;
    }

private:
    TempDeviceRoot root_;
    OsmCompileResult result_;
    std::string error_;
    bool compiled_ = false;
    bool opened_ = false;
    std::unique_ptr<SettingsStore> settings_;
    std::unique_ptr<MapManager> manager_;
};

class FixtureFile {
public:
    FixtureFile(const std::string& name, const std::string& content) {
        std::string pattern = (fs::temp_directory_path() / "trovika-w37-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "cannot make " << pattern;
        folder_ = pattern;
        path_ = folder_ / name;
        WriteHost(path_, content);
    }
    ~FixtureFile() {
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }
    FixtureFile(const FixtureFile&) = delete;
    FixtureFile& operator=(const FixtureFile&) = delete;
    std::string Path() const { return path_.string(); }
    const fs::path& Folder() const { return folder_; }

private:
    fs::path folder_;
    fs::path path_;
};

// A building's height tag wins over its storeys; a building named as a
// landmark gets its number and a model standing on it in the model file of
// the buildings' area ("pol" for container 1), read as the program reads it.
TEST(OsmMapCompilerTest, NamedLandmarksGetTheirNumberAndAModelOnTheirFootprint) {
    std::string extract = SmallOsmExtract();
    const std::string levels = R"(<tag k="building:levels" v="4"/>)";
    extract.replace(extract.find(levels), levels.size(),
                    levels + R"(<tag k="height" v="31.6 m"/><tag k="name" v="Tower"/>)");
    FixtureFile osm("small.osm", extract);
    CompiledDevice device(osm.Path(), {{"Tower", 2}, {"Absent", 1}});
    ASSERT_TRUE(device.Ready()) << device.Error();
    const CompiledObject& tower = *device.Find("b3d", 'w', 15)[0];
    EXPECT_EQ(device.Attribute("b3d", tower.id, "wysokosc"), 32);
    EXPECT_EQ(device.Attribute("b3d", tower.id, "landmark"), 2);

    std::vector<std::unique_ptr<ModelObject>> models;
    ASSERT_TRUE(ReadModelFile(std::string(kMapSet) + "\\pol\\b3d.dx", models));
    ASSERT_EQ(models.size(), 2u);
    EXPECT_EQ(models[0]->PartCount(), 0);  // number 1 names no building here
    EXPECT_EQ(models[1]->PartCount(), 2);
    EXPECT_NEAR(models[1]->x, (tower.bounds.x0 + tower.bounds.x1) / 2.0, 0.01);
    EXPECT_NEAR(models[1]->z, (tower.bounds.y0 + tower.bounds.y1) / 2.0, 0.01);

    // As drawn (through the object's transform: east, up, north), the block
    // stands on the footprint, stretched north as the 3D ground, and rises
    // to the building's height.
    const MeshBounds* block = models[1]->PartAt(0)->GetBounds();
    ASSERT_NE(block, nullptr);
    const float* t = models[1]->transform.m;
    float low[3] = {1e9f, 1e9f, 1e9f}, high[3] = {-1e9f, -1e9f, -1e9f};
    for (int k = 0; k < 8; ++k) {
        const float c[3] = {block->corners[k & 1].x, block->corners[(k >> 1) & 1].y,
                            block->corners[(k >> 2) & 1].z};
        for (int row = 0; row < 3; ++row) {
            const float v = t[4 * row] * c[0] + t[4 * row + 1] * c[1] + t[4 * row + 2] * c[2];
            low[row] = std::min(low[row], v);
            high[row] = std::max(high[row], v);
        }
    }
    EXPECT_NEAR(high[0] - low[0], tower.bounds.x1 - tower.bounds.x0, 0.01);
    EXPECT_NEAR(low[1], 0.0, 0.01);
    EXPECT_NEAR(high[1], MapRenderer::BuildingHeight(32), 0.01);
    EXPECT_NEAR(high[2] - low[2],
                (tower.bounds.y1 - tower.bounds.y0) * ClippingTransformer::kStretchFactor, 0.01);
}

TEST(OsmMapCompilerTest, WithoutLandmarksNoModelFileIsWritten) {
    FixtureFile osm("small.osm", SmallOsmExtract());
    CompiledDevice device(osm.Path(), {{"Nothing of that name", 1}});
    ASSERT_TRUE(device.Ready()) << device.Error();
    std::vector<std::unique_ptr<ModelObject>> models;
    EXPECT_FALSE(ReadModelFile(std::string(kMapSet) + "\\pol\\b3d.dx", models));
    const CompiledObject& building = *device.Find("b3d", 'w', 15)[0];
    EXPECT_EQ(device.Attribute("b3d", building.id, "landmark"), 0);
}

// The small extract drawn in tools/OsmSampleExtract.cpp, object by object.
TEST(OsmMapCompilerTest, AHandMadeExtractCompilesObjectByObject) {
    FixtureFile osm("small.osm", SmallOsmExtract());
    CompiledDevice device(osm.Path());
    ASSERT_TRUE(device.Ready()) << device.Error();
    EXPECT_EQ(device.Result().objects.size(), 7u);

    struct Expected {
        const char* what;
        const char* layer;
        char type;
        int64_t osmId;
        int32_t kind;
        Rect bounds;
        const char* name;
        std::map<std::string, int64_t> numbers;
    };
    const Expected cases[] = {
        {"street",
         "drogi_wszystkie",
         'w',
         10,
         6,
         {740000, 4370100, 740205, 4370120},
         "Rue Haute",
         {{"kierunek", 0}, {"podtyp", 0}, {"kmh_zgodnie", 0}}},
        {"one-way against its drawing",
         "drogi_wszystkie",
         'w',
         11,
         3,
         {740000, 4370000, 740300, 4370000},
         "Boulevard",
         {{"kierunek", 1}, {"kmh_przeciwnie", 0}}},
        {"bridge with a limit",
         "drogi_wszystkie",
         'w',
         12,
         7,
         {740000, 4370200, 740050, 4370200},
         "",
         {{"podtyp", 2}, {"kmh_zgodnie", 30}, {"kmh_przeciwnie", 30}}},
        {"forest with a hole",
         "landuse",
         'r',
         20,
         2,
         {741000, 4371000, 742000, 4372000},
         "Bois",
         {}},
        {"building",
         "b3d",
         'w',
         15,
         1,
         {740500, 4370500, 740520, 4370520},
         "",
         {{"wysokosc", 12}, {"landmark", 0}}},
        {"cafe",
         "poi",
         'n',
         30,
         1,
         {740050, 4370050, 740050, 4370050},
         "Café Central",
         {{"id_kategorii_POI", 1}, {"id_podkategorii_POI", 102}}},
        {"suburb",
         "miejscowosci_punkty",
         'n',
         31,
         4,
         {740200, 4370300, 740200, 4370300},
         "Quartier",
         {}},
    };
    for (const Expected& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<const CompiledObject*> found = device.Find(c.layer, c.type, c.osmId);
        ASSERT_EQ(found.size(), 1u);
        const CompiledObject& o = *found[0];
        EXPECT_EQ(o.kind, c.kind);
        EXPECT_EQ(o.bounds.x0, c.bounds.x0);
        EXPECT_EQ(o.bounds.y0, c.bounds.y0);
        EXPECT_EQ(o.bounds.x1, c.bounds.x1);
        EXPECT_EQ(o.bounds.y1, c.bounds.y1);
        // What the program reads back.
        EXPECT_EQ(device.Label(c.layer, o.id), c.name);
        for (const auto& [column, value] : c.numbers) {
            EXPECT_EQ(device.Attribute(c.layer, o.id, column.c_str()), value) << column;
        }
        const std::vector<int64_t> hits = device.Query(c.layer, o.bounds);
        EXPECT_NE(std::find(hits.begin(), hits.end(), o.id), hits.end()) << "not found by a query";
    }

    // The one-way road runs in its direction of travel; the cafe's address
    // and name reach the POI columns.
    const CompiledObject& boulevard = *device.Find("drogi_wszystkie", 'w', 11)[0];
    EXPECT_EQ(device.Points("drogi_wszystkie", boulevard.id),
              (std::vector<std::pair<int32_t, int32_t>>{{740000, 4370000}, {740300, 4370000}}));
    const CompiledObject& cafe = *device.Find("poi", 'n', 30)[0];
    EXPECT_EQ(device.Label("poi", cafe.id, "id_ulica"), "Rue Haute");
    EXPECT_EQ(device.Label("poi", cafe.id, "id_nr_domu"), "7");
    EXPECT_EQ(device.Label("poi", cafe.id, "id_nazwa_krotka"), "Café Central");

    // The forest keeps its hole: two rings, the hole inside the outer one.
    const CompiledObject& forest = *device.Find("landuse", 'r', 20)[0];
    std::unique_ptr<MapObject> object(device.Object("landuse", forest.id));
    ASSERT_NE(object, nullptr);
    std::unique_ptr<Geometry> g(object->GetGeometry());
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->PartCount(), 2);
    EXPECT_EQ(g->PartAt(0)->PointCount(), 4);
    EXPECT_EQ(g->PartAt(1)->PointCount(), 4);
    EXPECT_EQ(g->PartAt(1)->X(0), 741400);
    EXPECT_EQ(g->PartAt(1)->Y(0), 4371400);
}

TEST(OsmMapCompilerTest, TheSameInputGivesTheSameBytes) {
    FixtureFile osm("small.osm", SmallOsmExtract());
    OsmCompileOptions options;
    options.input = osm.Path();
    std::string error;
    options.target = (osm.Folder() / "first").string();
    ASSERT_TRUE(CompileOsmMap(options, nullptr, error)) << error;
    // A caller following the steps hears each once, in order, and changes
    // nothing written.
    std::vector<std::string> steps;
    options.onStep = [&steps](const std::string& step) { steps.push_back(step); };
    options.target = (osm.Folder() / "second").string();
    ASSERT_TRUE(CompileOsmMap(options, nullptr, error)) << error;
    std::vector<std::string> expected = {"routing graph built", "map features read",
                                         "addresses read", "arc flags computed",
                                         "address search written"};
    for (const std::string& layer : OsmMapLayerNames()) {
        expected.push_back("layer " + layer + " written");
    }
    expected.push_back("routing graph written");
    expected.push_back("styles written");
    expected.push_back("map.inf written");
    expected.push_back("map set in place");
    EXPECT_EQ(steps, expected);
    const auto first = Snapshot(osm.Folder() / "first");
    EXPECT_GT(first.size(), 20u);
    EXPECT_EQ(first, Snapshot(osm.Folder() / "second"));
    // Only the two sets lie beside the input: no working folder is left.
    size_t entries = 0;
    for (const auto& e : fs::directory_iterator(osm.Folder())) entries += e.path() != osm.Path();
    EXPECT_EQ(entries, 2u);
}

TEST(OsmMapCompilerTest, BadInputFailsWithOneLineAndLeavesTheOldSetWhole) {
    const std::string pbf = OsmXmlToPbf(SmallOsmExtract());
    ASSERT_GT(pbf.size(), 200u);
    // A longitude that libosmium's conversion would overflow on.
    std::string farOut = SmallOsmExtract();
    const size_t lon = farOut.find(" lon=\"") + 6;
    farOut.replace(lon, farOut.find('"', lon) - lon, "7.E900");
    struct Case {
        const char* what;
        const char* fileName;
        std::string content;
        bool targetInAFile;  // the target's parent is a file
        const char* reason;  // part of the message
        long memoryLimitMiB = 0;
    };
    const Case cases[] = {
        {"truncated pbf", "cut.osm.pbf", pbf.substr(0, pbf.size() - 40), false, "cut.osm.pbf"},
        {"not OSM data", "image.osm.pbf",
         std::string("\x89PNG\r\n\x1a\n", 8) + std::string(200, 'x'), false, "image.osm.pbf"},
        {"not OSM XML", "page.osm", "<html><body>hello</body></html>\n", false, "page.osm"},
        {"coordinate far out of range", "far.osm", farOut, false,
         "far.osm: not readable OpenStreetMap data: wrong format for coordinate: '7.E900'"},
        {"empty extract", "empty.osm",
         "<?xml version=\"1.0\"?>\n<osm version=\"0.6\" generator=\"hand\">\n</osm>\n", false,
         "no map data"},
        {"unwritable target", "small.osm", SmallOsmExtract(), true, "cannot write"},
        {"memory limit passed", "small.osm", SmallOsmExtract(), false, "over the memory limit of 1 MiB",
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FixtureFile input(c.fileName, c.content);
        const fs::path parent = c.targetInAFile ? input.Folder() / "file" : input.Folder() / "maps";
        const fs::path target = parent / "Monaco";
        if (c.targetInAFile) {
            WriteHost(parent, "a file");
        } else {
            WriteHost(target / "eu" / "b1.ldf", "the older set");
        }
        const auto before = Snapshot(input.Folder());
        OsmCompileOptions options;
        options.input = input.Path();
        options.target = target.string();
        options.memoryLimitMiB = c.memoryLimitMiB;
        std::string error;
        EXPECT_FALSE(CompileOsmMap(options, nullptr, error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        EXPECT_EQ(Snapshot(input.Folder()), before);
    }
    std::string error;
    EXPECT_FALSE(CompileOsmMap({"/nonexistent/none.osm.pbf", "/tmp/none"}, nullptr, error));
    EXPECT_NE(error.find("/nonexistent/none.osm.pbf"), std::string::npos) << error;
}

// A disk that fills while the features are kept aside is named as such, not
// as a failure to read them back later.
TEST(OsmMapCompilerTest, AFullDiskIsReportedAsAFailedWrite) {
    if (MonacoExtract().empty()) GTEST_SKIP() << "no data/monaco.osm.pbf in the sources";
    FixtureFile marker("marker.txt", "");
    OsmCompileOptions options;
    options.input = MonacoExtract();
    options.target = (marker.Folder() / "Monaco").string();
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    rlimit small = before;
    small.rlim_cur = 200 * 1024;  // the features of Monaco need more
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string error;
    const bool compiled = CompileOsmMap(options, nullptr, error);
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(compiled);
    EXPECT_NE(error.find("cannot write the features to a temporary file: File too large"),
              std::string::npos)
        << error;
    EXPECT_FALSE(fs::exists(options.target));
}

// Memory that runs over while the arc flags are still being worked out
// stops the compile at once with the limit's message, not once the flags'
// searches are done (with one thread, on a 2 x 2 country, many seconds
// after the features are read), and leaves no half map set behind.
TEST(OsmMapCompilerTest, TheMemoryLimitStopsTheArcFlagsPromptly) {
    if (MonacoExtract().empty()) GTEST_SKIP() << "no data/monaco.osm.pbf in the sources";
    FixtureFile marker("marker.txt", "");
    const std::string extract = (marker.Folder() / "country.osm.pbf").string();
    std::string error;
    ASSERT_TRUE(WriteTiledExtract(MonacoExtract(), extract, 2, nullptr, error)) << error;
    const char* threads = std::getenv("TROVIKA_COMPILE_THREADS");
    const std::string oldThreads = threads != nullptr ? threads : "";
    setenv("TROVIKA_COMPILE_THREADS", "1", 1);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    OsmCompileOptions options;
    options.input = extract;
    options.target = (marker.Folder() / "Country").string();
    options.listObjects = false;
    // Well above what the compile needs; the step below passes it.
    long headroomMiB = 300;
#ifdef TROVIKA_TEST_SANITIZED
    // A sanitizer's allocator holds freed blocks back (the address checker
    // 256 MiB of them) before they can be used again, and they count as the
    // process's memory.
    headroomMiB += 256;
#endif
    options.memoryLimitMiB = usage.ru_maxrss / 1024 + headroomMiB;
    std::vector<char> ballast;
    std::chrono::steady_clock::time_point passed;
    options.onStep = [&](const std::string& step) {
        if (step != "map features read") return;
        ballast.assign(static_cast<size_t>(options.memoryLimitMiB) << 20, 1);
        passed = std::chrono::steady_clock::now();
    };
    const bool compiled = CompileOsmMap(options, nullptr, error);
    const auto stopped = std::chrono::steady_clock::now();
    if (oldThreads.empty()) {
        unsetenv("TROVIKA_COMPILE_THREADS");
    } else {
        setenv("TROVIKA_COMPILE_THREADS", oldThreads.c_str(), 1);
    }
    ASSERT_FALSE(ballast.empty()) << error;
    EXPECT_FALSE(compiled);
    EXPECT_NE(error.find("over the memory limit of " + std::to_string(options.memoryLimitMiB) +
                         " MiB"),
              std::string::npos)
        << error;
    EXPECT_LT(stopped - passed, std::chrono::seconds(2));
    EXPECT_FALSE(fs::exists(options.target));
    EXPECT_FALSE(fs::exists(marker.Folder() / ".Country.new"));
}

// The same cut in the orders extracts come in, given to the compile command
// as a user gives them: the sorted file's set for each, with one line on
// standard error where the file was read again, a kind at a time; ways out
// of id order are refused with the reason and what to do.
TEST(OsmMapCompilerTest, TheCompileCommandCompilesACutInAnyOrderToTheSortedFilesSet) {
    if (MonacoExtract().empty()) GTEST_SKIP() << "no data/monaco.osm.pbf in the sources";
    TempDeviceRoot root;
    const osmium::Box box{7.415, 43.728, 7.430, 43.740};
    const ExtractCut cut = CutOfMonaco(box);
    std::vector<osmium::object_id_type> wayIds;
    for (const osmium::Way& way : cut.kinds[1].select<osmium::Way>()) wayIds.push_back(way.id());
    ASSERT_GT(wayIds.size(), 100u);
    const std::string program = std::string(BinaryDir()) + "/tools/trovika_osm_compile";
    const std::string readAgain = "(a node after a way): read again a kind at a time";
    struct Form {
        const char* name;
        const char* file;
        std::vector<int> order;
        bool saysSorted;
        bool waysFalling;
        std::string said;  // on standard error, after the file's name
    };
    const Form forms[] = {
        {"sorted", "sorted.osm.pbf", {0, 1, 2}, true, false, ""},
        {"ways first",
         "ways-first.osm.pbf",
         {1, 0, 2},
         false,
         false,
         "objects not in order " + readAgain},
        {"ways first, as XML",
         "ways-first.osm",
         {1, 0, 2},
         false,
         false,
         "objects not in order " + readAgain},
        {"ways first, said sorted",
         "said-sorted.osm.pbf",
         {1, 0, 2},
         true,
         false,
         "not sorted as its header says " + readAgain},
        {"ways falling",
         "ways-falling.osm.pbf",
         {0, 1, 2},
         true,
         true,
         "objects not in order (Way IDs out of order: " +
             std::to_string(wayIds[wayIds.size() - 2]) + "): sort it with osmium sort"},
    };
    std::map<std::string, std::string> sortedSet;
    for (const Form& form : forms) {
        SCOPED_TRACE(form.name);
        const std::string input = root.HostPath(std::string("\\") + form.file);
        const std::string target = input + ".set";
        WriteCut(cut, box, input, form.order, form.saysSorted, form.waysFalling);
        const Outcome run = Shell("'" + program + "' '" + input + "' '" + target + "'",
                                  root.HostPath("\\errors.txt"));
        const bool refused = form.waysFalling;
        ASSERT_GE(run.status, 0) << "not run, or it did not exit by itself";
        EXPECT_EQ(run.status, refused ? 1 : 0) << run.err;
        EXPECT_EQ(run.err,
                  form.said.empty() ? "" : program + ": " + input + ": " + form.said + "\n");
        if (refused) {
            EXPECT_FALSE(fs::exists(target));
            continue;
        }
        size_t graphNodes = 0, edges = 0;
        const size_t graphLine = run.out.find("routing graph: ");
        ASSERT_NE(graphLine, std::string::npos) << run.out;
        std::sscanf(run.out.c_str() + graphLine, "routing graph: %zu nodes, %zu edges", &graphNodes,
                    &edges);
        EXPECT_GT(edges, 1000u) << run.out;
        if (sortedSet.empty()) {
            sortedSet = Snapshot(target);
            continue;
        }
        EXPECT_TRUE(Snapshot(target) == sortedSet);
    }
}

// Whether (x, y) lies in the sea: an even-odd test over all rings of every
// sea polygon the program reads back. With `count`, the number of sea
// polygons instead.
int InSea(CompiledDevice& device, int32_t x, int32_t y, bool count = false) {
    bool inside = false;
    int seas = 0;
    for (const CompiledObject& sea : device.Result().objects) {
        if (sea.layer != "water" || sea.osmType != 'c') continue;
        ++seas;
        std::unique_ptr<MapObject> object(device.Object("water", sea.id));
        std::unique_ptr<Geometry> g(object->GetGeometry());
        std::vector<const Geometry*> rings;
        if (g->PartCount() == 0) rings.push_back(g.get());
        for (int32_t p = 0; p < g->PartCount(); ++p) rings.push_back(g->PartAt(p));
        for (const Geometry* r : rings) {
            const int32_t n = r->PointCount();
            for (int32_t i = 0, j = n - 1; i < n; j = i++) {
                if ((r->Y(i) > y) != (r->Y(j) > y) &&
                    x < int64_t(r->X(j) - r->X(i)) * (y - r->Y(i)) / (r->Y(j) - r->Y(i)) + r->X(i))
                    inside = !inside;
            }
        }
    }
    return count ? seas : inside ? 1 : 0;
}

// Coastline (land on its left) in a box of 7.0..7.1 E, 43.0..43.1 N, in
// map units (1 = 0.00001 degree):
//
//   43.05 A1-----A2         B2-----B3     land to the north
//                 |  land   |
//                 | (cape)  |
//   43.00 sea     A3        B1      sea
//        7.0    7.03      7.06    7.1
//
// Chain A (two ways, listed end first) runs from the west edge down to the
// south edge, chain B from the south edge up and out east: two seas, west
// and east of the cape. A small island (counter-clockwise) lies in the west
// sea at 7.01..7.02, 43.01..43.02.
TEST(OsmMapCompilerTest, CoastlinesAreClosedAlongTheBoundsIntoSeas) {
    auto node = [](int id, double lon, double lat) {
        return " <node id=\"" + std::to_string(id) + "\" version=\"1\" lat=\"" +
               std::to_string(lat) + "\" lon=\"" + std::to_string(lon) + "\"/>\n";
    };
    auto coast = [](int id, std::vector<int> nodes) {
        std::string way = " <way id=\"" + std::to_string(id) + "\" version=\"1\">";
        for (int n : nodes) way += "<nd ref=\"" + std::to_string(n) + "\"/>";
        return way + "<tag k=\"natural\" v=\"coastline\"/></way>\n";
    };
    std::string osm =
        "<?xml version=\"1.0\"?>\n<osm version=\"0.6\" generator=\"hand\">\n"
        " <bounds minlat=\"43.0\" minlon=\"7.0\" maxlat=\"43.1\" maxlon=\"7.1\"/>\n";
    osm += node(1, 7.0, 43.05) + node(2, 7.03, 43.05) + node(3, 7.03, 43.0);
    osm += node(4, 7.06, 43.0) + node(5, 7.06, 43.05) + node(6, 7.1, 43.05);
    osm +=
        node(7, 7.01, 43.01) + node(8, 7.02, 43.01) + node(9, 7.02, 43.02) + node(10, 7.01, 43.02);
    osm += coast(1, {2, 3}) + coast(2, {1, 2}) + coast(3, {4, 5, 6}) + coast(4, {7, 8, 9, 10, 7});
    osm += "</osm>\n";
    FixtureFile file("coast.osm", osm);
    CompiledDevice device(file.Path());
    ASSERT_TRUE(device.Ready()) << device.Error();
    EXPECT_EQ(InSea(device, 0, 0, true), 2);
    struct Point {
        const char* what;
        int32_t x, y;
        bool sea;
    };
    const Point points[] = {
        {"west sea", 700500, 4300500, true},
        {"island", 701500, 4301500, false},
        {"west sea by the island", 702500, 4301500, true},
        {"cape", 704500, 4302000, false},
        {"east sea", 708000, 4302000, true},
        {"land to the north", 705000, 4308000, false},
    };
    for (const Point& p : points) {
        SCOPED_TRACE(p.what);
        EXPECT_EQ(InSea(device, p.x, p.y) == 1, p.sea);
    }
}

// --- Monaco ------------------------------------------------------------------

const std::set<std::string>& RoadClasses() {
    static const std::set<std::string> classes = {
        "motorway",     "motorway_link", "trunk",          "trunk_link", "primary",
        "primary_link", "secondary",     "secondary_link", "tertiary",   "tertiary_link",
        "residential",  "unclassified",  "living_street",  "road",       "service",
        "pedestrian",   "footway",       "steps",          "path",       "cycleway"};
    return classes;
}

bool IsPoi(const osmium::TagList& tags) {
    for (const char* key : {"amenity", "shop", "tourism", "leisure"}) {
        if (tags.has_key(key)) return true;
    }
    return false;
}

// What libosmium itself finds in the file: the roads with their bounds in
// map units (as doubles) and names, the POI nodes and the closed POI ways.
struct OsmCounts : osmium::handler::Handler {
    struct Road {
        double x0 = 1e12, y0 = 1e12, x1 = -1e12, y1 = -1e12;
        std::string name;
        std::string ref;
    };
    std::map<int64_t, Road> roads;
    std::set<int64_t> tunnels;  // roads tagged tunnel=yes
    std::set<int64_t> poiNodes;
    std::set<int64_t> poiWays;

    void node(const osmium::Node& n) {
        if (IsPoi(n.tags())) poiNodes.insert(n.id());
    }
    void way(const osmium::Way& w) {
        const char* highway = w.tags()["highway"];
        size_t located = 0;
        for (const osmium::NodeRef& n : w.nodes()) located += n.location().valid() ? 1 : 0;
        // A way of fewer than two located nodes has no line to draw.
        if (highway != nullptr && RoadClasses().count(highway) != 0 && located >= 2) {
            Road& r = roads[w.id()];
            for (const osmium::NodeRef& n : w.nodes()) {
                if (!n.location().valid()) continue;
                const double x = n.location().lon() * 100000, y = n.location().lat() * 100000;
                r.x0 = std::min(r.x0, x), r.y0 = std::min(r.y0, y);
                r.x1 = std::max(r.x1, x), r.y1 = std::max(r.y1, y);
            }
            const char* name = w.tags()["name"];
            if (name == nullptr) name = w.tags()["ref"];
            if (name != nullptr) r.name = name;
            if (const char* ref = w.tags()["ref"]) r.ref = ref;
            if (w.tags().has_tag("tunnel", "yes")) tunnels.insert(w.id());
        }
        if (IsPoi(w.tags()) && w.is_closed() && w.nodes().size() >= 4 &&
            !w.tags().has_tag("area", "no"))
            poiWays.insert(w.id());
    }
};

class MonacoTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        if (MonacoExtract().empty()) return;
        device_ = new CompiledDevice(MonacoExtract());
        counts_ = new OsmCounts;
        using Index =
            osmium::index::map::FlexMem<osmium::unsigned_object_id_type, osmium::Location>;
        Index index;
        osmium::handler::NodeLocationsForWays<Index> locations{index};
        osmium::io::Reader reader{MonacoExtract()};
        osmium::apply(reader, locations, *counts_);
        reader.close();
    }
    static void TearDownTestSuite() {
        delete device_;
        delete counts_;
    }
    void SetUp() override {
        if (device_ == nullptr) GTEST_SKIP() << "no data/monaco.osm.pbf in the sources";
    }
    static CompiledDevice* device_;
    static OsmCounts* counts_;
};
CompiledDevice* MonacoTest::device_ = nullptr;
OsmCounts* MonacoTest::counts_ = nullptr;

TEST_F(MonacoTest, EveryRoadIsAnObjectWithItsBoundsAndName) {
    ASSERT_TRUE(device_->Ready()) << device_->Error();
    ASSERT_GT(counts_->roads.size(), 1000u);
    std::map<int64_t, Rect> compiled;
    std::map<int64_t, int64_t> ids;
    for (const CompiledObject& o : device_->Result().objects) {
        if (o.layer != "drogi_wszystkie") continue;
        ASSERT_EQ(o.osmType, 'w');
        auto [it, fresh] = compiled.emplace(o.osmId, o.bounds);
        if (!fresh) it->second.Union(o.bounds);
        ids.emplace(o.osmId, o.id);
    }
    EXPECT_EQ(compiled.size(), counts_->roads.size());
    size_t named = 0;
    for (const auto& [id, road] : counts_->roads) {
        SCOPED_TRACE(id);
        const auto it = compiled.find(id);
        ASSERT_NE(it, compiled.end());
        const Rect& b = it->second;
        EXPECT_LE(std::abs(b.x0 - road.x0), 1.0);
        EXPECT_LE(std::abs(b.y0 - road.y0), 1.0);
        EXPECT_LE(std::abs(b.x1 - road.x1), 1.0);
        EXPECT_LE(std::abs(b.y1 - road.y1), 1.0);
        if (!road.name.empty()) {
            ++named;
            EXPECT_EQ(device_->Label("drogi_wszystkie", ids[id]), road.name.substr(0, 255));
        }
    }
    EXPECT_GT(named, 300u);
}

// A numbered road's name group holds its name, which the map draws, and
// its numbers as a composite label, which the street line draws as shields.
TEST_F(MonacoTest, NumberedRoadsCarryTheirNumbersBesideTheirName) {
    ASSERT_TRUE(device_->Ready()) << device_->Error();
    size_t numbered = 0;
    bool corniche = false;
    for (const CompiledObject& o : device_->Result().objects) {
        if (o.layer != "drogi_wszystkie") continue;
        const OsmCounts::Road& road = counts_->roads.at(o.osmId);
        SCOPED_TRACE(o.osmId);
        const std::vector<std::string> labels = device_->Labels("drogi_wszystkie", o.id);
        if (road.ref.empty()) {
            EXPECT_LE(labels.size(), 1u);
            continue;
        }
        ++numbered;
        corniche = corniche || road.ref == "D 6007";
        ASSERT_EQ(labels.size(), 2u);
        EXPECT_EQ(labels[0], road.name);
        EXPECT_EQ(labels[1], RoadNumberLabel(road.ref.c_str()));
        EXPECT_EQ(device_->Label("drogi_wszystkie", o.id), road.name);
    }
    EXPECT_GT(numbered, 20u);
    EXPECT_TRUE(corniche) << "the Moyenne Corniche has no number";
}

TEST(OsmRoadNumbersTest, ARefBecomesACompositeLabel) {
    const std::pair<const char*, const char*> cases[] = {
        {nullptr, ""},
        {"", ""},
        {" ; ", ""},
        {"D 6007", "~1_D 6007"},
        {"A 8;E 80", "~1_A 8*1_E 80"},
        {" A 8 ;; E 80 ", "~1_A 8*1_E 80"},
        {"1;2;3;4", "~1_1*1_2*1_3"},
        {"M_7*~1", "~1_M 7  1"},
    };
    for (const auto& [ref, label] : cases) {
        EXPECT_EQ(RoadNumberLabel(ref), label) << (ref ? ref : "(none)");
    }
    // A label holds 255 bytes: a number that does not fit is dropped.
    const std::string both = std::string(200, 'A') + ";" + std::string(60, 'B');
    EXPECT_EQ(RoadNumberLabel(both.c_str()), "~1_" + std::string(200, 'A'));
    EXPECT_EQ(RoadNumberLabel(std::string(300, 'A').c_str()), "");
}

// Guidance reads the road layer's kinds as road categories when it weighs a
// junction's branches, so a road under the Rock keeps the class of the road
// it continues: a kind of its own made the demo drive's tunnel a minor road
// and its straight exit a "keep left".
TEST_F(MonacoTest, RoadsInTunnelsKeepTheirClass) {
    ASSERT_TRUE(device_->Ready()) << device_->Error();
    ASSERT_GT(counts_->tunnels.size(), 20u);
    size_t tunnels = 0;
    for (const CompiledObject& o : device_->Result().objects) {
        if (o.layer != "drogi_wszystkie") continue;
        SCOPED_TRACE(o.osmId);
        tunnels += counts_->tunnels.count(o.osmId);
        EXPECT_GE(o.kind, 1);
        EXPECT_LE(o.kind, kRoadClasses);
    }
    EXPECT_GT(tunnels, 20u);
}

TEST_F(MonacoTest, EveryPoiNodeAndClosedPoiWayIsAPoiObject) {
    ASSERT_TRUE(device_->Ready()) << device_->Error();
    std::set<int64_t> nodes;
    std::set<int64_t> ways;
    for (const CompiledObject& o : device_->Result().objects) {
        if (o.layer != "poi") continue;
        (o.osmType == 'n' ? nodes : ways).insert(o.osmId);
        EXPECT_TRUE(o.osmType == 'n' || o.osmType == 'w' || o.osmType == 'r');
    }
    EXPECT_GT(counts_->poiNodes.size(), 100u);
    EXPECT_EQ(nodes, counts_->poiNodes);
    std::set<int64_t> missing;
    for (int64_t id : counts_->poiWays) {
        if (ways.count(id) == 0) missing.insert(id);
    }
    EXPECT_TRUE(missing.empty()) << missing.size() << " closed POI ways are missing, the first "
                                 << *missing.begin();
}

TEST_F(MonacoTest, TheMapManagerOpensItAndTheRockHasItsStreets) {
    ASSERT_TRUE(device_->Ready()) << device_->Error();
    MapManager& manager = device_->Manager();
    EXPECT_EQ(manager.GetMapSetVersionAt(0), MapManager::SupportedMapFormatVersion());
    EXPECT_NE(manager.GetMapFolderMapName(0).find(kOsmAttribution), std::string::npos);
    EXPECT_TRUE(manager.HasBuildingLayer());
    for (const std::string& layer : OsmMapLayerNames()) {
        EXPECT_NE(device_->Layer(layer), nullptr) << layer;
    }
    // Monaco-Ville, the old town on the rock above the harbour.
    const Rect rock{741800, 4372900, 742600, 4373300};
    std::set<std::string> names;
    for (int64_t id : device_->Query("drogi_wszystkie", rock)) {
        names.insert(device_->Label("drogi_wszystkie", id));
    }
    for (const char* street : {"Rue Basse", "Place du Palais", "Rue Comte Félix Gastaldi"}) {
        EXPECT_EQ(names.count(street), 1u) << street;
    }
}

TEST_F(MonacoTest, TheSeaLiesOffTheCoastAndNotOnTheRock) {
    ASSERT_TRUE(device_->Ready()) << device_->Error();
    ASSERT_GT(InSea(*device_, 0, 0, true), 0);
    auto inSea = [](int32_t x, int32_t y) { return InSea(*device_, x, y); };
    EXPECT_TRUE(inSea(744000, 4373500)) << "open sea east of the harbour";
    EXPECT_FALSE(inSea(742130, 4373100)) << "the old town on the rock";
    EXPECT_FALSE(inSea(742770, 4373930)) << "the casino of Monte-Carlo";
}

// The compile of a city or a region starts itself again with huge pages
// asked of the allocator, keeping whatever else GLIBC_TUNABLES asks; where
// they were asked for already (or denied), or the input is a country's, it
// goes on as it is, and where it cannot start again it goes on with its
// environment as it was. The program started here is a shell that writes
// down the GLIBC_TUNABLES it got.
TEST(OsmMapCompilerTest, TheCompileStartsAgainWithHugePagesAskedForOnce) {
    if (!KernelGivesHugePages()) GTEST_SKIP() << "this kernel gives no transparent huge pages";
    const std::filesystem::path folder = ::testing::TempDir();
    const std::filesystem::path out = folder / "restarted-tunables.txt";
    const std::string city = (folder / "city.osm.pbf").string();
    const std::string country = (folder / "country.osm.pbf").string();
    std::ofstream(city) << "a city's extract";
    std::ofstream{country};
    std::filesystem::resize_file(country, (uintmax_t{64} << 20) + 1);  // holds no blocks
    const std::string script = "printf %s \"$GLIBC_TUNABLES\" > '" + out.string() + "'";
    const struct {
        const char* name;
        const char* tunables;  // nullptr: not set
        const std::string& input;
        const char* program;
        int exitCode;          // 0: started again
        const char* restarted;
    } cases[] = {
        {"nothing asked", nullptr, city, "/bin/sh", 0, "glibc.malloc.hugetlb=1"},
        {"other settings kept", "glibc.malloc.arena_max=2", city, "/bin/sh", 0,
         "glibc.malloc.arena_max=2:glibc.malloc.hugetlb=1"},
        {"asked already", "glibc.malloc.hugetlb=1", city, "/bin/sh", 3, nullptr},
        {"denied by the user", "glibc.malloc.hugetlb=0", city, "/bin/sh", 3, nullptr},
        {"a country's input", nullptr, country, "/bin/sh", 3, nullptr},
        {"no input", nullptr, out.string(), "/bin/sh", 3, nullptr},
        {"no such program", "glibc.malloc.arena_max=2", city, "/no/such/program", 3, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(out);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (c.tunables != nullptr) {
                setenv("GLIBC_TUNABLES", c.tunables, 1);
            } else {
                unsetenv("GLIBC_TUNABLES");
            }
            std::string shell = "sh", dashC = "-c", command = script;
            char* argv[] = {shell.data(), dashC.data(), command.data(), nullptr};
            RestartWithHugePagesForMapCompile(argv, c.input, c.program);
            // Not started again: the environment is as it was.
            const char* now = std::getenv("GLIBC_TUNABLES");
            const bool same = c.tunables == nullptr ? now == nullptr
                                                    : now != nullptr && std::strcmp(now, c.tunables) == 0;
            _exit(same ? 3 : 4);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), c.exitCode);
        if (c.restarted == nullptr) {
            EXPECT_FALSE(std::filesystem::exists(out));
            continue;
        }
        std::ifstream written(out);
        std::string got;
        std::getline(written, got);
        EXPECT_EQ(got, c.restarted);
    }
    std::filesystem::remove(out);
    std::filesystem::remove(city);
    std::filesystem::remove(country);
}

// The program itself, on the real extract, as a user starts it: it runs on
// with huge pages asked for (its environment, read while it compiles, says
// so) and writes the whole set.
TEST(OsmMapCompilerTest, TheCompileCommandRunsOnWithHugePagesAndWritesTheSet) {
    if (!KernelGivesHugePages()) GTEST_SKIP() << "this kernel gives no transparent huge pages";
    TempDeviceRoot root;
    const std::string target = root.HostPath("\\monaco");
    const std::string program = std::string(BinaryDir()) + "/tools/trovika_osm_compile";
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        unsetenv("GLIBC_TUNABLES");
        std::freopen("/dev/null", "w", stdout);
        execl(program.c_str(), program.c_str(), MonacoExtract().c_str(), target.c_str(), nullptr);
        _exit(127);
    }
    bool asked = false;
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
        std::ifstream environ("/proc/" + std::to_string(child) + "/environ");
        const std::string all{std::istreambuf_iterator<char>(environ), {}};
        if (all.find("GLIBC_TUNABLES=glibc.malloc.hugetlb=1") != std::string::npos) asked = true;
        usleep(1000);
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(asked);
    for (const char* file : {"map.inf", "geoset.map", "fra/d1.g", "fra/d1.gf0", "fra/d1.gf9"}) {
        std::error_code ec;
        EXPECT_GT(std::filesystem::file_size(std::filesystem::path(target) / file, ec), 0u) << file;
    }
}

// The command as a user runs it: what it printed on standard error (its
// standard output, the summary, dropped) and its exit status.
std::pair<int, std::string> RunCompileCommand(const std::vector<std::string>& args) {
    std::string command = std::string(BinaryDir()) + "/tools/trovika_osm_compile";
    for (const std::string& arg : args) command += " '" + arg + "'";
    std::string err;
    FILE* pipe = popen((command + " 2>&1 >/dev/null").c_str(), "r");
    if (pipe == nullptr) return {-1, ""};
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) err += buffer;
    const int status = pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, err};
}

// Removes the entries of a snapshot at `path` and below it.
std::map<std::string, std::string> Without(std::map<std::string, std::string> files,
                                           const std::string& path) {
    std::erase_if(files, [&path](const auto& file) {
        return file.first == path || file.first.starts_with(path + "/");
    });
    return files;
}

// What TARGET names decides whether the compile may write there: a folder
// that is missing or empty, a map set or a set cut short is replaced; a
// folder of other files, a file, a link, the extract's folder or a set that
// holds the extract is refused with one line naming it, exit 1, and nothing
// is touched; a path through a missing folder is refused too. A written set
// touches nothing outside the target either.
TEST(OsmMapCompilerTest, TheCompileReplacesOnlyAMapSetOrAnEmptyFolder) {
    FixtureFile extract("small.osm.pbf", OsmXmlToPbf(SmallOsmExtract()));
    const fs::path older = extract.Folder() / "older";
    ASSERT_EQ(RunCompileCommand({extract.Path(), older.string(), "Older"}).first, 0);
    const auto copyOlder = [&older](const fs::path& to) {
        fs::create_directories(to.parent_path());
        fs::copy(older, to, fs::copy_options::recursive);
    };
    const struct {
        const char* name;
        const char* target;  // below the case's folder
        std::function<void(const fs::path& folder)> make;
        bool written;
        const char* reason = "";
    } cases[] = {
        {"an empty folder", "maps/Set",
         [](const fs::path& f) { fs::create_directories(f / "maps/Set"); }, true},
        {"an older map set", "maps/Set", [&](const fs::path& f) { copyOlder(f / "maps/Set"); },
         true},
        {"an older map set named as shell completion writes it", "maps/Set/",
         [&](const fs::path& f) { copyOlder(f / "maps/Set"); }, true},
        {"a set a killed compile cut short", "maps/Set",
         [&](const fs::path& f) {
             copyOlder(f / "maps/Set");
             for (const char* file : {"map.inf", "geoset.map", "day.sty", "night.sty"})
                 fs::remove(f / "maps/Set" / file);
         },
         true},
        {"a folder of other files", "mydocs",
         [](const fs::path& f) {
             WriteHost(f / "mydocs/notes.txt", "notes");
             fs::create_directories(f / "mydocs/sub");
         },
         false, "a folder of other files"},
        {"a folder of pictures in folders named as a set's areas are", "trips",
         [](const fs::path& f) {
             WriteHost(f / "trips/fra/beach.jpg", "JFIF");
             fs::create_directories(f / "trips/ita");
         },
         false, "a folder of other files"},
        {"a file", "report.pdf", [](const fs::path& f) { WriteHost(f / "report.pdf", "%PDF"); },
         false, "a file, not a map set folder"},
        {"a link to a map set", "maps/Link",
         [&](const fs::path& f) {
             copyOlder(f / "maps/Set");
             fs::create_directory_symlink(f / "maps/Set", f / "maps/Link");
         },
         false, "a link"},
        {"the extract's own folder", "in", [](const fs::path&) {}, false, "holds the extract"},
        {"a map set holding the extract", "in",
         [&](const fs::path& f) { fs::copy(older, f / "in", fs::copy_options::recursive); }, false,
         "holds the extract"},
        {"a path through a missing folder", "none/Set", [](const fs::path&) {}, false, "no folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FixtureFile input("in/small.osm.pbf", ReadHost(extract.Path()));
        const fs::path folder = input.Folder();
        c.make(folder);
        const fs::path target = folder / c.target;
        const auto before = Snapshot(folder);
        const auto [status, said] = RunCompileCommand({input.Path(), target.string()});
        const auto after = Snapshot(folder);
        if (!c.written) {
            EXPECT_EQ(status, 1);
            EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
            EXPECT_NE(said.find(target.string() + ": "), std::string::npos) << said;
            EXPECT_NE(said.find(c.reason), std::string::npos) << said;
            EXPECT_TRUE(after == before) << "the refused compile changed what was there";
            continue;
        }
        EXPECT_EQ(status, 0) << said;
        std::string written = c.target;
        if (written.ends_with('/')) written.pop_back();
        EXPECT_TRUE(Without(after, written) == Without(before, written))
            << "the compile changed what lies beside its target";
        EXPECT_NE(ReadHost(target / "map.inf").find("name=OpenStreetMap\r\n"), std::string::npos);
        // The new set whole: the one compiled afresh beside it is the same.
        const fs::path again = folder / "again";
        ASSERT_EQ(RunCompileCommand({input.Path(), again.string()}).first, 0);
        EXPECT_EQ(Snapshot(target), Snapshot(again));
    }
}

// A run killed on the way left its folders beside the target: the next run
// clears them, and when it was killed between its two renames (the older
// set moved aside, none in its place) the older set is back, also when the
// next run then fails on its extract. A folder of that name that a compile
// did not make is not touched and stops the run.
TEST(OsmMapCompilerTest, TheCompileClearsWhatAKilledRunLeftBesideItsTarget) {
    FixtureFile extract("small.osm.pbf", OsmXmlToPbf(SmallOsmExtract()));
    const fs::path older = extract.Folder() / "older";
    ASSERT_EQ(RunCompileCommand({extract.Path(), older.string(), "Older"}).first, 0);
    const std::string pbf = ReadHost(extract.Path());
    const fs::path maps = extract.Folder() / "maps";
    const fs::path set = maps / "Set", staged = maps / ".Set.new", aside = maps / ".Set.old";
    const auto reset = [&] {
        fs::remove_all(maps);
        fs::create_directories(maps);
    };
    const auto copyOlder = [&older](const fs::path& to) {
        fs::copy(older, to, fs::copy_options::recursive);
    };
    const auto inf = [](const fs::path& folder) { return ReadHost(folder / "map.inf"); };

    // Killed while writing, and after moving the older set aside.
    reset();
    copyOlder(set);
    copyOlder(staged);
    fs::remove(staged / "map.inf");
    copyOlder(aside);
    auto [status, said] = RunCompileCommand({extract.Path(), set.string()});
    EXPECT_EQ(status, 0) << said;
    EXPECT_NE(inf(set).find("name=OpenStreetMap\r\n"), std::string::npos);
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(maps)) left.push_back(entry.path().filename());
    EXPECT_EQ(left, std::vector<std::string>{"Set"});

    // Killed between the renames; the next extract is cut off.
    reset();
    copyOlder(aside);
    copyOlder(staged);
    FixtureFile cut("cut.osm.pbf", pbf.substr(0, pbf.size() / 2));
    std::tie(status, said) = RunCompileCommand({cut.Path(), set.string()});
    EXPECT_EQ(status, 1) << said;
    EXPECT_NE(inf(set).find("name=Older\r\n"), std::string::npos) << "the older set is not back";
    EXPECT_FALSE(fs::exists(aside));
    EXPECT_FALSE(fs::exists(staged));

    // Someone's own folder under the staging name.
    reset();
    copyOlder(set);
    WriteHost(staged / "letter.txt", "Dear");
    const auto before = Snapshot(maps);
    std::tie(status, said) = RunCompileCommand({extract.Path(), set.string()});
    EXPECT_EQ(status, 1);
    EXPECT_NE(said.find(staged.string() + ": "), std::string::npos) << said;
    EXPECT_TRUE(Snapshot(maps) == before);
}

}  // namespace
