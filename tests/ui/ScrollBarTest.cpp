// The scroll bar's arrows, thumb placement and thumb drag, and the slider's
// taps, buttons and ticks, driven through the headless window on the manual
// clock (each main-loop pass is 20 ms).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "graphics/Bitmap.h"
#include "graphics/BitmapHandle.h"
#include "support/KitUi.h"
#include "support/Pixels.h"
#include "support/UiHarness.h"
#include "ui/Dialog.h"
#include "ui/ScrollBar.h"
#include "ui/Slider.h"

namespace {

// The bitmap goes straight into the handle and is not deleted here. The width is widened to size_t
// first, so the product is not computed in int.
BitmapHandle Solid(int width, int height, uint32_t colour) {
    auto* b = new Bitmap(width, height);
    std::fill(b->Pixels(), b->Pixels() + size_t(width) * height, colour);
    return BitmapHandle(b, true);
}

// A bar 200 high at (10, 10): arrows 20 x 20, thumb 20 x 40, so 120 pixels
// of free travel below the up arrow (y 20 to 140 in the bar).
ScrollBar* MakeBar(Dialog& d, int32_t min, int32_t max, int32_t value) {
    auto* bar = new ScrollBar("scrollbar", 1, "");
    // The first entry spells out std::pair to fix the element type for the two that follow. Normal
    // is blue, pressed green, disabled grey and the track red, so a single pixel tells which
    // picture was drawn.
    for (auto [setter, h] : {std::pair{&ScrollBar::SetUpImages, 20},
                             {&ScrollBar::SetDownImages, 20},
                             {&ScrollBar::SetThumbImages, 40}}) {
        BitmapHandle normal = Solid(20, h, Rgba(0, 0, 255));
        BitmapHandle pressed = Solid(20, h, Rgba(0, 255, 0));
        BitmapHandle disabled = Solid(20, h, Rgba(128, 128, 128));
        (bar->*setter)(normal, pressed, disabled);
    }
    BitmapHandle track = Solid(4, 4, Rgba(255, 0, 0));
    bar->SetTrackImage(track);
    bar->SetMin(min);
    bar->SetMax(max);
    // Set after both limits, because the value is held within them: 9 in a range of 0 to 4 ends up
    // as 4.
    bar->SetValue(value);
    bar->SetVisible(true);
    d.AddChild(bar);
    // On the screen the up arrow covers y 10 to 29 and the down arrow 190 to 209. The presses in
    // the tests use screen positions, while Y() of a part counts from the top of the bar, 10 less.
    bar->SetRect({10, 10, 20, 200});
    return bar;
}

class ScrollBarTest : public ::testing::Test {
protected:
    // The clock is declared before the scope that installs it, so it is still alive when the scope
    // ends. Time moves only with the loop's passes, which makes the repeat clicks of a held arrow
    // exact.
    platform::ManualClock clock{1000};
    platform::ScopedClock scoped{clock};
    UiHarness ui{60, 240};
};

// With nothing to scroll (an empty list or one that fits) the thumb is
// hidden and only the empty track shows between the arrows.
TEST_F(ScrollBarTest, TheThumbSitsAtTheValuesShareOfTheFreeTravel) {
    // The thumb's y is 20 + (value - min) x 120 / (max - min). The same formula serves a reversed
    // bar: from 10 to 0 with value 0 it gives 20 + (-10) x 120 / (-10) = 140. With min equal to
    // max there is nothing to divide by, and the thumb stays at 20.
    const struct {
        const char* name;
        int32_t min, max, value;
        int thumbY;
        bool shown;
    } cases[] = {
        {"0..12 at 6: 20 + 6 x 120 / 12", 0, 12, 6, 80, true},
        {"at the maximum", 0, 12, 12, 140, true},
        {"min = max: right below the up arrow, hidden", 0, 0, 0, 20, false},
        {"reversed, value 0 at the bottom", 10, 0, 0, 140, true},
        {"reversed, value 10 at the top", 10, 0, 10, 20, true},
        {"a value above the maximum is lowered to it", 0, 4, 9, 140, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Dialog d("d");
        ScrollBar* bar = MakeBar(d, c.min, c.max, c.value);
        EXPECT_EQ(bar->Thumb()->Y(), c.thumbY);
        // The down arrow is placed from the bottom edge, 200 - 20, whatever the range or value.
        EXPECT_EQ(bar->DownButton()->Y(), 180);
        EXPECT_EQ(bar->Thumb()->IsVisible(), c.shown);
    }
    // A list that grows past its page and is then cleared again.
    Dialog d("d");
    ScrollBar* bar = MakeBar(d, 0, 0, 0);
    // The thumb has to appear and vanish with the range alone. No new SetRect or SetValue follows
    // that could refresh it.
    bar->SetMax(3);
    EXPECT_TRUE(bar->Thumb()->IsVisible());
    bar->SetMax(0);
    EXPECT_FALSE(bar->Thumb()->IsVisible());
}

// Each script entry runs in one main-loop pass of 20 ms. The held arrow is released 16 passes
// after the press, at 320 ms, so both repeats have happened and 6 has become 8. A dragged thumb
// turns its place back into a value: 50 pixels below the up arrow is 50 x 12 / 120 = 5.
TEST_F(ScrollBarTest, ArrowsStepOncePerClickAndThumbDragsSetTheValue) {
    // In the last case the first press at 32 is 2 pixels into the thumb and the second at 120 is
    // 30 into it. Moving that pen to 110 puts the thumb at screen 80, which is 70 in the bar and
    // value 5. With the old grab of 2 it would land 28 pixels lower.
    const struct {
        const char* name;
        int32_t min, max, value;
        std::vector<UiHarness::Step> script;
        int32_t valueAfter;
        const char* codes;
        int thumbY;
    } cases[] = {
        {"a tap on the down arrow steps once",
         0,
         12,
         6,
         {[](UiHarness& h) { h.Down(20, 200), h.Up(20, 200); }},
         7,
         "5",
         90},
        {"a tap on the up arrow steps once",
         0,
         12,
         6,
         {[](UiHarness& h) { h.Down(20, 20), h.Up(20, 20); }},
         5,
         "5",
         70},
        // Repeat clicks at 160 and 300 ms; the release after them clicks no more.
        {"holding an arrow steps once per repeat",
         0,
         12,
         6,
         {[](UiHarness& h) { h.Down(20, 200); }, [](UiHarness&) {}, [](UiHarness&) {},
          [](UiHarness&) {}, [](UiHarness&) {}, [](UiHarness&) {}, [](UiHarness&) {},
          [](UiHarness&) {}, [](UiHarness&) {}, [](UiHarness&) {}, [](UiHarness&) {},
          [](UiHarness&) {}, [](UiHarness&) {}, [](UiHarness&) {}, [](UiHarness&) {},
          [](UiHarness&) {}, [](UiHarness& h) { h.Up(20, 200); }},
         8,
         "5 5",
         100},
        {"clamped at the end, still told",
         0,
         10,
         10,
         {[](UiHarness& h) { h.Down(20, 200), h.Up(20, 200); },
          [](UiHarness& h) { h.Down(20, 200), h.Up(20, 200); }},
         10,
         "5 5",
         140},
        {"min = max: arrows and thumb do nothing",
         0,
         0,
         0,
         {[](UiHarness& h) { h.Down(20, 200), h.Up(20, 200); },
          [](UiHarness& h) { h.Down(20, 40), h.Move(1, 20, 90), h.Up(20, 90); }},
         0,
         "",
         20},
        {"reversed: the down arrow still adds",
         10,
         0,
         5,
         {[](UiHarness& h) { h.Down(20, 200), h.Up(20, 200); }},
         6,
         "5",
         140 - 6 * 120 / 10},
        // Thumb at 80 (screen 90..129), grabbed 10 into it; a pen 60 lower
        // puts it at 140: 120 x 12 / 120 = 12.
        {"thumb dragged to the bottom",
         0,
         12,
         6,
         {[](UiHarness& h) { h.Down(20, 100), h.Move(1, 20, 160), h.Up(20, 160); }},
         12,
         "5 6 5 5",
         140},
        {"thumb dragged above the up arrow stops there at min",
         0,
         12,
         6,
         {[](UiHarness& h) { h.Down(20, 100), h.Move(1, 20, 0), h.Up(20, 0); }},
         0,
         "5 6 5 5",
         20},
        // Second press 30 pixels lower in the thumb than the first: the thumb
        // moves with the pen, it does not jump by the first grab.
        {"each drag grabs the thumb afresh",
         0,
         12,
         0,
         {[](UiHarness& h) { h.Down(20, 32), h.Move(1, 20, 92), h.Up(20, 92); },
          [](UiHarness& h) { h.Down(20, 120), h.Move(1, 20, 110), h.Up(20, 110); }},
         5,
         "5 6 5 5 5 6 5 5",
         70},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Dialog d("d");
        ScrollBar* bar = MakeBar(d, c.min, c.max, c.value);
        bar->SetEnabled(true);
        CodeLog log;
        // The log is attached after the bar has been set up, so it holds just the codes of the
        // scripted input.
        bar->AddListener(&log);
        for (const auto& step : c.script) ui.Then(step);
        // Queued last so that the whole script has run before the dialog closes and ui.Run
        // returns.
        ui.Then([&](UiHarness&) { d.Close(); });
        ui.Run(d);
        EXPECT_EQ(bar->GetValue(), c.valueAfter);
        EXPECT_EQ(log.codes, c.codes);
        // The thumb must agree with the value after the release too, not just during the drag.
        EXPECT_EQ(bar->Thumb()->Y(), c.thumbY);
    }
}

TEST_F(ScrollBarTest, ADisabledBarDisablesItsButtonsAndAbsorbsTrackTaps) {
    Dialog d("d");
    ScrollBar* bar = MakeBar(d, 0, 12, 6);
    // All checks sit in one step because they need the dialog on the screen. The references
    // captured here stay valid, as ui.Run returns before the locals go.
    ui.Then([&](UiHarness& h) {
        bar->SetEnabled(false);
        EXPECT_FALSE(bar->UpButton()->IsEnabled());
        EXPECT_FALSE(bar->Thumb()->IsEnabled());
        // Down gives 0 here because the disabled bar does not take the press. Enabled, the same
        // point gives 1 although the value stays 6: a tap on the bare track is swallowed and does
        // not page.
        EXPECT_EQ(h.Down(20, 150), 0);
        bar->SetEnabled(true);
        EXPECT_TRUE(bar->DownButton()->IsEnabled());
        // Between the thumb (ending at 129) and the down arrow (from 190).
        EXPECT_EQ(h.Down(20, 150), 1);
        EXPECT_EQ(bar->GetValue(), 6);
        // The pixels show the last painting, so the dialog is marked for redrawing and updated
        // before they are read.
        d.InvalidateSelf();
        h.Update();
        EXPECT_EQ(h.Pixel(20, 150), Rgba(255, 0, 0)) << "the track between the arrows";
        EXPECT_EQ(h.Pixel(20, 100), Rgba(0, 0, 255)) << "the thumb over it";
        d.Close();
    });
    ui.Run(d);
}

// --- Slider -------------------------------------------------------------

class SliderTest : public ::testing::Test {
protected:
    platform::ManualClock clock{1000};
    platform::ScopedClock scoped{clock};
    // The slider tests need the kit skin because the tick picture, whose width of 16 enters the
    // expected offsets, comes from it.
    KitUi kit{320, 240};
    UiHarness ui{320, 60};
};

// Minus and plus 40 x 30 at the ends of a 280-wide slider at (10, 10): the
// track runs 200 pixels from slider x 40; the kit's tick is 16 wide.
Slider* MakeSlider(Dialog& d) {
    auto* slider = new Slider("", 5, "slider");
    // The buttons get their pictures before SetRect, since the width of these pictures decides how
    // much is left for the track: 280 - 2 x 40 = 200.
    for (ImageButton* b : {slider->MinusButton(), slider->PlusButton()}) {
        BitmapHandle image = Solid(40, 30, Rgba(0, 0, 255));
        b->SetImage(image);
    }
    slider->SetVisible(true);
    d.AddChild(slider);
    slider->SetRect({10, 10, 280, 30});
    return slider;
}

TEST_F(SliderTest, TicksCountStepsAboveTheMinimumSpreadOverTheWholeRange) {
    // The number of ticks is (value - min) / step, rounded to the nearest, and their places depend
    // on the full range: 40 to 100 in tens makes six ticks with five gaps of 184 / 5 = 36.8, so
    // value 70 shows three at 0, 36 and 73. Offsets are cut to whole pixels. A single tick has no
    // gap to divide by and sits at 0.
    const struct {
        const char* name;
        int32_t min, max, step, value;
        std::vector<int32_t> offsets;
    } cases[] = {
        // Ten ticks of 16 in 200 leave nine gaps of 40 / 9: pitch 20.44.
        {"a new slider: 5 of 10", 0, 100, 10, 50, {0, 20, 40, 61, 81}},
        {"55 rounds up to 6", 0, 100, 10, 55, {0, 20, 40, 61, 81, 102}},
        {"0 shows none", 0, 100, 10, 0, {}},
        {"the full range ends at the track's right end",
         0,
         100,
         10,
         100,
         {0, 20, 40, 61, 81, 102, 122, 143, 163, 184}},
        {"a range not from 0 counts from its minimum", 40, 100, 10, 70, {0, 36, 73}},
        {"one step: one tick at the left end", 0, 10, 10, 10, {0}},
        {"a step of 0 draws none", 0, 100, 0, 50, {}},
        {"a range shorter than a step draws none", 0, 5, 10, 5, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Dialog d("d");
        Slider* slider = MakeSlider(d);
        // The range comes before the value, because a value outside the current range would be
        // clamped: 70 has to meet its own 40 to 100.
        slider->SetRange(c.min, c.max);
        slider->SetStep(c.step);
        slider->SetValue(c.value);
        // All expected offsets are worked out for 200 pixels, so a failure here explains any that
        // follow.
        EXPECT_EQ(slider->TrackWidth(), 200);
        EXPECT_EQ(slider->TickOffsets(), c.offsets);
    }
}

TEST_F(SliderTest, TapsMapFromTheMinimumAndButtonsStepOnce) {
    // The track covers screen x 50 to 249 and a tap gives min + offset x (max - min) / 200: at 150
    // in 40 to 100 that is 40 + 100 x 60 / 200 = 70. The last pixel, 249, has offset 199 and gives
    // 99.
    const struct {
        const char* name;
        int32_t min, max, value;
        int tapX;
        int32_t after;
        const char* codes;
    } cases[] = {
        {"the track's left end gives min", 0, 100, 50, 50, 0, "5"},
        {"the middle of 0..100", 0, 100, 50, 150, 50, "5"},
        {"the middle of 40..100 adds the minimum", 40, 100, 50, 150, 70, "5"},
        {"past the right end is clamped", 0, 100, 50, 249, 99, "5"},
        {"the plus button steps, not the track", 0, 100, 50, 280, 60, "5"},
        {"plus at 100 keeps 100 and still tells", 0, 100, 100, 280, 100, "5"},
        {"minus steps down", 0, 100, 50, 20, 40, "5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Dialog d("d");
        Slider* slider = MakeSlider(d);
        slider->SetRange(c.min, c.max);
        // No step is set in this test, so the moves of 10 by the buttons rest on the slider's
        // default.
        slider->SetValue(c.value);
        CodeLog log;
        slider->AddListener(&log);
        // A y of 25 is the middle of the slider, which covers 10 to 39, so the tap meets the
        // buttons as well as the track.
        ui.Tap(c.tapX, 25).Then([&](UiHarness&) { d.Close(); });
        ui.Run(d);
        EXPECT_EQ(slider->GetValue(), c.after);
        EXPECT_EQ(log.codes, c.codes);
    }
}

TEST_F(SliderTest, ANewRangeClampsTheValue) {
    Dialog d("d");
    Slider* slider = MakeSlider(d);
    // A new slider starts above 20, so narrowing the range lowers the value at once. The next
    // range starts above 20 and raises it to its minimum.
    slider->SetRange(0, 20);
    EXPECT_EQ(slider->GetValue(), 20);
    slider->SetRange(30, 60);
    EXPECT_EQ(slider->GetValue(), 30);
    slider->SetValue(99);
    EXPECT_EQ(slider->GetValue(), 60);
    slider->SetEnabled(false);
    EXPECT_FALSE(slider->PlusButton()->IsEnabled());
}

}  // namespace
