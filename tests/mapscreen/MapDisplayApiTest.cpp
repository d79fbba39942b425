/*
 * Checks the interface through which a map screen is driven from outside, with coordinates passed
 * as whole millionths of a degree. The fixture puts a display over a small view and a follower;
 * the tests set values on one side and read them back on the other. The base class is tried alone
 * and answers zero or false. The last test runs nested dialogs in the harness to follow a close
 * request through them.
 */
#include <gtest/gtest.h>

#include <memory>

#include "graphics/Bitmap.h"
#include "mapscreen/MapDisplayApi.h"
#include "mapscreen/MapFollower.h"
#include "mapscreen/MapView.h"
#include "platform/clock.h"
#include "tests/mapdata/FakeMapLayers.h"
#include "tests/mapscreen/FakeMapSet.h"
#include "tests/support/UiHarness.h"
#include "ui/Dialog.h"

namespace {

class MapDisplayApiTest : public ::testing::Test {
protected:
    MapDisplayApiTest() {
        view.OnResize({64, 48});
        view.SetCentreAndScale(7.42, 43.73, 200);
    }

    // The order matters: the view takes a raw pointer to the layers, and the follower and the
    // display refer to the view, so each is built after what it uses and destroyed before it.
    std::unique_ptr<MapLayerSet> layers = MakeLayerSet({{"roads", new fake::Layer()}});
    MapView view{"", MapView::kViewId, layers.get(), "MapView", true, false, MapViewServices{}};
    MapFollower follower{&view, nullptr, nullptr, nullptr};
    MapScreenDisplay display{view, &follower};
};

TEST_F(MapDisplayApiTest, DefaultImplementationDoesNothingAndDrawsNothing) {
    MapDisplayApi none;
    none.SetCentre(1, 2);
    none.CloseApplication();
    Bitmap image(8, 8);
    ASSERT_NE(image.Pixels(), nullptr);
    // A known pixel value shows whether the call drew into the image.
    image.Pixels()[0] = 0x12345678u;
    EXPECT_FALSE(none.RenderToImage(image));
    EXPECT_EQ(image.Pixels()[0], 0x12345678u);
    EXPECT_EQ(none.HasMap(), 0);
    EXPECT_EQ(none.GetScale(), 0);
    EXPECT_EQ(none.GetCentreX(), 0);
    EXPECT_FALSE(none.IsFollowing());
}

TEST_F(MapDisplayApiTest, CentreCrossesAsMillionthsTruncatedTowardsZero) {
    display.SetCentre(21011580, 52232050);  // the settings' default GPS position
    EXPECT_NEAR(view.GetCentreX(), 21.01158, 1e-9);
    EXPECT_NEAR(view.GetCentreY(), 52.23205, 1e-9);
    // One unit of slack, because a degree value such as 21.01158 may lie just below its decimal
    // form and lose a unit when truncated.
    EXPECT_NEAR(display.GetCentreX(), 21011580, 1);
    EXPECT_NEAR(display.GetCentreY(), 52232050, 1);

    // Times a million this is -1.5, which truncates to -1; rounding down would give -2.
    view.SetCentre(-0.0000015, -0.0000015);
    EXPECT_EQ(display.GetCentreX(), -1);
    EXPECT_EQ(display.GetCentreY(), -1);

    display.SetCentreAndScale(-1500000, 2500000, 400);
    EXPECT_NEAR(view.GetCentreX(), -1.5, 1e-9);
    EXPECT_EQ(display.GetScale(), 400);
}

TEST_F(MapDisplayApiTest, ScaleIsReadBackAsTheViewKeepsIt) {
    // The view raises a scale of 10 to 40, and the display reports that value, not the one asked
    // for.
    display.SetScale(10);
    EXPECT_EQ(display.GetScale(), 40);
}

TEST_F(MapDisplayApiTest, SelectionIsZeroUntilAMarkerIsShown) {
    EXPECT_EQ(display.GetSelectionX(), 0);
    EXPECT_EQ(display.GetSelectionY(), 0);
    view.ShowSelectionAt(7.5, -43.8);
    EXPECT_NEAR(display.GetSelectionX(), 7500000, 1);
    EXPECT_NEAR(display.GetSelectionY(), -43800000, 1);
}

TEST_F(MapDisplayApiTest, FollowingIsTheFollowersAndTheMapIsDrawn) {
    EXPECT_FALSE(display.IsFollowing());
    follower.SetFollowing(true);
    EXPECT_TRUE(display.IsFollowing());
    // A display without a follower answers false.
    EXPECT_FALSE(MapScreenDisplay(view, nullptr).IsFollowing());
    EXPECT_EQ(display.HasMap(), 1);
    Bitmap image(64, 48);
    ASSERT_NE(image.Pixels(), nullptr);
    image.Pixels()[0] = 0x12345678u;
    EXPECT_TRUE(display.RenderToImage(image));
    EXPECT_NE(image.Pixels()[0], 0x12345678u);
}

// Asked while a box stands over the screen, the close ends the box and the
// screen under it, and a dialog opened after it, all as a closed window.
TEST_F(MapDisplayApiTest, CloseApplicationEndsEveryDialogAsAClosedWindow) {
    platform::ManualClock clock{1000};
    platform::ScopedClock scoped{clock};
    UiHarness ui(320, 240);
    Dialog screen("screen");
    int boxEnd = -1, laterEnd = -1;
    ui.Then([&](UiHarness&) {
        // The box runs inside a step of the screen's own run, so its run has to return before the
        // screen's can. The inner step asks for the close while the box is open.
        Dialog box("box");
        ui.Then([this](UiHarness&) { display.CloseApplication(); });
        boxEnd = ui.Run(box);
        Dialog later("later");
        laterEnd = ui.Run(later, 3);
    });
    EXPECT_EQ(ui.Run(screen), Dialog::kEndWindowClosed);
    EXPECT_EQ(boxEnd, Dialog::kEndWindowClosed);
    EXPECT_EQ(laterEnd, Dialog::kEndWindowClosed);
}

}  // namespace
