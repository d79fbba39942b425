// The actions offered for a chosen place and the one navigate-now sequence
// of the destination dialogs: which actions each place offers, the title,
// what each action asks of the route, the new-destination and simulation
// questions, and keeping a place as a favourite.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dialogs/LocationActionDlg.h"
#include "search/PoiCategories.h"
#include "tests/dialogs/DestinationFixture.h"
#include "tools/PoiCategoryWriter.h"

namespace {

using Log = std::vector<std::string>;

// With exact set, the address gets house number 4 and is titled "Quai Albert 1er 4, Monaco".
// Without it the number is empty, the title turns round to "Monaco, Quai Albert 1er", and passing
// near the place is offered as well.
AddressLocation Address(bool exact) {
    AddressLocation a;
    a.x = 7424600;
    a.y = 43738400;
    a.SetCityName("Monaco");
    a.SetStreetName("Quai Albert 1er");
    a.SetHouseNumber(exact ? "4" : "");
    return a;
}

// The subcategory is left unset here; the hidden-POI test fills it in itself. The x value 7428000
// is what the favourite test looks for to prove that the place's position was stored along with
// its name.
PoiLocation Casino() {
    PoiLocation p;
    p.x = 7428000;
    p.y = 43739000;
    p.name = "Casino";
    return p;
}

class LocationActionDlgTest : public DestinationTest {};

}  // namespace

