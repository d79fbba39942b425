// The navigation panel placed by the kit's navigation layout and fed by a
// fake model: what each field shows with and without a fix, the time field's
// whole hours, and taps on the fields through the headless window.
#include <gtest/gtest.h>

#include <string>

#include "base/SettingsKeys.h"
#include "base/SettingsStore.h"
#include "mapscreen/NaviPanel.h"
#include "support/KitUi.h"
#include "support/UiHarness.h"
#include "ui/Dialog.h"
#include "ui/Label.h"
#include "ui/LayoutLoader.h"
#include "ui/LayoutNode.h"

namespace {

// PanelTexts returns a copy, so a change to texts reaches the panel only at the next Update. The
// first five strings feed the distance, the remaining time and the arrival clock; no test expects
// any of the last four in a field.
struct FakeModel : NaviInfoTexts {
    NaviPanelTexts PanelTexts() const override { return texts; }
    NaviPanelTexts texts{"12.5", "km", "18:20", "min", "7:05", "3", "km", "04:00", "min"};
};

// The tests use 1 for a fix, 0 for none and -1 for a receiver not yet known, which the panel
// treats like a fix.
struct FakeFix : GpsFixStateSource {
    int32_t FixState() const override { return state; }
    int32_t state = 0;
};

// Each test gets a panel built from the kit's 320 x 240 layout and placed in a dialog. Texts and
// speed go in through Update, the time choice goes through the settings store, and results are
// read back from the child fields by name.
class NaviPanelTest : public ::testing::Test {
protected:
    NaviPanelTest() {
        LoadLayouts(&kit.Skin(), 320, 240, true);
        // The node belongs to the layout table, so this pointer is used only within the
        // constructor, before FreeLayouts runs.
        const LayoutGroupNode* navi = LoadedLayoutTable.at("MainViewDlg_Navi").get();
        panel = new NaviPanel();
        panel->SetSettings(&settings);
        panel->SetFixSource(&fix);
        panel->SetVisible(true);
        panel->ApplyLayout(navi->FindChild("NaviPanel"));
        dialog.SetRect({0, 0, 320, 240});
        dialog.SetVisible(true);
        dialog.AddChild(panel);
    }
    // The destructor body runs before the members are destroyed, so the layouts go while the kit,
    // dialog and panel still exist.
    ~NaviPanelTest() override { FreeLayouts(); }

    std::string Text(const char* child) const { return panel->FindChild(child)->Text(); }
    // 1 selects the remaining time and 0 the arrival clock; a tap on the panel changes this same
    // stored value.
    int Choice() { return settings.GetInt(SettingSection::Navigation, SettingKey::ShowArivalTime); }
    // The middle of a child on the screen.
    UiPoint Centre(const char* child) const {
        const UiElement* e = panel->FindChild(child);
        const UiPoint p = e->GetAbsolutePos();
        return {p.x + e->Width() / 2, p.y + e->Height() / 2};
    }

