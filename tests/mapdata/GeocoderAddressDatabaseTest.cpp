/*
 * Checks an address database that answers questions about towns, streets and house numbers from a
 * geocoder, here a scripted one whose records the tests write in memory. The database takes
 * ownership of the geocoder, so tests that look at its counters keep a plain reference taken
 * before the move, valid while the database lives. Records are linked by parent ids: a house
 * number to its street, a street to its town, a town to its enclosing units. The tests follow
 * result codes, the walk up those parents, the cache of names and what happens when there is no
 * geocoder.
 */
#include <gtest/gtest.h>

#include "mapdata/GeocoderAddressDatabase.h"
#include "mapdata/MapFolderSet.h"
#include "mapdata/ScriptedGeocoder.h"

namespace {

// Record kinds on the geocoder's side. The type of a filled GeoObject is one higher: a town record
// (1) comes back as type 2, a street as 3, a house number as 4, and type 0 means nothing was
// found.
constexpr int32_t kTown = 1;
constexpr int32_t kStreet = 2;
constexpr int32_t kHouse = 3;
constexpr int32_t kUnit = 4;

// Seconds the test clock adds to a fixed start time, so that time passes by assignment and not by
// waiting. It keeps its value between tests, so another test that uses the clock has to set it
// first.
int64_t gNow = 0;
DateTime TestNow() { return DateTime::FromSeconds(1700000000 + gNow); }

// Two towns named alike in two regions, a town whose name only begins like
// theirs, streets and house numbers of the first, and a town of area 2.
std::unique_ptr<ScriptedGeocoder> Springfield() {
    // The last argument of Add is the parent id. Levels 8 and 10 tell the two Springfields apart
    // for the level filter. Street 21 has no house numbers, unlike street 20, where "1" is also
    // the beginning of "12" and so would expose a match by prefix.
    auto g = std::make_unique<ScriptedGeocoder>();
    g->knownAreas = {1, 2};
    g->Add(10, kTown, "Springfield").levelData = 8;
    g->records[10].streetIndex2 = 5;
    g->Add(11, kTown, "Springfield").levelData = 10;
    g->records[11].streetIndex2 = 6;
    g->Add(12, kTown, "Springfieldton").levelData = 8;
    g->Add(20, kStreet, "Main Street", 10).levelData = 7;
    g->Add(21, kStreet, "Mainly Lane", 10);
    g->Add(30, kHouse, "1", 20);
    g->Add(31, kHouse, "12", 20);
    g->Add(50, kTown, "Other").streetIndex2 = 0;
    g->recordArea[50] = 2;
    return g;
}

AddressQuery Q(int32_t area, std::string town, std::string street = "", std::string house = "",
               int32_t townId = 0, int32_t streetId = 0, int32_t houseId = 0,
               int32_t levelFilter = 0) {
    // An id of 0 leaves that part to be found by its name. A nonzero id does not replace the name:
    // both must agree, or the address does not resolve.
    AddressQuery q;
    q.areaId = area;
    q.townName = std::move(town);
    q.streetName = std::move(street);
    q.houseNumber = std::move(house);
    q.townId = townId;
    q.streetId = streetId;
    q.houseId = houseId;
    q.levelFilter = levelFilter;
    return q;
}

struct ResolveCase {
    const char* what;
    AddressQuery query;
    // 0 when everything asked for was found, 1 when the town fails, 2 the street, 3 the house
    // number, 4 when the area cannot be selected. Code 3 can still bring a result: a street
    // without any numbers is returned with house id 0, while an unknown number on a street that
    // has some returns nothing.
    int32_t code;
    std::vector<std::vector<int32_t>> ids;  // {town, street, house} per result
};

TEST(GeocoderAddressDatabaseTest, ResolvesAddressesLevelByLevel) {
    const ResolveCase cases[] = {
        {"a town name of two regions", Q(1, "Springfield"), 0, {{10, 0, 0}, {11, 0, 0}}},
        {"the level filter picks one", Q(1, "Springfield", "", "", 0, 0, 0, 10), 0, {{11, 0, 0}}},
        {"a street of one of them", Q(1, "Springfield", "Main Street"), 0, {{10, 20, 0}}},
        {"a house number, not its prefix hits",
         Q(1, "Springfield", "Main Street", "1"),
         0,
         {{10, 20, 30}}},
        {"a number asked of a street without numbers",
         Q(1, "Springfield", "Mainly Lane", "4"),
         3,
         {{10, 21, 0}}},
        {"an unknown street", Q(1, "Springfield", "Unknown Road"), 2, {}},
        {"an unknown house number", Q(1, "Springfield", "Main Street", "99"), 3, {}},
        {"an empty town name", Q(1, ""), 1, {}},
        {"an unknown town", Q(1, "Nowhere"), 1, {}},
        // A prefix hit is no town: the search finds "Springfieldton" only.
        {"a town name that only begins another", Q(1, "Springfieldt"), 1, {}},
        {"by ids", Q(1, "Springfield", "Main Street", "1", 10, 20, 30), 0, {{10, 20, 30}}},
        {"by ids, the street renamed since", Q(1, "Springfield", "Old Street", "", 10, 20), 2, {}},
        {"by ids, the town renamed since", Q(1, "Shelbyville", "", "", 10), 1, {}},
        {"by ids, the house renamed since",
         Q(1, "Springfield", "Main Street", "2", 10, 20, 30),
         3,
         {}},
        {"a town of another area", Q(2, "Other"), 0, {{50, 0, 0}}},
        {"an area that cannot be selected", Q(9, "Springfield"), 4, {}},
    };
    for (const ResolveCase& c : cases) {
        // Each case gets its own geocoder and database, so no area, filter or cached name carries
        // over to the next.
        auto scripted = Springfield();
        ScriptedGeocoder& g = *scripted;
        GeocoderAddressDatabase db(std::move(scripted));
        // A new database starts with the town filter value set, which the next test relies on.
        // Clearing it here lets the last check of the loop notice a resolve that leaves it set.
        db.SetFilter(1, 0, 0, false);
        std::vector<AddressResult> results;
        EXPECT_EQ(db.ResolveAddress(c.query, results), c.code) << c.what;
        std::vector<std::vector<int32_t>> ids;
        for (const AddressResult& r : results)
            ids.push_back({r.town.id, r.street.id, r.houseNumber.id});
        EXPECT_EQ(ids, c.ids) << c.what;
        EXPECT_EQ(g.currentArea, 1) << c.what << ": the caller's area is selected again";
        EXPECT_FALSE(db.TownFilterValue()) << c.what << ": the town filter value is restored";
    }
}

TEST(GeocoderAddressDatabaseTest, TownsCarryTheirEnclosingUnitsAndHouseNumbersTheirTowns) {
    auto g = std::make_unique<ScriptedGeocoder>();
    // Town (level 10) -> district (9) -> county (9, has a parent) -> state (7) -> country (0).
    GeocoderRecord& town = g->Add(1, kTown, "Riverside", 2);
    town.levelData = 10;
    town.extra = 0x41;
    town.streetIndex2 = 5;
    town.streetIndex1 = 6;
    town.x = 742000;
    town.y = -4373000;
    g->Add(2, kUnit, "District", 3).levelData = 9;
    g->Add(3, kUnit, "County", 4).levelData = 9;
    g->Add(4, kUnit, "State", 5).levelData = 7;
    g->Add(5, kUnit, "Country").levelData = 0;
    g->Add(6, kUnit, "Above", 0).levelData = 3;
    g->records[5].parent = 6;  // level 0 ends the walk all the same
    // House number -> street -> suburb town (12) -> city (8) -> region town (11).
    g->Add(20, kHouse, "7a", 21);
    g->Add(21, kStreet, "Quay", 22).levelData = 9;
    g->records[21].extra = 3;
    g->Add(22, kTown, "Suburb", 23).levelData = 12;
    g->Add(23, kTown, "City", 24).levelData = 8;
    g->Add(24, kTown, "Region", 0).levelData = 11;
    GeocoderAddressDatabase db(std::move(g));

    GeoObject o;
    // The climb from Riverside passes District, which is region until County replaces it, then
    // joins State and Country into the context. Country's level 0 stops it, so Above never appears
    // although it is Country's parent.
    db.GetObject(o, 1);
    EXPECT_EQ(o.type, 2);
    EXPECT_EQ(o.name, "Riverside");
    EXPECT_EQ(o.searchName, "riverside");
    EXPECT_EQ(o.context, "State,Country");
    EXPECT_EQ(o.region, "County") << "a later level-9 unit with a parent replaces the first";
    EXPECT_EQ(o.level, 10);
    EXPECT_EQ(o.townMark, 0x41);
    EXPECT_EQ(o.childIndex, 6) << "the alternative index while the town filter value is set";
    // 100000 units make a degree: 742000 becomes 7.42 and -4373000 becomes -43.73, the sign kept
    // for the south.
    EXPECT_DOUBLE_EQ(o.longitude, 7.42);
    EXPECT_DOUBLE_EQ(o.latitude, -43.73);
    // With the value cleared, the same record gives streetIndex2 (5) as child index in place of
    // streetIndex1 (6).
    db.SetFilter(1, 0, 0, false);
    db.GetObject(o, 1);
    EXPECT_EQ(o.childIndex, 5);

    // For a street, levelData (9) becomes the child index and extra (3) the street mark; for a
    // town the same two fields fill level and townMark.
    db.GetObject(o, 21);
    EXPECT_EQ(o.type, 3);
    EXPECT_EQ(o.childIndex, 9);
    EXPECT_EQ(o.streetMark, 3);

    db.GetObject(o, 20);
    EXPECT_EQ(o.type, 4);
    EXPECT_EQ(o.context, "Suburb,City") << "the walk ends after two towns";
    EXPECT_EQ(o.region, "Suburb");

    // The object still holds the house number of the call before, so an unknown id has to clear
    // it, not just leave it alone.
    db.GetObject(o, 99);
    EXPECT_EQ(o.type, 0);
    EXPECT_TRUE(o.name.empty());
}

TEST(GeocoderAddressDatabaseTest, AParentCycleInDamagedFilesEndsTheWalk) {
    // Records 1 and 2 are each other's parent, and so are 3 and 4, with no level 0 to stop at. An
    // unlimited walk would hang the test; the type checks show that the starting record is filled
    // in all the same.
    auto g = std::make_unique<ScriptedGeocoder>();
    g->Add(1, kTown, "Loop", 2).levelData = 10;
    g->Add(2, kUnit, "A", 1).levelData = 8;
    g->Add(3, kHouse, "1", 4);
    g->Add(4, kStreet, "S", 3);
    GeocoderAddressDatabase db(std::move(g));
    GeoObject o;
    db.GetObject(o, 1);
    EXPECT_EQ(o.type, 2);
    db.GetObject(o, 3);
    EXPECT_EQ(o.type, 4);
}

TEST(GeocoderAddressDatabaseTest, NameCacheKeepsTwentyRecentNames) {
    auto scripted = std::make_unique<ScriptedGeocoder>();
    ScriptedGeocoder& g = *scripted;
    for (int32_t key = 1; key <= 22; ++key) {
        g.objectNames[{key, 3}] = {"Name " + std::to_string(key), static_cast<uint8_t>(key), 0, 3};
    }
    GeocoderAddressDatabase db(std::move(scripted));
    db.SetClock(&TestNow);
    std::string text;
    uint8_t flag = 0;
    // Counts the geocoder calls of one GetName: 0 when the cache answered, 1 when it had to ask. A
    // hit also renews the entry's time of last use, which the steps below depend on.
    auto lookups = [&](int32_t key) {
        const int before = g.nameLookups;
        db.GetName(text, key, 3, flag);
        return g.nameLookups - before;
    };

    // Fills the cache to its limit with key n last used at second n, so the order of eviction is
    // known.
    for (int32_t key = 1; key <= 20; ++key) {
        gNow = key;
        EXPECT_EQ(lookups(key), 1);
    }
    gNow = 100;
    EXPECT_EQ(lookups(1), 0) << "cached";
    EXPECT_EQ(text, "Name 1");
    EXPECT_EQ(flag, 1);

    // All used within 600 seconds: the least recently used (key 2) goes.
    gNow = 200;
    EXPECT_EQ(lookups(21), 1);
    EXPECT_EQ(db.CachedNameCount(), 20u);
    EXPECT_EQ(lookups(1), 0);
    EXPECT_EQ(lookups(3), 0);
    EXPECT_EQ(lookups(2), 1) << "evicted";  // key 4 made room for it

    // At 650 the entries last used at 50 or before expire together.
    gNow = 650;
    // Keys 5 to 20 were last used at seconds 5 to 20, so sixteen entries go at once: 20 - 16 + 1
    // new = 5.
    EXPECT_EQ(lookups(22), 1);
    EXPECT_EQ(db.CachedNameCount(), 5u) << "1, 2, 3, 21 and 22 were used after second 50";
    EXPECT_EQ(lookups(21), 0);

    // A key without a name is never cached.
    EXPECT_EQ(lookups(40), 1);
    EXPECT_EQ(lookups(40), 1);
    // The string held "Name 21" before, so a missing name empties it.
    EXPECT_TRUE(text.empty());
}

TEST(GeocoderAddressDatabaseTest, ListsTheHouseNumbersOfANamedStreet) {
    auto scripted = Springfield();
    ScriptedGeocoder& g = *scripted;
    // Keys 7 and 8 differ from key 5 only in the last number, 0 and 9 in place of 1, so that
    // number alone makes them fail. Key 6 fails because no street record bears its name.
    g.objectNames[{5, 1}] = {"Main Street", 3, 10, 1};
    g.objectNames[{6, 1}] = {"Nowhere Road", 3, 10, 1};
    g.objectNames[{7, 1}] = {"Main Street", 3, 10, 0};
    g.objectNames[{8, 1}] = {"Main Street", 3, 10, 9};
    GeocoderAddressDatabase db(std::move(scripted));

    std::vector<GeoObject> numbers;
    EXPECT_TRUE(db.ListHouseNumbers(5, 1, "Main Street", numbers));
    ASSERT_EQ(numbers.size(), 2u);
    EXPECT_EQ(numbers[0].name, "1");
    EXPECT_EQ(numbers[1].name, "12");
    EXPECT_EQ(numbers[1].type, 4);

    const struct {
        int32_t key;
        const char* street;
    } failures[] = {{6, "Nowhere Road"}, {7, "Main Street"}, {8, "Main Street"}, {99, "x"}};
    for (const auto& f : failures) {
        numbers.clear();
        EXPECT_FALSE(db.ListHouseNumbers(f.key, 1, f.street, numbers)) << f.key;
        EXPECT_TRUE(numbers.empty()) << f.key;
    }
}

TEST(GeocoderAddressDatabaseTest, WithoutAGeocoderEveryQuestionGetsNothing) {
    // This constructor gets its geocoder from the registered factory, so the test depends on none
    // being left behind by another test.
    MapFolderSet folders;
    GeocoderAddressDatabase db(folders, nullptr);
    EXPECT_FALSE(db.HasGeocoder());
    std::vector<int32_t> ids;
    EXPECT_FALSE(db.Search("a", 0, 0, ids, 0, true));
    GeoObject o;
    // A nonzero id shows that the object is reset and not merely skipped; the text "stale" further
    // down serves the same purpose.
    o.id = 5;
    db.GetObject(o, 1);
    EXPECT_EQ(o.id, 0);
    EXPECT_EQ(db.SetFilter(2, 1, 1, true), 0);
    EXPECT_FALSE(db.SelectArea(1));
    EXPECT_EQ(db.GetCurrentArea(), 0);
    std::vector<AddressResult> results;
    EXPECT_EQ(db.ResolveAddress(Q(1, "Town"), results), kAddressUnavailable);
    std::string text = "stale";
    uint8_t flag = 0;
    db.GetName(text, 1, 1, flag);
    EXPECT_TRUE(text.empty());
    std::vector<GeocoderName> names;
    EXPECT_EQ(db.ListNames(1, 1, names), 0);
    std::vector<GeoObject> numbers;
    EXPECT_FALSE(db.ListHouseNumbers(1, 1, "x", numbers));
    // These have no result to compare; they must simply get by without a geocoder to call.
    db.Reload();
    db.Suspend();
    db.Resume();
    EXPECT_TRUE(db.areas.empty());
}

TEST(GeocoderAddressDatabaseTest, TheRegisteredFactoryMakesTheGeocoderOfAMapSet) {
    const MapFolderSet* seen = nullptr;
    // The factory is shared by the whole program, so the former one is kept and put back at the
    // end. Otherwise databases built by later tests would receive this geocoder.
    GeocoderFactory previous =
        SetGeocoderFactory([&](const MapFolderSet& folderSet, LabelDatabase*) {
            seen = &folderSet;
            auto g = std::make_unique<ScriptedGeocoder>();
            g->knownAreas = {3, 7};
            return std::unique_ptr<Geocoder>(std::move(g));
        });
    {
        MapFolderSet folders;
        GeocoderAddressDatabase db(folders, nullptr);
        EXPECT_TRUE(db.HasGeocoder());
        EXPECT_EQ(db.areas, (std::set<int32_t>{3, 7}));
        EXPECT_EQ(seen, &folders);
    }
    SetGeocoderFactory(std::move(previous));
}

TEST(GeocoderAddressDatabaseTest, FiltersSearchesAndFilesPassThrough) {
    auto scripted = Springfield();
    ScriptedGeocoder& g = *scripted;
    GeocoderAddressDatabase db(std::move(scripted));
    // Construction has already indexed once. Suspend then closes, Resume indexes again and Reload
    // does both, which gives the 2 closes and 3 indexings at the end.
    EXPECT_EQ(g.indexings, 1);
    EXPECT_EQ(db.areas, (std::set<int32_t>{1, 2}));

    std::vector<int32_t> ids;
    // The last argument asks for normalising, so capitals match. Hits go by the beginning of the
    // name, which brings in Springfieldton (12) as well.
    EXPECT_TRUE(db.Search("SPRING", 0, 0, ids, 0, true));
    EXPECT_EQ(ids, (std::vector<int32_t>{10, 11, 12}));
    EXPECT_TRUE(g.lastTownFilterValue);
    ids.clear();
    EXPECT_FALSE(db.Search("SPRING", 0, 0, ids, 0, false)) << "not normalised";

    // The first argument is the level. Level 2 is a street, so the false passed here leaves the
    // town filter value as it was.
    EXPECT_EQ(db.SetFilter(2, 0, 10, false), -408);
    EXPECT_TRUE(db.TownFilterValue()) << "only town-level filters set the value";
    EXPECT_EQ(db.SetFilter(1, 0, 0, false), 0);
    EXPECT_FALSE(db.TownFilterValue());
    // 0x10002 & 0xFFFF is 2; the higher bit does not disturb the choice.
    EXPECT_TRUE(db.SelectArea(0x10002)) << "the low 16 bits name the area";
    EXPECT_EQ(db.GetCurrentArea(), 2);

    db.Suspend();
    EXPECT_EQ(g.closes, 1);
    db.Resume();
    EXPECT_EQ(g.indexings, 2);
    db.Reload();
    EXPECT_EQ(g.closes, 2);
    EXPECT_EQ(g.indexings, 3);
}

}  // namespace
