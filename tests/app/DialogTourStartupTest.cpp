// The destination dialogs a person walks through, as the program's own
// start-up sets them up on the demo device over the Monaco map set compiled
// from the extract, at both screen sizes: an address typed level by level on
// the keys (with the keyboard's list of matches) and shown on the map, the
// POI search and its list, the recent places and the favourites. Every page
// is kept as build/app-shots/tour-<size>-<page>.png for a person to look at;
// the checks are what a person would notice first: a page that does not come
// up, an empty list where Monaco has results. Skipped without
// data/monaco.osm.pbf.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "dialogs/AddressMainDlg.h"
#include "dialogs/FavMainDlg.h"
#include "dialogs/GeoResultLists.h"
#include "dialogs/GoToDlg.h"
#include "dialogs/KeyboardDlg.h"
#include "dialogs/MainOptionsDlg.h"
#include "dialogs/MultiPoiDlg.h"
#include "dialogs/PoiMainDlg.h"
#include "dialogs/RecentPlacesDlg.h"
#include "dialogs/ShowOnMapDlg.h"
#include "graphics/Bitmap.h"
#include "graphics/BitmapHandle.h"
#include "mapscreen/MainViewDlg.h"
#include "mapscreen/ManouverDlg.h"
#include "mapscreen/SubDialogFactory.h"
#include "navigation/NavigationController.h"
#include "platform/clock.h"
#include "support/MonacoPlaces.h"
#include "support/ScopedEnv.h"
#include "support/SharedData.h"
#include "tests/app/DemoDeviceRun.h"
#include "tests/app/DialogLooks.h"
#include "tests/app/DialogScript.h"
#include "ui/Button.h"
#include "ui/ImageButton.h"
#include "ui/Label.h"
#include "ui/LabelButton.h"
#include "ui/MessageDlg.h"
#include "ui/ListBox.h"
#include "ui/PagedDlg.h"
#include "ui/StdDialog.h"
#include "ui/TextRows.h"

