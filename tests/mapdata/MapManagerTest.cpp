/*
 * Runs the map manager through its life: finding map sets on the volumes, selecting and opening
 * one, following settings, suspending and resuming, and replacing or closing the set. The manager
 * gets test services that hand it counting layers and files and write what it does into a log
 * owned by the fixture. Area folders, style sets and settings come from real files below a
 * temporary device root. Selection must come before opening, and the results are read from the
 * manager, the log, the settings and the registry. The last test uses the manager's own services
 * to check bounds taken from layer files.
 */
#include <gtest/gtest.h>

#include "base/Path.h"
#include "base/RegKey.h"
#include "base/SettingsKeys.h"
#include "base/SettingsStore.h"
#include "mapdata/AddressDatabase.h"
#include "mapdata/CoordinateSystem.h"
#include "mapdata/KmPostFinder.h"
#include "mapdata/LabelDatabase.h"
#include "mapdata/MapLayer.h"
#include "mapdata/MapLayerSet.h"
#include "mapdata/MapManager.h"
#include "mapdata/MapSetFiles.h"
#include "mapdata/ScriptedGeocoder.h"
#include "support/TempDeviceRoot.h"
#include "tools/CompleteMapSet.h"

namespace {

constexpr const char* kProgramDir = "\\SDMMC\\Trovika";
constexpr const char* kDemo = "\\SDMMC\\Trovika\\Demo";
constexpr const char* kOther = "\\CARD\\Trovika\\Other";

// A map layer that only counts how many exist.
class CountedLayer : public MapLayer {
public:
    // One counter for the whole program, also used by the finder below. A test that expects 0 at
    // its end relies on earlier managers having freed their layers too.
    static inline int live = 0;
    explicit CountedLayer(bool hasData = true) : hasData_(hasData) { ++live; }
    ~CountedLayer() override { --live; }
    int Query(const Rect*, ObjectCollector*, QueryFilter*, int) override { return 0; }
    MapObject* CreateObject(int64_t) override { return nullptr; }
    AttributeSchema* GetSchema() override { return nullptr; }
    void Suspend() override { ++suspends; }
    void Resume() override { ++resumes; }
    bool IsSuspended() override { return false; }
    // Lets a test offer a track layer without data, which the manager has to turn down.
    bool HasData() override { return hasData_; }
    const GeometryStyle* GetStyle(int32_t) override { return nullptr; }
    int suspends = 0;
    int resumes = 0;

private:
    bool hasData_;
};

// A kilometre-post finder that counts its layer bindings and the settings
// sections it was told about; it counts among the live layers.
class CountedFinder : public KmPostFinder {
public:
    CountedFinder() { ++CountedLayer::live; }
    ~CountedFinder() override { --CountedLayer::live; }
    int FindPost(int64_t, int32_t, std::vector<KmPostResult>&) override { return 0; }
    void BindLayers() override { ++binds; }
    void ReleaseLayers() override { ++releases; }
    void OnSectionChanged(SettingsStore&, int32_t section) override { sections.push_back(section); }
    int binds = 0;
    int releases = 0;
    std::vector<int32_t> sections;
};

// Bounds of the test maps in degrees.
constexpr RectD kBounds{7.0, 43.0, 8.0, 44.0};

class LayerMakingSystem : public UnitCoordinateSystem {
public:
    LayerMakingSystem() : UnitCoordinateSystem(100000) {}
    // Fixed bounds keep the centre tests independent of what the written layer files contain.
    RectD GetBoundsDegrees() const override { return kBounds; }
    // The layer is handed out as a raw pointer; the live count shows whether the receiver deletes
    // it.
    MapLayer* CreateLayer(const std::string&) override { return new CountedLayer; }
    MapLayer* CreateNamedLayer(const std::string&) override { return new CountedLayer; }
};

// Real area folders, layers that count, and how often the files were loaded.
struct FileCounts {
    int loads = 0;
    int closes = 0;
    int32_t blockBudget = 0;
};

class CountingFiles : public AreaFolderFiles {
public:
    explicit CountingFiles(FileCounts& counts) : counts_(counts) {}
    void SetCacheBudgets(int32_t blocks, int32_t) override { counts_.blockBudget = blocks; }
    int Load() override {
        ++counts_.loads;
        // The real loading still runs, so folder names and area restrictions are those of the
        // files on disk.
        return AreaFolderFiles::Load();
    }
    void Close() override { ++counts_.closes; }
    CoordinateSystem* CreateCoordinateSystem() override { return new LayerMakingSystem; }

private:
    FileCounts& counts_;
};

// What the services were asked to do, together with the answers they give. It belongs to the
// fixture and so outlives the managers made by the tests, whose services hold a reference to it.
struct ServiceLog {
    FileCounts files;
    // 0 stands for day, 1 for night and 2 for a GPS that cannot tell.
    int32_t gpsDayNight = 2;
    int placePoolReloads = 0;
    std::vector<std::string> modelFiles;
    bool poiCategories = false;
    PoiVisibilityMap visibility;
    // -1 means the manager has not passed the setting on yet; afterwards it is 0 or 1.
    int favouritesShown = -1;
    // Borrowed from the manager, which owns the finder, so it may be used only while that finder
    // exists.
    CountedFinder* kmPostLayer = nullptr;
    bool trackHasData = true;
};

class TestServices : public MapManagerServices {
public:
    explicit TestServices(ServiceLog& log) : log_(log) {}
    std::unique_ptr<MapSetFiles> CreateMapSetFiles() override {
        return std::make_unique<CountingFiles>(log_.files);
    }
    void GetCacheBudgets(int32_t& blocks, int32_t& nodes) override {
        // An unusual value, so that finding it in the file counts shows it was passed through.
        blocks = 123456;
        nodes = 4096;
    }
    std::string GetAppDir() override { return std::string(kProgramDir) + "\\"; }
    int32_t GpsDayNightState() override { return log_.gpsDayNight; }
    void ReloadPlacePools() override { ++log_.placePoolReloads; }
    void AddModelFile(const std::string& path, int32_t index) override {
        log_.modelFiles.push_back(path + "#" + std::to_string(index));
    }
    bool HasPoiCategories() override { return log_.poiCategories; }
    PoiVisibilityMap GetPoiVisibility() override { return log_.visibility; }
    void SetFavouritesShowOnMap(bool show) override { log_.favouritesShown = show ? 1 : 0; }
    std::unique_ptr<KmPostFinder> CreateKmPostLayer(MapLayerSet&, LabelDatabase&) override {
        auto layer = std::make_unique<CountedFinder>();
        // The raw pointer is noted before ownership moves to the manager.
        log_.kmPostLayer = layer.get();
        return layer;
    }
    std::unique_ptr<MapObjectSource> CreateTrackLayer(const std::string&) override {
        return std::make_unique<CountedLayer>(log_.trackHasData);
    }

private:
    ServiceLog& log_;
};

class RecordingListener : public MapSetListener {
public:
    void OnMapSetChanged(MapManager& manager) override {
        opened.push_back(manager.GetMapSetName());
        // Asks the manager from inside the callback, which shows that the layers are in place by
        // the time listeners are told.
        layersSeen = manager.GetMapLayerSet()->LayerCount();
    }
    std::vector<std::string> opened;
    int32_t layersSeen = -1;
};

class MapManagerTest : public testing::Test {
protected:
    MapManagerTest() {
        // The program path is set before the settings and the panel styles are created, as both
        // live in the program folder. The panel style file is needed for any opening to succeed.
        root_.SetProgramPath();
        settings_ = std::make_unique<SettingsStore>("\\SDMMC\\Trovika\\trovika.opt",
                                                    "\\SDMMC\\Trovika\\default.opt");
        WritePanelStyleFile(kProgramDir);
    }

