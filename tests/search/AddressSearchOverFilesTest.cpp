// The address search, the histories and the controller over geocoder files
// written by the writer, as the keyboard drives them.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "mapdata/GeocoderAddressDatabase.h"
#include "search/AddressRelocation.h"
#include "search/GeocoderFixture.h"
#include "search/History.h"
#include "search/SearchController.h"
#include "search/SearchProviders.h"

namespace {

// Area 1: Monaco (kind 8) with five streets, Monte Carlo and Menton (kind
// 7). A later edition puts Beausoleil first, which moves every record, and
// drops the street Rue Basse.
GeocoderSource Edition(bool later) {
    GeocoderSource s;
    GeoWriterArea area;
    area.id = 1;
    area.separators = " -";
    if (later)
        area.towns.push_back(
            {"Beausoleil", 742000, 4374400, -1, 7, 0, {{"Rue A", 742000, 4374400, 0, {}}}});
    GeoWriterTown monaco{"Monaco", 742400, 4373800, -1, 8, 0, {}};
    monaco.streets.push_back({"Boulevard des Moulins", 742510, 4374020, 0, {}});
    monaco.streets.push_back({"Boulevard Albert 1er", 742300, 4373500, 0, {}});
    monaco.streets.push_back(
        {"Rue Grimaldi", 742000, 4373100, 0, {{"1", 742001, 4373101}, {"12", 742012, 4373112}}});
    monaco.streets.push_back({"Rue Princesse Caroline", 742100, 4373200, 0, {}});
    if (!later) monaco.streets.push_back({"Rue Basse", 742300, 4373000, 0, {}});
    area.towns.push_back(monaco);
    area.towns.push_back({"Monte Carlo", 742700, 4374300, -1, 7, 0, {}});
    area.towns.push_back({"Menton", 750000, 4377500, -1, 7, 0, {}});
    s.areas.push_back(area);
    return s;
}

// One opened edition: the address database over the written files.
struct AddressSet {
    MapFolderSet folders;
    std::unique_ptr<LabelDatabase> labels;
    std::unique_ptr<GeocoderAddressDatabase> db;

