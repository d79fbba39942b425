// The POI search over the map compiled from the shared Monaco extract, as a
// person would use it from the go-to menu: the commonest kind of POI of the
// map around a fixed position comes back nearest first with its distance
// texts, a part of a name narrows the list, and DirectGoto on a row makes
// that POI the destination. Skipped when the extract is absent.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "dialogs/MultiPoiDlg.h"
#include "dialogs/PoiMainDlg.h"
#include "mapdata/LabelDatabase.h"
#include "mapdata/MapLayerSet.h"
#include "mapdata/OpenMapSet.h"
#include "mapdata/PoiInfo.h"
#include "mapdata/PoiSearch.h"
#include "search/GeosetLayerSource.h"
#include "support/CachedOsmMap.h"
#include "support/SharedData.h"
#include "tests/dialogs/PoiFixture.h"
#include "tools/OsmMapCompiler.h"
#include "tools/OsmPoiClasses.h"
#include "ui/PlaceRows.h"

namespace {

constexpr char kSet[] = "\\maps\\monaco";
constexpr char kOsmDefinitions[] = "\\SDMMC\\Trovika\\osm\\poi_VIZ.def";
// The Place du Casino, in millionths of a degree.
constexpr int32_t kX = 7427500;
constexpr int32_t kY = 43739400;

class SkinTexts : public PoiTextSource {
public:
    explicit SkinTexts(SkinManager& skin) : skin_(skin) {}
    std::string GetText(int32_t id) const override { return skin_.GetText(id); }

private:
    SkinManager& skin_;
};

// "999 m" or "1.2 km" back in metres (tenths of a km as 100 m).
int32_t Metres(const std::string& text) {
    const size_t dot = text.find('.');
    if (text.ends_with(" km") && dot != std::string::npos)
        return std::stoi(text.substr(0, dot)) * 1000 + std::stoi(text.substr(dot + 1, 1)) * 100;
    return text.ends_with(" m") ? std::stoi(text) : -1;
}

std::string Lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

class PoiMonacoTest : public PoiDialogTest {
protected:
    void SetUp() override {
        if (MonacoExtract().empty()) GTEST_SKIP() << "no data/monaco.osm.pbf in the sources";
        kit.Root().MakeDir("\\maps");
        OsmCompileOptions options;
        options.input = MonacoExtract();
        options.target = kit.Root().HostPath(kSet);
        std::string error;
        ASSERT_TRUE(CompileOsmMapCached(options, nullptr, error)) << error;
        files.GetFolderSet().Scan(kSet);
        files.SetCacheBudgets(1 << 22, 1 << 22);
        ASSERT_EQ(files.Load(), 0);
        map = OpenMapSet(files, {});
        ASSERT_NE(map, nullptr);
        labels = std::make_unique<LabelDatabase>(kSet, files.GetFolderSet().Folders());
        labels->Load();
        // The catalogue the demo device ships, named in the kit's language.
        kit.Root().MakeDir("\\SDMMC\\Trovika\\osm");
        WritePoiDefinitions(kOsmDefinitions, OsmPoiDefinitions());
        osmCatalogue = std::make_unique<PoiCategories>("\\SDMMC\\Trovika\\osm\\poi_VIZ.txt",
                                                       skinTexts);
        ASSERT_GT(osmCatalogue->GetCategoryCount(), 0);
        poi.categories = osmCatalogue.get();
        poi.labels = labels.get();
        poi.mapLayers = map.get();
        poi.gpsPosition = [](int32_t& x, int32_t& y) {
            x = kX;
            y = kY;
        };
        settings.SetInt(SettingSection::PoiVizCategory, SettingKey::PoiShowType, 1);
    }

    // The category with the most POIs in the map.
    int32_t CommonestCategory() {
        PoiSearch search(labels.get(), map.get(), nullptr);
        int32_t best = -1, bestCount = 0;
        for (int i = 0; i < osmCatalogue->GetCategoryCount(); ++i) {
            const int32_t id = osmCatalogue->GetCategoryAt(i)->id;
            const int n = search.SearchNear(kX * 1e-6, kY * 1e-6, id, 0, "", 100000);
            if (n > bestCount) {
                best = id;
                bestCount = n;
            }
        }
        return best;
    }
    // Name and distance text of every row of the list on top.
    std::vector<std::pair<std::string, std::string>> Rows() {
        std::vector<std::pair<std::string, std::string>> rows;
        auto* list = dynamic_cast<MultiPoiDlg*>(ui.TopDialog());
        if (list == nullptr) return rows;
        for (ListRow* row : list->Rows()->Rows()) {
            auto* r = static_cast<PoiRow*>(row);
            rows.emplace_back(r->Name()->Text(), r->Distance()->Text());
        }
        return rows;
    }

