// The program's screens over the start menu: the destination menu and the
// options menu open at once; the route menu, the GPS information and the
// traffic-event list need their services.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/ProgramMapPointServices.h"
#include "app/ProgramServices.h"
#include "dialogs/FavMainDlg.h"
#include "dialogs/GoToDlg.h"
#include "dialogs/KeyboardDlg.h"
#include "dialogs/MainOptionsDlg.h"
#include "dialogs/ShowOnMapDlg.h"
#include "dialogs/UserPoiServices.h"
#include "mapscreen/MapView.h"
#include "mapscreen/SubDialogFactory.h"
#include "platform/clock.h"
#include "platform/net.h"
#include "remote/RemoteServer.h"
#include "search/FavouritesList.h"
#include "support/KitUi.h"
#include "support/TempDeviceRoot.h"
#include "support/UiHarness.h"
#include "tools/FavouritesFileWriter.h"
#include "ui/Dialog.h"
#include "ui/ImageButton.h"
#include "ui/Label.h"
#include "ui/LabelButton.h"
#include "ui/LayoutLoader.h"
#include "ui/MessageDlg.h"
#include "ui/PlaceRows.h"
#include "ui/StdDialog.h"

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

// The destination menu the program's services make, over the kit's layouts
// on a 320x240 screen with the clock held still.
class ProgramDestinationMenu : public testing::Test {
protected:
    void SetUp() override {
        LoadLayouts(&kit_.Skin(), 320, 240, true);
        menu_ = services_.GetSubDialogs()->Make(SubDialog::GoTo);
        goTo_ = dynamic_cast<GoToDlg*>(menu_.get());
        ASSERT_NE(goTo_, nullptr);
    }
    void TearDown() override { FreeLayouts(); }

    KitUi kit_{320, 240};
    platform::ManualClock clock_{1000};
    platform::ScopedClock scoped_{clock_};
    UiHarness ui_{320, 240};
    ProgramServices services_;
    std::unique_ptr<Dialog> menu_;
    GoToDlg* goTo_ = nullptr;
};

// The destination menu's text entry is the on-screen keyboard: what is
// typed on its keys comes back, and Back leaves the text as it was.
TEST_F(ProgramDestinationMenu, TheDestinationMenuTypesOnTheKeyboard) {
    ASSERT_TRUE(bool(goTo_->Services().enterText));
    // Typed positions are named from the map; without one they stay unnamed.
    ASSERT_TRUE(bool(goTo_->Services().describePosition));
    EXPECT_EQ(goTo_->Services().describePosition(7.4246, 43.7384), "");
    auto tapKey = [this](const std::string& text) {
        ui_.Then([text](UiHarness& h) {
            auto* k = dynamic_cast<KeyboardDlg*>(h.TopDialog());
            ASSERT_NE(k, nullptr);
            TapOn(h, text == "OK" ? static_cast<UiElement*>(k->OkButton())
                                  : k->Key(k->Mode(), text));
        });
    };
    for (const char* key : {"H", "O", "M", "E", "OK"}) tapKey(key);
    std::string text = "Favourite 1";
    EXPECT_EQ(goTo_->Services().enterText(text), 0);
    EXPECT_EQ(text, "HOME");

    ui_.Then([](UiHarness& h) { TapOn(h, dynamic_cast<StdDialog*>(h.TopDialog())->BackButton()); });
    EXPECT_EQ(goTo_->Services().enterText(text), 1);
    EXPECT_EQ(text, "HOME");
}

// Each text the program keeps in a field of a fixed size is typed on a
// keyboard that shows, and hands back, only what the field keeps: a
// favourite's name its 32 bytes, a user POI's name and free text the 100 of
// the POI interchange files; a longer text handed in is cut before the
// character that would not fit whole.
TEST_F(ProgramDestinationMenu, EachKeyboardOverAFieldHandsBackWhatTheFieldKeeps) {
    ProgramMapPointServices points(services_);
    const UserPoiServices pois = points.UserPois();
    const std::string e = "\xC3\xA9";  // two bytes
    std::string pairs;
    for (int i = 0; i < 49; ++i) pairs += e;
    const struct {
        const char* field;
        std::function<int(std::string&)> entry;
        std::string given, kept;
    } cases[] = {
        {"favourite", goTo_->Services().enterText, std::string(31, 'a') + e + "bc",
         std::string(31, 'a')},
        {"favourite from the map", [&points](std::string& t) { return points.EnterText(t); },
         std::string(40, 'm'), std::string(32, 'm')},
        {"user POI name", pois.enterName, pairs + "ab" + e, pairs + "ab"},
        {"user POI text", pois.enterText, std::string(99, 't') + e, std::string(99, 't')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        ASSERT_TRUE(bool(c.entry));
        ui_.Then([](UiHarness& h) {
            auto* k = dynamic_cast<KeyboardDlg*>(h.TopDialog());
            ASSERT_NE(k, nullptr);
            TapOn(h, k->OkButton());
        });
        std::string text = c.given;
        EXPECT_EQ(c.entry(text), 0);
        EXPECT_EQ(text, c.kept);
    }
}

// The program's show-on-map screen is the map of its own over the place,
// with the place's marker; Back returns to the dialog that opened it.
TEST_F(ProgramDestinationMenu, TheDestinationMenuShowsAPlaceOnAMapOfItsOwn) {
    ASSERT_TRUE(bool(goTo_->Services().showOnMap));
    // Without a map set there is no address search to type into.
    EXPECT_EQ(goTo_->Services().addressSearch, nullptr);
    Location place = Location::MakePoint(true);
    place.x = 7424600;
    place.y = 43738400;
    ui_.Then([](UiHarness& h) {
        auto* shown = dynamic_cast<ShowOnMapDlg*>(h.TopDialog());
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->ViewScale(), ShowOnMapDlg::kPlaceScale);
        EXPECT_NEAR(shown->View()->GetCentreY(), 43.7384, 1e-5);
        TapOn(h, shown->BackButton());
    });
    EXPECT_EQ(goTo_->Services().showOnMap(place), 1);
}

