/*
 * Tests a name search over folders of map data that goes down from towns to streets to house
 * numbers. The usual test writes a small made-up map under a temporary device root, indexes the
 * map folders, sets a level and searches; the ids found are then decoded into records and compared
 * by name. A decoded record also supplies what the next level down needs, its own id and an index
 * position. Further tests combine several folders, look up towns of another map by key, and cut
 * files short to see that damaged data gives codes or empty results.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "search/GeocoderFixture.h"

namespace {

using Ids = std::vector<uint32_t>;

// Area 1 of map "pol" (code 1), words separated by blanks and dashes:
//   0 "Mazowsze" region (kind 4)
//   1 "Nowe Miasto" (kind 7, in 0): Długa (1, 2, 10A, 300), Krótka (5),
//     Nowa Droga
//   2 "Stare Miasto" (kind 7, in 0): Rynek
//   3 "Łódź" (kind 7)
//   4 "Nowe" (kind 13): another name of 1
//   5 "Gmina" (kind 9, in 0): Polna and Polna of group 1, Leśna
GeocoderSource TownSource(int charWidth = 1) {
    // After its coordinates a town gives the list index of its parent (-1 for none), its kind, and
    // a number that comes back as extra. The order of the pushes matters, because the tests name
    // towns by their place in this list.
    GeocoderSource s;
    s.areaCode = 1;
    s.charWidth = charWidth;
    GeoWriterArea area;
    area.id = 1;
    area.separators = " -";
    area.towns.push_back({"Mazowsze", 2000000, 5200000, -1, 4, 0, {}});
    GeoWriterTown nowe{"Nowe Miasto", 2010000, 5210000, 0, 7, 1, {}};
    // Streets and houses are numbered on across the towns: streets 0 to 2 are those of Nowe
    // Miasto, 3 is Rynek, 4 and 5 are the two Polna and 6 is Leśna; house 4 is the one in Krótka.
    // A street added in the middle shifts the numbers that the tests use.
    nowe.streets.push_back({"Długa",
                            2010100,
                            5210100,
                            0,
                            {{"1", 2010100, 5210100},
                             {"2", 2010110, 5210120},
                             {"10A", 2010150, 5210100},
                             {"300", 2015000, 5215000}}});
    nowe.streets.push_back({"Krótka", 2010200, 5210200, 0, {{"5", 2010200, 5210200}}});
    nowe.streets.push_back({"Nowa Droga", 2010300, 5210300, 0, {}});
    area.towns.push_back(nowe);
    GeoWriterTown stare{"Stare Miasto", 2020000, 5220000, 0, 7, 0, {}};
    stare.streets.push_back({"Rynek", 2020100, 5220100, 0, {}});
    area.towns.push_back(stare);
    area.towns.push_back({"Łódź", 1940000, 5170000, -1, 7, 0, {}});
    area.towns.push_back({"Nowe", 2010000, 5210000, 1, 13, 0, {}});
    GeoWriterTown gmina{"Gmina", 2030000, 5230000, 0, 9, 0, {}};
    // Both streets carry group 1, so a grouped search returns one hit for them; group 0 leaves a
    // street on its own.
    gmina.streets.push_back({"Polna", 2030100, 5230100, 1, {}});
    gmina.streets.push_back({"Polna", 2030200, 5230200, 1, {}});
    gmina.streets.push_back({"Leśna", 2030300, 5230300, 0, {}});
    area.towns.push_back(gmina);
    s.areas.push_back(area);
    return s;
}

struct Found {
    Ids ids;
    uint32_t count = 0;
    std::vector<uint32_t> next;
};

Found FileGeocoderFind(FileGeocoder& g, const std::string& text, bool group = false, bool countOnly = false) {
    Found f;
    g.Search(text, &f.next, f.count, f.ids, group, false, countOnly);
    // Sorted so that expected characters can be listed in order, whatever order the search yields.
    // The ids keep their order, because one test checks which hit comes first.
    std::sort(f.next.begin(), f.next.end());
    return f;
}

// A set hides repeated names, so tests that care about duplicates also compare the number of ids:
// two hits called Polna would show here as one.
std::set<std::string> FileGeocoderNames(FileGeocoder& g, const Ids& ids) {
    std::set<std::string> names;
    for (uint32_t id : ids) names.insert(g.ReadObject(id).name);
    return names;
}

class FileGeocoderTest : public ::testing::Test {
protected:
    // The order counts: the files must exist before the folders are indexed, and the folders must
    // be indexed before a level is set. A failed assertion here makes GoogleTest skip the test
    // body.
    void SetUp() override {
        out_ = WriteGeoFolder(root_, "pol", TownSource());
        set_ = std::make_unique<GeoSet>(std::vector<std::string>{"pol"});
        ASSERT_EQ(g().IndexMapFolders(), 0);
        ASSERT_EQ(g().SetLevel(1, 0, 0), 0);
    }
    FileGeocoder& g() { return *set_->geocoder; }
    uint32_t Town(size_t i) const { return out_.townIds[0][i]; }
    uint32_t Street(size_t i) const { return out_.streetIds[0][i]; }
    uint32_t House(size_t i) const { return out_.houseIds[0][i]; }

    TempDeviceRoot root_;
    GeocoderOutput out_;
    std::unique_ptr<GeoSet> set_;
};

// A match may begin at any word and run on into the next, so "nowe m" reaches across the blank and
// "mia" starts at the second word. The text is normalized first, which evens out case and Polish
// letters: "łó" and "LODZ" both find Łódź.
TEST_F(FileGeocoderTest, FindsNamesByThePrefixOfAnyWord) {
    const struct {
        const char* typed;
        std::set<std::string> names;
    } cases[] = {
        {"mia", {"Nowe Miasto", "Stare Miasto"}},
        {"Nowe", {"Nowe Miasto", "Nowe"}},
        {"nowe m", {"Nowe Miasto"}},
        {"łó", {"Łódź"}},
        {"LODZ", {"Łódź"}},
        {"Ma", {"Mazowsze"}},
        {"x", {}},
        {"", {"Mazowsze", "Nowe Miasto", "Stare Miasto", "Łódź", "Nowe", "Gmina"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        g().SetLevel(1, 0, 0);
        const Found f = FileGeocoderFind(g(), g().NormalizeText(c.typed));
        EXPECT_EQ(FileGeocoderNames(g(), f.ids), c.names);
        EXPECT_EQ(f.count, c.names.size());
        // Every town appears once even when two of its words match.
        EXPECT_EQ(std::set<uint32_t>(f.ids.begin(), f.ids.end()).size(), f.ids.size());
    }
}

// Full searches (an empty text caches nothing to narrow) for texts that
// leave the index inside a label of several letters.
TEST_F(FileGeocoderTest, ATextThatLeavesANameInsideALabelFindsNothing) {
    // MIAZ, STARY and NOWE MX part from a name in the middle of a word, while LODZK and MAZOWSZEX
    // run past the end of one. Checking only the first letter of a label would let such texts
    // through.
    for (const char* typed : {"MIAZ", "STARY", "NOWE MX", "LODZK", "MAZOWSZEX"}) {
        SCOPED_TRACE(typed);
        FileGeocoderFind(g(), "");
        const Found f = FileGeocoderFind(g(), typed);
        EXPECT_TRUE(f.ids.empty());
        EXPECT_EQ(f.count, 0u);
    }
}

TEST_F(FileGeocoderTest, NextCharactersFollowTheTextInMatchingWords) {
    // Nowe Miasto goes on with a blank, while the town Nowe ends here and adds no character. After
    // M, Mazowsze gives A and the two Miasto names share one I.
    const Found f = FileGeocoderFind(g(), "NOWE");
    EXPECT_EQ(f.next, std::vector<uint32_t>({' '}));
    const Found m = FileGeocoderFind(g(), "M");
    EXPECT_EQ(m.next, std::vector<uint32_t>({'A', 'I'}));
}

TEST_F(FileGeocoderTest, TypingOneMoreLetterNarrowsTheCachedResult) {
    const Found m = FileGeocoderFind(g(), "M");
    ASSERT_TRUE(g().HasMatchCache());
    // One entry per matching word: Mazowsze, Nowe [M]iasto, Stare [M]iasto.
    EXPECT_EQ(g().MatchCacheSize(), 3u);
    // Wipe the name indexes: only the cache can still answer.
    root_.WriteFile("\\maps\\set\\pol\\i.geo", std::string(out_.index.size(), '\0'));
    const Found mi = FileGeocoderFind(g(), "MI");
    // ReadObject still decodes the names with i.geo wiped, so only the search itself depends on
    // the cache here.
    EXPECT_EQ(FileGeocoderNames(g(), mi.ids), (std::set<std::string>{"Nowe Miasto", "Stare Miasto"}));
    EXPECT_EQ(mi.count, 2u);
    EXPECT_EQ(mi.next, std::vector<uint32_t>({'A'}));
    // The cache stays that of "M" and still answers a different branch.
    const Found ma = FileGeocoderFind(g(), "MA");
    EXPECT_EQ(FileGeocoderNames(g(), ma.ids), (std::set<std::string>{"Mazowsze"}));
    // A text of the same length is searched in full: the wiped index.
    EXPECT_TRUE(FileGeocoderFind(g(), "N").ids.empty());
    root_.WriteFile("\\maps\\set\\pol\\i.geo", AsText(out_.index));
    // A whole word typed comes first among the hits.
    const Found nowe = FileGeocoderFind(g(), "N");
    ASSERT_EQ(nowe.ids.size(), 2u);
    // Narrowed from the cache of "N". The town Nowe matches as a complete name and goes before
    // Nowe Miasto, although it comes later in the source.
    const Found exact = FileGeocoderFind(g(), "NOWE");
    ASSERT_EQ(exact.ids.size(), 2u);
    EXPECT_EQ(exact.ids[0], Town(4));
}

TEST_F(FileGeocoderTest, ALongerTextThatLeavesTheCachedOneIsSearchedInFull) {
    // Only a text that extends the cached one may be narrowed. Judged by length alone, "STA" would
    // be looked for among the words in "NO" and find nothing.
    FileGeocoderFind(g(), "NO");
    ASSERT_TRUE(g().HasMatchCache());
    // "STA" is longer than "NO" but does not begin with it.
    const Found f = FileGeocoderFind(g(), "STA");
    EXPECT_EQ(FileGeocoderNames(g(), f.ids), (std::set<std::string>{"Stare Miasto"}));
    // A text of the same length is searched in full, too.
    const Found m = FileGeocoderFind(g(), "MA");
    EXPECT_EQ(FileGeocoderNames(g(), m.ids), (std::set<std::string>{"Mazowsze"}));
}

// Setting the same level again keeps the cached matches, while going down to the streets drops
// them, since they belong to the list of towns. An index position of 0 is refused with -408 at
// levels 2 and 3.
TEST_F(FileGeocoderTest, LevelChangesKeepOrClearTheCache) {
    FileGeocoderFind(g(), "M");
    ASSERT_EQ(g().SetLevel(1, 0, 0), 0);
    EXPECT_TRUE(g().HasMatchCache());
    const GeocoderRecord town = g().ReadObject(Town(1));
    ASSERT_EQ(g().SetLevel(2, town.streetIndex1, town.id), 0);
    EXPECT_FALSE(g().HasMatchCache());
    EXPECT_EQ(g().SetLevel(2, 0, town.id), -408);
    EXPECT_EQ(g().SetLevel(3, 0, 0), -408);
}

TEST_F(FileGeocoderTest, StreetsAndHouseNumbersOfATown) {
    const GeocoderRecord town = g().ReadObject(Town(1));
    // Record kinds are 1 for a town, 2 for a street, 3 for a house and 0 for nothing decoded. The
    // meaning of levelData depends on them: for a town it is the kind given in the source, for a
    // street the position that level 3 starts from.
    ASSERT_EQ(town.kind, 1);
    EXPECT_EQ(town.parent, Town(0));
    EXPECT_EQ(town.levelData, 7);
    EXPECT_EQ(town.extra, 1u);
    // The other name takes the streets of the town it stands for.
    const GeocoderRecord other = g().ReadObject(Town(4));
    EXPECT_EQ(other.levelData, 13);
    EXPECT_EQ(other.streetIndex1, town.streetIndex1);

    ASSERT_EQ(g().SetLevel(2, town.streetIndex1, town.id), 0);
    const Found streets = FileGeocoderFind(g(), "");
    EXPECT_EQ(FileGeocoderNames(g(), streets.ids), (std::set<std::string>{"Długa", "Krótka", "Nowa Droga"}));
    const Found d = FileGeocoderFind(g(), "DR");
    EXPECT_EQ(FileGeocoderNames(g(), d.ids), (std::set<std::string>{"Nowa Droga"}));

    const GeocoderRecord street = g().ReadObject(Street(0));
    EXPECT_EQ(street.parent, town.id);
    ASSERT_EQ(g().SetLevel(3, street.levelData, street.id), 0);
    const Found houses = FileGeocoderFind(g(), "");
    EXPECT_EQ(FileGeocoderNames(g(), houses.ids), (std::set<std::string>{"1", "2", "10A", "300"}));
    const Found ten = FileGeocoderFind(g(), "10");
    EXPECT_EQ(FileGeocoderNames(g(), ten.ids), (std::set<std::string>{"10A"}));

    const struct {
        size_t house;
        const char* name;
        int32_t x, y;
    } cases[] = {
        {0, "1", 2010100, 5210100},
        {1, "2", 2010110, 5210120},
        {2, "10A", 2010150, 5210100},
        {3, "300", 2015000, 5215000},  // outside the first base square
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const GeocoderRecord h = g().ReadObject(House(c.house));
        EXPECT_EQ(h.kind, 3);
        EXPECT_EQ(h.name, c.name);
        EXPECT_EQ(h.x, c.x);
        EXPECT_EQ(h.y, c.y);
        EXPECT_EQ(h.parent, street.id);
    }
}

TEST_F(FileGeocoderTest, StreetsOfOneGroupAppearOnce) {
    const GeocoderRecord gmina = g().ReadObject(Town(5));
    ASSERT_EQ(g().SetLevel(2, gmina.streetIndex1, gmina.id), 0);
    // Ungrouped, both Polna and Leśna make 3 ids; grouped, the two Polna become one hit and 2 ids
    // remain.
    const Found plain = FileGeocoderFind(g(), "");
    EXPECT_EQ(plain.ids.size(), 3u);
    const Found grouped = FileGeocoderFind(g(), "", true);
    // Kind code 9: the first Polna stands for its group at id + 2.
    EXPECT_EQ(std::set<uint32_t>(grouped.ids.begin(), grouped.ids.end()),
              (std::set<uint32_t>{Street(4) + 2, Street(6)}));
    // An id 2 bytes into the record still decodes as the street, with innerOffset set to tell it
    // from the plain id.
    const GeocoderRecord inner = g().ReadObject(Street(4) + 2);
    EXPECT_EQ(inner.kind, 2);
    EXPECT_EQ(inner.name, "Polna");
    EXPECT_TRUE(inner.innerOffset);
    // Only 2 bytes past a record start are an inner offset under kind 9.
    EXPECT_EQ(g().ReadObject(Street(4) + 3).kind, 0);
}

// An id is a position in the data file, so a number that starts no record can reach ReadObject and
// must give kind 0 and no name. House 4 is the last house and its record takes 4 bytes, so 4 past
// it lies beyond the houses.
TEST_F(FileGeocoderTest, IdsOffRecordBoundsDecodeToNothing) {
    const struct {
        const char* name;
        uint32_t id;
    } cases[] = {
        {"town + 5", Town(1) + 5},
        {"street + 3 outside a grouped town", Street(0) + 3},
        {"house + 1", House(0) + 1},
        {"header", 10},
        {"cross-reference index", House(4) + 4},
        {"past the end", 0x7FFFFFF0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const GeocoderRecord r = g().ReadObject(c.id);
        EXPECT_EQ(r.kind, 0);
        EXPECT_TRUE(r.name.empty());
    }
}

// A count-only search reports all 4 houses and returns no ids, but it must still leave its matches
// cached. Typing "1" then yields 1 and 10A.
TEST_F(FileGeocoderTest, CountOnlyOnACompactIndexKeepsTheCacheForTheNextLetter) {
    GeocoderSource compact = TownSource();
    compact.compactHouseIndexes = true;
    TempDeviceRoot root;
    const GeocoderOutput out = WriteGeoFolder(root, "pol", compact);
    GeoSet set({"pol"});
    FileGeocoder& c = *set.geocoder;
    ASSERT_EQ(c.IndexMapFolders(), 0);
    const GeocoderRecord street = c.ReadObject(out.streetIds[0][0]);
    ASSERT_EQ(c.SetLevel(3, street.levelData, street.id), 0);
    const Found all = FileGeocoderFind(c, "", false, true);
    EXPECT_EQ(all.count, 4u);
    EXPECT_TRUE(all.ids.empty());
    EXPECT_TRUE(c.HasMatchCache());
    const Found one = FileGeocoderFind(c, "1");
    EXPECT_EQ(FileGeocoderNames(c, one.ids), (std::set<std::string>{"1", "10A"}));
}

// The set joins three folders: cze has no files, pol gives areas 1 and 3, and ukr gives area 9.
// Area 1 is current after indexing, searches follow SelectArea, and an unknown area gives -409.
TEST(FileGeocoderSet, AreasOfTwoFoldersAndTownsOfAnotherMap) {
    TempDeviceRoot root;
    GeocoderSource pol = TownSource();
    GeoWriterArea second;
    second.id = 3;
    second.towns.push_back({"Zakopane", 1990000, 4930000, -1, 7, 0, {}});
    pol.areas.push_back(second);
    WriteGeoFolder(root, "pol", pol);
    GeocoderSource ukr;
    ukr.areaCode = 2;
    GeoWriterArea area;
    area.id = 9;
    area.towns.push_back({"Oblast", 3000000, 5000000, -1, 4, 0, {}});
    area.towns.push_back({"Rajon", 3000000, 5000000, 0, 6, 0, {}});
    area.towns.push_back({"Lwów", 2400000, 4980000, 1, 8, 0, {}});
    ukr.areas.push_back(area);
    // An entry starts with the first key it covers and ends with the index of its town: keys from
    // 100 name town 2, Lwów, and keys from 200 name town 0, Oblast. Keys below 100 name nothing.
    ukr.crossRefs = {{100, 0, 2}, {200, 0, 0}};
    const GeocoderOutput u = WriteGeoFolder(root, "ukr", ukr);
    root.MakeDir("\\maps\\set\\cze");  // no files: skipped

    GeoSet set({"cze", "pol", "ukr"});
    FileGeocoder& g = *set.geocoder;
    ASSERT_EQ(g.IndexMapFolders(), 0);
    std::set<int32_t> areas;
    g.GetAreaIds(areas);
    EXPECT_EQ(areas, (std::set<int32_t>{1, 3, 9}));
    EXPECT_EQ(g.GetCurrentArea(), 1);
    ASSERT_EQ(g.SelectArea(3), 0);
    g.SetLevel(1, 0, 0);
    uint32_t count = 0;
    Ids ids;
    g.Search("ZAK", nullptr, count, ids, false, false, false);
    EXPECT_EQ(FileGeocoderNames(g, ids), (std::set<std::string>{"Zakopane"}));
    ASSERT_EQ(g.SelectArea(9), 0);
    g.SetLevel(1, 0, 0);
    g.Search("LW", nullptr, count, ids, false, false, false);
    EXPECT_EQ(FileGeocoderNames(g, ids), (std::set<std::string>{"Lwów"}));
    EXPECT_EQ(g.SelectArea(4), -409);

    // Keys of another map: 100 up to 199 name Lwów, 200 and up the oblast.
    const GeocoderObjectName lwow = g.OtherMapTownName(150, 64 + 2);
    EXPECT_EQ(lwow.name, "Lwów");
    EXPECT_EQ(lwow.flag, 8);
    EXPECT_EQ(lwow.objectId, static_cast<int32_t>(u.townIds[0][2]));
    EXPECT_EQ(lwow.areaId, 9);
    EXPECT_EQ(g.OtherMapTownName(250, 2).name, "Oblast");
    EXPECT_EQ(g.OtherMapTownName(50, 2).name, "");
    EXPECT_EQ(g.OtherMapTownName(150, 5).name, "");  // no map of code 5
    EXPECT_EQ(g.OtherMapTownName(150, 2).name, "Lwów");

    std::vector<GeocoderName> chain;
    // The chain climbs from the town through its parents: Lwów (parent 1), Rajon (parent 0),
    // Oblast (parent -1, the end). The result is 1, or 0 where the key names no town.
    EXPECT_EQ(g.OtherMapTownChain(150, 2, chain), 1);
    ASSERT_EQ(chain.size(), 3u);
    EXPECT_EQ(chain[0].text, "Lwów");
    EXPECT_EQ(chain[1].text, "Rajon");
    EXPECT_EQ(chain[2].text, "Oblast");
    EXPECT_EQ(chain[2].flag, 4);
    chain.clear();
    EXPECT_EQ(g.OtherMapTownChain(50, 2, chain), 0);
}

// A set without folders is an error, -401. A folder with empty files is not: indexing returns 0
// and leaves no area to search.
TEST(FileGeocoderSet, EmptySetsAndBrokenFolders) {
    TempDeviceRoot root;
    root.MakeDir("\\maps\\set");
    {
        GeoSet none({});
        EXPECT_EQ(none.geocoder->IndexMapFolders(), -401);
    }
    root.WriteFile("\\maps\\set\\pol\\d.geo", "");
    root.WriteFile("\\maps\\set\\pol\\i.geo", "");
    GeoSet broken({"pol"});
    FileGeocoder& g = *broken.geocoder;
    EXPECT_EQ(g.IndexMapFolders(), 0);  // nothing found, no area selected
    std::set<int32_t> areas;
    g.GetAreaIds(areas);
    EXPECT_TRUE(areas.empty());
    // Both outputs are filled beforehand, so the checks show that Search resets them even when it
    // has nothing to search.
    uint32_t count = 7;
    Ids ids{1};
    g.Search("A", nullptr, count, ids, false, false, false);
    EXPECT_EQ(count, 0u);
    EXPECT_TRUE(ids.empty());
    EXPECT_EQ(g.ReadObject(126).kind, 0);
}

TEST(FileGeocoderSet, SixteenBitNameIndexes) {
    TempDeviceRoot root;
    WriteGeoFolder(root, "pol", TownSource(2));
    GeoSet set({"pol"});
    FileGeocoder& g = *set.geocoder;
    ASSERT_EQ(g.IndexMapFolders(), 0);
    ASSERT_EQ(g.SetLevel(1, 0, 0), 0);
    const Found f = FileGeocoderFind(g, "MIA");
    EXPECT_EQ(FileGeocoderNames(g, f.ids), (std::set<std::string>{"Nowe Miasto", "Stare Miasto"}));
    const Found l = FileGeocoderFind(g, g.NormalizeText("łódź"));
    EXPECT_EQ(FileGeocoderNames(g, l.ids), (std::set<std::string>{"Łódź"}));
}

}  // namespace

namespace {

// Walks every level the way a user would; what it finds does not matter,
// only that damaged data gives codes and empty records, never a crash.
void WalkAllLevels(FileGeocoder& g) {
    uint32_t count = 0;
    // Each level needs its own list, because Search refills the one it is given while the loops
    // are still walking through the lists of the levels above.
    Ids towns, streets, houses;
    g.SetLevel(1, 0, 0);
    g.Search("", nullptr, count, towns, false, true, false);
    for (uint32_t t : towns) {
        const GeocoderRecord town = g.ReadObject(t);
        // A refused level skips just this town, so damage in one branch does not end the walk
        // through the others.
        if (g.SetLevel(2, town.streetIndex1, town.id) != 0) continue;
        // Grouping is on here, so ids 2 bytes into a street record get decoded as well.
        g.Search("", nullptr, count, streets, true, true, false);
        for (uint32_t s : streets) {
            const GeocoderRecord street = g.ReadObject(s);
            if (g.SetLevel(3, street.levelData, street.id) != 0) continue;
            g.Search("1", nullptr, count, houses, false, true, false);
            for (uint32_t h : houses) g.ReadObject(h);
        }
    }
}

// The files are built once, and each round cuts a copy of one while the other stays whole. The ids
// in out still describe the full data, which lets the last check pick the houses beyond a cut.
TEST(FileGeocoderDamage, CutFilesGiveCodesOrNothing) {
    const GeocoderOutput out = WriteGeocoder(TownSource());
    const size_t dataCuts[] = {200, 300, out.data.size() - 8, out.data.size() - 1};
    const size_t indexCuts[] = {10, out.index.size() / 3, out.index.size() / 2,
                                out.index.size() - 1};
    for (int which = 0; which < 2; ++which) {
        for (size_t cut : which == 0
                              ? std::vector<size_t>(std::begin(dataCuts), std::end(dataCuts))
                              : std::vector<size_t>(std::begin(indexCuts), std::end(indexCuts))) {
            SCOPED_TRACE((which == 0 ? "d.geo cut at " : "i.geo cut at ") + std::to_string(cut));
            TempDeviceRoot root;
            std::vector<uint8_t> data = out.data, index = out.index;
            (which == 0 ? data : index).resize(cut);
            root.WriteFile("\\maps\\set\\pol\\d.geo", AsText(data));
            root.WriteFile("\\maps\\set\\pol\\i.geo", AsText(index));
            root.WriteFile("\\maps\\set\\pol\\labels.mdf", AsText(out.labels));
            GeoSet set({"pol"});
            const int code = set.geocoder->IndexMapFolders();
            // Where the cut falls decides the code. The walk runs after a failure too, since calls
            // on a set that did not index must also end in codes or empty records.
            EXPECT_TRUE(code == 0 || code == -408 || code == -410) << code;
            WalkAllLevels(*set.geocoder);
            // Records past the cut decode to nothing.
            if (which == 0) {
                for (uint32_t id : out.houseIds[0]) {
                    // A house record takes 4 bytes, so with a cut at 200 a house at 197 would need
                    // byte 200, which is gone, while one at 196 still fits.
                    if (id + 4 > cut) {
                        EXPECT_EQ(set.geocoder->ReadObject(id).kind, 0);
                    }
                }
            }
        }
    }
}

}  // namespace