    platform::ManualClock clock{1000};
    // Declared after clock because it refers to it; members are destroyed in reverse order, so it
    // also goes first.
    platform::ScopedClock scoped{clock};
    KitUi kit{320, 240};
    UiHarness ui{320, 240};
    SettingsStore settings{"\\SDMMC\\Trovika\\trovika.opt", "\\SDMMC\\Trovika\\default.opt"};
    FakeModel model;
    FakeFix fix;
    Dialog dialog{"MainViewDlg_Navi"};
    NaviPanel* panel;
};

TEST_F(NaviPanelTest, TheTimeFieldShowsRemainingTimeOrTheArrivalClockWithAFix) {
    struct Case {
        const char* name;
        int fixState, choice;
        const char *time, *arrival;
        const char *shown, *unit;
    } cases[] = {
        {"remaining time", 1, 1, "18:20", "7:05", "18:20", "min"},
        {"arrival clock", 1, 0, "18:20", "7:05", "7:05", ""},
        {"arrival clock of a receiver not yet known", -1, 0, "18:20", "7:05", "7:05", ""},
        {"no fix: remaining time whatever the choice", 0, 0, "18:20", "7:05", "18:20", "min"},
        {"under a day shown whole", 1, 1, "23:59", "7:05", "23:59", "min"},
        {"a whole day shows its hours", 1, 1, "24:00", "7:05", "24", "min"},
        {"more than a day", 1, 1, "126:30", "7:05", "126", "min"},
        {"unknown GPS time", 1, 0, "18:20", "--:--:--", "--:--:--", ""},
        {"no colon", 1, 1, "--", "7:05", "--", "min"},
    };
    // The fix, the choice and the texts are all set before Update, which works out the time field
    // from them. From 24 hours up the text is cut at the colon, so "126:30" shows "126" while
    // "23:59" stays whole; the arrival clock empties the unit.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fix.state = c.fixState;
        settings.SetInt(SettingSection::Navigation, SettingKey::ShowArivalTime, c.choice);
        model.texts.destinationTime = c.time;
        model.texts.destinationArrival = c.arrival;
        panel->Update(model, 87);
        EXPECT_EQ(Text("Time_Val"), c.shown);
        EXPECT_EQ(Text("Time_Unit"), c.unit);
        EXPECT_EQ(Text("Speed_Val"), "87");
        EXPECT_EQ(Text("Dist_Val"), "12.5");
        EXPECT_EQ(Text("Dist_Unit"), "km");
    }
}

TEST_F(NaviPanelTest, FieldsAreEmptyBeforeTheFirstUpdateAndKeptAcrossRefreshes) {
    panel->Refresh(true, 160);
    for (const char* child : {"Speed_Val", "Dist_Val", "Dist_Unit", "Time_Val", "Time_Unit"}) {
        SCOPED_TRACE(child);
        EXPECT_EQ(Text(child), "");
    }
    panel->Update(model, 5);
    // Refresh takes no model, so it must go on showing the "12.5" kept from the last Update and
    // not this newer value.
    model.texts.destinationDistance = "99";
    panel->Refresh(false, 0);
    EXPECT_EQ(Text("Dist_Val"), "12.5");
}

// The panel's own line gives it its background picture, as a button's line
// does, so the white values do not stand on the bare screen; the speed's
// unit is the skin's, which the panel never writes.
TEST_F(NaviPanelTest, ThePanelsLineGivesItsBackgroundAndTheSkinTheSpeedUnit) {
    // An assertion that stops the test, because the next lines read the picture through the
    // handle.
    ASSERT_FALSE(panel->GetImage().IsEmpty());
    EXPECT_GE(panel->GetImage().Get()->width, panel->Width());
    EXPECT_EQ(panel->GetImage().Get()->height, panel->Height());
    panel->Update(model, 5);
    EXPECT_EQ(Text("Speed_Unit"), kit.Skin().GetText(103));
}

TEST_F(NaviPanelTest, TappingEitherTimeFieldFlipsTheChoiceAndNothingElseDoes) {
    // Without a fix the field shows the remaining time whatever the choice, and a flip would not
    // be seen in the text.
    fix.state = 1;
    panel->Update(model, 40);
    EXPECT_EQ(Choice(), 1);
    std::vector<std::string> seen;
    auto note = [&](UiHarness&) {
        seen.push_back(std::to_string(Choice()) + " " + Text("Time_Val"));
    };
    for (const char* child :
         {"Time_Val", "Time_Unit", "Speed_Btn", "Dist_Btn", "Time_Btn", "NaviBtn", "Time_Unit"}) {
        const UiPoint p = Centre(child);
        // The time fields lie over "Time_Btn": tap the buttons at their left
        // edge, which no field covers.
        const bool button = std::string(child).ends_with("_Btn");
        // Only x moves to the edge; y stays at the middle. "NaviBtn" has no underscore before
        // "Btn", so it is tapped at its centre.
        ui.Tap(button ? panel->FindChild(child)->GetAbsolutePos().x + 2 : p.x, p.y).Then(note);
    }
    ui.Then([&](UiHarness&) { dialog.Close(); });
    ui.Run(dialog);
    // The first tap turns 1 into 0 and shows the arrival clock, the second turns it back, the four
    // buttons leave it alone, and the last tap on the unit flips it again.
    EXPECT_EQ(seen, (std::vector<std::string>{"0 7:05", "1 18:20", "1 18:20", "1 18:20", "1 18:20",
                                              "1 18:20", "0 7:05"}));
}

