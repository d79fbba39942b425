// The standard dialog over the kit skin's layouts at 320x240 in the
// headless window: which bars show, and the end codes of its buttons.
#include <gtest/gtest.h>

#include <string>

#include "platform/clock.h"
#include "support/KitUi.h"
#include "support/UiHarness.h"
#include "ui/Frame.h"
#include "ui/Label.h"
#include "ui/LabelButton.h"
#include "ui/LayoutLoader.h"
#include "ui/StdDialog.h"

namespace {

class StdDialogTest : public ::testing::Test {
protected:
    StdDialogTest() { LoadLayouts(&kit.Skin(), 320, 240, true); }
    ~StdDialogTest() override { FreeLayouts(); }

    // The centre of the element on the screen.
    static UiPoint Centre(const UiElement* e) {
        const UiPoint p = e->GetAbsolutePos();
        return {p.x + e->Width() / 2, p.y + e->Height() / 2};
    }

    platform::ManualClock clock{1000};
    platform::ScopedClock scoped{clock};
    KitUi kit{320, 240};
    UiHarness ui{320, 240};
};

TEST_F(StdDialogTest, ButtonsEndTheDialogWithTheirCodesOnTheClick) {
    const struct {
        const char* name;
        const char* button;
        int holdPasses;  // 20 ms each
        int code;
    } cases[] = {
        {"OK", "OK", 0, Dialog::kEndOk},
        {"BackBack", "BackBack", 0, Dialog::kEndBackToMap},
        {"Back", "Back", 0, Dialog::kEndBack},
        {"Back held for a second", "Back", 50, Dialog::kEndBackToMap},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StdDialog d("StartUpDlg");
        bool runningAfterPress = false;
        UiPoint at{};
        ui.Then([&](UiHarness& h) {
              at = Centre(d.FindChild(c.button));
              h.Down(at.x, at.y);
              runningAfterPress = d.IsRunning();
          })
            .Wait(c.holdPasses)
            .Then([&](UiHarness& h) { h.Up(at.x, at.y); })
            .Wait(2)
            .Then([&](UiHarness&) { d.OnWindowClose(); });  // not reached
        EXPECT_EQ(ui.Run(d), c.code);
        EXPECT_TRUE(runningAfterPress) << "the press alone ends nothing";
        while (ui.PendingSteps() > 0) ui.Idle();  // drop what the run left
    }
}

TEST_F(StdDialogTest, BarsAndTitleShowOnlyWhereTheLayoutNamesThem) {
    const struct {
        const char* layout;
        bool bars;
    } cases[] = {{"StartUpDlg", true}, {"ManouverDlg", false}, {"NoSuchDialog", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layout);
        StdDialog d(c.layout);
        d.ShowBackBack(false);
        ui.Then([&](UiHarness&) {
            EXPECT_EQ(d.TitleBar()->IsVisible(), c.bars);
            EXPECT_EQ(d.BottomBar()->IsVisible(), c.bars);
            EXPECT_EQ(d.Title()->IsVisible(), c.bars);
            EXPECT_FALSE(d.BackBackButton()->IsVisible());
            EXPECT_TRUE(d.OkButton()->IsVisible());
            d.Close();
        });
        ui.Run(d);
    }
}

TEST_F(StdDialogTest, TheBarsAreSkinnedFromTheirImages) {
    StdDialog d("StartUpDlg");
    ui.Then([&](UiHarness&) {
        // The title bar's frame: 12-pixel pieces drawn from images 171-179.
        EXPECT_EQ(d.TitleBar()->Borders().left, 12);
        EXPECT_EQ(d.TitleBar()->Width(), 320);
        EXPECT_EQ(d.BottomBar()->Y(), 240 - 24);
        d.Close();
    });
    ui.Run(d);
    // The kit draws the bars in 283C5A: the middle of the title bar is not
    // the white of the dialog.
    EXPECT_NE(ui.Pixel(160, 12), 0xFFFFFFFFu);
}

}  // namespace
