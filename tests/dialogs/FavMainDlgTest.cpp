// The favourites dialog over a favourites file: the listed rows and the
// buttons a current row enables, navigating to a favourite (recorded in the
// history file), handing one back, the via mode, deleting one or all, and
// renaming.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/SettingsObserver.h"
#include "dialogs/FavMainDlg.h"
#include "tests/dialogs/DestinationFixture.h"
#include "ui/PlaceRows.h"

namespace {

using Log = std::vector<std::string>;

struct SectionLog : SettingsObserver {
    void OnSectionChanged(SettingsStore&, int32_t section) override { sections.push_back(section); }
    std::vector<int32_t> sections;
};

class FavMainDlgTest : public DestinationTest {
protected:
    FavMainDlgTest() {
        MakeFavourites({FavRecord("Work", 7420000, 43730000, "Office"),
                        FavRecord("Harbour", 7425000, 43735000),
                        FavRecord("Beach", 7430000, 43740000)});
    }
    static std::vector<std::string> Names(FavMainDlg& d) {
        std::vector<std::string> names;
        for (ListRow* row : d.List()->Rows())
            names.push_back(static_cast<FavouriteRow*>(row)->LabelText()->Text() + " " +
                            static_cast<FavouriteRow*>(row)->Name()->Text());
        return names;
    }
    void ExpectRowButtons(FavMainDlg& d, bool enabled) {
        EXPECT_EQ(Enabled(d, "OK"), enabled);
        EXPECT_EQ(Enabled(d, "GoTo"), enabled);
        EXPECT_EQ(Enabled(d, "Minus"), enabled);
    }
};

}  // namespace

TEST_F(FavMainDlgTest, RowsAreNumberedInNameOrderAndARowEnablesItsActions) {
    FavMainDlg dialog(services);
    dialog.ShowDestinationButtons(true);
    ui.Then([&](UiHarness&) {
        EXPECT_EQ(dialog.GetLayoutName(), "FavMainDlg_2");
        EXPECT_EQ(Names(dialog), (std::vector<std::string>{"1 Beach", "2 Harbour", "3 Work"}));
        ExpectRowButtons(dialog, false);
        // Adding needs no current row; nothing here shows the map.
        EXPECT_TRUE(Enabled(dialog, "Plus"));
        EXPECT_FALSE(FindNamed(&dialog, "ShowOnMap")->IsVisible());
    });
    TapRow(1).Then([&](UiHarness&) { ExpectRowButtons(dialog, true); });
    RunToEnd(dialog);
}

TEST_F(FavMainDlgTest, GoToNavigatesToTheFavouriteAndRecordsItInTheHistoryFile) {
    FavMainDlg dialog(services);
    dialog.ShowDestinationButtons(true);
    TapRow(1).Tap("GoTo");
    EXPECT_EQ(RunToEnd(dialog), 3);
    EXPECT_EQ(route.log, (Log{"clear 1", "dest Harbour", "request 0"}));
    ASSERT_EQ(history.Count(), 1);
    const LocationHistoryEntry front = history.Entries().front();
    EXPECT_EQ(front.kind, kHistoryFavourite);
    EXPECT_EQ(front.name, "Harbour");
    EXPECT_EQ(front.x, route.destination->x);
    EXPECT_EQ(historySaves, 1);
}

TEST_F(FavMainDlgTest, DecliningToReplaceTheRouteKeepsItAndTheListOpen) {
    route.state = 8;
    FavMainDlg dialog(services);
    dialog.ShowDestinationButtons(true);
    TapRow(0).Tap("GoTo").Answer(2);
    // The window closing is what ends it: declining left the list open.
    EXPECT_EQ(RunToEnd(dialog), 4);
    EXPECT_TRUE(route.log.empty());
}

TEST_F(FavMainDlgTest, OkHandsTheFavouriteBackOrOpensItsActions) {
    // Select mode hands the favourite back.
    {
        FavMainDlg dialog(services);
        dialog.SetSelectMode(true);
        TapRow(2).Tap("OK");
        EXPECT_EQ(RunToEnd(dialog), 0);
        EXPECT_EQ(dialog.GetChosen().name, "Work");
        EXPECT_EQ(dialog.GetChosen().description, "Office");
        EXPECT_TRUE(route.log.empty());
    }
    // In via mode, even when selecting, the actions come, with the
    // favourite marked not exact: only the via points are offered.
    {
        FavMainDlg dialog(services);
        dialog.SetSelectMode(true);
        dialog.SetViaMode(true);
        TapRow(0).Tap("OK").Then([this](UiHarness& h) {
            Dialog& actions = *h.TopDialog();
            EXPECT_FALSE(Enabled(actions, "GoTo"));
            EXPECT_TRUE(Enabled(actions, "GoToVia"));
            EXPECT_TRUE(Enabled(actions, "GoToViaNear"));
        });
        Tap("GoToViaNear");
        EXPECT_EQ(RunToEnd(dialog), 2);
        EXPECT_EQ(route.log, (Log{"via Beach 0"}));
    }
    // Outside select mode the actions navigate and everything closes.
    route.log.clear();
    FavMainDlg dialog(services);
    TapRow(0).Tap("OK").Tap("GoTo");
    EXPECT_EQ(RunToEnd(dialog), 3);
    EXPECT_EQ(route.log, (Log{"clear 1", "dest Beach", "request 0"}));
    EXPECT_EQ(historySaves, 3);
}