    explicit AddressSet(const TempDeviceRoot& root, bool later) {
        WriteGeoFolder(root, "mco", Edition(later));
        folders.Scan(kGeoSetBase);
        folders.SetFolders({"mco"});
        labels = std::make_unique<LabelDatabase>(kGeoSetBase, std::vector<std::string>{"mco"});
        labels->Load();
        db = std::make_unique<GeocoderAddressDatabase>(
            std::make_unique<FileGeocoder>(folders, labels.get()));
    }
};

SearchResult Country() {
    SearchResult c;
    c.type = kResultCountry;
    c.areaId = 1;
    return c;
}

std::string Letters(std::vector<uint32_t> next) {
    std::sort(next.begin(), next.end());
    return std::string(next.begin(), next.end());
}

std::vector<std::string> Names(const std::vector<SearchResult>& results) {
    std::vector<std::string> names;
    for (const SearchResult& r : results) names.push_back(r.name);
    return names;
}

SearchResult Find(SearchProvider& provider, const std::string& text, const SearchResult& context) {
    std::vector<SearchResult> results;
    uint16_t count = 0;
    provider.Search(results, text, &context, count, nullptr, 1);
    return results.empty() ? SearchResult() : results[0];
}

TEST(AddressSearchOverFiles, TypingAStreetLetterByLetter) {
    TempDeviceRoot root;
    AddressSet set(root, false);
    AddressSearchProvider address(*set.db);
    SearchController controller(address);
    controller.SetCollectNextChars(true);
    controller.SetFromResult(Country());
    controller.AppendText("MONA");
    ASSERT_EQ(controller.GetCurrentResult().name, "Monaco");
    EXPECT_EQ(controller.GetCurrentResult().extra, 8);
    EXPECT_NEAR(controller.GetCurrentResult().x, 7.424, 1e-9);
    controller.SetFromResult(controller.Commit());
    ASSERT_EQ(controller.Mode(), kResultStreet);

    const struct {
        const char* typed;
        const char* best;
        uint16_t count;
        const char* next;
    } steps[] = {
        {"R", "Rue Grimaldi", 3, "U"},
        {"U", "Rue Grimaldi", 3, "E"},
        {"E", "Rue Grimaldi", 3, " "},
        {" ", "Rue Grimaldi", 3, "BGP"},
        {"G", "Rue Grimaldi", 1, "R"},
        {"R", "Rue Grimaldi", 1, "I"},
        {"X", "", 0, ""},
    };
    std::string typed;
    for (const auto& s : steps) {
        typed += s.typed;
        SCOPED_TRACE(typed);
        controller.AppendText(s.typed);
        EXPECT_EQ(controller.GetCurrentResult().name, s.best);
        EXPECT_EQ(controller.Count(), s.count);
        EXPECT_EQ(Letters(controller.NextChars()), s.next);
    }
    controller.Backspace();
    controller.Backspace();
    controller.Backspace();
    EXPECT_EQ(controller.Text(), "RUE ");
    EXPECT_EQ(controller.Count(), 3);
    EXPECT_EQ(Names(controller.SearchAll()),
              (std::vector<std::string>{"Rue Grimaldi", "Rue Princesse Caroline", "Rue Basse"}));

    // A word inside a name and an empty text (the count only).
    controller.SetMode(kResultStreet);
    controller.AppendText("MOU");
    EXPECT_EQ(controller.GetCurrentResult().name, "Boulevard des Moulins");
    controller.Backspace();
    controller.Backspace();
    controller.Backspace();
    EXPECT_TRUE(controller.Results().empty());
    EXPECT_EQ(controller.Count(), 5);

    // House numbers: an empty text lists them all.
    controller.AppendText("RUE GRIM");
    controller.SetFromResult(controller.GetCurrentResult());
    EXPECT_EQ(Names(controller.SearchAll()), (std::vector<std::string>{"1", "12"}));
    controller.AppendText("12");
    EXPECT_EQ(controller.GetCurrentResult().name, "12");
    EXPECT_NEAR(controller.GetCurrentResult().y, 43.73112, 1e-9);
}

TEST(AddressSearchOverFiles, ARememberedTownComesFirstAndTheSessionFiltersLetters) {
    TempDeviceRoot root;
    AddressSet set(root, false);
    AddressResultResolver resolver(*set.db);
    auto pool = std::make_unique<HistoryPool>();
    HistoryPool& history = *pool;
    history.SetResolver(&resolver);
    auto composite = std::make_unique<CompositeSearchProvider>();
    composite->Add(std::move(pool));
    composite->Add(std::make_unique<AddressSearchProvider>(*set.db));
    SearchController controller(std::move(composite));
    controller.SetFromResult(Country());

    controller.AppendText("MON");
    EXPECT_EQ(controller.GetCurrentResult().name, "Monaco");
    EXPECT_EQ(controller.Count(), 2);
    controller.AppendText("TE");
    controller.SetFromResult(controller.Commit());
    EXPECT_EQ(history.Main().Entries().size(), 1u);

    controller.Reset(0);
    controller.SetFromResult(Country());
    controller.AppendText("MON");
    EXPECT_EQ(controller.GetCurrentResult().name, "Monte Carlo");
    EXPECT_EQ(controller.Count(), 1);  // the history's count
    EXPECT_EQ(Names(controller.SearchAll()), (std::vector<std::string>{"Monte Carlo", "Monaco"}));

    AddressSearchProvider address(*set.db);
    SearchSession session(26, address);
    session.SetAlphabet("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    const SearchResult country = Country();
    const auto set_letters = [](const std::vector<bool>& bits) {
        std::string letters;
        for (size_t i = 0; i < bits.size(); ++i)
            if (bits[i]) letters += static_cast<char>('A' + i);
        return letters;
    };
    EXPECT_EQ(set_letters(session.Filter("M", &country)), "EO");
    EXPECT_EQ(set_letters(session.Filter("MON", &country)), "AT");
    const SearchResult monaco = Find(address, "MONACO", country);
    EXPECT_EQ(set_letters(session.Filter("BOULEVARD ", &monaco)), "AD");
    // Every word counts: Albert, Caroline, des, Grimaldi, Moulins, Princesse.
    EXPECT_EQ(set_letters(session.Filter("", &monaco)), "ABCDGMPR");
}

TEST(AddressSearchOverFiles, RememberedPlacesAreRelocatedInANewEdition) {
    TempDeviceRoot root;
    std::string saved;
    SearchResult oldMonaco;
    SearchResult oldGrimaldi;
    {
        AddressSet set(root, false);
        AddressSearchProvider address(*set.db);
        HistoryPool pool;
        const SearchResult country = Country();
        oldMonaco = Find(address, "MONACO", country);
        oldMonaco.areaId = 1;
        oldGrimaldi = Find(address, "RUE G", oldMonaco);
        const SearchResult basse = Find(address, "RUE B", oldMonaco);
        ASSERT_EQ(basse.name, "Rue Basse");
        pool.Remember(oldMonaco, &country);
        pool.Remember(Find(address, "MONTE", country), &country);
        pool.Remember(basse, &oldMonaco);
        pool.Remember(oldGrimaldi, &oldMonaco);
        saved = pool.ToText();
    }
    AddressSet set(root, true);
    AddressSearchProvider address(*set.db);
    const SearchResult country = Country();
    const SearchResult newMonaco = Find(address, "MONACO", country);
    const SearchResult newGrimaldi = Find(address, "RUE G", newMonaco);
    ASSERT_NE(newMonaco.subId, oldMonaco.subId);
    ASSERT_NE(newGrimaldi.subId, oldGrimaldi.subId);

    AddressResultResolver resolver(*set.db);
    HistoryPool pool;
    pool.SetResolver(&resolver);
    ErrorList errors;
    pool.FromText(saved, errors);
    ASSERT_TRUE(errors.empty());

    std::vector<SearchResult> towns;
    uint16_t count = 0;
    pool.Search(towns, "MON", &country, count, nullptr, -1);
    ASSERT_EQ(Names(towns), (std::vector<std::string>{"Monte Carlo", "Monaco"}));
    EXPECT_EQ(towns[1].state, kResultValid);
    EXPECT_EQ(towns[1].subId, newMonaco.subId);
    EXPECT_EQ(towns[1].id, newMonaco.id);

    // The street history is filed under the town as it was remembered.
    History* streets = pool.GetHistoryFor(oldMonaco, false);
    ASSERT_NE(streets, nullptr);
    EXPECT_EQ(pool.Recency().front().subId, newMonaco.subId);
    std::vector<SearchResult> found;
    streets->Search(found, "RUE", &towns[1], count, nullptr, -1);
    ASSERT_EQ(Names(found), (std::vector<std::string>{"Rue Grimaldi"}));
    EXPECT_EQ(found[0].subId, newGrimaldi.subId);
    EXPECT_EQ(found[0].parentId, newMonaco.subId);
    EXPECT_EQ(found[0].id, newGrimaldi.id);
    const SearchResult& gone = streets->Entries().back();
    EXPECT_EQ(gone.name, "Rue Basse");
    EXPECT_EQ(gone.state, kResultNotFound);
}

}  // namespace