    SkinTexts skinTexts{kit.Skin()};
    std::unique_ptr<PoiCategories> osmCatalogue;
    SearchMapSetFiles files;
    std::unique_ptr<MapLayerSet> map;
    std::unique_ptr<LabelDatabase> labels;
    PoiDialogServices poi;
};

TEST_F(PoiMonacoTest, TheNearestOfTheCommonestKindNarrowedByNameAndNavigatedTo) {
    const int32_t category = CommonestCategory();
    ASSERT_GT(category, 0);
    settings.SetInt(SettingSection::LastPoi, SettingKey::PoiCategory, category);
    std::vector<std::pair<std::string, std::string>> all, named;
    std::string fragment;
    ScriptTextEntry();
    poi.destination = services;
    poi.enterPoiName = [&fragment](std::string& text) {
        text = fragment;
        return 0;
    };
    {
        PoiMainDlg search(poi);
        search.SetAltListLayout(true);
        std::string shownCategory;
        ui.Then([&](UiHarness&) { shownCategory = FindNamed(&search, "cat")->Text(); });
        Tap("OK");
        AwaitResults(search);
        ui.Then([&](UiHarness&) {
            all = Rows();
            // The name of the farthest listed POI, in lower case: a name
            // of the map that few share, matched in any case (not a
            // nameless POI's kind).
            for (const auto& row : all)
                if (row.first.size() >= 4 && !osmCatalogue->FindSubcategoryByName(row.first))
                    fragment = Lower(row.first);
        });
        Tap("Back").Tap("name").Tap("OK");
        AwaitResults(search);
        ui.Then([&](UiHarness&) { named = Rows(); });
        TapRow(0, "List1").Tap("DirectGoto");
        EXPECT_EQ(RunToEnd(search), 3);
        EXPECT_EQ(shownCategory, osmCatalogue->FindCategory(category)->name);
    }
    ASSERT_FALSE(all.empty());
    EXPECT_LE(all.size(), 25u);
    int32_t previous = 0;
    for (const auto& [name, distance] : all) {
        SCOPED_TRACE(name + " " + distance);
        const int32_t metres = Metres(distance);
        ASSERT_GE(metres, 0) << "a distance text of the list's form";
        EXPECT_GE(metres, previous) << "nearest first";
        previous = metres;
    }
    EXPECT_LT(Metres(all.front().second), 1000) << "Monaco is small";

    ASSERT_FALSE(named.empty());
    EXPECT_LT(named.size(), all.size());
    for (const auto& row : named)
        EXPECT_NE(Lower(row.first).find(Lower(fragment)), std::string::npos) << row.first;
    EXPECT_EQ(settings.GetString(SettingSection::LastPoi, SettingKey::PoiName), fragment);

    ASSERT_TRUE(route.destination);
    EXPECT_EQ(route.destination->kind, kLocationPoi);
    EXPECT_EQ(route.destination->name, named.front().first);
    EXPECT_EQ(route.log.back(), "request 0");
}

// Many POIs of the extract have no name (three of the first four fuel
// stations): their rows, and the places taken from them, say their kind.
TEST_F(PoiMonacoTest, ANamelessPoiIsShownByItsKindsName) {
    PoiSearch search(labels.get(), map.get(), nullptr);
    int nameless = 0;
    for (int i = 0; i < osmCatalogue->GetCategoryCount(); ++i) {
        search.SearchNear(kX * 1e-6, kY * 1e-6, osmCatalogue->GetCategoryAt(i)->id, 0, "", 100);
        for (size_t r = 0; r < search.Results().size(); ++r) {
            const PoiInfo& found = *search.Results()[r];
            std::string own;
            found.GetShortName(own);
            const ListEntry row = MultiPoiDlg::RowOf(int(r), found, osmCatalogue.get());
            const ListEntry title = MultiPoiDlg::DetailsOf(found, osmCatalogue.get())[0];
            if (!own.empty()) continue;
            ++nameless;
            SCOPED_TRACE(nameless);
            const PoiSubcategory* kind = osmCatalogue->FindSubcategory(found.subcategory);
            ASSERT_NE(kind, nullptr);
            EXPECT_EQ(row[1], kind->subcategoryName);
            EXPECT_EQ(title[0], kind->subcategoryName);
        }
    }
    EXPECT_GT(nameless, 0) << "the extract has nameless POIs";
}

}  // namespace