TEST_F(FavMainDlgTest, DeletingAsksByNameAndTheLastDeletionLeavesNothingToActOn) {
    SectionLog observer;
    settings.AddObserver(&observer);
    {
        FavMainDlg dialog(services);
        dialog.ShowDestinationButtons(true);
        TapRow(1).Tap("Minus").Answer(2);  // no: kept
        ui.Then([&](UiHarness&) { EXPECT_EQ(favourites->GetCount(), 3); });
        TapRow(1).Tap("Minus").Answer(1);
        ui.Then([&](UiHarness&) {
            EXPECT_EQ(Names(dialog), (std::vector<std::string>{"1 Beach", "2 Work"}));
            ExpectRowButtons(dialog, false);
        });
        TapRow(0).Tap("Minus").Answer(1).TapRow(0).Tap("Minus").Answer(1);
        ui.Then([&](UiHarness&) {
            EXPECT_TRUE(dialog.List()->Rows().empty());
            ExpectRowButtons(dialog, false);
            EXPECT_TRUE(observer.sections.empty());
        });
        RunToEnd(dialog);
    }
    EXPECT_EQ(boxes.front(), "Delete the favourite Harbour?");
    EXPECT_EQ(favourites->GetCount(), 0);
    // The favourites layer is told once the dialog closes.
    EXPECT_EQ(observer.sections, std::vector<int32_t>{SettingSection::Map});
    settings.RemoveObserver(&observer);
}

TEST_F(FavMainDlgTest, HoldingMinusDeletesEveryFavouriteAfterAsking) {
    FavMainDlg dialog(services);
    TapRow(0);
    Hold("Minus").Answer(2);
    ui.Then([&](UiHarness&) {
        EXPECT_EQ(favourites->GetCount(), 3);
        EXPECT_FALSE(static_cast<LabelButton*>(FindNamed(&dialog, "Minus"))->IsPressed());
    });
    Hold("Minus").Answer(1);
    ui.Then([&](UiHarness&) {
        EXPECT_EQ(favourites->GetCount(), 0);
        EXPECT_TRUE(dialog.List()->Rows().empty());
    });
    RunToEnd(dialog);
    EXPECT_EQ(boxes,
              (std::vector<std::string>{"Delete every favourite?", "Delete every favourite?"}));
}

// What the text entry ends with: an emptied name keeps the old one, Back
// leaves the list open with the row's buttons, "back to the map" ends the
// list; none of them renames.
TEST_F(FavMainDlgTest, ARenameThatEndsWithoutANewNameKeepsTheName) {
    struct Case {
        int code;
        const char* text;
        int listEnd;
    } cases[] = {{0, "", 4}, {1, "Port", 4}, {3, "Port", 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        ScriptTextEntry();
        typed = {{c.code, c.text}};
        entered.clear();
        FavMainDlg dialog(services);
        dialog.ShowDestinationButtons(true);
        TapRow(1);
        HoldRow(1);
        ui.Then([&](UiHarness&) {
            if (c.code != 1) return;
            EXPECT_EQ(Names(dialog), (std::vector<std::string>{"1 Beach", "2 Harbour", "3 Work"}));
            ExpectRowButtons(dialog, true);
        });
        EXPECT_EQ(RunToEnd(dialog), c.listEnd);
        EXPECT_EQ(entered, std::vector<std::string>{"Harbour"});
        FavouritesList reread(kFolder, false, nullptr);
        EXPECT_GE(reread.FindByName("Harbour"), 0);
        EXPECT_LT(reread.FindByName("Port"), 0);
    }
}

TEST_F(FavMainDlgTest, HoldingARowRenamesItsFavourite) {
    ScriptTextEntry();
    typed = {{0, "Port Hercule"}};
    FavMainDlg dialog(services);
    HoldRow(1);
    ui.Then([&](UiHarness&) {
        EXPECT_EQ(entered, std::vector<std::string>{"Harbour"});
        EXPECT_EQ(Names(dialog), (std::vector<std::string>{"1 Beach", "2 Port Hercule", "3 Work"}));
    });
    EXPECT_EQ(RunToEnd(dialog), 4);
    EXPECT_GE(favourites->FindByName("Port Hercule"), 0);
}

// The go-to menu's variant has six buttons side by side on its bottom bar;
// none may cut its text at either landscape size ("Show on map" was cut).
TEST_F(FavMainDlgTest, EveryButtonOfTheGoToVariantShowsItsWholeTextAtBothLandscapeSizes) {
    services.showOnMap = [](const Location&) { return 1; };
    FavMainDlg dialog(services);
    dialog.ShowDestinationButtons(true);
    ExpectWholeButtonTexts(dialog, {"Back", "Minus", "Plus", "GoTo", "ShowOnMap", "OK"});
}
