// A dialog's view box in the headless window with the kit's arrow images:
// content taller than the view brings the arrows, which scroll in 20-pixel
// steps with a repaint at each.
#include <gtest/gtest.h>

#include "support/KitUi.h"
#include "support/UiHarness.h"
#include "ui/Dialog.h"
#include "ui/ImageButton.h"
#include "ui/Panel.h"
#include "ui/ViewBox.h"

namespace {

class ViewBoxTest : public UiHarnessTest {
protected:
    KitUi kit{320, 240};
};

TEST_F(ViewBoxTest, ABoxTallerThanTheViewScrollsDownAndBackUp) {
    Dialog d("d", true);
    auto* view = static_cast<ViewBox*>(d.ViewBox());
    auto* tall = new Panel("", 1, "tall");
    tall->SetRect({0, 0, 40, 130});  // 100 pixels taller than the 40 x 30 view
    tall->SetVisible(true);
    int stepsDown = -1;
    int stepsUp = -1;
    ui.Then([&](UiHarness&) {
          d.AddChild(tall);
          EXPECT_EQ(view->Box()->Height(), 130);
          EXPECT_TRUE(view->DownButton()->IsVisible());
          EXPECT_FALSE(view->UpButton()->IsVisible());
      })
        .Then([&](UiHarness& h) {
            const int before = h.PaintCount(&d);
            h.Down(35, 25);  // the down arrow sits in the bottom-right corner
            h.Up(35, 25);
            stepsDown = h.PaintCount(&d) - before;
            EXPECT_EQ(view->Box()->Y(), -100);
            EXPECT_FALSE(view->DownButton()->IsVisible());
            EXPECT_TRUE(view->UpButton()->IsVisible());
        })
        .Then([&](UiHarness& h) {
            const int before = h.PaintCount(&d);
            h.Down(3, 3);
            h.Up(3, 3);
            stepsUp = h.PaintCount(&d) - before;
            EXPECT_EQ(view->Box()->Y(), 0);
            EXPECT_TRUE(view->DownButton()->IsVisible());
            EXPECT_FALSE(view->UpButton()->IsVisible());
            d.Close();
        });
    ui.Run(d);
    EXPECT_EQ(stepsDown, 6);  // 0, -20, ..., -100
    EXPECT_EQ(stepsUp, 6);    // -100, -80, ..., 0
}

// A layout that fits the view after one that did not (the map screen
// between its guidance and browsing layouts) takes the arrows away again,
// and a box scrolled down comes back to the top.
TEST_F(ViewBoxTest, ABoxShrinksBackWhenItsContentFitsTheViewAgain) {
    Dialog d("d", true);
    auto* view = static_cast<ViewBox*>(d.ViewBox());
    auto* tall = new Panel("", 1, "tall");
    tall->SetRect({0, 0, 40, 34});  // 4 pixels below the 40 x 30 view
    tall->SetVisible(true);
    ui.Then([&](UiHarness& h) {
        d.AddChild(tall);
        ASSERT_TRUE(view->DownButton()->IsVisible());
        h.Down(35, 25);
        h.Up(35, 25);
        ASSERT_EQ(view->Box()->Y(), -4);
        tall->SetRect({0, 0, 40, 26});
        view->FitBox();
        d.Close();
    });
    ui.Run(d);
    EXPECT_EQ(view->Box()->Height(), 30);
    EXPECT_EQ(view->Box()->Y(), 0);
    EXPECT_FALSE(view->DownButton()->IsVisible());
    EXPECT_FALSE(view->UpButton()->IsVisible());
}

TEST_F(ViewBoxTest, ContentThatFitsShowsNoArrows) {
    Dialog d("d", true);
    auto* view = static_cast<ViewBox*>(d.ViewBox());
    auto* small = new Panel("", 1, "small");
    small->SetRect({0, 0, 20, 20});
    ui.Then([&](UiHarness&) {
        d.AddChild(small);
        d.Close();
    });
    ui.Run(d);
    EXPECT_EQ(view->Box()->Height(), 30);
    EXPECT_FALSE(view->DownButton()->IsVisible());
    EXPECT_FALSE(view->UpButton()->IsVisible());
}

}  // namespace
