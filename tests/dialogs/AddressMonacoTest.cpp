// The address entry over the address search compiled from the shared Monaco
// extract, typed on the keyboard's keys as a person would: the one country
// is chosen and its button greyed, the town, the street and a house number
// of the real map are found, GoTo replaces the destination and asks for the
// route, the address is recorded in the history and comes back the next
// time the dialog opens. Skipped when the extract is absent.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dialogs/AddressMainDlg.h"
#include "tests/dialogs/MonacoSearchFixture.h"
#include "ui/LabelButton.h"

namespace {

class AddressMonacoTest : public MonacoSearchSteps {
protected:
    void SetUp() override {
        MonacoSearchSteps::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        services.addresses = db.get();
        services.addressSearch = controller.get();
    }
};

TEST_F(AddressMonacoTest, TownStreetAndNumberTypedOnTheKeysNavigateThere) {
    ASSERT_EQ(db->areas.size(), 1u);
    const int32_t area = *db->areas.begin();
    {
        AddressMainDlg dialog(services);
        dialog.ShowDestinationButtons(true);
        Then([&](UiHarness&) {
            // The one country is chosen and cannot be changed.
            EXPECT_EQ(dialog.GetAddress().countryIndex, area);
            EXPECT_FALSE(FindNamed(&dialog, "CountryFrame")->IsEnabled());
            EXPECT_TRUE(FindNamed(&dialog, "CityFrame")->IsEnabled());
            EXPECT_FALSE(FindNamed(&dialog, "StreetFrame")->IsEnabled());
            EXPECT_FALSE(FindNamed(&dialog, "GoTo")->IsEnabled());
        });
        Enter("CityFrame", "MONACO");
        Then([&](UiHarness&) {
            // The town itself is in the map without streets: they are
            // filed under its quarters.
            EXPECT_EQ(TextOf(&dialog, "CityFrame"), "Monaco");
            EXPECT_FALSE(FindNamed(&dialog, "StreetFrame")->IsEnabled());
            EXPECT_EQ(TextOf(&dialog, "StreetFrame"), "No streets");
            EXPECT_TRUE(FindNamed(&dialog, "GoTo")->IsEnabled());
        });
        Enter("CityFrame", "LA CONDAMINE");
        Then([&](UiHarness&) {
            EXPECT_EQ(TextOf(&dialog, "CityFrame"), "La Condamine");
            EXPECT_TRUE(FindNamed(&dialog, "StreetFrame")->IsEnabled());
        });
        Enter("StreetFrame", "BOULEVARD ALBERT");
        Then([&](UiHarness&) {
            EXPECT_EQ(TextOf(&dialog, "StreetFrame"), "Boulevard Albert 1er");
            EXPECT_TRUE(FindNamed(&dialog, "NumberFrame")->IsEnabled());
        });
        // The street has one number in the extract, 5b: "5" finds it.
        Enter("NumberFrame", "5");
        Then([&](UiHarness&) { EXPECT_EQ(TextOf(&dialog, "NumberFrame"), "5b"); });
        Tap("GoTo");
        ASSERT_EQ(RunToEnd(dialog), 3);
        EXPECT_EQ(dialog.GetAddress().houseNumber, "5b");
        EXPECT_TRUE(dialog.GetAddress().GetExact());
    }
    EXPECT_EQ(route.log,
              (std::vector<std::string>{"clear 1", "dest La Condamine, Boulevard Albert 1er 5b",
                                        "request 0"}));
    // Recorded, written, and offered again at the next opening.
    ASSERT_EQ(history.Count(), 1);
    const LocationHistoryEntry entry = history.Entries().front();
    EXPECT_EQ(entry.kind, kHistoryAddress);
    EXPECT_EQ(entry.address.streetName, "Boulevard Albert 1er");
    EXPECT_EQ(entry.x, route.destination->x);
    EXPECT_EQ(historySaves, 1);

    AddressMainDlg again(services);
    Then([&](UiHarness&) {
        EXPECT_EQ(TextOf(&again, "CityFrame"), "La Condamine");
        EXPECT_EQ(TextOf(&again, "StreetFrame"), "Boulevard Albert 1er");
        EXPECT_EQ(TextOf(&again, "NumberFrame"), "5b");
        EXPECT_TRUE(again.OkButton()->IsEnabled());
    });
    Tap("Back");
    EXPECT_EQ(ui.Run(again), 1);
}

}  // namespace