    std::unique_ptr<MapManager> Make() {
        return std::make_unique<MapManager>(*settings_, std::make_unique<TestServices>(log_));
    }

    void SetMap(int32_t key, const std::string& value) {
        settings_->SetString(SettingSection::Map, key, value);
    }

    // Members are destroyed in reverse order, so the settings store goes before the device root
    // that holds its files. Managers are locals of the tests and go before all of these.
    TempDeviceRoot root_;
    std::unique_ptr<SettingsStore> settings_;
    ServiceLog log_;
};

// Two areas and three layers, among them "b3d" for buildings, unless a test asks for others.
CompleteMapSetOptions Set(const char* folder, std::vector<std::string> areas = {"eu", "pol"},
                          std::vector<std::string> layers = {"roads", "poi", "b3d"}) {
    CompleteMapSetOptions o;
    o.folder = folder;
    o.areas = std::move(areas);
    o.layers = std::move(layers);
    return o;
}

TEST_F(MapManagerTest, FindsTheMapSetsOfEveryVolumeInAStableOrder) {
    ASSERT_TRUE(WriteCompleteMapSet(Set("\\SDMMC\\Trovika\\Alpha")));
    ASSERT_TRUE(WriteCompleteMapSet(Set("\\CARD\\Trovika\\Alpha")));
    // Told by the stamp in "g" when "eu" has none, or a damaged one.
    root_.WriteFile("\\SDMMC\\Trovika\\Beta\\map.inf", "x");
    // The version is the upper half of the stamp word: 0x20001 gives 2, and 0x40000 in Gamma below
    // gives 4. Gamma's damaged stamp in "eu" says 3, so a 4 shows that it was passed over.
    ASSERT_TRUE(WriteMapSetStamp("\\SDMMC\\Trovika\\Beta\\g\\d.g", 0x20001));
    root_.WriteFile("\\SDMMC\\Trovika\\Gamma\\map.inf", "x");
    ASSERT_TRUE(WriteMapSetStamp("\\SDMMC\\Trovika\\Gamma\\eu\\b1.ldf", 0x30000, true));
    ASSERT_TRUE(WriteMapSetStamp("\\SDMMC\\Trovika\\Gamma\\g\\d.g", 0x40000));
    // Not listed: no "map.inf"; both stamps damaged; a stamp of 31 bytes.
    ASSERT_TRUE(WriteMapSetStamp("\\SDMMC\\Trovika\\NoInf\\eu\\b1.ldf", 0x30000));
    root_.WriteFile("\\SDMMC\\Trovika\\Damaged\\map.inf", "x");
    ASSERT_TRUE(WriteMapSetStamp("\\SDMMC\\Trovika\\Damaged\\eu\\b1.ldf", 0x30000, true));
    ASSERT_TRUE(WriteMapSetStamp("\\SDMMC\\Trovika\\Damaged\\g\\d.g", 0x30000, true));
    root_.WriteFile("\\SDMMC\\Trovika\\Short\\map.inf", "x");
    ASSERT_TRUE(WriteMapSetStamp("\\SDMMC\\Trovika\\Short\\eu\\b1.ldf", 0x30000));
    // Cuts a good stamp down to 31 bytes, so its length alone keeps the folder off the list.
    const std::string stamp = root_.ReadFile("\\SDMMC\\Trovika\\Short\\eu\\b1.ldf");
    root_.WriteFile("\\SDMMC\\Trovika\\Short\\eu\\b1.ldf", stamp.substr(0, 31));
    // Neither a folder of the product folder nor a volume with one.
    root_.WriteFile("\\SDMMC\\Trovika\\loose.inf", "x");
    root_.MakeDir("\\USB\\Maps");
    root_.WriteFile("\\notes.txt", "x");

    auto manager = Make();
    std::vector<std::string> found;
    for (int32_t i = 0; i < manager->GetMapSetCount(); ++i) {
        found.push_back(manager->GetMapSetPathAt(i) + " " + manager->GetMapSetNameAt(i) + " " +
                        std::to_string(manager->GetMapSetVersionAt(i)));
    }
    // The order goes by path: the card's Alpha comes first although it was written second.
    EXPECT_EQ(found, (std::vector<std::string>{
                         "\\CARD\\Trovika\\Alpha Alpha 3", "\\SDMMC\\Trovika\\Alpha Alpha 3",
                         "\\SDMMC\\Trovika\\Beta Beta 2", "\\SDMMC\\Trovika\\Gamma Gamma 4"}));

    EXPECT_EQ(manager->SelectMapSetByName("Alpha"), 1);
    EXPECT_EQ(manager->GetMapSetFolder(), "\\CARD\\Trovika\\Alpha") << "the first of that name";
    EXPECT_EQ(manager->SelectMapSetByPath("\\SDMMC\\Trovika\\Beta"), 1);
    EXPECT_EQ(manager->GetMapSetName(), "Beta");
    EXPECT_EQ(manager->GetMapFormatVersion(), 2);
    // A set of another format version is still listed and can be selected.
    EXPECT_NE(manager->GetMapFormatVersion(), MapManager::SupportedMapFormatVersion());
    // Paths must match exactly: another case, a trailing backslash or an unknown folder selects
    // nothing.
    for (const char* path : {"\\SDMMC\\Trovika\\beta", "\\SDMMC\\Trovika\\Beta\\", "\\X"}) {
        EXPECT_EQ(manager->SelectMapSetByPath(path), 0) << path;
    }
    EXPECT_EQ(manager->SelectMapSetByName("NoInf"), 0);
    EXPECT_EQ(manager->GetMapSetFolder(), "\\SDMMC\\Trovika\\Beta") << "the selection stays";
}

TEST_F(MapManagerTest, OpeningRegistersLayersAreasStylesAndTellsTheListeners) {
    CompleteMapSetOptions demo = Set(kDemo, {"eu", "pol"}, {"roads", "poi", "b3d", "turystyczna"});
    ASSERT_TRUE(WriteCompleteMapSet(demo));
    // Accepted as an area folder for its "g" folder, but no area the map knows.
    root_.MakeDir(std::string(kDemo) + "\\xyz\\g");
    auto manager = Make();
    RecordingListener listener;
    // The listener is added twice but told once, so a repeated registration is dropped and a
    // single removal is enough later.
    manager->AddMapSetListener(&listener);
    manager->AddMapSetListener(&listener);
    ASSERT_EQ(manager->SelectMapSetByName("Demo"), 1);

    ASSERT_EQ(manager->LoadMapSet(), 1);
    MapLayerSet* map = manager->GetMapLayerSet();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->LayerCount(), 4);
    for (const char* name : {"roads", "poi", "b3d", "turystyczna"})
        EXPECT_TRUE(map->HasLayer(name));
    EXPECT_TRUE(manager->HasBuildingLayer());
    EXPECT_TRUE(manager->HasTouristLayer());
    EXPECT_FALSE(manager->TracksAvailable());
    EXPECT_TRUE(manager->ParkZonesAvailable());
    ASSERT_EQ(manager->GetMapFolderCount(), 2);
    EXPECT_EQ(manager->GetMapFolderName(0), "eu");
    EXPECT_EQ(manager->GetMapFolderName(1), "pol");
    EXPECT_EQ(manager->GetMapFolderMapName(1), demo.productName);
    EXPECT_EQ(manager->GetMapSetFiles()->Folders(), (std::vector<std::string>{"eu", "pol"}))
        << "the folders are restricted to the map's areas";
    // A single opening loads the files twice here, which is why the suspend test compares with a
    // stored count instead of a fixed number.
    EXPECT_EQ(log_.files.loads, 2);
    EXPECT_EQ(log_.files.blockBudget, 123456);
    EXPECT_TRUE(manager->StyleSetLoaded());
    EXPECT_EQ(manager->GetStyleSet().name, "Day");
    EXPECT_EQ(manager->GetPanelStyles().Count(), 4);
    EXPECT_EQ(manager->GetMaxScale(), demo.zoomMax);
    EXPECT_NE(manager->GetMapData(), nullptr);
    EXPECT_EQ(manager->GetLabelDatabase()->FileCount(), 2);
    // The number after the hash is the position of the area folder in the list checked above, 0
    // for "eu" and 1 for "pol".
    EXPECT_EQ(log_.modelFiles, (std::vector<std::string>{"\\SDMMC\\Trovika\\Demo\\eu\\b3d.dx#0",
                                                         "\\SDMMC\\Trovika\\Demo\\pol\\b3d.dx#1"}));
    EXPECT_EQ(log_.placePoolReloads, 1);
    EXPECT_EQ(listener.opened, (std::vector<std::string>{"Demo"}));
    EXPECT_EQ(listener.layersSeen, 4);

