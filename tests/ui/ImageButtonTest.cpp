// Picture buttons with icons and text, the busy indicator and the compass
// tape: placement worked out by hand, kit-skin layout nodes, and painting
// checked by pixel probes.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "graphics/Bitmap.h"
#include "graphics/BitmapHandle.h"
#include "support/KitUi.h"
#include "support/Pixels.h"
#include "support/UiHarness.h"
#include "ui/Clepsydra.h"
#include "ui/Dialog.h"
#include "ui/DirectionButton.h"
#include "ui/ImageButton.h"
#include "ui/Label.h"
#include "ui/LayoutNode.h"

namespace {

constexpr uint32_t kImageButtonRed = Rgba(255, 0, 0);
constexpr uint32_t kImageButtonGreen = Rgba(0, 255, 0);
constexpr uint32_t kImageButtonBlue = Rgba(0, 0, 255);
constexpr uint32_t kBlack = Rgba(0, 0, 0);

// Width and height are those of the whole strip, and frames says how many pictures it holds. The
// handle that is returned owns the bitmap.
BitmapHandle ImageButtonSolid(int width, int height, uint32_t colour, int frames = 0) {
    auto* b = new Bitmap(width, height, frames);
    std::fill(b->Pixels(), b->Pixels() + size_t(width) * height, colour);
    return BitmapHandle(b, true);
}

TEST(ImageButtonPlacement, TheIconTakesItsCornerAndTheLabelTheRest) {
    // By the case names 1, 2 and 4 stand for left, centre and right, and 8, 0x10 and 0x20 for top,
    // middle and bottom. Right bottom puts the icon at 100 - 20 = 80 and 40 - 20 = 20. An icon at
    // an edge takes its 20 pixels from the label along that axis, while a centred one takes none:
    // left middle leaves the label 80 wide but the full 40 high.
    const struct {
        const char* name;
        int flags;
        UiPoint icon;
        UiRect label;
    } cases[] = {
        // A 20 x 20 icon in a 100 x 40 button.
        {"left middle", 1 | 0x10, {0, 10}, {20, 0, 80, 40}},
        {"right bottom", 4 | 0x20, {80, 20}, {0, 0, 80, 20}},
        {"centre top", 2 | 8, {40, 0}, {0, 20, 100, 20}},
        {"left wins over right", 1 | 4 | 8, {0, 0}, {20, 20, 80, 20}},
        {"vertical only", 0x20, {0, 20}, {0, 0, 100, 20}},
        {"none", 0, {0, 0}, {0, 0, 100, 40}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ImageButton button("text", 1, "b");
        // The button does not sit at the origin, so the expected icon and label positions show
        // that both are relative to the button.
        button.SetRect({5, 5, 100, 40});
        button.SetVisible(true);
        BitmapHandle icon = ImageButtonSolid(20, 60, kImageButtonRed, 3);  // a strip of three 20 x 20 frames
        button.SetIcon(icon);
        button.SetIconPlacement(c.flags);
        EXPECT_EQ(button.IconOffset().x, c.icon.x);
        EXPECT_EQ(button.IconOffset().y, c.icon.y);
        const Label* label = button.GetLabel();
        EXPECT_EQ(label->Rect().x, c.label.x);
        EXPECT_EQ(label->Rect().y, c.label.y);
        EXPECT_EQ(label->Width(), c.label.width);
        EXPECT_EQ(label->Height(), c.label.height);
        EXPECT_EQ(label->Text(), "text");
    }
}

class ImageButtonHarnessTest : public UiHarnessTest {};

TEST_F(ImageButtonHarnessTest, ThePressedLookFallsBackToTheNormalIcon) {
    Dialog d("d");
    auto* button = new ImageButton("", 1, "b");
    button->SetRect({0, 0, 40, 30});
    button->SetVisible(true);
    BitmapHandle normal = ImageButtonSolid(40, 30, kBlack);
    BitmapHandle pressed = ImageButtonSolid(40, 30, kImageButtonBlue);
    BitmapHandle icon = ImageButtonSolid(10, 10, kImageButtonRed);
    button->SetImage(normal);
    button->SetPressedImage(pressed);
    button->SetIcon(icon);
    // The position is (40 - 10) / 2 = 15 and (30 - 10) / 2 = 10, so the icon covers columns 15 to
    // 24 and rows 10 to 19.
    button->SetIconPlacement(2 | 0x10);  // icon at (15, 10)
    d.AddChild(button);
    std::vector<uint32_t> seen;
    // Each call adds two colours: the first from inside the icon, the second from the corner where
    // only the button picture shows.
    auto probe = [&](UiHarness& h) {
        seen.push_back(h.Pixel(20, 15));
        seen.push_back(h.Pixel(2, 2));
    };
    // These steps are only queued here and run inside ui.Run, so everything the lambdas capture
    // must live until that returns. The button stays pressed from the second probe on; the
    // explicit Update repaints it so that the last probe already sees the new icon.
    ui.Wait(1).Then(probe).Press(20, 15).Wait(1).Then(probe).Then([&](UiHarness& h) {
        BitmapHandle pressedIcon = ImageButtonSolid(10, 10, kImageButtonGreen);
        button->SetPressedIcon(pressedIcon);
        h.Update();
        probe(h);
        d.Close();
    });
    ui.Run(d);
    // Three pairs: normal, pressed with the normal icon still shown, and pressed with its own
    // icon.
    EXPECT_EQ(seen, (std::vector<uint32_t>{kImageButtonRed, kBlack, kImageButtonRed, kImageButtonBlue, kImageButtonGreen, kImageButtonBlue}));
}

class ImageButtonKitTest : public UiHarnessTest {
protected:
    KitUi kit{320, 240};
};

TEST_F(ImageButtonKitTest, AButtonNodeGivesImagesFontTextIconsAndPlacement) {
    // The node's general fields carry button data here: extra is the font, orientation, value and
    // spacing are the three pictures, and values holds the text and icon settings. The same node
    // is applied twice, the second time with two entries changed.
    LayoutButtonNode node;
    node.kind = LayoutNode::kButton;
    node.x = 2;
    node.y = 3;
    node.width = 64;
    node.height = 24;
    node.extra = 2026;                                // label font
    node.orientation = 659;                           // normal
    node.value = 361;                                 // pressed
    node.spacing = -1;                                // disabled: none
    node.values[0] = Label::kAlignRight;              // text alignment
    node.values[1] = 3;                               // "Maps"
    node.values[2] = 548;                             // icon (16 x 16)
    node.values[3] = -1;                              // no pressed icon
    node.values[4] = 549;                             // disabled icon
    node.values[5] = ImageButton::kAlignLeft | 0x10;  // placement
    ImageButton button("before", 1, "b");
    button.SetVisible(true);
    button.ApplyLayout(&node);
    EXPECT_EQ(button.Rect().x, 2);
    EXPECT_EQ(button.Width(), 64);
    // Asserted rather than expected because the next line reads through the pointer.
    ASSERT_NE(button.GetImage().Get(), nullptr);
    EXPECT_EQ(button.GetImage().Get()->width, 64);
    EXPECT_NE(button.GetPressedImage().Get(), nullptr);
    EXPECT_EQ(button.GetDisabledImage().Get(), nullptr);
    EXPECT_EQ(button.Text(), "Maps");
    EXPECT_EQ(button.GetLabel()->Text(), "Maps");
    EXPECT_EQ(button.GetLabel()->SkinFontId(), 2026);
    EXPECT_EQ(button.GetLabel()->TextAlignment(), Label::kAlignRight);
    // The 16 x 16 icon is centred in the height of 24, which puts it at 4, and its width of 16 is
    // where the label begins.
    EXPECT_EQ(button.IconOffset().y, (24 - 16) / 2);
    EXPECT_EQ(button.GetLabel()->Rect().x, 16);
    EXPECT_EQ(button.GetSize(), (UiSize{64, 24}));

    // Disabled: the label takes the disabled style; the disabled icon shows.
    button.SetEnabled(false);
    // Disabling the button has to reach its label, which is a separate element with a state of its
    // own.
    EXPECT_FALSE(button.GetLabel()->IsEnabled());

    // A text id of -1 clears the text; -1 elsewhere keeps what was set.
    node.values[1] = -1;
    node.values[5] = -1;
    button.ApplyLayout(&node);
    EXPECT_EQ(button.Text(), "");
    EXPECT_EQ(button.GetLabel()->Text(), "");
    // Up to now the icon at the left left the label 64 - 16 = 48.
    EXPECT_EQ(button.GetLabel()->Width(), 64) << "no placement: the label takes the button";
}

TEST_F(ImageButtonKitTest, TheBusyIndicatorStepsWhileVisibleAndResumesWhereItStopped) {
    Dialog d("d");
    auto* clepsydra = new Clepsydra("", 1);
    // No name was passed to the constructor, so this is the indicator's own default, as is the
    // width below.
    EXPECT_EQ(clepsydra->Name(), "Clepsydra");
    EXPECT_EQ(clepsydra->Width(), 24);
    d.AddChild(clepsydra);
    std::vector<int32_t> shown;
    // Notes the id of the picture on show, which tells the current step without looking at pixels.
    auto note = [&](UiHarness&) { shown.push_back(clepsydra->GetImage().Key().id); };
    ui.Then([&](UiHarness&) { clepsydra->SetVisible(true); })
        .Wait(74)  // 1500 ms: three steps, 710 to 712
        .Then(note)
        .Then([&](UiHarness& h) {
            // Hiding must stop the timer as well. The wait that follows is longer than the one
            // that gave three steps, so a timer left running would change the next id noted.
            clepsydra->SetVisible(false);
            EXPECT_FALSE(h.HasTimer(clepsydra));
        })
        .Wait(100)
        .Then(note)
        .Then([&](UiHarness&) { clepsydra->SetVisible(true); })
        .Wait(24)  // 500 ms: one step
        .Then(note)
        .Then([&](UiHarness&) { d.Close(); });
    ui.Run(d);
    // 712 after three steps, the same after the hidden wait, then 713 after one more: showing it
    // again goes on from where it stopped and does not return to 710.
    EXPECT_EQ(shown, (std::vector<int32_t>{712, 712, 713}));
    // Four steps were taken, 710 to 713, so the frame number is one ahead of the offset of the
    // picture on show.
    EXPECT_EQ(clepsydra->Frame(), 4);
}

// The cases fit 60 degrees a second: 500 ms gives 30 and 1000 ms gives 60. From 0 to 181 the
// shorter way is 179 backwards, so one second ends at -60, while exactly 180 goes forwards. The
// angle may stay negative: from 10 to 350 it ends at -10, though the target is still reported as
// 350. Time to spare does not carry it past the target.
TEST(DirectionButtonTurn, TurnsTheShorterWayAtItsSpeed) {
    const struct {
        const char* name;
        int32_t from, to;
        uint32_t elapsedMs;
        int32_t angle;
    } cases[] = {
        {"350 to 10 through 360", 350, 10, 1000, 10},
        {"10 to 350 below 0", 10, 350, 1000, -10},
        {"no time, no move", 10, 350, 0, 10},
        {"limited by the speed", 0, 90, 500, 30},
        {"half a turn", 0, 180, 10000, 180},
        {"just past half a turn goes back", 0, 181, 1000, -60},
        {"already there", 45, 45, 1000, 45},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DirectionButton compass("", 1, "Compass");
        compass.SetAngle(c.from);
        compass.TurnTowards(c.to, c.elapsedMs);
        EXPECT_EQ(compass.Angle(), c.angle);
        EXPECT_EQ(compass.Target(), c.to);
    }
}

// A tape whose column x has red = x mod 256 and green = x / 256.
BitmapHandle Tape(int width) {
    // The two colour parts together give each column of the tapes used here its own colour, so one
    // pixel on the screen tells which column was painted.
    auto* b = new Bitmap(width, 4);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < width; ++x) b->Pixels()[y * width + x] = Rgba(x % 256, x / 256, 0);
    }
    return BitmapHandle(b, true);
}

