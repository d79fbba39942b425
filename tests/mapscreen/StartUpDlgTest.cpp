// The start menu over the kit skin at 320x240 in the headless window, with
// scripted screens in place of the destination, route, options and GPS
// dialogs: how the end codes of those screens become the menu's own, the
// settings saved after each, the exit question and the Escape key.
#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/SettingsKeys.h"
#include "base/SettingsStore.h"
#include "mapscreen/StartUpDlg.h"
#include "mapscreen/SubDialogFactory.h"
#include "platform/clock.h"
#include "support/KitUi.h"
#include "support/UiHarness.h"
#include "ui/ImageButton.h"
#include "ui/Label.h"
#include "ui/LabelButton.h"
#include "ui/LayoutLoader.h"
#include "ui/MessageDlg.h"

namespace {

const char* ScreenName(SubDialog which) {
    switch (which) {
        case SubDialog::GoTo:
            return "GoTo";
        case SubDialog::RouteMain:
            return "Route";
        case SubDialog::MainOptions:
            return "Options";
        case SubDialog::GpsInfo:
            return "GPS";
        case SubDialog::TrafficEventList:
            return "Traffic";
    }
    return "?";
}

// Screens that end with the codes given for them, one per opening; a screen
// without codes left is absent. Each changes a setting before it ends, so
// the store is dirty unless the menu saved it afterwards; each opening is
// logged with the store's state at that moment.
class ScriptedScreens : public SubDialogFactory {
public:
    ScriptedScreens(UiHarness& ui, SettingsStore& settings) : ui_(ui), settings_(settings) {}

    std::unique_ptr<Dialog> Make(SubDialog which) override {
        std::deque<int>& left = codes[which];
        if (left.empty()) return nullptr;
        const int code = left.front();
        left.pop_front();
        log.push_back(std::string(ScreenName(which)) + " " + std::to_string(code) +
                      (settings_.IsDirty() ? " unsaved" : ""));
        auto screen = std::make_unique<Dialog>("Screen");
        Dialog* d = screen.get();
        ui_.Then([this, d, code](UiHarness&) {
            settings_.SetInt(SettingSection::Navigation, SettingKey::ShowArivalTime, ++changes_);
            d->SetEndCode(code);
            d->Close();
        });
        return screen;
    }

    std::map<SubDialog, std::deque<int>> codes;
    std::vector<std::string> log;

private:
    UiHarness& ui_;
    SettingsStore& settings_;
    int changes_ = 10;
};

class StartUpDlgTest : public ::testing::Test {
protected:
    StartUpDlgTest() { LoadLayouts(&kit.Skin(), 320, 240, true); }
    ~StartUpDlgTest() override { FreeLayouts(); }

    static UiPoint Centre(const UiElement* e) {
        const UiPoint p = e->GetAbsolutePos();
        return {p.x + e->Width() / 2, p.y + e->Height() / 2};
    }
    static MessageDlg& Box(UiHarness& h) {
        auto* box = dynamic_cast<MessageDlg*>(h.TopDialog());
        EXPECT_NE(box, nullptr);
        return *box;
    }
    // Queues a tap on the menu's control of that name.
    void Tap(StartUpDlg& menu, const char* name) {
        ui.Then([&menu, name](UiHarness& h) { TapOn(h, menu.FindChild(name)); });
    }
    // Records whether the menu is still open, then leaves it by "BackBack";
    // answers the menu's end code.
    int Finish(StartUpDlg& menu, bool& stillOpen) {
        ui.Then([&](UiHarness& h) {
              stillOpen = menu.IsRunning();
              if (stillOpen) TapOn(h, menu.FindChild("BackBack"));
          })
            .Wait(2)
            .Then([&](UiHarness&) { menu.OnWindowClose(); });  // not reached
        const int code = ui.Run(menu);
        while (ui.PendingSteps() > 0) ui.Idle();
        return code;
    }