    // The manager leaves a status of 1 in the registry after a successful opening.
    RegKey key("LMachine\\Software\\Velmor\\Trovika");
    uint32_t status = 0;
    EXPECT_TRUE(key.QueryDword("MapStatus", status));
    EXPECT_EQ(status, 1u);

    manager->RemoveMapSetListener(&listener);
    // Opening again with the same selection succeeds, and the removed listener hears nothing of
    // it.
    ASSERT_EQ(manager->LoadMapSet(), 1);
    EXPECT_EQ(listener.opened.size(), 1u);
}

TEST_F(MapManagerTest, ASecondMapSetReplacesTheFirst) {
    ASSERT_TRUE(WriteCompleteMapSet(Set(kDemo, {"eu", "pol"}, {"roads", "poi", "b3d"})));
    CompleteMapSetOptions other = Set(kOther, {"eu", "deu"}, {"roads"});
    // A different largest scale tells whether the style data of the second set replaced that of
    // the first.
    other.zoomMax = 90000;
    ASSERT_TRUE(WriteCompleteMapSet(other));
    {
        // The inner scope ends the manager's life, so the count after it must be back at 0.
        auto manager = Make();
        RecordingListener listener;
        manager->AddMapSetListener(&listener);
        ASSERT_EQ(manager->SelectMapSetByName("Demo"), 1);
        ASSERT_EQ(manager->LoadMapSet(), 1);
        // The track layer does not come from the map set, yet it has to go when the set is
        // replaced.
        ASSERT_EQ(manager->CreateTrackLayer("\\SDMMC\\track.log"), 1);
        EXPECT_EQ(CountedLayer::live, 5) << "three map layers, the kilometre posts, the track";

        ASSERT_EQ(manager->SelectMapSetByName("Other"), 1);
        ASSERT_EQ(manager->LoadMapSet(), 1);
        EXPECT_EQ(listener.opened, (std::vector<std::string>{"Demo", "Other"}));
        EXPECT_EQ(manager->GetMapLayerSet()->LayerCount(), 1);
        EXPECT_FALSE(manager->HasBuildingLayer());
        // Folders are sorted, so in a set of "eu" and "deu" the second one is "eu".
        EXPECT_EQ(manager->GetMapFolderName(1), "eu");
        EXPECT_EQ(manager->GetMaxScale(), 90000);
        EXPECT_EQ(manager->GetTrackLayer(), nullptr);
        // The two left are the "roads" layer and the kilometre-post finder of the second set.
        EXPECT_EQ(CountedLayer::live, 2) << "nothing of the first map set is left";
        EXPECT_EQ(log_.files.closes, 1);
    }
    EXPECT_EQ(CountedLayer::live, 0);
}

