// The warner over the program's own POI layers: a map's "poi" layer with its
// index "i.idf" and the user POI database, both written by the writers.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/SettingsKeys.h"
#include "base/SettingsStore.h"
#include "mapdata/CoordinateSystem.h"
#include "mapdata/LayerFileSet.h"
#include "mapdata/LayerInfo.h"
#include "mapdata/LayerTable.h"
#include "mapdata/MapFolderSet.h"
#include "mapdata/MapLayerSet.h"
#include "mapdata/ObjectContainer.h"
#include "mapdata/PoiSearch.h"
#include "search/GeosetLayerSource.h"
#include "search/PoiCategories.h"
#include "search/PoiWarner.h"
#include "search/UserPoiLayer.h"
#include "support/TempDeviceRoot.h"
#include "tests/mapdata/FakeMapLayers.h"
#include "tests/mapdata/MapLabels.h"
#include "tools/MapSetBuilder.h"
#include "tools/PoiCategoryWriter.h"
#include "tools/PoiIndexWriter.h"
#include "tools/UserPoiWriter.h"

namespace {

// Feeds fixes at one standing vehicle to a PoiWarner and checks the list its listener last
// received. The fixture writes a map with its index and a user POI database, loads both as layers,
// and hooks a Recorder to a warner made by CameraWarner. A test chooses the sources with
// ApplyShowType, sends fixes, then reads recorder_.last. One test replaces the written map with a
// fake layer to follow label texts, and the last one runs a PoiSearch on a second thread over the
// same layers.
constexpr const char* kPoiWarnerLayersBase = "\\SDMMC\\Trovika\\mini";
constexpr const char* kAddins = "\\SDMMC\\Trovika\\addins";
constexpr int32_t kCamera = 23;
constexpr int32_t kFixed = 1;

// Each call replaces the list, so last holds the newest warnings only, and keeps the old ones if a
// fix brings no call.
struct Recorder : PoiWarningListener {
    std::vector<PoiWarningItem> last;
    void OnPoiWarnings(const std::vector<PoiWarningItem>& items) override { last = items; }
};

// Gives every id a text of its own, such as "text 1" for the category, so the catalogue needs no
// text file.
struct AnyTexts : PoiTextSource {
    std::string GetText(int32_t id) const override { return "text " + std::to_string(id); }
};

// A warner that warns of fixed cameras (1000 m ahead, 800 m to the side).
std::unique_ptr<PoiWarner> CameraWarner(TempDeviceRoot& root, SettingsStore& settings,
                                        std::unique_ptr<PoiCategories>& catalogue,
                                        const AnyTexts& texts) {
    PoiSubcategory cameras;
    cameras.categoryId = kCamera;
    cameras.subcategoryId = kFixed;
    cameras.categoryTextId = 1;
    cameras.subcategoryTextId = 2;
    cameras.visibility = 2;
    // The directory has to exist before the definitions are written into it.
    root.MakeDir("\\app");
    WritePoiDefinitions("\\app\\poi_VIZ.def", {cameras});
    catalogue = std::make_unique<PoiCategories>("\\app\\poi_VIZ.txt", texts);
    auto warner = std::make_unique<PoiWarner>(settings, nullptr);
    // The warner gets a plain pointer while the caller's unique_ptr keeps ownership. The catalogue
    // is set before the warned subcategories are reloaded, and the fixture declares catalogue_
    // ahead of warner_ so that it is destroyed later.
    warner->SetCatalogue(catalogue.get());
    warner->ReloadWarnedSubcategories();
    return warner;
}

// Heading east from the vehicle at (20, 50) in one processed fix.
void FixAtTheVehicle(PoiWarner& warner) { warner.OnFix(20000000, 50000000, 90); }

}  // namespace