    platform::ManualClock clock{1000};
    platform::ScopedClock scoped{clock};
    KitUi kit{320, 240};
    UiHarness ui{320, 240};
    SettingsStore settings{"\\SDMMC\\Trovika\\trovika.opt", "\\SDMMC\\Trovika\\default.opt"};
};

TEST_F(StartUpDlgTest, EndCodesOfTheScreensDecideWhetherTheMenuStaysOpen) {
    using S = SubDialog;
    const struct {
        const char* name;
        const char* button;
        std::map<SubDialog, std::deque<int>> codes;
        std::vector<std::string> opened;
        bool stillOpen;
        int code;  // after "BackBack" when the menu stayed open
    } cases[] = {
        {"destination menu ends with 0", "GoTo", {{S::GoTo, {0}}}, {"GoTo 0"}, true, 3},
        {"destination menu ends with Back", "GoTo", {{S::GoTo, {1}}}, {"GoTo 1"}, true, 3},
        {"destination menu leads into the route menu, which ends the program",
         "GoTo",
         {{S::GoTo, {2}}, {S::RouteMain, {4}}},
         {"GoTo 2", "Route 4"},
         false,
         4},
        {"route menu chains into itself until it goes back to the map",
         "Route",
         {{S::RouteMain, {2, 2, 3}}},
         {"Route 2", "Route 2", "Route 3"},
         false,
         3},
        {"route menu chains into itself and then stays",
         "Route",
         {{S::RouteMain, {2, 0}}},
         {"Route 2", "Route 0"},
         true,
         3},
        {"GPS information passes 5 up", "GPS", {{S::GpsInfo, {5}}}, {"GPS 5"}, false, 5},
        {"GPS information with a code nobody knows",
         "GPS",
         {{S::GpsInfo, {7}}},
         {"GPS 7"},
         true,
         3},
        {"options ending with 5 keep the menu",
         "Options",
         {{S::MainOptions, {5}}},
         {"Options 5"},
         true,
         3},
        {"options ending with 4 end the program",
         "Options",
         {{S::MainOptions, {4}}},
         {"Options 4"},
         false,
         4},
        {"options leading into the route menu",
         "Options",
         {{S::MainOptions, {2}}, {S::RouteMain, {3}}},
         {"Options 2", "Route 3"},
         false,
         3},
        {"an absent screen leaves its button without effect", "GPS", {}, {}, true, 3},
        {"chaining into an absent route menu", "GoTo", {{S::GoTo, {2}}}, {"GoTo 2"}, true, 3},
        {"BackBack goes back to the map", "BackBack", {}, {}, false, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedScreens screens(ui, settings);
        screens.codes = c.codes;
        StartUpDlg menu(&settings, &screens);
        Tap(menu, c.button);
        bool stillOpen = false;
        EXPECT_EQ(Finish(menu, stillOpen), c.code);
        EXPECT_EQ(stillOpen, c.stillOpen);
        // Every opening after the first found the store saved.
        EXPECT_EQ(screens.log, c.opened);
        EXPECT_FALSE(settings.IsDirty());
    }
}

TEST_F(StartUpDlgTest, OnlyTheMenuButtonsShowAndBackKeepsTheMenuOpen) {
    StartUpDlg menu(&settings, nullptr);
    ui.Then([&](UiHarness&) {
        EXPECT_FALSE(menu.OkButton()->IsVisible());
        EXPECT_FALSE(menu.BackButton()->IsVisible());
        EXPECT_FALSE(menu.BackBackButton()->IsVisible());
        for (const char* name : {"GoTo", "Route", "Options", "BackBack", "GPS", "Exit"}) {
            SCOPED_TRACE(name);
            const UiElement* e = menu.FindChild(name);
            ASSERT_NE(e, nullptr);
            EXPECT_TRUE(e->IsVisible());
            EXPECT_GT(e->Width(), 0);
        }
        menu.OnBack();
    });
    bool stillOpen = false;
    EXPECT_EQ(Finish(menu, stillOpen), Dialog::kEndBackToMap);
    EXPECT_TRUE(stillOpen);
}

TEST_F(StartUpDlgTest, ExitAndEscapeEndTheProgramOnlyWhenConfirmed) {
    const struct {
        const char* name;
        UiHarness::Step ask;
        UiHarness::Step answer;
        bool stillOpen;
        int code;
    } cases[] = {
        {"Exit, yes", nullptr, [](UiHarness& h) { TapOn(h, Box(h).Button1()); }, false, 4},
        {"Exit, no", nullptr, [](UiHarness& h) { TapOn(h, Box(h).Button2()); }, true, 3},
        {"Exit, window closed", nullptr, [](UiHarness& h) { h.TopDialog()->OnWindowClose(); }, true,
         3},
        {"Escape, Escape again", [](UiHarness& h) { h.TopDialog()->OnKey(27); },
         [](UiHarness& h) { h.TopDialog()->OnKey(27); }, false, 4},
        {"Escape, cancelled", [](UiHarness& h) { h.TopDialog()->OnKey(27); },
         [](UiHarness& h) { TapOn(h, Box(h).Button2()); }, true, 3},
    };
    int value = 20;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        settings.SetInt(SettingSection::Navigation, SettingKey::ShowArivalTime, ++value);
        StartUpDlg menu(&settings, nullptr);
        std::string question;
        bool redrawWhileAsking = true;
        if (c.ask) {
            ui.Then(c.ask);
        } else {
            Tap(menu, "Exit");
        }
        ui.Then([&](UiHarness& h) {
              question = Box(h).TextLabel()->Text();
              redrawWhileAsking = menu.RedrawEnabled();
          }).Then(c.answer);
        bool stillOpen = false;
        EXPECT_EQ(Finish(menu, stillOpen), c.code);
        EXPECT_EQ(stillOpen, c.stillOpen);
        if (c.ask) {
            EXPECT_EQ(question, "Press Back again to leave Trovika.");
            // Escape saves before the program ends.
            EXPECT_EQ(settings.IsDirty(), c.stillOpen);
        } else {
            EXPECT_EQ(question, "Leave Trovika?");
            EXPECT_FALSE(redrawWhileAsking);
            if (c.stillOpen) {
                EXPECT_TRUE(menu.RedrawEnabled());
            }
        }
        settings.Save(true);
    }
}

}  // namespace