// The attribution is the selected map set's own: its "map.inf" says it.
TEST_F(MapManagerTest, GivesTheAttributionOfTheSelectedMapSet) {
    ASSERT_TRUE(WriteCompleteMapSet(Set(kDemo)));
    ASSERT_TRUE(WriteCompleteMapSet(Set(kOther)));
    root_.WriteFile(std::string(kDemo) + "\\map.inf",
                    "[map]\r\nname=Demo\r\ncopyright=\xC2\xA9 OpenStreetMap contributors\r\n");
    auto manager = Make();
    EXPECT_EQ(manager->GetMapSetCopyright(), "") << "no map set selected";
    ASSERT_EQ(manager->SelectMapSetByName("Demo"), 1);
    EXPECT_EQ(manager->GetMapSetCopyright(), "\xC2\xA9 OpenStreetMap contributors");
    ASSERT_EQ(manager->SelectMapSetByName("Other"), 1);
    EXPECT_EQ(manager->GetMapSetCopyright(), "") << "a map.inf without one";
}

// One opening with given settings, GPS state and style files, and what must be in force and stored
// afterwards.
struct StyleCase {
    const char* what;
    int32_t displayMode;
    int32_t gps;
    const char* dayName;    // MapDayGeoset before
    const char* nightName;  // MapNightGeoset before
    bool brokenDay;         // "day.sty" cannot be read
    int result;
    const char* loaded;  // the style set's name
    // Automatic mode stays 2 when the GPS cannot tell, but becomes 1 once the GPS reports night.
    int32_t mode;        // the day/night mode after opening
    const char* dayAfter;
    const char* nightAfter;
};

