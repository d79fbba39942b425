/*
 * Checks how the location classes decide that they are empty or exact, how an address builds its
 * name, and what copying keeps. Clone keeps the class of addresses, places and favourites, while a
 * GPS position and the base copies come out as plain locations. The kind field is copied as data,
 * so it can differ from the real class of the object.
 */
#include <gtest/gtest.h>

#include <memory>

#include "base/Location.h"

TEST(LocationTest, AGpsPositionAtTheOriginIsNotEmptyButItsCloneIs) {
    GpsLocation gps;
    gps.name = "Here";
    EXPECT_FALSE(gps.IsEmpty());
    const std::unique_ptr<Location> clone = gps.Clone();
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(dynamic_cast<GpsLocation*>(clone.get()), nullptr);
    EXPECT_EQ(clone->kind, kLocationGps);
    EXPECT_EQ(clone->name, "Here");
    EXPECT_TRUE(clone->GetExact());
    EXPECT_TRUE(clone->IsEmpty());
    // The clone has lost the GPS rule and goes by its coordinates, so one that is not zero is
    // enough.
    clone->x = 1;
    EXPECT_FALSE(clone->IsEmpty());
}

// The full form is "city, street house (area)". The house number needs a street, and the area is
// added only after a house number and only if it differs from the city. So A, B, 1, C gives "A, B
// 1 (C)", but without the 1 it gives "A, B".
TEST(LocationTest, AnAddressIsNamedFromItsParts) {
    const struct {
        const char* city;
        const char* street;
        const char* house;
        const char* area;
        const char* name;
    } cases[] = {
        {"A", "B", "", "C", "A, B"},    {"A", "B", "1", "C", "A, B 1 (C)"},
        {"A", "B", "1", "A", "A, B 1"}, {"A", "B", "1", "", "A, B 1"},
        {"A", "", "1", "C", "A"},       {"", "", "", "C", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The setters in an order that leaves the name to the last of them.
        AddressLocation a;
        a.SetAreaName(c.area);
        a.SetHouseNumber(c.house);
        a.SetCityName(c.city);
        a.SetStreetName(c.street);
        EXPECT_EQ(a.name, c.name);
        // Another order of the same setters must end in the same name, so no setter may rely on a
        // part having been set before.
        AddressLocation b;
        b.SetStreetName(c.street);
        b.SetCityName(c.city);
        b.SetHouseNumber(c.house);
        b.SetAreaName(c.area);
        EXPECT_EQ(b.name, c.name);
    }
}

TEST(LocationTest, TheHouseNumberDecidesWhetherAnAddressIsExact) {
    AddressLocation a;
    EXPECT_TRUE(a.GetExact());
    // Setting an empty number is not the same as never setting one: a new address counts as exact
    // until this call.
    a.SetHouseNumber("");
    EXPECT_FALSE(a.GetExact());
    a.SetHouseNumber("12a");
    EXPECT_TRUE(a.GetExact());
}

TEST(LocationTest, ClonesKeepTheirClassAndEveryField) {
    AddressLocation address;
    address.x = -5;
    address.y = 7;
    address.countryName = "Land";
    address.regionText = "Region";
    address.SetCityName("Town");
    address.SetStreetName("Main");
    // Makes the address inexact, so the check on the clone cannot pass just because of the
    // default.
    address.SetHouseNumber("");
    address.countryIndex = -1;
    address.cityExtra = 99;
    address.streetY = 3;
    const std::unique_ptr<Location> a = address.Clone();
    const auto* ac = dynamic_cast<const AddressLocation*>(a.get());
    ASSERT_NE(ac, nullptr);
    EXPECT_EQ(ac->name, "Town, Main");
    EXPECT_FALSE(ac->GetExact());
    EXPECT_EQ(ac->x, -5);
    EXPECT_EQ(ac->countryName, "Land");
    EXPECT_EQ(ac->GetRegionText(), "Region");
    EXPECT_EQ(ac->countryIndex, -1);
    EXPECT_EQ(ac->cityExtra, 99);
    EXPECT_EQ(ac->streetY, 3);

    PoiLocation poi;
    poi.name = "Cafe";
    poi.www = "w";
    poi.brand = 4;
    const std::unique_ptr<Location> p = poi.Clone();
    const auto* pc = dynamic_cast<const PoiLocation*>(p.get());
    ASSERT_NE(pc, nullptr);
    EXPECT_EQ(pc->kind, kLocationPoi);
    EXPECT_EQ(pc->www, "w");
    EXPECT_EQ(pc->brand, 4);

    FavouriteLocation fav;
    EXPECT_EQ(fav.icon, 1);
    fav.icon = 3;
    fav.description = "d";
    const std::unique_ptr<Location> f = fav.Clone();
    const auto* fc = dynamic_cast<const FavouriteLocation*>(f.get());
    ASSERT_NE(fc, nullptr);
    EXPECT_EQ(fc->icon, 3);
    EXPECT_EQ(fc->description, "d");
}

TEST(LocationTest, BaseCopiesLeaveClassAndOwnFieldsAlone) {
    FavouriteLocation fav;
    fav.x = 10;
    fav.y = 20;
    fav.name = "Home";
    fav.description = "desc";
    fav.SetExact(false);
    // The result is a plain Location that still carries the favourite kind, and cloning it does
    // not bring the class back.
    const Location plain = Location::CopyConstruct(fav);
    EXPECT_EQ(plain.kind, kLocationFavourite);
    EXPECT_EQ(plain.name, "Home");
    EXPECT_FALSE(plain.GetExact());
    EXPECT_EQ(plain.Clone()->kind, kLocationFavourite);
    EXPECT_EQ(dynamic_cast<FavouriteLocation*>(plain.Clone().get()), nullptr);

    PoiLocation poi;
    poi.phone = "123";
    // Overwrites the kind as well as the position and name, but leaves the phone. The object is
    // still a PoiLocation although its kind now says favourite, so code must not cast by kind
    // alone.
    poi.AssignBase(fav);
    EXPECT_EQ(poi.kind, kLocationFavourite);
    EXPECT_EQ(poi.x, 10);
    EXPECT_EQ(poi.name, "Home");
    EXPECT_EQ(poi.phone, "123");

    const Location point = Location::MakePoint(false);
    EXPECT_EQ(point.kind, kLocationMapPoint);
    EXPECT_FALSE(point.GetExact());
    EXPECT_TRUE(point.IsEmpty());
}
