// The program's screens over the start menu: the destination menu and the
// options menu open at once; the route menu, the GPS information and the
// traffic-event list need their services.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/ProgramServices.h"
#include "dialogs/GoToDlg.h"
#include "dialogs/KeyboardDlg.h"
#include "dialogs/MainOptionsDlg.h"
#include "dialogs/ShowOnMapDlg.h"
#include "mapscreen/MapView.h"
#include "mapscreen/SubDialogFactory.h"
#include "platform/clock.h"
#include "support/KitUi.h"
#include "support/TempDeviceRoot.h"
#include "support/UiHarness.h"
#include "ui/LayoutLoader.h"
#include "ui/LabelButton.h"
#include "ui/StdDialog.h"
#include "ui/Dialog.h"

TEST(ProgramSubDialogs, WithoutServicesOnlyTheDestinationAndOptionsMenusOpen) {
    TempDeviceRoot root;
    ProgramServices services;
    SubDialogFactory* screens = services.GetSubDialogs();
    ASSERT_NE(screens, nullptr);
    EXPECT_NE(dynamic_cast<GoToDlg*>(screens->Make(SubDialog::GoTo).get()), nullptr);
    EXPECT_NE(dynamic_cast<MainOptionsDlg*>(screens->Make(SubDialog::MainOptions).get()), nullptr);
    for (SubDialog absent :
         {SubDialog::RouteMain, SubDialog::GpsInfo, SubDialog::TrafficEventList}) {
        EXPECT_EQ(screens->Make(absent), nullptr);
    }
}

// The destination menu's text entry is the on-screen keyboard: what is
// typed on its keys comes back, and Back leaves the text as it was.
TEST(ProgramSubDialogs, TheDestinationMenuTypesOnTheKeyboard) {
    KitUi kit(320, 240);
    LoadLayouts(&kit.Skin(), 320, 240, true);
    platform::ManualClock clock{1000};
    platform::ScopedClock scoped{clock};
    UiHarness ui(320, 240);
    ProgramServices services;
    std::unique_ptr<Dialog> menu = services.GetSubDialogs()->Make(SubDialog::GoTo);
    auto* goTo = dynamic_cast<GoToDlg*>(menu.get());
    ASSERT_NE(goTo, nullptr);
    ASSERT_TRUE(bool(goTo->Services().enterText));
    // Typed positions are named from the map; without one they stay unnamed.
    ASSERT_TRUE(bool(goTo->Services().describePosition));
    EXPECT_EQ(goTo->Services().describePosition(7.4246, 43.7384), "");
    auto tapKey = [&ui](const std::string& text) {
        ui.Then([text](UiHarness& h) {
            auto* k = dynamic_cast<KeyboardDlg*>(h.TopDialog());
            ASSERT_NE(k, nullptr);
            TapOn(h, text == "OK" ? static_cast<UiElement*>(k->OkButton())
                                  : k->Key(k->Mode(), text));
        });
    };
    for (const char* key : {"H", "O", "M", "E", "OK"}) tapKey(key);
    std::string text = "Favourite 1";
    EXPECT_EQ(goTo->Services().enterText(text), 0);
    EXPECT_EQ(text, "HOME");

    ui.Then([](UiHarness& h) { TapOn(h, dynamic_cast<StdDialog*>(h.TopDialog())->BackButton()); });
    EXPECT_EQ(goTo->Services().enterText(text), 1);
    EXPECT_EQ(text, "HOME");
    FreeLayouts();
}

// The program's show-on-map screen is the map of its own over the place,
// with the place's marker; Back returns to the dialog that opened it.
TEST(ProgramSubDialogs, TheDestinationMenuShowsAPlaceOnAMapOfItsOwn) {
    KitUi kit(320, 240);
    LoadLayouts(&kit.Skin(), 320, 240, true);
    platform::ManualClock clock{1000};
    platform::ScopedClock scoped{clock};
    UiHarness ui(320, 240);
    ProgramServices services;
    std::unique_ptr<Dialog> menu = services.GetSubDialogs()->Make(SubDialog::GoTo);
    auto* goTo = dynamic_cast<GoToDlg*>(menu.get());
    ASSERT_NE(goTo, nullptr);
    ASSERT_TRUE(bool(goTo->Services().showOnMap));
    // Without a map set there is no address search to type into.
    EXPECT_EQ(goTo->Services().addressSearch, nullptr);
    Location place = Location::MakePoint(true);
    place.x = 7424600;
    place.y = 43738400;
    ui.Then([](UiHarness& h) {
        auto* shown = dynamic_cast<ShowOnMapDlg*>(h.TopDialog());
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->ViewScale(), ShowOnMapDlg::kPlaceScale);
        EXPECT_NEAR(shown->View()->GetCentreY(), 43.7384, 1e-5);
        TapOn(h, shown->BackButton());
    });
    EXPECT_EQ(goTo->Services().showOnMap(place), 1);
    FreeLayouts();
}