TEST_F(MapManagerTest, ChoosesTheStyleSetOfTheModeAndFallsBackToOneThatLoads) {
    // A file that is missing and one that cannot be read are treated differently. For a missing
    // name the first style file found is used and the setting stays. For an unreadable one the
    // next file that loads is written to the setting of the current mode, the day name by day and
    // the night name at night.
    const StyleCase cases[] = {
        {"day", 0, 2, "day.sty", "night.sty", false, 1, "Day", 0, "day.sty", "night.sty"},
        {"night", 1, 2, "day.sty", "night.sty", false, 1, "Night", 1, "day.sty", "night.sty"},
        {"a missing day file: the first found, the setting kept", 0, 2, "gone.sty", "", false, 1,
         "Day", 0, "gone.sty", ""},
        {"an unreadable day file: the next that loads is stored", 0, 2, "day.sty", "", true, 1,
         "Night", 0, "night.sty", ""},
        {"an unreadable file at night is stored for the night", 1, 2, "", "day.sty", true, 1,
         "Night", 1, "", "night.sty"},
        {"automatic while the GPS cannot tell", 2, 2, "day.sty", "night.sty", false, 1, "Day", 2,
         "day.sty", "night.sty"},
        {"automatic at night by the GPS", 2, 1, "day.sty", "night.sty", false, 1, "Night", 1,
         "day.sty", "night.sty"},
    };
    for (const StyleCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh device root and settings store for each case, since opening can rewrite the
        // style names and would affect the next case.
        TempDeviceRoot root;
        root.SetProgramPath();
        WritePanelStyleFile(kProgramDir);
        ASSERT_TRUE(WriteCompleteMapSet(Set(kDemo)));
        // The file carries the right name line but no styles, so it is found and then fails to
        // load.
        if (c.brokenDay) root.WriteFile(std::string(kDemo) + "\\day.sty", "StyleName=Day\n");
        SettingsStore settings("\\SDMMC\\Trovika\\trovika.opt", "\\SDMMC\\Trovika\\default.opt");
        settings.SetInt(SettingSection::Map, SettingKey::MapDisplayMode, c.displayMode);
        settings.SetString(SettingSection::Map, SettingKey::MapDayGeoset, c.dayName);
        settings.SetString(SettingSection::Map, SettingKey::MapNightGeoset, c.nightName);
        // The log is shared by all cases, so the GPS state must be set in each.
        log_.gpsDayNight = c.gps;
        MapManager manager(settings, std::make_unique<TestServices>(log_));
        ASSERT_EQ(manager.SelectMapSetByName("Demo"), 1);
        EXPECT_EQ(manager.LoadMapSet(), c.result);
        EXPECT_EQ(manager.GetStyleSet().name, c.loaded);
        EXPECT_EQ(manager.GetDayNightMode(), c.mode);
        EXPECT_EQ(settings.GetString(SettingSection::Map, SettingKey::MapDayGeoset), c.dayAfter);
        EXPECT_EQ(settings.GetString(SettingSection::Map, SettingKey::MapNightGeoset),
                  c.nightAfter);
    }
}

