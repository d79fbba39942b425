// The press machine of the picture buttons, driven through the headless
// window by scripted pen input on the manual clock (each main-loop pass is
// 20 ms), and what the button paints in each state.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "graphics/Bitmap.h"
#include "graphics/BitmapHandle.h"
#include "support/Pixels.h"
#include "support/UiHarness.h"
#include "ui/Button.h"
#include "ui/Dialog.h"
#include "ui/Panel.h"

namespace {

// Each image a test sets has its own colour, so a single pixel tells which was drawn: red for
// normal, green for pressed, blue for disabled. In the strip test the same three mark frames 0, 1
// and 2.
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kRed = Rgba(255, 0, 0);
constexpr uint32_t kGreen = Rgba(0, 255, 0);
constexpr uint32_t kBlue = Rgba(0, 0, 255);

// An owned solid image; frames stacked with colours[i] for frame i.
BitmapHandle Solid(int width, int frameHeight, std::vector<uint32_t> colours) {
    const int frames = static_cast<int>(colours.size());
    // The bitmap holds the whole strip, so its height is the frame height times the number of
    // colours: Solid(10, 10, {kRed, kGreen, kBlue}) makes 10 x 30 pixels in 3 frames.
    auto* b = new Bitmap(width, frameHeight * frames, frames);
    for (int f = 0; f < frames; ++f) {
        // Frame f fills one unbroken run of width * frameHeight pixels. At 10 x 10, frame 1 is
        // pixels 100 to 199.
        std::fill(b->Pixels() + size_t(f) * width * frameHeight,
                  b->Pixels() + size_t(f + 1) * width * frameHeight, colours[size_t(f)]);
    }
    return BitmapHandle(b, true);
}

class ButtonTest : public UiHarnessTest {};

// Scripts: "down x y", "move x y" (pen held), "up x y", "hold ms" (the next
// step runs ms later), "timer ms" (a timer on the button itself).
void Script(UiHarness& ui, Button* button, const std::string& script) {
    // Steps are queued here and play only once the caller runs the dialog, so this must be called
    // before ui.Run.
    std::istringstream in(script);
    std::string word;
    while (in >> word) {
        int a = 0;
        int b = 0;
        if (word == "hold") {
            in >> a;
            // The next step takes a pass of its own, hence the one less: hold 1000 waits 49 passes
            // and the next step comes on the 50th, at 1000 ms. Times should be multiples of 20,
            // and at least 20, as the division drops the rest.
            ui.Wait(a / 20 - 1);
        } else if (word == "timer") {
            in >> a;
            // Both captures are copies, because the step runs after this loop and its local a are
            // gone.
            ui.Then([button, a](UiHarness&) { button->SetTimer(a, button); });
        } else {
            in >> a >> b;
            if (word == "down") ui.Press(a, b);
            if (word == "move") ui.Drag(a, b);
            if (word == "up") ui.Release(a, b);
        }
    }
}

TEST_F(ButtonTest, ScriptedPressesSendTheirCodesAndLeaveTheStateDrawn) {
    struct Case {
        const char* name;
        int mode;
        bool longPress, autoRepeat, capture, enabled;
        const char* script;
        // The codes in the order sent, parted by single spaces, and empty if none is expected.
        // With long press on, a hold of 980 ms gives "3 4 1", while 1000 ms adds the 2: "3 2 4 1".
        const char* codes;
        bool pressed;
        uint32_t colour;  // at (15, 15) once the script has run
    };
    // The button covers (10, 10) to (29, 19).
    const Case cases[] = {
        {"long press, released on it", Button::kPush, true, false, true, true,
         "down 15 15 hold 1000 up 15 15", "3 2 4 1", false, kRed},
        {"long press, released elsewhere", Button::kPush, true, false, true, true,
         "down 15 15 hold 1000 up 35 25", "3 2", true, kGreen},
        {"long press under 1000 ms", Button::kPush, true, false, true, true,
         "down 15 15 hold 980 up 15 15", "3 4 1", false, kRed},
        {"long press without capture", Button::kPush, true, false, false, true,
         "down 15 15 hold 1000 up 15 15", "3 3 2 4 1", false, kRed},
        // Repeats at 160 and 300 ms (20 ms passes); none after the release.
        {"auto-repeat held 400 ms", Button::kPush, false, true, true, true,
         "down 15 15 hold 400 up 15 15 hold 400", "3 1 1 4", false, kRed},
        {"auto-repeat released at 100 ms", Button::kPush, false, true, true, true,
         "down 15 15 hold 100 up 15 15", "3 4 1", false, kRed},
        {"captured push released outside", Button::kPush, false, false, true, true,
         "down 15 15 up 35 25", "1", false, kRed},
        {"toggle flips on release only", Button::kToggle, false, false, true, true,
         "down 15 15 up 15 15 down 15 15", "1", true, kGreen},
        {"toggle twice", Button::kToggle, false, false, true, true,
         "down 15 15 up 15 15 down 15 15 up 15 15", "1 1", false, kRed},
        {"without capture across the border", Button::kPush, false, false, false, true,
         "down 15 15 move 16 15 move 35 25 move 15 15 move 35 25 up 35 25", "3 22 23 22 23", false,
         kRed},
        {"without capture, held back in", Button::kPush, false, false, false, true,
         "down 15 15 move 35 25 move 15 15", "3 22", true, kGreen},
        {"disabled ignores everything", Button::kPush, true, false, true, false,
         "down 15 15 hold 1000 up 15 15 move 15 15", "", false, kBlue},
        {"own timer while not pressed", Button::kPush, false, false, true, true,
         "timer 100 hold 300", "21 21 21", false, kRed},
        {"own timer ignored with a mode on", Button::kPush, true, false, true, true,
         "timer 100 hold 300", "", false, kRed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one harness window, so what the previous case drew has to be wiped
        // before the pixel checks.
        ui.Fill(kWhite);
        Dialog d("d");
        auto* button = new Button("b", 7, c.mode, "b");
        button->SetRect({10, 10, 20, 10});
        button->SetVisible(true);
        button->SetLongPress(c.longPress);
        if (c.autoRepeat) button->SetAutoRepeat(true);
        button->SetCaptureOnPress(c.capture);
        BitmapHandle normal = Solid(20, 10, {kRed});
        BitmapHandle pressed = Solid(20, 10, {kGreen});
        BitmapHandle disabled = Solid(20, 10, {kBlue});
        button->SetImage(normal);
        button->SetPressedImage(pressed);
        button->SetDisabledImage(disabled);
        EXPECT_TRUE(normal.IsEmpty());  // taken over
        d.AddChild(button);
        button->SetEnabled(c.enabled);
        CodeLog log;
        button->AddListener(&log);
        Script(ui, button, c.script);
        // Queued behind the script, this repaints the dialog before closing it, so the pixels read
        // below show the state the last scripted step left.
        ui.Then([&](UiHarness& h) {
            d.InvalidateSelf();
            h.Update();
            d.Close();
        });
        ui.Run(d);
        EXPECT_EQ(log.codes, c.codes);
        EXPECT_EQ(button->IsPressed(), c.pressed);
        EXPECT_EQ(ui.Pixel(15, 15), c.colour);
        // This point lies outside the button, which ends at (29, 19), so it must keep the
        // background even when the pen was released there.
        EXPECT_EQ(ui.Pixel(35, 25), kWhite);
        // Some scripts end with the pen still down, such as "toggle flips on release only", so
        // capture must be gone after the run even without a release.
        EXPECT_FALSE(ui.Captured());
    }
}

TEST_F(ButtonTest, ADisabledButtonWithoutItsImageShowsTheNormalOne) {
    Dialog d("d");
    auto* button = new Button("b", 1, Button::kPush, "b");
    BitmapHandle normal = Solid(20, 10, {kRed});
    button->SetImage(normal);
    button->SetRect({0, 0, 20, 10});
    button->SetVisible(true);
    d.AddChild(button);
    // Disabled before the run starts, so no enabled state is painted during it that could account
    // for the red pixel.
    button->SetEnabled(false);
    ui.Then([&](UiHarness&) { d.Close(); });
    ui.Run(d);
    EXPECT_EQ(ui.Pixel(5, 5), kRed);
}

TEST_F(ButtonTest, AFrameStripMeasuresOneFrameAndShowsOnlyTheFirst) {
    Button alone("b", 1, Button::kPush, "b");
    EXPECT_EQ(alone.GetSize(), (UiSize{0, 0}));
    // Only the disabled image is set: it still gives the size.
    BitmapHandle strip = Solid(30, 30, {kRed, kGreen, kBlue});
    alone.SetDisabledImage(strip);
    // The strip is 30 x 90 pixels in 3 frames, so the height measured is 90 / 3 = 30.
    EXPECT_EQ(alone.GetSize(), (UiSize{30, 30}));

    Dialog d("d");
    auto* button = new Button("b", 1, Button::kPush, "b");
    BitmapHandle small = Solid(10, 10, {kRed, kGreen, kBlue});
    button->SetImage(small);
    // Larger than its image: below frame 0 and right of it the dialog shows.
    button->SetRect({0, 0, 20, 20});
    button->SetVisible(true);
    d.AddChild(button);
    ui.Then([&](UiHarness&) { d.Close(); });
    ui.Run(d);
    // The last pixel of frame 0, which covers (0, 0) to (9, 9).
    EXPECT_EQ(ui.Pixel(9, 9), kRed);
    EXPECT_EQ(ui.Pixel(5, 15), kWhite);  // where frame 1 lies in the strip
    // Inside the button but past the image's width of 10, so an image stretched or tiled to fill
    // the button would fail here.
    EXPECT_EQ(ui.Pixel(15, 5), kWhite);
}

TEST_F(ButtonTest, CancelPressDropsThePressedLookButKeepsTheTimer) {
    Dialog d("d");
    auto* button = new Button("b", 1, Button::kPush, "b");
    button->SetRect({0, 0, 20, 10});
    button->SetVisible(true);
    button->SetLongPress(true);
    d.AddChild(button);
    CodeLog log;
    button->AddListener(&log);
    // The cancel comes while the pen is still down. The wait of 60 passes is 1200 ms, past the
    // 1000 ms of a long press, so the timer comes due before the release.
    ui.Press(5, 5)
        .Then([&](UiHarness& h) {
            button->CancelPress();
            EXPECT_FALSE(button->IsPressed());
            // Cancelling leaves the long-press timer running, so its later firing has to be
            // harmless: no 2 may appear in the log.
            EXPECT_TRUE(h.HasTimer(button));
        })
        .Wait(60)
        .Release(5, 5)
        .Then([&](UiHarness&) { d.Close(); });
    ui.Run(d);
    // The timer fired while not pressed (nothing), the release clicked not.
    EXPECT_EQ(log.codes, "3 4");
}

}  // namespace