// A map whose "poi" layer holds cameras 300 and 700 units east of the
// vehicle (and a petrol station), and user cameras 400 units east and 3000
// units east (beyond 1000 m).
class PoiWarnerWrittenLayersTest : public testing::Test {
protected:
    void SetUp() override {
        MapSetBuilder builder{kPoiWarnerLayersBase};
        builder.AddLayer("b1", 0);
        builder.AddLayer("poi", 1);
        ASSERT_TRUE(builder.WriteArea("pol", 0, 1, GridObjects(10, 1990000, 4990000, 20000, 4, 1)));
        // Set after the "b1" area is written and before the "poi" area, so only the POI records
        // get these columns. The four values of each POI below follow this order: the unnamed
        // column, category, subcategory, brand.
        builder.ContainerOptions().columns = {{"", 5, kColumnGamma, false, {}},
                                              {"id_kategorii_POI", 5, kColumnGamma, false, {}},
                                              {"id_podkategorii_POI", 8, kColumnGamma, false, {}},
                                              {"id_brand", 4, kColumnGamma, false, {}}};
        // Positions are in 1/100000 degree, so 2000300 is 20.003 degrees, 300 units east of the
        // vehicle. The petrol station, at 200 units, is nearer than both cameras and would head
        // the list if categories were not told apart.
        const std::vector<WrittenObject> pois = {
            {{1, kCamera, kFixed, 3}, {1, {{2000300, 5000000}}, {}}},
            {{1, kCamera, kFixed, 0}, {1, {{2000700, 5000020}}, {}}},
            {{1, 5, 2, 1}, {1, {{2000200, 5000000}}, {}}},
        };
        ASSERT_TRUE(builder.WriteArea("pol", 1, 1, pois));
        ASSERT_TRUE(builder.WriteLayerConfig());
        std::vector<PoiIndexRecord> index;
        for (const BuiltObject& o : builder.Objects()) {
            if (o.layer == 1) {
                // The petrol station was written last, so the last object gets category 5 and the
                // other two kCamera. This relies on the builder listing its objects in the order
                // they were written; a POI added after it would need a change here.
                index.push_back({uint32_t(o.id), o.bounds.x0, o.bounds.y0,
                                 int32_t(o.id == builder.Objects().back().id ? 5 : kCamera), 0,
                                 "x"});
            }
        }
        WritePoiIndex(std::string(kPoiWarnerLayersBase) + "\\pol\\i.idf", index);
        ASSERT_EQ(folders_.Scan(kPoiWarnerLayersBase), 1);
        files_ = std::make_unique<LayerFileSet>(folders_);
        ASSERT_EQ(files_->Load(), 0);
        map_ = std::make_unique<MapLayerSet>(new fake::BoundedUnits({19, 49, 21, 51}));
        auto* table = new LayerTable();
        // The names go in the same order as the layers added below: "b1" with layer 0, "poi" with
        // layer 1.
        for (const char* name : {"b1", "poi"}) {
            auto info = std::make_unique<LayerInfo>();
            info->name = name;
            table->Add(std::move(info));
        }
        map_->SetLayerTable(table);
        map_->AddLayer(new GeosetLayerSource("0", *files_));
        map_->AddLayer(new PoiIndexLayer("1", *files_));

        root_.MakeDir(kAddins);
        // User POIs are given in degrees: 20.004 is 400 map units east, about 286 m, and 20.03 is
        // 3000 units, about 2147 m. The 6 and the "70" of the first row come back as the warning's
        // iconId and infoNumber.
        ASSERT_EQ(WriteUserPoiDatabase(kAddins, "poi",
                                       {{20.004, 50.0, kCamera, kFixed, 6, "Radar", "", "70"},
                                        {20.03, 50.0, kCamera, kFixed, 0, "Far", "", ""}}),
                  0);
        users_ = std::make_unique<UserPoiLayer>(false, kAddins, "poi");
        ASSERT_TRUE(users_->HasData());
        warner_ = CameraWarner(root_, settings_, catalogue_, texts_);
        warner_->AddListener(&recorder_);
    }

    // Declared first, so the device root exists before settings_ is given its paths and outlives
    // all other members.
    TempDeviceRoot root_;
    SettingsStore settings_{"\\trovika.opt", "\\default.opt"};
    AnyTexts texts_;
    std::unique_ptr<PoiCategories> catalogue_;
    std::unique_ptr<PoiWarner> warner_;
    Recorder recorder_;
    // The order folders_, files_, map_ matters: each is built from the one before it, and
    // destruction runs the other way, so the layers go before their files.
    MapFolderSet folders_;
    std::unique_ptr<LayerFileSet> files_;
    std::unique_ptr<MapLayerSet> map_;
    std::unique_ptr<UserPoiLayer> users_;
};