TEST_F(MapManagerTest, FailsWithoutAReadableStyleSetOrPanelStyles) {
    // The text "*.sty" is a marker for this test and not a pattern that gets expanded: the code
    // below then treats both style files alike. Other entries are paths to delete.
    const struct {
        const char* what;
        const char* removeOrBreak;
        bool remove;
    } cases[] = {
        {"no style set file", "*.sty", true},
        {"no style set that loads", "*.sty", false},
        {"no panel styles", "\\SDMMC\\Trovika\\mm.rn", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDeviceRoot root;
        root.SetProgramPath();
        WritePanelStyleFile(kProgramDir);
        ASSERT_TRUE(WriteCompleteMapSet(Set(kDemo)));
        if (std::string(c.removeOrBreak) == "*.sty") {
            for (const char* name : {"\\day.sty", "\\night.sty"}) {
                const std::string path = std::string(kDemo) + name;
                if (c.remove) {
                    DeletePath(path);
                } else {
                    // Promises one style and supplies none, which makes the file unloadable while
                    // it still exists.
                    root.WriteFile(path, "StylesCount=1\n");
                }
            }
        } else {
            DeletePath(c.removeOrBreak);
        }
        SettingsStore settings("\\SDMMC\\Trovika\\trovika.opt", "\\SDMMC\\Trovika\\default.opt");
        MapManager manager(settings, std::make_unique<TestServices>(log_));
        RecordingListener listener;
        manager.AddMapSetListener(&listener);
        ASSERT_EQ(manager.SelectMapSetByName("Demo"), 1);
        // Opening fails as a whole, and no listener hears of a set that is not usable.
        EXPECT_EQ(manager.LoadMapSet(), 0);
        EXPECT_TRUE(listener.opened.empty());
    }
}

TEST_F(MapManagerTest, LoadsAStyleSetPathOnceUntilAnotherIsLoaded) {
    ASSERT_TRUE(WriteCompleteMapSet(Set(kDemo)));
    auto manager = Make();
    manager->SelectMapSetByName("Demo");
    ASSERT_EQ(manager->LoadMapSet(), 1);
    const std::string day = std::string(kDemo) + "\\day.sty";
    EXPECT_EQ(manager->GetLoadedStyleSetPath(), day);
    // The file is spoilt on disk while its contents are in use, so any further reading of it would
    // show as a failure.
    root_.WriteFile(day, "damaged");
    EXPECT_EQ(manager->LoadStyleSet(day), 1) << "not read again";
    // Switching traffic information on leaves the loaded style set in place as well.
    manager->SetTrafficInfo(true);
    EXPECT_EQ(manager->GetStyleSet().name, "Day");
    EXPECT_EQ(manager->LoadStyleSet(std::string(kDemo) + "\\night.sty"), 1);
    // With another path loaded in between, the day file is read again and fails. The night style
    // set stays the loaded one.
    EXPECT_EQ(manager->LoadStyleSet(day), 0);
    EXPECT_EQ(manager->GetLoadedStyleSetPath(), std::string(kDemo) + "\\night.sty");
}

TEST_F(MapManagerTest, KeepsTheMapCentreOnTheMap) {
    ASSERT_TRUE(WriteCompleteMapSet(Set(kDemo)));
    // The test map spans 7 to 8 and 43 to 44 degrees, edges included, so its middle is 7.5, 43.5.
    // The stored centre is tried first, then the GPS position, then the middle; in the last case
    // both stored positions lie off the map.
    const struct {
        const char* what;
        double centreX, centreY, gpsX, gpsY;
        double expectX, expectY;
    } cases[] = {
        {"a centre on the map stays", 7.25, 43.75, 7.5, 43.5, 7.25, 43.75},
        {"a centre on the edge stays", 8.0, 43.0, 7.5, 43.5, 8.0, 43.0},
        {"else the GPS position on the map", 2.0, 48.0, 7.5, 43.25, 7.5, 43.25},
        {"else the middle of the map", 2.0, 48.0, 0.0, 0.0, 7.5, 43.5},
    };
    for (const auto& c : cases) {
        settings_->SetDouble(SettingSection::MapState, SettingKey::MapCenterX, c.centreX);
        settings_->SetDouble(SettingSection::MapState, SettingKey::MapCenterY, c.centreY);
        settings_->SetDouble(SettingSection::Gps, SettingKey::GpsX, c.gpsX);
        settings_->SetDouble(SettingSection::Gps, SettingKey::GpsY, c.gpsY);
        // The centre is checked on opening and the result is written back to the settings, so each
        // case needs its own manager, made after the values are set.
        auto manager = Make();
        manager->SelectMapSetByName("Demo");
        ASSERT_EQ(manager->LoadMapSet(), 1);
        EXPECT_DOUBLE_EQ(settings_->GetDouble(SettingSection::MapState, SettingKey::MapCenterX),
                         c.expectX)
            << c.what;
        EXPECT_DOUBLE_EQ(settings_->GetDouble(SettingSection::MapState, SettingKey::MapCenterY),
                         c.expectY)
            << c.what;
    }
}

// The building flags follow one rule whether the map set was just opened or
// the settings changed since: models only in the 3D view, with building data.
TEST_F(MapManagerTest, BuildingFlagsFollowTheSettingsByOneRule) {
    ASSERT_TRUE(WriteCompleteMapSet(Set(kDemo, {"eu"}, {"roads", "b3d"})));
    ASSERT_TRUE(WriteCompleteMapSet(Set(kOther, {"eu"}, {"roads"})));
    // Level 2 asks for models and level 1 for footprints, and both need the 3D view. Models also
    // need the "b3d" layer, which "Other" lacks: level 2 gives it nothing, not even footprints,
    // while level 1 still works there.
    const struct {
        const char* set;
        const char* view3D;
        const char* buildings;
        bool models;
        bool footprints;
    } cases[] = {
        {"Demo", "1", "2", true, false},  {"Demo", "1", "1", false, true},
        {"Demo", "1", "0", false, false}, {"Demo", "0", "2", false, false},
        {"Demo", "0", "1", false, false}, {"Other", "1", "2", false, false},
        {"Other", "1", "1", false, true}, {"Other", "0", "2", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.set) + " 3D " + c.view3D + " buildings " + c.buildings);
        SetMap(SettingKey::MapView3D, "0");
        SetMap(SettingKey::MapView3DBuildings, "0");
        // The first pass sets the values before opening, the second opens with both at 0 and
        // changes them afterwards. Both must end with the same flags.
        for (bool changedLater : {false, true}) {
            if (!changedLater) {
                SetMap(SettingKey::MapView3D, c.view3D);
                SetMap(SettingKey::MapView3DBuildings, c.buildings);
            }
            auto manager = Make();
            manager->SelectMapSetByName(c.set);
            ASSERT_EQ(manager->LoadMapSet(), 1);
            if (changedLater) {
                SetMap(SettingKey::MapView3D, c.view3D);
                SetMap(SettingKey::MapView3DBuildings, c.buildings);
                // Sent after both values are stored, so the manager sees the new pair together.
                settings_->NotifySectionChanged(SettingSection::Map);
            }
            EXPECT_EQ(manager->GetMapLayerSet()->has3DLandmarks, c.models) << changedLater;
            EXPECT_EQ(manager->GetMapLayerSet()->has3DBuildings, c.footprints) << changedLater;
            // Back to 0, so that the second pass starts with the buildings off.
            SetMap(SettingKey::MapView3D, "0");
            SetMap(SettingKey::MapView3DBuildings, "0");
        }
    }
}