TEST_F(NaviPanelTest, AnUnchangedPanelIsNotPaintedAgain) {
    fix.state = 1;
    panel->Update(model, 40);
    int painted = 0;
    // Idle steps let the first paints happen before the count is taken; five more then give an
    // unwanted repaint time to show.
    for (int i = 0; i < 3; ++i) ui.Then([](UiHarness&) {});
    ui.Then([&](UiHarness& h) { painted = h.PaintCount(&dialog); });
    for (int i = 0; i < 5; ++i) ui.Then([](UiHarness&) {});
    ui.Then([&](UiHarness& h) {
        // Without this, a dialog that was never painted would pass with zero equal to zero.
        EXPECT_GE(painted, 1);
        EXPECT_EQ(h.PaintCount(&dialog), painted);
        dialog.Close();
    });
    ui.Run(dialog);
}

TEST_F(NaviPanelTest, ValueAndUnitFontHandlesGoToTheirFields) {
    FontHandle value, unit, whole;
    FontCache::Current()->GetFontById(value, 2021);
    FontCache::Current()->GetFontById(unit, 2022);
    FontCache::Current()->GetFontById(whole, 2029);
    // If both ids gave the same font, the checks below could not tell a value field from a unit
    // field.
    ASSERT_NE(value.Get(), unit.Get());
    panel->SetValueFont(value);
    panel->SetUnitFont(unit);
    panel->SetPanelFont(whole);
    // A field may be an image button, whose font is that of its label, or else a plain Label,
    // which the static_cast relies on.
    const auto font = [&](const char* child) {
        UiElement* e = panel->FindChild(child);
        if (auto* b = dynamic_cast<ImageButton*>(e)) return b->GetLabelFont().Get();
        return static_cast<Label*>(e)->GetFont().Get();
    };
    for (const char* child : {"Speed_Val", "Dist_Val", "Time_Val"})
        EXPECT_EQ(font(child), value.Get());
    for (const char* child : {"Speed_Unit", "Dist_Unit", "Time_Unit"})
        EXPECT_EQ(font(child), unit.Get());
    EXPECT_EQ(panel->GetValueFont().Get(), value.Get());
    EXPECT_EQ(panel->GetUnitFont().Get(), unit.Get());
    EXPECT_EQ(panel->GetPanelFont().Get(), whole.Get());
}

TEST_F(NaviPanelTest, ValueAndUnitFontsGoToTheirFields) {
    TextStyle value;
    // Two different colours serve as marks: each field's colour shows which of the two
    // descriptions reached it.
    value.textColour = 0x123456;
    TextStyle unit;
    unit.textColour = 0x654321;
    panel->SetValueFontDesc(value);
    panel->SetUnitFontDesc(unit);
    const auto colour = [&](const char* child) {
        UiElement* e = panel->FindChild(child);
        if (auto* b = dynamic_cast<ImageButton*>(e)) return b->GetLabel()->GetFontDesc().textColour;
        return static_cast<Label*>(e)->GetFontDesc().textColour;
    };
    for (const char* child : {"Speed_Val", "Dist_Val", "Time_Val"})
        EXPECT_EQ(colour(child), 0x123456);
    for (const char* child : {"Speed_Unit", "Dist_Unit", "Time_Unit"})
        EXPECT_EQ(colour(child), 0x654321);
    EXPECT_EQ(panel->GetValueFontDesc().textColour, 0x123456);
    EXPECT_EQ(panel->GetUnitFontDesc().textColour, 0x654321);
}

}  // namespace
