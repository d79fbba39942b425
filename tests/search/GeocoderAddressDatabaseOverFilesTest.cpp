/*
 * Checks GeocoderAddressDatabase against real address and label files instead of a fake geocoder.
 * The first test obtains the geocoder through the registered factory and resolves whole and
 * partial addresses in one map, then names towns of a second map through cross-references. The
 * second test hands a geocoder over directly and checks the context and region texts built from
 * the chain of enclosing units.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mapdata/GeocoderAddressDatabase.h"
#include "search/GeocoderFixture.h"

namespace {

// Map "pol" (code 1, area 1) with one town and a street of numbers, map
// "ukr" (code 2, area 9) whose cross-references name its towns.
void WriteSet(const TempDeviceRoot& root) {
    GeocoderSource pol;
    pol.areaCode = 1;
    GeoWriterArea area;
    area.id = 1;
    GeoWriterTown town{"Nowe Miasto", 2010000, 5210000, -1, 7, 0, {}};
    town.streets.push_back(
        {"Długa", 2010100, 5210100, 0, {{"1", 2010100, 5210100}, {"10A", 2010150, 5210100}}});
    town.streets.push_back({"Krótka", 2010200, 5210200, 0, {}});
    area.towns.push_back(town);
    area.towns.push_back({"Nowe", 2000000, 5200000, -1, 7, 0, {}});
    pol.areas.push_back(area);
    WriteGeoFolder(root, "pol", pol);

    GeocoderSource ukr;
    ukr.areaCode = 2;
    GeoWriterArea other;
    other.id = 9;
    other.towns.push_back({"Oblast", 3000000, 5000000, -1, 4, 0, {}});
    // The fourth value is the index of the enclosing town in the same area, so 0 puts Lwów inside
    // Oblast; -1 means no parent.
    other.towns.push_back({"Lwów", 2400000, 4980000, 0, 8, 0, {}});
    ukr.areas.push_back(other);
    // The entry starts at id 100 and names town 1 of area 0. Id 150 has no entry of its own and
    // comes to this one, hence Lwów below.
    ukr.crossRefs = {{100, 0, 1}};
    WriteGeoFolder(root, "ukr", ukr);
}

TEST(GeocoderAddressDatabaseOverFiles, ResolvesAddressesAndNamesOfOtherMaps) {
    TempDeviceRoot root;
    WriteSet(root);
    MapFolderSet folders;
    folders.Scan(kGeoSetBase);
    folders.SetFolders({"pol", "ukr"});
    LabelDatabase labels(kGeoSetBase, {"pol", "ukr"});
    labels.Load();
    // The factory is shared state, so the earlier one is kept and put back after db is built. The
    // database must be constructed while the file geocoder is registered.
    const GeocoderFactory previous = SetGeocoderFactory({});
    RegisterFileGeocoder();
    GeocoderAddressDatabase db(folders, &labels);
    SetGeocoderFactory(previous);
    ASSERT_TRUE(db.HasGeocoder());
    EXPECT_EQ(db.GetCurrentArea(), 1);

    const struct {
        const char* name;
        AddressQuery query;
        int32_t code;
        const char* house;
    } cases[] = {
        {"whole address", {1, "Nowe Miasto", "Długa", "10A"}, kAddressFound, "10A"},
        {"town and street", {1, "Nowe Miasto", "Krótka", ""}, kAddressFound, ""},
        {"town whose name begins another", {1, "Nowe", "", ""}, kAddressFound, ""},
        {"no such number", {1, "Nowe Miasto", "Długa", "99"}, kAddressNoHouseNumber, ""},
        {"no such street", {1, "Nowe Miasto", "Polna", ""}, kAddressNoStreet, ""},
        {"no such town", {1, "Stare Miasto", "", ""}, kAddressNoTown, ""},
        {"unknown area", {5, "Nowe Miasto", "", ""}, kAddressUnavailable, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<AddressResult> results;
        EXPECT_EQ(db.ResolveAddress(c.query, results), c.code);
        if (c.code != kAddressFound) continue;
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results[0].town.name, c.query.townName);
        EXPECT_EQ(results[0].street.name, c.query.streetName);
        EXPECT_EQ(results[0].houseNumber.name, c.house);
    }
    std::vector<AddressResult> results;
    ASSERT_EQ(db.ResolveAddress({1, "Nowe Miasto", "Długa", "10A"}, results), kAddressFound);
    // Positions are stored in units of 1/100000 degree: 2010150 becomes 20.1015.
    EXPECT_NEAR(results[0].houseNumber.longitude, 20.1015, 1e-9);
    EXPECT_NEAR(results[0].houseNumber.latitude, 52.101, 1e-9);
    // The failed query for area 5 must not have changed the current area.
    EXPECT_EQ(db.GetCurrentArea(), 1);

    std::string name;
    uint8_t flag = 0;
    db.GetName(name, 150, 2, flag);
    EXPECT_EQ(name, "Lwów");
    EXPECT_EQ(flag, 8);
    std::vector<GeocoderName> chain;
    // The chain runs outwards, so the parent follows the town itself.
    EXPECT_EQ(db.ListNames(150, 2, chain), 1);
    ASSERT_EQ(chain.size(), 2u);
    EXPECT_EQ(chain[1].text, "Oblast");
}

// The walk over enclosing units follows the parent ids the files store: a
// town record carries no flag of its own that says it has a parent.
TEST(GeocoderAddressDatabaseOverFiles, TownsAndNumbersNameTheirEnclosingUnits) {
    TempDeviceRoot root;
    GeocoderSource pol;
    GeoWriterArea area;
    area.towns.push_back({"Polska", 0, 0, -1, 0, 0, {}});
    area.towns.push_back({"Mazowsze", 0, 0, 0, 7, 0, {}});
    area.towns.push_back({"Gmina", 0, 0, 1, 9, 0, {}});
    GeoWriterTown town{"Nowe Miasto", 2010000, 5210000, 2, 10, 0, {}};
    town.streets.push_back({"Długa", 2010100, 5210100, 0, {{"10A", 2010150, 5210100}}});
    area.towns.push_back(town);
    pol.areas.push_back(area);
    WriteGeoFolder(root, "pol", pol);
    GeoSet set({"pol"});
    // The geocoder moves into db but was built on the folders and labels of set, so set must
    // outlive db; declaring it first ensures that.
    GeocoderAddressDatabase db(std::move(set.geocoder));

    std::vector<AddressResult> results;
    ASSERT_EQ(db.ResolveAddress({1, "Nowe Miasto", "Długa", "10A"}, results), kAddressFound);
    ASSERT_EQ(results.size(), 1u);
    // The direct parent, Gmina, goes into region and is left out of context. For the house number
    // the town is the region, and context lists the town and then Gmina.
    EXPECT_EQ(results[0].town.context, "Mazowsze,Polska");
    EXPECT_EQ(results[0].town.region, "Gmina");
    EXPECT_EQ(results[0].houseNumber.context, "Nowe Miasto,Gmina");
    EXPECT_EQ(results[0].houseNumber.region, "Nowe Miasto");
}

}  // namespace