TEST_F(MapManagerTest, FollowsTheMapSettingsOnlyWhileAMapSetIsOpen) {
    ASSERT_TRUE(WriteCompleteMapSet(Set(kDemo)));
    SetMap(SettingKey::MapDayGeoset, "day.sty");
    SetMap(SettingKey::MapNightGeoset, "night.sty");
    auto manager = Make();
    manager->SelectMapSetByName("Demo");
    SetMap(SettingKey::MapShowFavourities, "1");
    // The map set is selected but not open yet, so the change must not reach the favourites.
    settings_->NotifySectionChanged(SettingSection::Map);
    EXPECT_EQ(log_.favouritesShown, -1);

    ASSERT_EQ(manager->LoadMapSet(), 1);
    // A change in another section does not pass the map settings on either.
    settings_->NotifySectionChanged(SettingSection::Gps);
    EXPECT_EQ(log_.favouritesShown, -1);
    SetMap(SettingKey::MapDisplayMode, "1");
    settings_->NotifySectionChanged(SettingSection::Map);
    EXPECT_EQ(log_.favouritesShown, 1);
    EXPECT_EQ(manager->GetDayNightMode(), 1);
    EXPECT_EQ(manager->GetStyleSet().name, "Night");
    SetMap(SettingKey::MapDisplayMode, "2");
    settings_->NotifySectionChanged(SettingSection::Map);
    // Mode 1 was in force and stays. This differs from opening in automatic mode without a GPS
    // answer, where the mode remains 2.
    EXPECT_EQ(manager->GetDayNightMode(), 1) << "the GPS cannot tell";
    // The GPS now reports day, so asking for automatic mode again settles on the day styles.
    log_.gpsDayNight = 0;
    manager->SetDayNightMode(2, true);
    EXPECT_EQ(manager->GetStyleSet().name, "Day");
}

TEST_F(MapManagerTest, AMapSetWithoutAreaFoldersOpensWithoutItsServices) {
    ASSERT_TRUE(WriteCompleteMapSet(Set(kDemo, {}, {"roads"})));
    // Without an "eu" folder the set has no stamp there, so the one in "g" is what gets it listed.
    ASSERT_TRUE(WriteMapSetStamp(std::string(kDemo) + "\\g\\d.g", 0x30000));
    auto manager = Make();
    RecordingListener listener;
    manager->AddMapSetListener(&listener);
    ASSERT_EQ(manager->SelectMapSetByName("Demo"), 1);
    // Opening reports success and the layers exist, but it ends before styles and map data are
    // loaded, so the scale stays at -1 and listeners are not told.
    EXPECT_EQ(manager->LoadMapSet(), 1);
    EXPECT_EQ(manager->GetMapLayerSet()->LayerCount(), 1);
    EXPECT_EQ(manager->GetMapData(), nullptr);
    EXPECT_FALSE(manager->StyleSetLoaded());
    EXPECT_EQ(manager->GetMaxScale(), -1);
    EXPECT_TRUE(listener.opened.empty());
}

class VisibilityLog : public PoiVisibilityListener {
public:
    VisibilityLog(std::vector<std::string>& log, std::string name) : log_(log), name_(name) {}
    void OnPoiVisibility(const PoiVisibilityMap& v) override {
        // Notes the listener's name and the number of categories it got, so the log shows who was
        // told and in which order.
        log_.push_back(name_ + ":" + std::to_string(v.size()));
    }

private:
    std::vector<std::string>& log_;
    std::string name_;
};

TEST_F(MapManagerTest, TellsPoiListenersWhatIsVisibleOnceCategoriesExist) {
    auto manager = Make();
    std::vector<std::string> log;
    VisibilityLog a(log, "a"), b(log, "b");
    manager->AddPoiVisibilityListener(&a);
    // A null listener must do no harm in the broadcasts that follow.
    manager->AddPoiVisibilityListener(nullptr);
    manager->BroadcastPoiVisibility();
    EXPECT_TRUE(log.empty()) << "no categories yet";

    log_.poiCategories = true;
    log_.visibility = {{101, true}, {102, false}};
    // Once categories exist, a new listener is told at once, and it alone: adding b and then a
    // gives one line for each.
    manager->AddPoiVisibilityListener(&b);
    // Unlike map set listeners, these may be registered more than once; the list is now a, b, a.
    manager->AddPoiVisibilityListener(&a);
    EXPECT_EQ(log, (std::vector<std::string>{"b:2", "a:2"}));
    log.clear();
    // Removes the first a, which leaves b, a. Had the last one gone, the broadcast would report a
    // before b.
    manager->RemovePoiVisibilityListener(&a);
    manager->BroadcastPoiVisibility();
    EXPECT_EQ(log, (std::vector<std::string>{"b:2", "a:2"})) << "the first occurrence went";
}

TEST_F(MapManagerTest, SuspendAndResumeReleaseAndTakeUpTheFiles) {
    ASSERT_TRUE(WriteCompleteMapSet(Set(kDemo)));
    ScriptedGeocoder* geocoder = nullptr;
    // The factory is global, so the previous one is kept and put back at the end. It captures the
    // local pointer by reference and therefore must not stay installed after this test.
    GeocoderFactory previous = SetGeocoderFactory([&](const MapFolderSet&, LabelDatabase*) {
        auto g = std::make_unique<ScriptedGeocoder>();
        // The manager owns the geocoder; this pointer serves to read its counters while the
        // manager lives.
        geocoder = g.get();
        return std::unique_ptr<Geocoder>(std::move(g));
    });
    auto manager = Make();
    manager->SelectMapSetByName("Demo");
    ASSERT_EQ(manager->LoadMapSet(), 1);
    ASSERT_NE(geocoder, nullptr);
    const int loads = log_.files.loads;

    manager->Suspend();
    EXPECT_TRUE(manager->IsSuspended());
    EXPECT_EQ(log_.files.closes, 1);
    EXPECT_EQ(geocoder->closes, 1);
    EXPECT_EQ(log_.kmPostLayer->releases, 1);
    manager->Resume();
    EXPECT_FALSE(manager->IsSuspended());
    EXPECT_EQ(log_.files.loads, loads + 1);
    // Indexed once on opening and once on resuming.
    EXPECT_EQ(geocoder->indexings, 2);
    // Resuming alone calls BindLayers: the count is 1 although the finder was also made on
    // opening. The same finder object is kept throughout.
    EXPECT_EQ(log_.kmPostLayer->binds, 1);
    EXPECT_EQ(manager->GetKmPostFinder(), log_.kmPostLayer);
    // Registered with the settings while the map set is open.
    settings_->NotifySectionChanged(SettingSection::Navigation);
    EXPECT_EQ(log_.kmPostLayer->sections, std::vector<int32_t>{SettingSection::Navigation});
    // The manager goes first, so it is finished with its geocoder before the old factory returns.
    manager.reset();
    SetGeocoderFactory(std::move(previous));
}