TEST_F(PoiWarnerWrittenLayersTest, WarnsOfTheMapsAndTheUsersCamerasAsTheShowTypeSays) {
    struct Case {
        const char* showType;
        std::vector<std::string> found;  // "map" or the user POI's name, by distance
    };
    // By distance the cameras are the map's at 215 m, Radar at 286 m and the map's second at about
    // 501 m, hence Radar in the middle for "0". "1" leaves only the map's, "2" only the user's.
    const Case cases[] = {{"0", {"map", "Radar", "map"}}, {"1", {"map", "map"}}, {"2", {"Radar"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.showType);
        settings_.SetString(SettingSection::PoiVizCategory, SettingKey::PoiShowType, c.showType);
        // Comes after the setting is stored, so that this case's show type is the one applied.
        warner_->ApplyShowType(map_.get(), nullptr, users_.get());
        for (int i = 0; i < 6; ++i) FixAtTheVehicle(*warner_);
        std::vector<std::string> found;
        for (const PoiWarningItem& item : recorder_.last) {
            // The map's POIs arrive without a name here because ApplyShowType got no label
            // database.
            found.push_back(item.name.empty() ? "map" : item.name);
            if (item.name == "Radar") {
                EXPECT_EQ(item.iconId, 6);
                EXPECT_EQ(item.infoNumber, 70);
                EXPECT_NEAR(item.x, 20.004, 1e-9);
            }
        }
        EXPECT_EQ(found, c.found);
    }
    // The map's cameras by the distance in metres (300 units at 50 degrees
    // north are 215 m).
    settings_.SetString(SettingSection::PoiVizCategory, SettingKey::PoiShowType, "1");
    warner_->ApplyShowType(map_.get(), nullptr, users_.get());
    for (int i = 0; i < 6; ++i) FixAtTheVehicle(*warner_);
    ASSERT_EQ(recorder_.last.size(), 2u);
    // 300 units times 1.1131949 m, the length of 1/100000 degree at the equator, times the cosine
    // of 50 degrees gives 214.66 m.
    EXPECT_NEAR(recorder_.last[0].distance, 300 * 1.1131949 * 0.6427876, 0.5);
    // The icon of a map POI is 1000 plus its brand: brand 3 gives 1003, and brand 0 of the farther
    // camera gives 1000.
    EXPECT_EQ(recorder_.last[0].iconId, 1003);
    EXPECT_EQ(recorder_.last[1].iconId, 1000);
}

// The map layer's short name and information are labels of the map.
TEST(PoiWarnerLayersTest, MapPoisAreNamedByTheirLabels) {
    MapLabels labels;
    const int name = labels.Label("Fotoradar");
    const int info = labels.Label("90");
    auto* pois = fake::NewMapPoiLayer();
    fake::Object camera;
    camera.id = 77;
    camera.kind = 1;
    camera.points = {2000300, 5000000};
    camera.ints = {
        {fake::kPoiCategory, kCamera}, {fake::kPoiSubcategory, kFixed}, {fake::kPoiBrand, 4}};
    pois->Add(camera);
    // Both labels are added before the database is opened, and their oids are taken afterwards.
    // They go into pois->objects[0], the layer's own object, since camera has already been added.
    LabelDatabase& db = labels.Open();
    pois->objects[0].longs = {{fake::kPoiShortName, labels.LabelOid(name)},
                              {6, labels.LabelOid(info)}};  // "id_informacje"
    auto map = fake::MakeMap({19, 49, 21, 51}, {{"poi", pois}});

    SettingsStore settings("\\trovika.opt", "\\default.opt");
    AnyTexts texts;
    std::unique_ptr<PoiCategories> catalogue;
    auto warner = CameraWarner(labels.Root(), settings, catalogue, texts);
    Recorder recorder;
    warner->AddListener(&recorder);
    // With the label database passed in, the oids become texts: the short name as it stands and
    // "90" as the number 90. There are no user POIs, so the one camera is the whole list.
    warner->ApplyShowType(map.get(), &db, nullptr);
    FixAtTheVehicle(*warner);
    ASSERT_EQ(recorder.last.size(), 1u);
    EXPECT_EQ(recorder.last[0].name, "Fotoradar");
    EXPECT_EQ(recorder.last[0].infoNumber, 90);
    EXPECT_EQ(recorder.last[0].iconId, 1004);
    EXPECT_EQ(recorder.last[0].objectId, 77u);
}

// The POI search dialog searches the same layers on its own thread while the
// warner queries them on the UI thread; each holds a layer's lock while it
// reads that layer's objects, so both keep finding what they found first.
TEST_F(PoiWarnerWrittenLayersTest, WarnerAndASearchThreadShareTheLayers) {
    // No show type is set in this test; the three warnings expected at the end are those of type
    // "0", from the map and the user together.
    warner_->ApplyShowType(map_.get(), nullptr, users_.get());

    constexpr int kRounds = 100;
    // Written by the worker, which reports through these atomics; the expectations are checked on
    // the main thread after the join.
    std::atomic<bool> workerAgreed{true};
    std::atomic<int> searches{0};
    std::thread worker([&] {
        PoiSearch search(nullptr, map_.get(), users_.get());
        // -1 marks that no search has run yet, as 0 is a possible count.
        int first = -1;
        for (int i = 0; i < kRounds; ++i) {
            const int n = search.SearchNear(20.0, 50.0, kCamera, 0, "", 10);
            if (first < 0) first = n;
            // The map holds only two cameras, so a count of 3 or more also proves that user POIs
            // were found.
            if (n != first || n < 3) workerAgreed = false;
            ++searches;
        }
    });
    std::vector<uint64_t> first;
    bool mainAgreed = true;
    for (int i = 0; i < kRounds; ++i) {
        for (int fix = 0; fix < 6; ++fix) FixAtTheVehicle(*warner_);
        std::vector<uint64_t> ids;
        for (const PoiWarningItem& item : recorder_.last) ids.push_back(item.objectId);
        if (i == 0) first = ids;
        // Compares the ids in order, so a changed sequence counts as a difference just like a
        // missing POI.
        if (ids != first) mainAgreed = false;
    }
    // The worker uses map_ and users_, so it must end before the fixture is destroyed. No ASSERT
    // may stand between its start and this line: returning early would destroy a joinable thread
    // and terminate the program.
    worker.join();
    EXPECT_EQ(searches.load(), kRounds);
    EXPECT_TRUE(workerAgreed);
    EXPECT_TRUE(mainAgreed);
    // Two map cameras and Radar, with the far one out of range; this rules out that the rounds
    // merely agreed on an empty list.
    EXPECT_EQ(first.size(), 3u);
}
