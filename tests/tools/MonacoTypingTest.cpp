// Typing real Monaco street names into the search controller over the
// address search compiled from the shared OpenStreetMap extract (skipped
// when the extract is absent).
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "mapdata/GeocoderAddressDatabase.h"
#include "mapdata/LabelDatabase.h"
#include "mapdata/MapFolderSet.h"
#include "search/AddressRelocation.h"
#include "search/FileGeocoder.h"
#include "search/History.h"
#include "search/SearchController.h"
#include "search/SearchProviders.h"
#include "support/CachedOsmMap.h"
#include "support/SharedData.h"
#include "support/TempDeviceRoot.h"
#include "tools/OsmMapCompiler.h"

namespace {

constexpr char kSet[] = "\\maps\\monaco";

// Types text one character at a time; at every step the best match still
// holds the typed word beginnings, the count never grows, and the next
// character typed was among the characters offered.
void TypeChecked(SearchController& controller, const std::string& text) {
    uint16_t lastCount = 0xFFFF;
    for (size_t i = 0; i < text.size(); ++i) {
        SCOPED_TRACE(text.substr(0, i + 1));
        const std::vector<uint32_t> offered = controller.NextChars();
        if (i > 0 && !controller.Text().empty()) {
            EXPECT_NE(std::find(offered.begin(), offered.end(), static_cast<uint8_t>(text[i])),
                      offered.end());
        }
        controller.AppendText(text.substr(i, 1));
        EXPECT_GE(controller.Count(), 1);
        EXPECT_LE(controller.Count(), lastCount);
        lastCount = controller.Count();
        EXPECT_NE(controller.GetCurrentResult().subId, 0);
    }
}

TEST(MonacoTyping, StreetsTypedLetterByLetterAndRememberedFirst) {
    if (MonacoExtract().empty()) GTEST_SKIP() << "no data/monaco.osm.pbf in the sources";
    TempDeviceRoot root;
    root.MakeDir("\\maps");
    OsmCompileOptions options;
    options.input = MonacoExtract();
    options.target = root.HostPath(kSet);
    std::string error;
    ASSERT_TRUE(CompileOsmMapCached(options, nullptr, error)) << error;
    MapFolderSet folders;
    ASSERT_GT(folders.Scan(kSet), 0);
    LabelDatabase labels(kSet, folders.Folders());
    labels.Load();
    GeocoderAddressDatabase db(std::make_unique<FileGeocoder>(folders, &labels));
    AddressResultResolver resolver(db);
    HistoryPool pool;
    pool.SetResolver(&resolver);
    AddressSearchProvider address(db);
    CompositeSearchProvider composite;
    composite.Add(pool);
    composite.Add(address);
    SearchController controller(composite);
    controller.SetCollectNextChars(true);
    SearchResult country;
    country.type = kResultCountry;
    country.areaId = db.GetCurrentArea();
    controller.SetFromResult(country);

    TypeChecked(controller, "MONTE C");
    ASSERT_EQ(controller.GetCurrentResult().name, "Monte-Carlo");
    controller.SetFromResult(controller.Commit());

    TypeChecked(controller, "BOULEVARD DES MOULINS");
    EXPECT_EQ(controller.GetCurrentResult().name, "Boulevard des Moulins");
    EXPECT_EQ(controller.Count(), 1);
    for (int i = 0; i < 12; ++i) controller.Backspace();
    EXPECT_EQ(controller.Text(), "BOULEVARD");
    EXPECT_GT(controller.Count(), 1);
    const std::vector<SearchResult> all = controller.SearchAll();
    EXPECT_EQ(all.size(), controller.Count());
    EXPECT_NE(std::find_if(all.begin(), all.end(),
                           [](const SearchResult& r) { return r.name == "Boulevard des Moulins"; }),
              all.end());

    // The address search alone offers another boulevard first; once chosen,
    // the remembered one comes first.
    controller.SetMode(kResultStreet);
    controller.AppendText("BOULEVARD");
    const std::string before = controller.GetCurrentResult().name;
    ASSERT_NE(before, "Boulevard des Moulins");
    controller.SetMode(kResultStreet);
    controller.AppendText("BOULEVARD DES MOULINS");
    controller.Commit();
    controller.SetMode(kResultStreet);
    controller.AppendText("BOULEVARD");
    EXPECT_EQ(controller.GetCurrentResult().name, "Boulevard des Moulins");

    // The letter filter over the address search: exactly the letters that
    // begin a word after "BOULEVARD " in some street of Monte-Carlo.
    SearchSession session(26, address);
    session.SetAlphabet("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    const SearchResult town = controller.Slot(kResultTown);
    const std::vector<bool> bits = session.Filter("BOULEVARD ", &town);
    for (int i = 0; i < 26; ++i) {
        std::vector<SearchResult> results;
        uint16_t count = 0;
        address.Search(results, "BOULEVARD " + std::string(1, static_cast<char>('A' + i)), &town,
                       count, nullptr, -1);
        EXPECT_EQ(bits[i], !results.empty()) << static_cast<char>('A' + i);
    }
    EXPECT_TRUE(bits['D' - 'A']);
}

}  // namespace