namespace {

// Logs the destinations set.
class DestinationLog : public RoutePoints {
public:
    int ClearRoutePoints(bool) override { return 1; }
    int SetDestination(const Location& place) override {
        set.push_back(place.name);
        return 1;
    }
    int SetStart(const Location&) override { return 1; }
    int AddViaPoint(const Location&) override { return 1; }
    int32_t NavigationState() const override { return 0; }
    int RequestCalculation(bool) override { return 1; }
    int StartRequestedCalculation() override { return 0; }
    std::vector<std::string> set;
};

}  // namespace

// The favourites of the destination menu on the program's favourites list,
// with the program's remote-control server on a free port: a favourite a
// client removes leaves the open list at once, and GoTo on the same row
// then goes to the favourite the row now shows.
TEST(ProgramSubDialogs, AFavouriteRemovedByARemoteClientLeavesTheOpenList) {
    KitUi kit(320, 240);
    LoadLayouts(&kit.Skin(), 320, 240, true);
    platform::ManualClock clock{1000};
    platform::ScopedClock scoped{clock};
    UiHarness ui(320, 240);
    std::vector<FavouriteFileRecord> records(3);
    const char* names[] = {"Beach", "Harbour", "Work"};
    for (size_t i = 0; i < 3; ++i) {
        records[i].name = names[i];
        records[i].x = 7420000 + int32_t(i) * 1000;
        records[i].y = 43730000;
    }
    const std::vector<uint8_t> bytes = BuildFavouritesFile(records, FavouritesFileOptions{});
    kit.Root().WriteFile("\\SDMMC\\Trovika\\fav", std::string(bytes.begin(), bytes.end()));
    setenv("TROVIKA_REMOTE_PORT", "0", 1);
    ProgramServices services;
    services.CreateFavourites();
    services.CreateRemoteServer();
    services.StartRemoteServer();
    ASSERT_NE(services.GetRemoteServer(), nullptr);
    ASSERT_NE(services.GetRemoteServer()->Port(), 0);
    ASSERT_EQ(services.GetFavourites()->GetCount(), 3);
    auto client = platform::ConnectLoopback(services.GetRemoteServer()->Port());
    ASSERT_NE(client, nullptr);

    std::unique_ptr<Dialog> menu = services.GetSubDialogs()->Make(SubDialog::GoTo);
    auto* goTo = dynamic_cast<GoToDlg*>(menu.get());
    ASSERT_NE(goTo, nullptr);
    DestinationServices d = goTo->Services();
    DestinationLog route;
    d.route = &route;
    FavMainDlg favourites(d);
    favourites.ShowDestinationButtons(true);
    auto rows = [&favourites] {
        std::vector<std::string> names;
        for (ListRow* row : favourites.List()->Rows())
            names.push_back(static_cast<FavouriteRow*>(row)->Name()->Text());
        return names;
    };
    auto tapRow = [&](int row) {
        ui.Then([&, row](UiHarness& h) { TapOn(h, favourites.List()->Rows()[size_t(row)]); });
    };
    std::string answer;
    tapRow(1);
    ui.Then([&](UiHarness&) {
        ASSERT_TRUE(favourites.OkButton()->IsEnabled());
        client->Send("remove_fav:string,Harbour;");
        for (int step = 0; step < 5000 && answer.empty(); ++step) {
            services.PollRemoteServer();
            if (client->WaitReadable(1)) answer = client->ReceiveAvailable(1 << 16).bytes;
        }
        EXPECT_EQ(rows(), (std::vector<std::string>{"Beach", "Work"}));
        EXPECT_FALSE(favourites.OkButton()->IsEnabled()) << "no row is current after the relayout";
    });
    tapRow(1);
    ui.Then([&](UiHarness& h) {
        std::function<UiElement*(UiElement*)> find = [&find](UiElement* e) -> UiElement* {
            if (e->Name() == "GoTo") return e;
            for (UiElement* child : e->Children())
                if (UiElement* found = find(child)) return found;
            return nullptr;
        };
        UiElement* goToButton = find(&favourites);
        ASSERT_NE(goToButton, nullptr);
        ASSERT_TRUE(goToButton->IsVisible() && goToButton->IsEnabled());
        TapOn(h, goToButton);
    });
    // Without a GPS in use the program asks whether to simulate: no.
    ui.Then([](UiHarness& h) {
        auto* box = dynamic_cast<MessageDlg*>(h.TopDialog());
        ASSERT_NE(box, nullptr);
        TapOn(h, box->Button2());
    });
    EXPECT_EQ(ui.Run(favourites), Dialog::kEndBackToMap);
    EXPECT_EQ(answer, "result:int,0;");
    EXPECT_EQ(route.set, (std::vector<std::string>{"Work"}));
    EXPECT_TRUE(services.GetRemoteServer()->Displays().empty()) << "unregistered on closing";
    FreeLayouts();
}