TEST_F(MapManagerTest, KeepsOneTrackLayerThatHasData) {
    auto manager = Make();
    // An empty file name is refused before any layer is kept. No map set has to be open for track
    // layers.
    EXPECT_EQ(manager->CreateTrackLayer(""), 0);
    log_.trackHasData = false;
    EXPECT_EQ(manager->CreateTrackLayer("\\t.log"), 0);
    EXPECT_EQ(manager->GetTrackLayer(), nullptr);
    log_.trackHasData = true;
    EXPECT_EQ(manager->CreateTrackLayer("\\t.log"), 1);
    // The existing layer stays; it must be destroyed before another can be made.
    EXPECT_EQ(manager->CreateTrackLayer("\\u.log"), 0) << "one exists";
    manager->DestroyTrackLayer();
    EXPECT_EQ(manager->GetTrackLayer(), nullptr);
    // Also shows that the layer refused for having no data was freed.
    EXPECT_EQ(CountedLayer::live, 0);
}

}  // namespace

namespace {

// Without services of its own the manager loads the map set's layer files;
// their containers give the map its bounds.
TEST_F(MapManagerTest, TheLayerFilesOfTheMapSetGiveItsBounds) {
    CompleteMapSetOptions demo = Set(kDemo, {"eu", "pol"}, {"roads", "poi", "b3d"});
    std::vector<BuiltObject> objects;
    ASSERT_TRUE(WriteCompleteMapSet(demo, &objects));
    // The union of the bounds of all written objects is what the map should report. It starts from
    // the first object, so the set must contain at least one.
    Rect hull = objects.front().bounds;
    for (const BuiltObject& o : objects) hull.Union(o.bounds);
    // Both the stored centre and the GPS position lie off the map, so opening has to choose the
    // middle.
    settings_->SetDouble(SettingSection::MapState, SettingKey::MapCenterX, 2.0);
    settings_->SetDouble(SettingSection::MapState, SettingKey::MapCenterY, 48.0);
    settings_->SetDouble(SettingSection::Gps, SettingKey::GpsX, 0.0);
    settings_->SetDouble(SettingSection::Gps, SettingKey::GpsY, 0.0);
    {
        MapManager manager(*settings_);
        ASSERT_EQ(manager.SelectMapSetByName("Demo"), 1);
        ASSERT_EQ(manager.LoadMapSet(), 1);
        // The manager's own services supply this class; the cast would give null for the counting
        // files used elsewhere.
        auto* files = dynamic_cast<MapSetLayerFiles*>(manager.GetMapSetFiles());
        ASSERT_NE(files, nullptr);
        EXPECT_EQ(files->GetLayerFileSet().LayerCount(), 3);
        const RectD& bounds = manager.GetMapLayerSet()->WorldBounds();
        // Object bounds are in hundred-thousandths of a degree, the map's bounds in degrees.
        EXPECT_DOUBLE_EQ(bounds.x0, hull.x0 / 100000.0);
        EXPECT_DOUBLE_EQ(bounds.y0, hull.y0 / 100000.0);
        EXPECT_DOUBLE_EQ(bounds.x1, hull.x1 / 100000.0);
        EXPECT_DOUBLE_EQ(bounds.y1, hull.y1 / 100000.0);
        EXPECT_NEAR(settings_->GetDouble(SettingSection::MapState, SettingKey::MapCenterX),
                    (bounds.x0 + bounds.x1) * 0.5, 1e-6);
        // Suspending lets go of the layer files and resuming opens the same three again.
        manager.Suspend();
        EXPECT_EQ(files->GetLayerFileSet().LayerCount(), 0);
        manager.Resume();
        EXPECT_EQ(files->GetLayerFileSet().LayerCount(), 3);
    }

    // Without a layer list there are no bounds, and the centre stays.
    ASSERT_EQ(DeletePath(std::string(kDemo) + "\\layer_config.ini"), 0);
    // The opening above moved the centre to the middle of the map, so the off-map value is set
    // again.
    settings_->SetDouble(SettingSection::MapState, SettingKey::MapCenterX, 2.0);
    MapManager manager(*settings_);
    ASSERT_EQ(manager.SelectMapSetByName("Demo"), 1);
    // The set still opens. With no bounds to compare against, neither the GPS position nor a
    // middle replaces the centre.
    ASSERT_EQ(manager.LoadMapSet(), 1);
    EXPECT_DOUBLE_EQ(settings_->GetDouble(SettingSection::MapState, SettingKey::MapCenterX), 2.0);
}

}  // namespace
