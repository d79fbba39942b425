// The address entry on the kit skin over small written geocoders: levels
// cleared when one above changes, the messages of a town or street not
// found, the buttons that wait for a town, how OK hands the address on in
// each of the opener's modes, the recent addresses (those missing from the
// map passed over, the country's newest recalled when the country changes)
// and the rounding of positions to millionths.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/SettingsKeys.h"
#include "dialogs/AddressMainDlg.h"
#include "dialogs/GeoResultLists.h"
#include "dialogs/LocationActionDlg.h"
#include "tests/dialogs/KeyboardFixture.h"

namespace {

using Log = std::vector<std::string>;

// A recent address as the history keeps it.
LocationHistoryEntry RecentAddress(int32_t area, const std::string& town,
                                   const std::string& street, int32_t x, int32_t y) {
    AddressLocation a;
    a.countryIndex = area;
    a.SetCityName(town);
    a.SetStreetName(street);
    a.citySubId = 1;  // stale ids: the map finds the address again by name
    a.x = x;
    a.y = y;
    LocationHistoryEntry e = HistoryEntryOf(a);
    e.address.cityHasStreets = 1;
    return e;
}

class AddressMainDlgTest : public KeyboardTest {
protected:
    AddressMainDlgTest() {
        services.addresses = db.get();
        services.addressSearch = controller.get();
    }
    static bool On(Dialog& d, const char* name) {
        UiElement* e = FindNamed(&d, name);
        return e != nullptr && e->IsVisible() && e->IsEnabled();
    }
};

TEST_F(AddressMainDlgTest, EachLevelIsClearedWhenALevelAboveItChanges) {
    AddressMainDlg dialog(services);
    Then([&](UiHarness&) {
        EXPECT_EQ(TextOf(&dialog, "CityFrame"), "Choose a town");
        EXPECT_FALSE(On(dialog, "StreetFrame"));
        EXPECT_FALSE(On(dialog, "NumberFrame"));
        EXPECT_FALSE(dialog.OkButton()->IsEnabled());
        // The go-to variant's buttons are not made visible here.
        EXPECT_FALSE(On(dialog, "GoTo"));
    });
    Enter("CityFrame", "MONAC");
    Enter("StreetFrame", "BOULEVARD");
    Enter("NumberFrame", "12");
    Then([&](UiHarness&) {
        EXPECT_EQ(TextOf(&dialog, "StreetFrame"), "Boulevard des Moulins");
        EXPECT_EQ(TextOf(&dialog, "NumberFrame"), "12");
        EXPECT_TRUE(dialog.GetAddress().GetExact());
        EXPECT_TRUE(dialog.PendingVerify());
    });
    // A new street drops the number; a new town drops the street.
    Enter("StreetFrame", "AVENUE");
    Then([&](UiHarness&) {
        EXPECT_EQ(TextOf(&dialog, "StreetFrame"), "Avenue de la Costa");
        EXPECT_EQ(TextOf(&dialog, "NumberFrame"), "House number");
        EXPECT_FALSE(dialog.GetAddress().GetExact());
    });
    Enter("CityFrame", "MONTE");
    Then([&](UiHarness&) {
        EXPECT_EQ(TextOf(&dialog, "CityFrame"), "Monte Carlo");
        EXPECT_EQ(dialog.GetAddress().streetName, "");
        // A town without streets in the map says so and offers none.
        EXPECT_EQ(TextOf(&dialog, "StreetFrame"), "No streets");
        EXPECT_FALSE(On(dialog, "StreetFrame"));
        EXPECT_TRUE(dialog.OkButton()->IsEnabled());
    });
    Tap("Back");
    EXPECT_EQ(ui.Run(dialog), 1);
    EXPECT_TRUE(route.log.empty());
}

TEST_F(AddressMainDlgTest, ATownOrStreetNotFoundIsClearedWithItsMessage) {
    AddressMainDlg dialog(services);
    Enter("CityFrame", "MONAC");
    // Accepting the keyboard with nothing typed finds no street: no message.
    Tap("StreetFrame").Tap("OK").Then([&](UiHarness&) {
        EXPECT_EQ(dialog.GetAddress().streetName, "");
        EXPECT_TRUE(boxes.empty());
    });
    // Nothing typed for the town finds no town: it is cleared with a word.
    Tap("CityFrame").Tap("OK").Answer(1).Then([&](UiHarness&) {
        EXPECT_EQ(TextOf(&dialog, "CityFrame"), "Choose a town");
        EXPECT_FALSE(dialog.OkButton()->IsEnabled());
    });
    Tap("Back");
    EXPECT_EQ(ui.Run(dialog), 1);
    ASSERT_EQ(boxes.size(), 1u);
}

TEST_F(AddressMainDlgTest, OkHandsTheAddressOnAsTheOpenerAsked) {
    const struct {
        const char* name;
        bool returnMode, requireExact, selectOnly, askName;
        const char* number;  // "" for none
        bool actions;        // the location actions come up
        const char* handedName;
    } cases[] = {
        {"select any address", false, false, true, false, "", false, "Monaco, Boulevard des Moulins"},
        {"return any address", true, false, false, false, "", false,
         "Monaco, Boulevard des Moulins"},
        {"return an exact address", true, true, false, false, "3", false,
         "Monaco, Boulevard des Moulins 3"},
        {"an inexact one only through the actions", true, true, false, false, "", true, ""},
        {"no mode: the actions", false, false, false, false, "3", true, ""},
        {"named as a favourite", true, false, false, true, "", false, "Home"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        typed = {{0, "Home"}};
        ScriptTextEntry();
        AddressMainDlg dialog(services);
        if (c.returnMode) dialog.SetReturnMode(c.requireExact);
        dialog.SetSelectOnly(c.selectOnly);
        dialog.SetAskFavouriteName(c.askName);
        Enter("CityFrame", "MONAC");
        Enter("StreetFrame", "BOULEVARD");
        if (*c.number) Enter("NumberFrame", c.number);
        Tap("OK");
        if (c.actions) {
            Then([&](UiHarness& h) {
                auto* actions = dynamic_cast<LocationActionDlg*>(h.TopDialog());
                ASSERT_NE(actions, nullptr);
                // An address that must be exact is offered as a via point only.
                EXPECT_EQ(actions->ViaOnly(), c.requireExact);
            });
            Tap("Back");
        }
        const int code = RunToEnd(dialog);
        if (c.actions) {
            EXPECT_EQ(code, 4);  // back from the actions leaves the entry open
        } else {
            EXPECT_EQ(code, 0);
            EXPECT_EQ(dialog.GetAddress().name, c.handedName);
        }
        // Every use records the address first.
        EXPECT_EQ(history.Entries().front().address.streetName, "Boulevard des Moulins");
    }
}

TEST_F(AddressMainDlgTest, GoToInTheMenuVariantNavigatesToTheAddress) {
    AddressMainDlg dialog(services);
    dialog.ShowDestinationButtons(true);
    Then([&](UiHarness&) {
        EXPECT_EQ(dialog.GetLayoutName(), "AddressMainDlg_2");
        EXPECT_FALSE(On(dialog, "GoTo"));
    });
    Enter("CityFrame", "MONAC");
    Enter("StreetFrame", "BOULEVARD");
    Enter("NumberFrame", "3");
    Tap("GoTo");
    EXPECT_EQ(RunToEnd(dialog), 3);
    EXPECT_EQ(route.log, (Log{"clear 1", "dest Monaco, Boulevard des Moulins 3", "request 0"}));
    EXPECT_NEAR(settings.GetDouble(SettingSection::LastAddress, SettingKey::LastAddrX), 7.425, 1e-6);
    EXPECT_EQ(historySaves, 1);
}

// While a route is guided, declining the new destination keeps the route
// points as they were and the entry open.
TEST_F(AddressMainDlgTest, DecliningTheNewDestinationKeepsTheRoute) {
    route.state = 8;
    AddressMainDlg dialog(services);
    dialog.ShowDestinationButtons(true);
    Enter("CityFrame", "MONAC");
    Tap("GoTo").Answer(2);
    EXPECT_EQ(RunToEnd(dialog), 4);
    EXPECT_TRUE(route.log.empty());
    EXPECT_EQ(boxes.size(), 1u);
    // The address was used all the same: it is a recent one now.
    EXPECT_EQ(history.Entries().front().address.cityName, "Monaco");
}

TEST_F(AddressMainDlgTest, RecentAddressesMissingFromTheMapArePassedOver) {
    // Oldest first: the newest is a street the map does not have.
    history.Add(RecentAddress(1, "Monaco", "Avenue de la Costa", 7423000, 43741000));
    history.Add(RecentAddress(1, "Monaco", "Boulevard des Moulins", 7425000, 43740000));
    history.Add(RecentAddress(1, "Monaco", "Rue Inconnue", 7425000, 43740000));
    AddressMainDlg dialog(services);
    Then([&](UiHarness&) {
        EXPECT_EQ(TextOf(&dialog, "StreetFrame"), "Boulevard des Moulins");
        // Found again: it takes the map's ids and can be used.
        EXPECT_NE(dialog.GetAddress().streetSubId, 0);
        EXPECT_TRUE(On(dialog, "NumberFrame"));
    });
    Tap("Listswitch").Then([&](UiHarness&) {
        EXPECT_EQ(TextOf(&dialog, "StreetFrame"), "Avenue de la Costa");
    });
    // Past the oldest it starts again at the newest found.
    Tap("Listswitch").Then([&](UiHarness&) {
        EXPECT_EQ(TextOf(&dialog, "StreetFrame"), "Boulevard des Moulins");
    });
    Tap("Back");
    EXPECT_EQ(ui.Run(dialog), 1);
}

TEST_F(AddressMainDlgTest, MillionthsAreCutTowardZeroAndRoundedUpOnlyAboveAHalf) {
    const struct {
        double degrees;
        int32_t millionths;
    } cases[] = {
        {7.4246004, 7424600}, {7.4246006, 7424601}, {7.4246005, 7424600},
        {-7.4246006, -7424600}, {0.0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.degrees);
        EXPECT_EQ(AddressMainDlg::ToMillionths(c.degrees), c.millionths);
    }
}

// Two countries: the country button offers the choice, and a change of
// country brings that country's newest recent address back.
class AddressTwoCountriesTest : public KeyboardSteps {
protected:
    AddressTwoCountriesTest() {
        GeocoderSource source = KeyboardTowns();
        GeoWriterArea france;
        france.id = 2;
        GeoWriterTown menton{"Menton", 750000, 4377000, -1, 7, 0, {}};
        menton.streets.push_back({"Avenue de Verdun", 750100, 4377100, 0, {}});
        france.towns.push_back(menton);
        source.areas.push_back(france);
        WriteGeoFolder(kit.Root(), "two", source);
        geo = std::make_unique<GeoSet>(std::vector<std::string>{"two"});
        SearchOver(std::make_unique<GeocoderAddressDatabase>(std::move(geo->geocoder)));
        services.addresses = db.get();
        services.addressSearch = controller.get();
    }
    std::unique_ptr<GeoSet> geo;
};

TEST_F(AddressTwoCountriesTest, ChangingTheCountryRecallsItsNewestRecentAddress) {
    ASSERT_EQ(db->areas.size(), 2u);
    history.Add(RecentAddress(2, "Menton", "Avenue de Verdun", 7501000, 43771000));
    history.Add(RecentAddress(1, "Monaco", "Boulevard des Moulins", 7425000, 43740000));
    AddressMainDlg dialog(services);
    Then([&](UiHarness&) {
        EXPECT_TRUE(FindNamed(&dialog, "CountryFrame")->IsEnabled());
        EXPECT_EQ(FindNamed(&dialog, "CountryFrame")->Text(), "Monaco");
        EXPECT_EQ(dialog.GetAddress().streetName, "Boulevard des Moulins");
    });
    Tap("CountryFrame").Then([](UiHarness& h) {
        auto* list = dynamic_cast<MultiCountryDlg*>(h.TopDialog());
        ASSERT_NE(list, nullptr);
        for (size_t row = 0; row < list->Entries().size(); ++row) {
            if (list->Entries()[row].area == 2) TapOn(h, list->List()->Rows()[row]);
        }
    });
    Tap("OK").Then([&](UiHarness&) {
        EXPECT_EQ(FindNamed(&dialog, "CountryFrame")->Text(), "France");
        EXPECT_EQ(dialog.GetAddress().cityName, "Menton");
        EXPECT_EQ(dialog.GetAddress().streetName, "Avenue de Verdun");
        EXPECT_EQ(settings.GetInt(SettingSection::LastAddress, SettingKey::CountryIdx), 2);
    });
    Tap("Back");
    EXPECT_EQ(ui.Run(dialog), 1);
}

}  // namespace