// The favourites list and the scripted text entry are set up first, because without them the
// Favourite button would not exist and the keep column could not be checked.
TEST_F(LocationActionDlgTest, EachPlaceOffersItsActionsUnderItsTitle) {
    MakeFavourites({});
    ScriptTextEntry();
    FavouriteLocation favourite;
    favourite.name = "Home";
    favourite.x = 1;
    GpsLocation gps;
    // Each place is held as a clone behind a Location pointer, so addresses, a favourite, a POI
    // and a GPS position fit in one table and still reach SetLocation as their own type. The
    // pointers make the rows uncopyable, hence the loop by reference.
    const struct {
        const char* name;
        std::unique_ptr<Location> clone;
        bool viaOnly;
        std::string title;
        bool goTo, via, viaNear, keep;
    } cases[] = {
        {"exact address", Address(true).Clone(), false, "Quai Albert 1er 4, Monaco", true, true,
         false, true},
        {"address without house number", Address(false).Clone(), false, "Monaco, Quai Albert 1er",
         true, true, true, true},
        {"favourite", favourite.Clone(), false, "Home", true, true, false, false},
        {"POI", Casino().Clone(), false, "Casino", true, true, false, true},
        {"GPS position", gps.Clone(), false, "", true, true, false, true},
        {"via only, not exact", Address(false).Clone(), true, "Monaco, Quai Albert 1er", false,
         true, true, false},
        {"via only, exact", Address(true).Clone(), true, "Quai Albert 1er 4, Monaco", false, true,
         false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LocationActionDlg dialog(services);
        dialog.SetLocation(*c.clone, c.viaOnly);
        // Queued before the dialog runs and carried out while it is open. Capturing the dialog and
        // the row by reference works because both outlive RunToEnd.
        ui.Then([&](UiHarness&) {
            EXPECT_EQ(dialog.Title()->Text(), c.title);
            EXPECT_EQ(Enabled(dialog, "GoTo"), c.goTo);
            EXPECT_EQ(Enabled(dialog, "GoToVia"), c.via);
            EXPECT_EQ(Enabled(dialog, "GoToViaNear"), c.viaNear);
            EXPECT_EQ(Enabled(dialog, "Favourite"), c.keep);
            EXPECT_FALSE(dialog.OkButton()->IsVisible());
        });
        RunToEnd(dialog);
    }
}

// Here a missing service removes the button altogether: the lookup gives null, whereas an action
// that merely does not suit the place stays as a disabled button. GoTo needs none of these
// services and remains, and the buttons left fit on one page.
TEST_F(LocationActionDlgTest, ActionsWithoutTheirScreensAreNotOffered) {
    LocationActionDlg dialog(services);  // no favourites, text entry or map screen
    dialog.SetLocation(Casino(), false);
    ui.Then([&](UiHarness&) {
        EXPECT_EQ(FindNamed(&dialog, "Favourite"), nullptr);
        EXPECT_EQ(FindNamed(&dialog, "ShowOnMap"), nullptr);
        EXPECT_TRUE(Enabled(dialog, "GoTo"));
        EXPECT_EQ(dialog.PageCount(), 1);
    });
    RunToEnd(dialog);
}

// The digit that ends each log entry tells the two actions apart: 1 for a stop at the exact place,
// 0 for passing near it. The address has no house number, since an exact one would leave
// GoToViaNear disabled.
TEST_F(LocationActionDlgTest, ViaPointsAreAddedExactlyOrPassedNear) {
    const struct {
        const char* button;
        Log log;
    } cases[] = {
        {"GoToVia", {"via Monaco, Quai Albert 1er 1"}},
        {"GoToViaNear", {"via Monaco, Quai Albert 1er 0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        route.log.clear();
        LocationActionDlg dialog(services);
        dialog.SetLocation(Address(false), true);
        Tap(c.button);
        EXPECT_EQ(RunToEnd(dialog), 2);
        EXPECT_EQ(route.log, c.log);
    }
}

// Navigating: the question about the route on screen comes before anything
// changes, then the route points are replaced and the GPS question asked.
TEST_F(LocationActionDlgTest, NavigatingAsksAboutTheRouteOnScreenAndTheMissingGps) {
    // The answers are given in the order the questions appear. In the last row the first 1
    // replaces the guided route and the second accepts the simulation, so the request ends in 1
    // and two boxes are counted. Answering 2 to the route question leaves the log empty, and the
    // run gives 4 because the dialog is still open.
    const struct {
        const char* name;
        int32_t state;
        int alert;
        int gpsUsed;
        std::vector<int> answers;
        int code;
        Log log;
        size_t boxes;
    } cases[] = {
        {"no route yet, GPS in use", 0, 1, 1, {}, 3, {"clear 1", "dest Casino", "request 0"}, 0},
        {"route guided, replace it", 8, 1, 1, {1}, 3, {"clear 1", "dest Casino", "request 0"}, 1},
        {"route simulated, keep it: nothing changes and the actions stay open",
         7,
         1,
         1,
         {2},
         4,
         {},
         1},
        {"route shown, question switched off",
         6,
         0,
         1,
         {},
         3,
         {"clear 1", "dest Casino", "request 0"},
         0},
        {"calculated but not shown asks nothing",
         5,
         1,
         1,
         {},
         3,
         {"clear 1", "dest Casino", "request 0"},
         0},
        {"no GPS, simulate", 0, 1, 0, {1}, 3, {"clear 1", "dest Casino", "request 1"}, 1},
        {"no GPS, only show", 0, 1, 0, {2}, 3, {"clear 1", "dest Casino", "request 0"}, 1},
        {"route guided and no GPS: both questions",
         8,
         1,
         0,
         {1, 1},
         3,
         {"clear 1", "dest Casino", "request 1"},
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        route.log.clear();
        // The route, the recorded boxes and the settings are shared by the cases, so each one sets
        // its own state, alert and GPS values and starts with empty records.
        route.state = c.state;
        boxes.clear();
        settings.SetInt(SettingSection::Automate, SettingKey::NewDestAlert, c.alert);
        settings.SetInt(SettingSection::Gps, SettingKey::GpsUsed, c.gpsUsed);
        LocationActionDlg dialog(services);
        dialog.SetLocation(Casino(), false);
        Tap("GoTo");
        for (int answer : c.answers) Answer(answer);
        EXPECT_EQ(RunToEnd(dialog), c.code);
        EXPECT_EQ(route.log, c.log);
        // Counting the boxes catches a question that should not have been asked, which the route
        // log alone would not show.
        EXPECT_EQ(boxes.size(), c.boxes);
    }
}

TEST_F(LocationActionDlgTest, APlaceIsKeptAsAFavouriteUnderTheTypedOrTheDefaultName) {
    // The code is what the scripted keyboard returns: 0 accepts the text, 1 goes back, 3 closes
    // everything. The word "default" in the last column is a marker, replaced below by the real
    // default name, which is known once the list exists.
    const struct {
        const char* name;
        int code;
        std::string typedText;
        int endCode;
        std::string stored;  // empty: nothing stored
    } cases[] = {
        {"typed name", 0, "Casino de Monte-Carlo", 3, "Casino de Monte-Carlo"},
        {"emptied name", 0, "", 3, "default"},
        {"back from the keyboard keeps the dialog open", 1, "", 4, ""},
        {"keyboard closes everything", 3, "", 3, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new list with one favourite for each case, so the count afterwards is 2 if the place
        // was kept and 1 if not.
        MakeFavourites({FavRecord("Home", 7400000, 43700000)});
        ScriptTextEntry();
        entered.clear();
        typed = {{c.code, c.typedText}};
        // Read before the dialog can add anything, since this is the name the keyboard has to be
        // opened with.
        const std::string defaultName = favourites->MakeDefaultName();
        LocationActionDlg dialog(services);
        dialog.SetLocation(Casino(), false);
        Tap("Favourite");
        EXPECT_EQ(RunToEnd(dialog), c.endCode);
        // The keyboard opened exactly once and was offered the default name, whatever was typed
        // afterwards.
        EXPECT_EQ(entered, std::vector<std::string>{defaultName});
        const std::string expected = c.stored == "default" ? defaultName : c.stored;
        ASSERT_EQ(favourites->GetCount(), expected.empty() ? 1 : 2);
        if (!expected.empty()) {
            const int index = favourites->FindByName(expected);
            ASSERT_GE(index, 0);
            EXPECT_EQ(favourites->GetLocationAt(index).x, 7428000);
        }
    }
}

// Two favourites in a list limited to two. The refusal comes before the keyboard, so no text entry
// is recorded, and confirming the message ends the dialog with 3 instead of returning to the
// actions.
TEST_F(LocationActionDlgTest, AFullFavouritesListRefusesAndClosesBackToTheMap) {
    MakeFavourites({FavRecord("Home", 1, 1), FavRecord("Work", 2, 2)}, 2);
    ScriptTextEntry();
    LocationActionDlg dialog(services);
    dialog.SetLocation(Casino(), false);
    Tap("Favourite").Answer(1);
    EXPECT_EQ(RunToEnd(dialog), 3);
    EXPECT_EQ(boxes, std::vector<std::string>{"The list of favourites is full."});
    EXPECT_TRUE(entered.empty());
    EXPECT_EQ(favourites->GetCount(), 2);
}

// Showing a hidden POI on the map makes it visible first: its subcategory
// (stored, and the map section told), and the map's POIs when all were
// hidden.
TEST_F(LocationActionDlgTest, AHiddenPoiShownOnTheMapBecomesVisible) {
    // Gives each text id back as its own digits, so the catalogue can be loaded without real
    // texts.
    struct Texts : PoiTextSource {
        std::string GetText(int32_t id) const override { return std::to_string(id); }
    } texts;
    kit.Root().MakeDir("\\app");
    PoiSubcategory casinos;
    casinos.categoryId = 20;
    casinos.subcategoryId = 913;
    casinos.iconId = 5;
    casinos.categoryTextId = 120;
    casinos.subcategoryTextId = 1913;
    casinos.visibility = 0;
    // The definitions go into the .def file while the catalogue is opened by the .txt path with
    // the same stem. The assertion below makes sure the subcategory was really found that way
    // before anything depends on it.
    WritePoiDefinitions("\\app\\poi_VIZ.def", {casinos});
    PoiCategories categories("\\app\\poi_VIZ.txt", texts);
    ASSERT_NE(categories.FindSubcategory(913), nullptr);
    services.poiCategories = &categories;
    settings.SetInt(SettingSection::PoiVizCategory, SettingKey::PoiShowType, 1);
    std::vector<Location> shown;
    // The checks sit inside the callback because the order matters: the subcategory and the map's
    // POIs must already be visible when the map is asked to show the place. Checking after the run
    // would not prove that.
    services.showOnMap = [&](const Location& place) {
        // Visible by the time the map shows it.
        EXPECT_EQ(categories.FindSubcategory(913)->visibility, 1);
        EXPECT_EQ(settings.GetInt(SettingSection::PoiVizCategory, SettingKey::PoiShowType), 0);
        shown.push_back(place);
        return 1;
    };
    PoiLocation casino = Casino();
    casino.subcategory = 913;
    LocationActionDlg dialog(services);
    dialog.SetLocation(casino, false);
    Tap("ShowOnMap");
    // Back from the map leaves the actions open.
    EXPECT_EQ(RunToEnd(dialog), 4);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].name, "Casino");
    // A second catalogue reads the files again, so the new visibility is shown to be stored and
    // not just changed in memory.
    PoiCategories reread("\\app\\poi_VIZ.txt", texts);
    ASSERT_NE(reread.FindSubcategory(913), nullptr);
    EXPECT_EQ(reread.FindSubcategory(913)->visibility, 1);
}
