// The warner over the program's own POI layers: a map's "poi" layer with its
// index "i.idf" and the user POI database, both written by the writers.

#include <gtest/gtest.h>

#include <memory>
#include <string>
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

constexpr const char* kBase = "\\SDMMC\\Trovika\\mini";
constexpr const char* kAddins = "\\SDMMC\\Trovika\\addins";
constexpr int32_t kCamera = 23;
constexpr int32_t kFixed = 1;

struct Recorder : PoiWarningListener {
    std::vector<PoiWarningItem> last;
    void OnPoiWarnings(const std::vector<PoiWarningItem>& items) override { last = items; }
};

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
    root.MakeDir("\\app");
    WritePoiDefinitions("\\app\\poi_VIZ.def", {cameras});
    catalogue = std::make_unique<PoiCategories>("\\app\\poi_VIZ.txt", texts);
    auto warner = std::make_unique<PoiWarner>(settings, nullptr);
    warner->SetCatalogue(catalogue.get());
    warner->ReloadWarnedSubcategories();
    return warner;
}

// Heading east from the vehicle at (20, 50) in one processed fix.
void FixAtTheVehicle(PoiWarner& warner) { warner.OnFix(20000000, 50000000, 90); }

}  // namespace

// Map cameras 300 and 700 units east of the vehicle (and a petrol station),
// user cameras 400 units east and 3000 units east (beyond 1000 m).
TEST(PoiWarnerLayersTest, WarnsOfTheMapsAndTheUsersCamerasAsTheShowTypeSays) {
    TempDeviceRoot root;
    MapSetBuilder builder{kBase};
    builder.AddLayer("b1", 0);
    builder.AddLayer("poi", 1);
    ASSERT_TRUE(builder.WriteArea("pol", 0, 1, GridObjects(10, 1990000, 4990000, 20000, 4, 1)));
    builder.ContainerOptions().columns = {{"", 5, kColumnGamma, false, {}},
                                          {"id_kategorii_POI", 5, kColumnGamma, false, {}},
                                          {"id_podkategorii_POI", 8, kColumnGamma, false, {}},
                                          {"id_brand", 4, kColumnGamma, false, {}}};
    const std::vector<WrittenObject> pois = {
        {{1, kCamera, kFixed, 3}, {1, {{2000300, 5000000}}, {}}},
        {{1, kCamera, kFixed, 0}, {1, {{2000700, 5000020}}, {}}},
        {{1, 5, 2, 1}, {1, {{2000200, 5000000}}, {}}},
    };
    ASSERT_TRUE(builder.WriteArea("pol", 1, 1, pois));
    ASSERT_TRUE(builder.WriteLayerConfig());
    std::vector<PoiIndexRecord> index;
    for (const BuiltObject& o : builder.Objects()) {
        if (o.layer == 1) index.push_back({uint32_t(o.id), o.bounds.x0, o.bounds.y0, 0, 0, "x"});
    }
    WritePoiIndex(std::string(kBase) + "\\pol\\i.idf", index);
    MapFolderSet folders;
    ASSERT_EQ(folders.Scan(kBase), 1);
    LayerFileSet files(folders);
    ASSERT_EQ(files.Load(), 0);
    MapLayerSet map(new UnitCoordinateSystem(100000));
    auto* table = new LayerTable();
    for (const char* name : {"b1", "poi"}) {
        auto info = std::make_unique<LayerInfo>();
        info->name = name;
        table->Add(std::move(info));
    }
    map.SetLayerTable(table);
    map.AddLayer(new GeosetLayerSource("0", files));
    map.AddLayer(new PoiIndexLayer("1", files));

    root.MakeDir(kAddins);
    ASSERT_EQ(WriteUserPoiDatabase(kAddins, "poi",
                                   {{20.004, 50.0, kCamera, kFixed, 6, "Radar", "", "70"},
                                    {20.03, 50.0, kCamera, kFixed, 0, "Far", "", ""}}),
              0);
    UserPoiLayer users(false, kAddins, "poi");
    ASSERT_TRUE(users.HasData());

    SettingsStore settings("\\trovika.opt", "\\default.opt");
    AnyTexts texts;
    std::unique_ptr<PoiCategories> catalogue;
    auto warner = CameraWarner(root, settings, catalogue, texts);
    Recorder recorder;
    warner->AddListener(&recorder);

    struct Case {
        const char* showType;
        std::vector<std::string> found;  // "map" or the user POI's name, by distance
    };
    const Case cases[] = {{"0", {"map", "Radar", "map"}}, {"1", {"map", "map"}}, {"2", {"Radar"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.showType);
        settings.SetString(SettingSection::PoiVizCategory, SettingKey::PoiShowType, c.showType);
        warner->ApplyShowType(&map, nullptr, &users);
        for (int i = 0; i < 6; ++i) FixAtTheVehicle(*warner);
        std::vector<std::string> found;
        for (const PoiWarningItem& item : recorder.last) {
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
    settings.SetString(SettingSection::PoiVizCategory, SettingKey::PoiShowType, "1");
    warner->ApplyShowType(&map, nullptr, &users);
    for (int i = 0; i < 6; ++i) FixAtTheVehicle(*warner);
    ASSERT_EQ(recorder.last.size(), 2u);
    EXPECT_NEAR(recorder.last[0].distance, 300 * 1.1131949 * 0.6427876, 0.5);
    EXPECT_EQ(recorder.last[0].iconId, 1003);
    EXPECT_EQ(recorder.last[1].iconId, 1000);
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
    warner->ApplyShowType(map.get(), &db, nullptr);
    FixAtTheVehicle(*warner);
    ASSERT_EQ(recorder.last.size(), 1u);
    EXPECT_EQ(recorder.last[0].name, "Fotoradar");
    EXPECT_EQ(recorder.last[0].infoNumber, 90);
    EXPECT_EQ(recorder.last[0].iconId, 1004);
    EXPECT_EQ(recorder.last[0].objectId, 77u);
}