namespace {

using namespace dialog_script;

class DialogTourStartupTest : public DemoDeviceRun,
                              public ::testing::WithParamInterface<const char*> {
protected:
    std::string Shot(const std::string& page) const {
        return std::string("tour-") + GetParam() + "-" + page;
    }
    // The dialog as it is, kept and looked over.
    void Look(Dialog& d, const std::string& page) {
        KeepFrame(d, Shot(page));
        CutTexts(&d, page, cut_);
    }
    // Every page of a paged dialog, or the dialog as it is.
    void KeepPages(Dialog& d, const std::string& page) {
        dialog_script::KeepPages(d, Shot(""), page, cut_);
    }
    void TearDown() override { EXPECT_TRUE(cut_.empty()) << ::testing::PrintToString(cut_); }

    std::vector<std::string> cut_;
};

TEST_P(DialogTourStartupTest, AnAddressTypedOnTheKeysIsShownOnTheMap) {
    if (MonacoExtract().empty()) GTEST_SKIP() << "no data/monaco.osm.pbf in the sources";
    ScopedEnv size("TROVIKA_SCREEN", GetParam());
    auto* program = new ScriptedProgram;
    size_t stepsDone = 0, stepsMade = 0;
    size_t streets = 0;
    std::string townList, numberPlace, numberRowPlace;
    int lineGap = -1;
    program->onMapScreen = [&](MainViewDlg&) {
        Script script;
        script.Add(Is<GoToDlg>(), [&](Dialog* d) {
            KeepPages(*d, "goto");
            TapOn(Shown(d, "Address"));
        });
        script.Add(Is<AddressMainDlg>(), [&](Dialog* d) {
            Look(*d, "address-empty");
            TapOn(Shown(d, "CityFrame"));
        });
        TypeOnKeys(script, "LA COND", false);
        script.Add(Is<KeyboardDlg>(), [&](Dialog* d) {
            Look(*d, "keyboard-town");
            TapOn(static_cast<KeyboardDlg*>(d)->ListButton());
        });
        script.Add(Is<MultiGeoResultsDlg>(), [&](Dialog* d) {
            Look(*d, "keyboard-town-list");
            townList = static_cast<MultiGeoResultsDlg*>(d)->Title()->Text();
            TapOn(static_cast<StdDialog*>(d)->BackButton());
        });
        script.Add(Is<KeyboardDlg>(),
                   [](Dialog* d) { TapOn(static_cast<KeyboardDlg*>(d)->OkButton()); });
        script.Add(Is<AddressMainDlg>(), [](Dialog* d) { TapOn(Shown(d, "StreetFrame")); });
        TypeOnKeys(script, "BOULEVARD ", false);
        script.Add(Is<KeyboardDlg>(), [&](Dialog* d) {
            Look(*d, "keyboard-street");
            TapOn(static_cast<KeyboardDlg*>(d)->ListButton());
        });
        script.Add(Is<MultiGeoResultsDlg>(), [&](Dialog* d) {
            streets = static_cast<MultiGeoResultsDlg*>(d)->List()->Rows().size();
            Look(*d, "keyboard-street-list");
            TapOn(static_cast<StdDialog*>(d)->BackButton());
        });
        TypeOnKeys(script, "ALBERT", false);
        script.Add(Is<KeyboardDlg>(),
                   [](Dialog* d) { TapOn(static_cast<KeyboardDlg*>(d)->OkButton()); });
        script.Add(Is<AddressMainDlg>(), [&](Dialog* d) {
            Look(*d, "address-street");
            TapOn(Shown(d, "NumberFrame"));
        });
        TypeOnKeys(script, "5", false);
        script.Add(Is<KeyboardDlg>(), [&](Dialog* d) {
            Look(*d, "keyboard-number");
            numberPlace = static_cast<KeyboardDlg*>(d)->DescriptionLabel()->Text();
            TapOn(static_cast<KeyboardDlg*>(d)->ListButton());
        });
        script.Add(Is<MultiGeoResultsDlg>(), [&](Dialog* d) {
            Look(*d, "keyboard-number-list");
            const auto& rows = static_cast<MultiGeoResultsDlg*>(d)->List()->Rows();
            ASSERT_FALSE(rows.empty());
            auto* row = static_cast<GeoResultRow*>(rows[0]);
            numberRowPlace = row->Details()->Text();
            // From the bottom of the name's letters to the top of the place's.
            lineGap = row->Details()->Y() - (row->Title()->Y() + row->Title()->GetSize().height);
            TapOn(static_cast<StdDialog*>(d)->BackButton());
        });
        script.Add(Is<KeyboardDlg>(),
                   [](Dialog* d) { TapOn(static_cast<KeyboardDlg*>(d)->OkButton()); });
        script.Add(Is<AddressMainDlg>(), [&](Dialog* d) {
            Look(*d, "address-whole");
            TapOn(Shown(d, "ShowOnMap"));
        });
        script.Add(
            MapShownASecond(),
            [&](Dialog* d) {
            Look(*d, "address-on-map");
            TapOn(static_cast<StdDialog*>(d)->BackButton());
        });
        script.Add(Is<AddressMainDlg>(),
                   [](Dialog* d) { TapOn(static_cast<StdDialog*>(d)->BackButton()); });
        script.Add(Is<GoToDlg>(),
                   [](Dialog* d) { TapOn(static_cast<StdDialog*>(d)->BackButton()); });
        stepsMade = 21;
        script.Start();
        RunSubDialog(program->GetSubDialogs(), SubDialog::GoTo);
        stepsDone = script.Done();
    };
    Run(program);
    EXPECT_EQ(stepsDone, stepsMade) << "the script stopped there";
    EXPECT_GT(streets, 1u);
    EXPECT_EQ(townList, "1 match");
    EXPECT_EQ(numberPlace, "La Condamine, Monaco");
    EXPECT_EQ(numberRowPlace, "La Condamine, Monaco");
    EXPECT_GE(lineGap, 2) << "the place's line touches the name's";
}

TEST_P(DialogTourStartupTest, ThePoiSearchListsPlacesNearTheTypedCentre) {
    if (MonacoExtract().empty()) GTEST_SKIP() << "no data/monaco.osm.pbf in the sources";
    ScopedEnv size("TROVIKA_SCREEN", GetParam());
    auto* program = new ScriptedProgram;
    size_t stepsDone = 0, found = 0;
    int nothingFound = 0, searchesAgain = 0;
    program->onMapScreen = [&](MainViewDlg&) {
        Script script;
        script.Add(Is<GoToDlg>(), [](Dialog* d) { TapOn(Shown(d, "Poi")); });
        script.Add(Is<PoiMainDlg>(), [&](Dialog* d) {
            KeepPages(*d, "poi-search");
            TapOn(static_cast<StdDialog*>(d)->OkButton());
        });
        // Nothing found around a centre where Monaco has many cafes is
        // counted (and the search asked again, as a person would): it came
        // when the map files were reopened under the running search.
        script.Add(
            [&](Dialog* d) {
                if (auto* box = dynamic_cast<MessageDlg*>(d)) {
                    ++nothingFound;
                    TapOn(box->Button1());
                } else if (dynamic_cast<PoiMainDlg*>(d) && nothingFound > searchesAgain) {
                    ++searchesAgain;
                    TapOn(static_cast<StdDialog*>(d)->OkButton());
                }
                return dynamic_cast<MultiPoiDlg*>(d) != nullptr;
            },
            [&](Dialog* d) {
            found = static_cast<MultiPoiDlg*>(d)->Rows()->Rows().size();
            Look(*d, "poi-list");
            TapOn(static_cast<StdDialog*>(d)->BackButton());
        });
        script.Add(Is<PoiMainDlg>(), [](Dialog* d) { TapOn(Shown(d, "name")); });
        TypeOnKeys(script, "BAR", false);
        script.Add(Is<KeyboardDlg>(), [&](Dialog* d) {
            Look(*d, "poi-name");
            TapOn(static_cast<KeyboardDlg*>(d)->OkButton());
        });
        script.Add(Is<PoiMainDlg>(), [&](Dialog* d) {
            KeepPages(*d, "poi-search-named");
            TapOn(static_cast<StdDialog*>(d)->BackButton());
        });
        script.Add(Is<GoToDlg>(), [](Dialog* d) { TapOn(Shown(d, "OneHistory")); });
        script.Add(Is<RecentPlacesDlg>(), [&](Dialog* d) {
            Look(*d, "recent");
            TapOn(static_cast<StdDialog*>(d)->BackButton());
        });
        script.Add(Is<GoToDlg>(), [](Dialog* d) { TapOn(Shown(d, "Favorites")); });
        script.Add(Is<FavMainDlg>(), [&](Dialog* d) {
            Look(*d, "favourites");
            d->OnBack();
        });
        script.Add(Is<GoToDlg>(),
                   [](Dialog* d) { TapOn(static_cast<StdDialog*>(d)->BackButton()); });
        script.Start();
        RunSubDialog(program->GetSubDialogs(), SubDialog::GoTo);
        stepsDone = script.Done();
    };
    // Restaurants around the Casino square, typed as the search centre.
    Run(program,
        "[Gps]\r\nGpsUsed=0\r\n[LastPoi]\r\nPoiCategory=1\r\nPoiSearchByGps=2\r\n"
        "[LastAddress]\r\nLastAddrX=7.4275\r\nLastAddrY=43.7394\r\n");
    EXPECT_EQ(stepsDone, 12u) << "the script stopped there";
    EXPECT_GT(found, 5u);
    EXPECT_EQ(nothingFound, 0);
}

// A simulated drive from the Casino to an address on the harbour, its
// manoeuvre page opened with a tap on the map screen's arrow: besides the
// distance to the turn, the page names the destination and the via point
// above their times and distances.
TEST_P(DialogTourStartupTest, TheManoeuvrePageNamesItsFieldsInASimulatedDrive) {
    if (MonacoExtract().empty()) GTEST_SKIP() << "no data/monaco.osm.pbf in the sources";
    ScopedEnv size("TROVIKA_SCREEN", GetParam());
    auto* program = new ScriptedProgram;
    std::vector<std::string> shown;
    bool arrowShown = false;
    program->onMapScreen = [&](MainViewDlg& main) {
        NavigationController* navigation = program->GetNavigation();
        ASSERT_TRUE(CasinoToHarbour(navigation, true));
        UiElement* arrow = nullptr;
        for (int i = 0; i < 500 && arrow == nullptr; ++i) {
            Pump(1);
            arrow = Shown(&main, "ArrowBtn");
        }
        arrowShown = arrow != nullptr;
        if (!arrowShown) return;
        WhenOnTop<ManouverDlg> look(
            [](ManouverDlg& d) { return d.IsEnabled() && !d.FindChild("ToDestinationDist")->Text().empty(); },
            [&](ManouverDlg& d) {
                for (const char* name : {"ToDestination", "ToDestinationVal", "ToDestinationDist",
                                         "ToVia", "ToViaVal", "ToViaDist", "ToTurnVal"}) {
                    shown.push_back(d.FindChild(name)->Text());
                }
                Look(d, "manoeuvre");
                TapOn(d.FindChild("Back"));
            });
        TapOn(arrow);
        EXPECT_TRUE(look.done) << "the arrow's tap opened no manoeuvre page with texts";
    };
    Run(program, "[Gps]\r\nGpsUsed=0\r\n[Navigation]\r\nManouverPanelOnArrowClick=1\r\n");
    ASSERT_TRUE(arrowShown) << "the map screen never showed the manoeuvre arrow";
    ASSERT_EQ(shown.size(), 7u);
    EXPECT_EQ(shown[0], "Destination");
    EXPECT_EQ(shown[3], "Via");
    for (size_t i : {1, 2, 4, 5, 6}) {
        EXPECT_GT(shown[i].size(), 2u) << i << ": " << shown[i];
        EXPECT_NE(shown[i].find_first_of("0123456789"), std::string::npos) << shown[i];
    }
}

// The pages that hold settings: the options menu's button, the button of
// the page it opens that leads on to the settings (none: that page holds
// them), the settings page's layout and the choice that the restart test
// changes (none: the first of several states).
struct SettingsPage {
    const char* button;
    const char* via;
    const char* layout;
    const char* choice;
};
const SettingsPage kSettingsPages[] = {
    {"VoiceOpt", nullptr, "AVPrefDlg", nullptr},
    {"NaviPrefOpt", nullptr, "NaviPrefDlg", nullptr},
    {"MapOpt", nullptr, "MapPrefDlg", nullptr},
    {"ScreenOpt", nullptr, "DevicePrefsDlg", nullptr},
    {"AutomationOpt", nullptr, "OptAutomationDlg", nullptr},
    {"PoiOpt", nullptr, "PoiPrefsDlg", nullptr},
    {"RegionalOpt", nullptr, "RegionalOptionsDlg", nullptr},
    {"GPSOpt", nullptr, "GPSSatInfoDlg", nullptr},
    // The port is left alone: choosing one opens it.
    {"GPSOpt", "GPSConfig", "GPSConfigDlg", "UseGPS"},
};

// The shown button captions whose first letter stands in the rounded corner
// of their button's frame, outside the face: the kit rounds each frame over
// its whole corner piece (skin image 226, the buttons' top-left piece).
void CaptionsInCorners(UiElement* e, const std::string& page, std::vector<std::string>& out) {
    if (!e->IsVisible()) return;
    if (auto* b = dynamic_cast<LabelButton*>(e);
        b && b->Caption()->IsVisible() && !b->Caption()->Text().empty()) {
        BitmapHandle piece;
        Button::SkinImage(piece, 226);
        const int r = piece.Get() ? piece.Get()->width : 0;
        const int dx = r - b->Caption()->X(), dy = r - b->Caption()->Y();
        if (dx > 0 && dy > 0 && dx * dx + dy * dy > r * r)
            out.push_back(page + ": " + b->Caption()->Text());
    }
    for (UiElement* child : e->Children()) CaptionsInCorners(child, page, out);
}

Script::Ready IsLayout(const std::string& layout) {
    return [layout](Dialog* d) { return d->GetLayoutName() == layout; };
}

// Steps: from the options menu a tap on the page's button (its menu page
// chosen first) and on to the settings page, then `onPage` there, which
// ends it, and back to the menu.
void OnSettingsPage(Script& script, const SettingsPage& page, Script::Action onPage) {
    const std::string button = page.button;
    script.Add(Is<MainOptionsDlg>(), [button](Dialog* d) {
        auto* menu = static_cast<PagedDlg*>(d);
        for (int p = 0; p < menu->PageCount(); ++p) {
            menu->SelectPage(p);
            if (Shown(d, button) != nullptr) break;
        }
        TapOn(Shown(d, button));
    });
    if (page.via == nullptr) {
        script.Add(IsLayout(page.layout), std::move(onPage));
        return;
    }
    const std::string via = page.via;
    script.Add([](Dialog* d) { return dynamic_cast<MainOptionsDlg*>(d) == nullptr; },
               [via](Dialog* d) { TapOn(Shown(d, via)); });
    script.Add(IsLayout(page.layout), std::move(onPage));
    // Once the settings page has gone (not while it is still closing).
    const std::string layout = page.layout;
    script.Add(
        [layout](Dialog* d) {
            return dynamic_cast<MainOptionsDlg*>(d) == nullptr && d->GetLayoutName() != layout;
        },
        [](Dialog* d) { d->OnBack(); });
}

// The first shown, enabled choice of several states (or the one named) on
// the page's pages, its page selected.
LabelButton* FirstChoice(UiElement* e, const char* name) {
    if (!e->IsVisible()) return nullptr;
    if (auto* b = dynamic_cast<LabelButton*>(e);
        b && b->IsEnabled() && b->StateCount() > 1 && (name == nullptr || b->Name() == name))
        return b;
    for (UiElement* child : e->Children())
        if (LabelButton* found = FirstChoice(child, name)) return found;
    return nullptr;
}
LabelButton* FirstChoiceOnPages(Dialog* d, const char* name) {
    auto* paged = dynamic_cast<PagedDlg*>(d);
    const int pages = paged ? paged->PageCount() : 1;
    for (int p = 0; p < pages; ++p) {
        if (paged) paged->SelectPage(p);
        if (LabelButton* b = FirstChoice(d, name)) return b;
    }
    return nullptr;
}

// Every settings page of the options menu at both screen sizes, by day and
// by night (the map's night colours chosen on its page, the screen dimmed
// as the window shows it then): each of its pages kept as
// settings-<size>-<mode>-<layout>[-<page>].png and looked over for texts
// cut, written over another text or control, or standing at less than
// 4.5:1 (dialog_looks::LookOver), and for captions in their buttons'
// rounded corners.
class SettingsPagesStartupTest
    : public DemoDeviceRun,
      public ::testing::WithParamInterface<ScreenAndMode> {};

TEST_P(SettingsPagesStartupTest, EverySettingsPageShowsItsTextsWholeAndReadable) {
    // Plain variables rather than a structured binding: the lambdas below
    // capture them, which clang before 16 refuses for bindings.
    const char* screen = std::get<0>(GetParam());
    const char* mode = std::get<1>(GetParam());
    ScopedEnv size("TROVIKA_SCREEN", screen);
    const bool night = std::string(mode) == "night";
    auto* program = new ScriptedProgram;
    std::vector<std::string> shown, expected, inCorners, faults;
    size_t stepsDone = 0, stepsMade = 1;
    program->onMapScreen = [&](MainViewDlg&) {
        Script script;
        for (const SettingsPage& page : kSettingsPages) {
            expected.push_back(page.layout);
            stepsMade += page.via ? 4 : 2;
            OnSettingsPage(script, page, [&](Dialog* d) {
                shown.push_back(d->GetLayoutName());
                auto* paged = dynamic_cast<PagedDlg*>(d);
                const int pages = paged ? std::max(paged->PageCount(), 1) : 1;
                for (int p = 0; p < pages; ++p) {
                    if (paged) paged->SelectPage(p);
                    const std::string name =
                        d->GetLayoutName() + (pages > 1 ? "-" + std::to_string(p + 1) : "");
                    KeepFrame(*d, std::string("settings-") + screen + "-" + mode + "-" + name);
                    dialog_looks::LookOver(*d, name, faults);
                    CaptionsInCorners(d, name, inCorners);
                }
                d->OnBack();
            });
        }
        script.Add(Is<MainOptionsDlg>(), [](Dialog* d) { d->OnBack(); });
        script.Start();
        RunSubDialog(program->GetSubDialogs(), SubDialog::MainOptions);
        stepsDone = script.Done();
    };
    Run(program, std::string("[Gps]\r\nGpsUsed=0\r\n") +
                     (night ? "[Map]\r\nMapDisplayMode=1\r\n" : ""));
    EXPECT_EQ(stepsDone, stepsMade) << "the script stopped there";
    EXPECT_EQ(shown, expected);
    EXPECT_TRUE(inCorners.empty()) << ::testing::PrintToString(inCorners);
    EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
}

// One choice changed on each settings page through the dialogs survives a
// restart: the program started again over the same device shows the
// choice on the page.
TEST_P(DialogTourStartupTest, SettingsChosenOnThePagesSurviveARestart) {
    ScopedEnv size("TROVIKA_SCREEN", GetParam());
    struct Choice {
        std::string before, after, again;
    };
    std::vector<Choice> choices(std::size(kSettingsPages));
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run == 0 ? "first start" : "second start");
        auto* program = new ScriptedProgram;
        program->onMapScreen = [&, run](MainViewDlg&) {
            Script script;
            for (size_t i = 0; i < std::size(kSettingsPages); ++i) {
                Choice& c = choices[i];
                const char* name = kSettingsPages[i].choice;
                OnSettingsPage(script, kSettingsPages[i], [&c, name, run](Dialog* d) {
                    LabelButton* b = FirstChoiceOnPages(d, name);
                    if (b != nullptr && run == 1) {
                        c.again = b->Name() + "=" + b->GetStateText();
                    } else if (b != nullptr) {
                        c.before = b->Name() + "=" + b->GetStateText();
                        TapOn(b);
                        c.after = b->Name() + "=" + b->GetStateText();
                    }
                    d->OnBack();
                });
            }
            script.Add(Is<MainOptionsDlg>(), [](Dialog* d) { d->OnBack(); });
            script.Start();
            RunSubDialog(program->GetSubDialogs(), SubDialog::MainOptions);
        };
        Run(program, run == 0 ? "[Gps]\r\nGpsUsed=0\r\n" : "");
    }
    std::vector<std::string> changed;
    for (size_t i = 0; i < choices.size(); ++i) {
        const Choice& c = choices[i];
        SCOPED_TRACE(kSettingsPages[i].layout);
        if (c.before.empty()) continue;  // a page without a choice of several states
        changed.push_back(kSettingsPages[i].layout);
        EXPECT_NE(c.after, c.before) << "the tap changed nothing";
        EXPECT_EQ(c.again, c.after) << "before the restart " << c.before;
    }
    // The language page has one language to offer, the POI page's settings
    // are lists of their own and the satellites' page shows, the settings
    // being on the GPS configuration it leads to.
    EXPECT_EQ(changed, (std::vector<std::string>{"AVPrefDlg", "NaviPrefDlg", "MapPrefDlg",
                                                 "DevicePrefsDlg", "OptAutomationDlg",
                                                 "GPSConfigDlg"}));
}

INSTANTIATE_TEST_SUITE_P(ScreensAndModes, SettingsPagesStartupTest, ScreensAndModes(),
                         ScreenAndModeName);

INSTANTIATE_TEST_SUITE_P(ScreenSizes, DialogTourStartupTest,
                         ::testing::Values("320x240", "640x480"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