TEST(DirectionButtonTape, TheHeadingSitsInTheMiddleAndNegativeAnglesPaintAsPositive) {
    DirectionButton compass("", 1, "Compass");
    compass.SetRect({10, 0, 100, 4});
    BitmapHandle tape = Tape(720);
    compass.SetImage(tape);
    compass.SetAngle(90);
    // A tape of 720 for 360 degrees has 2 pixels a degree, so 90 lies at column 180. Less half the
    // button's width, 50, the left edge shows column 130.
    EXPECT_EQ(compass.TapeOffset(), 130);
    Bitmap screen(120, 4);
    std::fill(screen.Pixels(), screen.Pixels() + 480, kBlack);
    // The button begins at screen column 10, so screen column 10 shows tape column 130 and screen
    // column 60, its middle, shows 180.
    compass.Paint(screen, {0, 0, 120, 4});
    EXPECT_EQ(screen.Pixels()[10], Rgba(130, 0, 0));
    EXPECT_EQ(screen.Pixels()[60], Rgba(180, 0, 0)) << "90 degrees at the centre";
    // Near 0 the tape wraps: at 0 degrees the left edge shows 720 - 50.
    compass.SetAngle(0);
    compass.Paint(screen, {0, 0, 120, 4});
    // Column 670 is 2 * 256 + 158, so red is 158 and green is 2.
    EXPECT_EQ(screen.Pixels()[10], Rgba(670 % 256, 670 / 256, 0));
    EXPECT_EQ(screen.Pixels()[60], Rgba(0, 0, 0));

    // A width that 360 does not divide: -10 must still paint like 350.
    BitmapHandle odd = Tape(700);
    // With 700 columns, integer division makes 350 degrees column 680, but -10 degrees gives -19,
    // which wraps to 681. The angle therefore has to be made positive before it is scaled, or the
    // tape would be off by one.
    compass.SetImage(odd);
    for (const int32_t angle : {-10, -359, -180}) {
        SCOPED_TRACE(angle);
        compass.SetAngle(angle + 360);
        compass.Paint(screen, {0, 0, 120, 4});
        // Copied because the next Paint draws over the same screen. One row is enough, as all rows
        // of the tape are alike.
        const std::vector<uint32_t> positive(screen.Pixels(), screen.Pixels() + 120);
        compass.SetAngle(angle);
        compass.Paint(screen, {0, 0, 120, 4});
        EXPECT_EQ(std::vector<uint32_t>(screen.Pixels(), screen.Pixels() + 120), positive);
    }
    // A partial repaint continues the tape where the full one has it.
    compass.SetAngle(45);
    compass.Paint(screen, {0, 0, 120, 4});
    const uint32_t at70 = screen.Pixels()[70];
    // Blackened first, so that a partial repaint that leaves the pixel alone cannot pass.
    screen.Pixels()[70] = kBlack;
    compass.Paint(screen, {70, 0, 1, 4});
    EXPECT_EQ(screen.Pixels()[70], at70);
}

}  // namespace
