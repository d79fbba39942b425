/*
 * Builds a small geocoder folder with one area and two towns and drives PlaceSearch over it, first
 * with map data and then without. Text typed into the place controller finds a town, Commit puts
 * it into the history pool, and that pool later answers alone. Switching the map data provider
 * drops the place controller, so controllers are created after the switch.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/PlaceSearch.h"
#include "mapdata/GeocoderAddressDatabase.h"
#include "search/GeocoderFixture.h"

namespace {

TEST(PlaceSearch, BuildsTheSearchesOverTheOpenedMapData) {
    TempDeviceRoot root;
    GeocoderSource source;
    GeoWriterArea area;
    area.id = 3;
    GeoWriterTown nowe{"Nowe Miasto", 2010000, 5210000, -1, 7, 0, {}};
    nowe.streets.push_back({"Długa", 2010100, 5210100, 0, {}});
    area.towns.push_back(nowe);
    area.towns.push_back({"Opole", 1790000, 5060000, -1, 7, 0, {}});
    source.areas.push_back(area);
    WriteGeoFolder(root, "pol", source);
    GeoSet set({"pol"});
    // Ownership moves from the set to the database below, which wraps the pointer in a unique_ptr
    // at once; the set no longer deletes it.
    FileGeocoder* files = set.geocoder.release();
    GeocoderAddressDatabase db{std::unique_ptr<Geocoder>(files)};
    AddressDatabase* mapData = &db;
    int poiShowTypes = 0;
    // Both callbacks capture locals by reference, so mapData and poiShowTypes have to be declared
    // before search and outlive it.
    PlaceSearch search([&] { return mapData; }, [&] { ++poiShowTypes; });

    search.ReplaceResultResolver();
    search.SetMapDataProvider(true);
    search.CreatePlaceSearchController(-1);
    search.CreateMapSearch();
    search.CreatePersonalSearchController();
    ASSERT_NE(search.Resolver(), nullptr);
    ASSERT_NE(search.PlaceController(), nullptr);
    ASSERT_NE(search.MapSearch(), nullptr);
    ASSERT_NE(search.PersonalController(), nullptr);

    SearchController& place = *search.PlaceController();
    EXPECT_EQ(place.Mode(), kResultTown);
    EXPECT_EQ(place.Slot(kResultCountry).areaId, 3);  // no country chosen: the current area
    EXPECT_EQ(place.Slot(kResultCountry).id, -1);
    place.AppendText("NO");
    EXPECT_EQ(place.GetCurrentResult().name, "Nowe Miasto");
    place.Commit();
    EXPECT_EQ(search.Pool().Main().Entries().size(), 1u);
    const SearchResult country = place.Slot(kResultCountry);
    // One flag per letter, counted from A, for what can be typed next. Both words of "Nowe Miasto"
    // count, so N (13) and M (12) are set.
    std::vector<bool> letters = search.MapSearch()->Filter("", &country);
    EXPECT_TRUE(letters['N' - 'A']);
    EXPECT_TRUE(letters['M' - 'A']);
    EXPECT_FALSE(letters['D' - 'A']);  // a street, not a town

    search.CreatePlaceSearchController(3);
    EXPECT_EQ(search.PlaceController()->Slot(kResultCountry).id, 3);
    search.PlaceController()->AppendText("NOWE");
    EXPECT_EQ(search.PlaceController()->GetCurrentResult().name, "Nowe Miasto");

    // Without map data only the history pool is asked.
    search.SetMapDataProvider(false);
    EXPECT_EQ(search.PlaceController(), nullptr);
    search.CreatePlaceSearchController(3);
    search.CreateMapSearch();
    EXPECT_EQ(search.MapSearch(), nullptr);
    // Opole is in the map data but was never committed, so the history pool has no match. The two
    // Backspace calls then remove the two letters before "NO" is typed, which finds the town
    // committed earlier.
    search.PlaceController()->AppendText("OP");
    EXPECT_EQ(search.PlaceController()->GetCurrentResult().subId, 0);
    search.PlaceController()->Backspace();
    search.PlaceController()->Backspace();
    search.PlaceController()->AppendText("NO");
    EXPECT_EQ(search.PlaceController()->GetCurrentResult().name, "Nowe Miasto");

    search.ApplyPoiShowType();
    // A total of one also shows that none of the earlier steps called the callback.
    EXPECT_EQ(poiShowTypes, 1);
    search.DeleteResolver();
    EXPECT_EQ(search.Resolver(), nullptr);
}

}  // namespace
