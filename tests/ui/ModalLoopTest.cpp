// Dialogs in the headless window: the modal loop and its end codes, capture
// dispatch, timers of covered dialogs, posting, the view box and painting.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "graphics/BitmapHandle.h"
#include "graphics/ImageDecoders.h"
#include "support/Pixels.h"
#include "support/TempDeviceRoot.h"
#include "support/UiHarness.h"
#include "ui/Dialog.h"
#include "ui/UiElement.h"

namespace {

using Log = std::vector<std::string>;

// An element of one flat colour, so that a single pixel read from the screen tells who painted
// there last.
struct Painted : UiElement {
    Painted(UiRect rect, uint32_t colour) : UiElement("painted"), colour(colour) {
        SetRect(rect);
        SetVisible(true);
    }
    // Fills the whole clip and never looks at its own rectangle, so the caller must pass a clip
    // already limited to this element and to the bitmap. The clip is in the bitmap's coordinates:
    // in one 40 wide, the pixel (5, 6) has the index 6 * 40 + 5 = 245.
    void Paint(Bitmap& target, const UiRect& clip) override {
        for (int y = clip.y; y < clip.y + clip.height; ++y) {
            for (int x = clip.x; x < clip.x + clip.width; ++x) {
                target.Pixels()[y * target.width + x] = colour;
            }
        }
    }
    uint32_t colour;
};

// Writes the time of each tick into the log, which puts ticks and the test's own entries in one
// order that can be compared as a whole.
struct Ticker : UiElement {
    explicit Ticker(Log& log) : UiElement("ticker"), log(log) {}
    void OnTimer() override { log.push_back("tick@" + std::to_string(GetTickCountMs())); }
    Log& log;
};

// The harness, the clock and the log that the tests use come from the base class. The screen is 40
// by 30, so (39, 29) is its last pixel.
class ModalLoopTest : public UiHarnessTest {};

// Three modal loops are nested, each started from a step of the one below. The third ends with 3,
// the middle one passes that on, and the map ends the chain. The middle must not flash up on the
// way, so its paint count is taken before the third opens and compared after it has closed.
TEST_F(ModalLoopTest, BackBackFromTheThirdLevelReachesTheFirstWithoutRepaintingTheMiddle) {
    Dialog map("map");
    int middlePaints = -1;
    int thirdPaints = -1;
    int middleCode = -1;
    int mapPaintsBefore = -1;
    ui.Wait(1).Then([&](UiHarness& h) {
        mapPaintsBefore = h.PaintCount(&map);
        Dialog middle("middle");
        // Holds before middle has run: the opener is the dialog that is on top when the new one is
        // made.
        EXPECT_EQ(middle.Opener(), &map);
        // Queued before h.Run(middle) so that the middle dialog's loop finds it; once Run has
        // started, this step's own code waits until it returns.
        h.Wait(1).Then([&](UiHarness& h2) {
            middlePaints = h2.PaintCount(&middle);
            Dialog third("third");
            h2.Wait(1).Then([&](UiHarness&) { third.OnBackBack(); });
            // A dialog whose sub-dialog answers 3 ends itself with 3.
            if (h2.Run(third) == Dialog::kEndBackToMap) {
                middle.SetEndCode(Dialog::kEndBackToMap);
                middle.Close();
            }
            thirdPaints = h2.PaintCount(&third);
        });
        middleCode = h.Run(middle);
        EXPECT_EQ(h.PaintCount(&middle), middlePaints);
        EXPECT_FALSE(map.RedrawEnabled());  // about to close as well, unless it is the map
        // Ending with 3 left the map's redraw off. The map is where the chain stops, so it has to
        // turn redrawing on again itself.
        map.ResumeRedraw();
        h.Wait(1).Then([&](UiHarness&) { map.Close(); });
    });
    // The map is closed without setting a code, so kEndOk is also the default.
    EXPECT_EQ(ui.Run(map), Dialog::kEndOk);
    EXPECT_EQ(middleCode, Dialog::kEndBackToMap);
    EXPECT_EQ(middlePaints, 1);
    EXPECT_GE(thirdPaints, 1);
    EXPECT_EQ(mapPaintsBefore, 1);
    EXPECT_EQ(ui.PaintCount(&map), 2);  // once more after ResumeRedraw only
    EXPECT_EQ(ui.DialogCount(), 0u);
}

TEST_F(ModalLoopTest, EndCodesOfTheBackOperationsAndTheClosedWindow) {
    struct Case {
        const char* name;
        // Plain function pointers are enough, since the lambdas capture nothing.
        void (*end)(Dialog&);
        int code;
        // After ok and back the opener is seen again and may redraw. After back back and a closed
        // window it stays off, as it is expected to close as well.
        bool openerRedraws;
    };
    const Case cases[] = {
        {"ok", [](Dialog& d) { d.OnOk(); }, Dialog::kEndOk, true},
        {"back", [](Dialog& d) { d.OnBack(); }, Dialog::kEndBack, true},
        {"back back", [](Dialog& d) { d.OnBackBack(); }, Dialog::kEndBackToMap, false},
        {"window closed", [](Dialog& d) { d.OnWindowClose(); }, Dialog::kEndWindowClosed, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Dialog opener("opener");
        // Pushed without running a loop of its own, and before d is made, so that it is the dialog
        // beneath d.
        Dialog::Push(&opener);
        Dialog d("d");
        // None of the four operations gives 77, so each expected code must have been set by the
        // operation itself.
        d.SetEndCode(77);
        ui.Then([&](UiHarness&) { c.end(d); });
        EXPECT_EQ(ui.Run(d), c.code);
        EXPECT_EQ(ui.TopDialog(), &opener);
        EXPECT_EQ(opener.RedrawEnabled(), c.openerRedraws);
        // Takes the hand-pushed opener off the stack again, so that the next case starts without
        // it.
        opener.CloseModal();
    }
}

TEST_F(ModalLoopTest, ADialogClosedWhileBeingCreatedStillRunsOnePass) {
    // Closes itself from OnCreate, before its loop has made a pass. The code set there must
    // survive to be returned by Run.
    struct ClosesAtOnce : Dialog {
        int OnCreate() override {
            SetEndCode(6);
            Close();
            return 0;
        }
    } d;
    const int before = ui.Passes();
    EXPECT_EQ(ui.Run(d), 6);
    EXPECT_EQ(ui.Passes() - before, 1);
    // Nor does it sleep after that pass: the screen below shows at once.
    EXPECT_EQ(clock.SleptMs(), 0u);
}

// With the capture set, a pointer press goes to the capturing element first, wherever it lands.
// What the handler returns decides the rest: nonzero takes the press, 0 hands it on to the dialog.
TEST_F(ModalLoopTest, ACapturedElementGetsItsOwnCoordinatesAndTheDialogWhatItRefuses) {
    struct Grabber : UiElement {
        Grabber(Log& log, bool takes) : UiElement("grabber"), log(log), takes(takes) {}
        int OnPointerDown(int, int x, int y) override {
            log.push_back("element " + std::to_string(x) + "," + std::to_string(y));
            return takes;
        }
        Log& log;
        bool takes;
    };
    struct Noting : Dialog {
        explicit Noting(Log& log) : log(log) {}
        int OnPointerDown(int, int x, int y) override {
            log.push_back("dialog " + std::to_string(x) + "," + std::to_string(y));
            return 1;
        }
        Log& log;
    };
    for (bool takes : {true, false}) {
        SCOPED_TRACE(takes);
        log.clear();
        Noting d(log);
        auto* holder = new UiElement("holder");
        // Positions are relative to the parent and add up: 4 + 6 = 10 and 5 + 15 = 20 for the
        // grabber. The press at (30, 25) therefore reaches it as (20, 5), and the dialog as (30,
        // 25).
        holder->SetRect({4, 5, 10, 10});
        holder->SetVisible(true);
        auto* grabber = new Grabber(log, takes);
        grabber->SetRect({6, 15, 2, 2});  // at (10, 20) on the screen
        grabber->SetVisible(true);
        holder->AddChild(grabber);
        d.AddChild(holder);
        Dialog::Push(&d);
        // Returns null here, when no element held the capture before.
        EXPECT_EQ(grabber->SetCapture(grabber), nullptr);
        EXPECT_TRUE(ui.Captured());
        ui.Down(30, 25);  // far outside the element: the capture takes it anyway
        Log expected{"element 20,5"};
        // The order matters as well: the dialog's entry comes second, after the element has
        // refused.
        if (!takes) expected.push_back("dialog 30,25");
        EXPECT_EQ(log, expected);
        d.CloseModal();  // closing releases the capture
        EXPECT_EQ(d.CaptureElement(), nullptr);
        EXPECT_FALSE(ui.Captured());
    }
}

// A pass takes 20 ms and the timer 100 ms. The ticks due at 1200 and 1300 fall while the
// sub-dialog is on top; they are dropped and not made up afterwards, and the next one comes at
// 1400, still in step with the first.
TEST_F(ModalLoopTest, ATimerPausesUnderASubDialogAndStopsWhenItsDialogCloses) {
    Dialog d("d");
    auto* ticker = new Ticker(log);
    d.AddChild(ticker);
    ui.Then([&](UiHarness&) { ticker->SetTimer(100, ticker); })
        .Wait(5)  // 1000 + 6 passes of 20 ms: one tick at 1100
        .Then([&](UiHarness& h) {
            log.push_back("sub opens");
            Dialog sub("sub");
            h.Wait(10).Then([&](UiHarness&) { sub.Close(); });
            h.Run(sub);
            log.push_back("sub closed");
        })
        .Wait(5)
        .Then([&](UiHarness&) {
            // Covering the dialog only pauses the timer. The target stays registered and needs no
            // second SetTimer once the sub-dialog is gone.
            EXPECT_EQ(d.TimerTargets(), std::vector<UiElement*>{ticker});
            d.Close();
        });
    ui.Run(d);
    EXPECT_EQ(log, (Log{"tick@1100", "sub opens", "sub closed", "tick@1400"}));
    // Closing the dialog removes the timer both from the window and from the dialog's own list,
    // though nothing in the test stops it.
    EXPECT_FALSE(ui.HasTimer(ticker));
    EXPECT_TRUE(d.TimerTargets().empty());
}

TEST_F(ModalLoopTest, OnlyTheTopDialogPostsAndOnlyCodesOneToHundred) {
    struct Receiver : UiElement {
        explicit Receiver(Log& log) : UiElement("r"), log(log) {}
        void OnPostedMessage(int code) override { log.push_back(std::to_string(code)); }
        Log& log;
    };
    Dialog below("below");
    auto* r = new Receiver(log);
    below.AddChild(r);
    Dialog::Push(&below);
    // Values outside 1 to 100 are refused with 0, and nothing is queued for them.
    for (int code : {0, 101, -1}) EXPECT_EQ(r->PostMessage(code, r), 0) << code;
    EXPECT_EQ(r->PostMessage(1, r), 1);
    Dialog above("above");
    Dialog::Push(&above);
    // The code 2 is in range; it is refused because the receiver's dialog is no longer on top.
    EXPECT_EQ(r->PostMessage(2, r), 0);
    EXPECT_EQ(ui.PostedCount(), 1u);
    // Delivers what is queued. The 1 was posted while its dialog was on top, so it still arrives
    // although another dialog covers it now.
    ui.Idle();
    EXPECT_EQ(log, Log{"1"});
    above.CloseModal();
    below.CloseModal();
}

TEST_F(ModalLoopTest, AnOverlayShowsItsOpenerAndAPlainDialogStartsWhite) {
    // Zero is neither of the expected colours, so a pixel that nobody painted would show.
    ui.Fill(0);
    Dialog opener("opener");
    opener.AddChild(new Painted({0, 0, 40, 30}, Rgba(255, 0, 0)));
    Dialog::Push(&opener);
    struct Case {
        const char* name;
        bool overlay;
        // The colour expected outside the popup's small blue square: the opener's red shows
        // through an overlay, while a plain dialog lays white over it.
        uint32_t around;
    };
    const Case cases[] = {{"overlay", true, Rgba(255, 0, 0)},
                          {"plain", false, Rgba(255, 255, 255)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Dialog popup("popup");
        popup.SetOverlay(c.overlay);
        popup.AddChild(new Painted({10, 10, 5, 5}, Rgba(0, 0, 255)));
        ui.Then([](UiHarness& h) { h.TopDialog()->Close(); });
        ui.Run(popup);
        EXPECT_EQ(ui.Pixel(12, 12), Rgba(0, 0, 255));
        EXPECT_EQ(ui.Pixel(2, 2), c.around);
        EXPECT_EQ(ui.Pixel(39, 29), c.around);
    }
    opener.CloseModal();
}

TEST_F(ModalLoopTest, TheViewBoxTakesEveryLaterChildAndTheDialogStillFindsThem) {
    // The second argument gives the dialog a view box. From then on AddChild puts children into
    // the box's inner element, two levels below the dialog, yet looking them up by name or asking
    // for their host works as without it.
    Dialog boxed("boxed", true);
    ASSERT_NE(boxed.ViewBox(), nullptr);
    auto* ok = new UiElement("ok");
    boxed.AddChild(ok);
    EXPECT_EQ(ok->Parent()->Parent(), boxed.ViewBox());  // in its inner box
    EXPECT_EQ(ok->GetHost(), &boxed);
    EXPECT_EQ(boxed.FindChild("ok"), ok);
    EXPECT_EQ(UiHarness::Find(&boxed, "ok"), ok);
    // The view box is the only direct child; code that walks Children() has to go through it to
    // reach "ok".
    EXPECT_EQ(boxed.Children(), std::vector<UiElement*>{boxed.ViewBox()});
    Dialog::Push(&boxed);
    // The box takes the size of the whole screen, 40 by 30, once the dialog is pushed.
    EXPECT_EQ(boxed.ViewBox()->Width(), 40);
    EXPECT_EQ(boxed.ViewBox()->Height(), 30);
    boxed.CloseModal();

    Dialog plain("plain");
    auto* panel = new UiElement("panel");
    auto* button = new UiElement("button");
    panel->AddChild(button);
    plain.AddChild(panel);
    EXPECT_EQ(plain.ViewBox(), nullptr);
    EXPECT_EQ(panel->Parent(), &plain);
    EXPECT_EQ(button->GetHost(), &plain);
    // A slash steps down one level by name; a part that is not found gives null.
    EXPECT_EQ(UiHarness::Find(&plain, "panel/button"), button);
    EXPECT_EQ(UiHarness::Find(&plain, "panel/nothing"), nullptr);
}

TEST_F(ModalLoopTest, SuspendedRedrawKeepsTheDialogOffTheScreenUntilResumed) {
    Dialog d("d");
    d.SetBackground(Rgba(9, 9, 9));
    Dialog::Push(&d);
    // Switched off before the first update, so the count of 0 covers the very first paint as well.
    d.SuspendRedraw();
    ui.Invalidate({0, 0, 40, 30});
    ui.Update();
    EXPECT_EQ(ui.PaintCount(&d), 0);
    d.ResumeRedraw();  // repaints the whole dialog
    ui.Update();
    EXPECT_EQ(ui.Pixel(39, 29), Rgba(9, 9, 9));
    d.ResumeRedraw();  // already set: nothing more
    ui.Update();
    // One paint in all: the suspended update and the second ResumeRedraw have added none.
    EXPECT_EQ(ui.PaintCount(&d), 1);
    d.RelayoutAllDialogs();
    EXPECT_EQ(ui.RelayoutCount(), 1);
    d.CloseModal();
}

// The tile is stored row by row, so the pixel (x, y) shows colours[(y % 2) * 2 + x % 2]. (3, 1)
// gives 2 + 1 = 3 and (4, 2) gives 0. Tiling from the corner of the clip instead would put
// colours[0] at (3, 1).
TEST_F(ModalLoopTest, TheBackgroundImageTilesFromTheScreenOriginWhateverTheClip) {
    auto* tile = new Bitmap(2, 2);
    const uint32_t colours[4] = {Rgba(1, 0, 0), Rgba(2, 0, 0), Rgba(3, 0, 0), Rgba(4, 0, 0)};
    std::copy(colours, colours + 4, tile->Pixels());
    Dialog d("d");
    d.SetSkinBackground(false);  // its own picture, not the skin's screen background
    BitmapHandle image(tile, true);
    d.SetBackgroundImage(image);
    // The handle was made as the owner of the bitmap; after the call it no longer is, so it will
    // not free the tile the dialog goes on using.
    EXPECT_FALSE(image.IsOwned());
    Dialog::Push(&d);
    ui.Update();
    // The first update has painted the whole screen. Wiping it leaves only what the small clip
    // repaints, which is what the last check relies on.
    ui.Fill(0);
    ui.Invalidate({3, 1, 4, 4});
    ui.Update();
    EXPECT_EQ(ui.Pixel(3, 1), colours[3]);
    EXPECT_EQ(ui.Pixel(4, 1), colours[2]);
    EXPECT_EQ(ui.Pixel(3, 2), colours[1]);
    EXPECT_EQ(ui.Pixel(4, 2), colours[0]);
    EXPECT_EQ(ui.Pixel(2, 1), 0u);  // outside the clip
    d.CloseModal();
}

TEST_F(ModalLoopTest, UpdateNowRepaintsTheWholeScreenAtOnceWhileTheTopDialogRedraws) {
    Dialog d("d");
    auto* child = new UiElement("child");
    d.AddChild(child);
    Dialog::Push(&d);
    ui.Update();
    ui.Fill(0);
    // No ui.Update() follows: the pixels must be there as soon as the call returns. It is made on
    // a child, yet the whole screen is repainted, from corner to corner.
    child->UpdateNow();
    EXPECT_EQ(ui.Pixel(0, 0), Rgba(255, 255, 255));
    EXPECT_EQ(ui.Pixel(39, 29), Rgba(255, 255, 255));
    ui.Fill(0);
    d.SuspendRedraw();
    // With the top dialog's redraw suspended the same call paints nothing, and the wiped screen
    // stays as it is.
    child->UpdateNow();
    EXPECT_EQ(ui.Pixel(0, 0), 0u);
    d.CloseModal();
}

TEST_F(ModalLoopTest, TheSceneIsSavedAsThePaintedPng) {
    // Has to exist before SaveScene writes the file, and stay alive until it has been read back.
    TempDeviceRoot root;
    Dialog d("d");
    d.AddChild(new Painted({5, 6, 3, 3}, Rgba(10, 20, 30)));
    ui.Then([](UiHarness& h) { h.TopDialog()->Close(); });
    ui.Run(d);
    ui.SaveScene("\\scene.png");
    BitmapHandle saved;
    LoadBitmapFile(saved, "\\scene.png", nullptr);
    ASSERT_FALSE(saved.IsEmpty());
    ASSERT_EQ(saved.Get()->width, 40);
    const uint32_t* pixels = saved.Get()->Pixels();
    // The mask drops the top byte, so only the three colour bytes are compared and the alpha read
    // from the file does not matter. Index 6 * 40 + 5 is the square's first pixel; pixel 0 is the
    // dialog's white background.
    EXPECT_EQ(pixels[6 * 40 + 5] & 0xFFFFFFu, Rgba(10, 20, 30) & 0xFFFFFFu);
    EXPECT_EQ(pixels[0] & 0xFFFFFFu, 0xFFFFFFu);
}

// Reaching the limit is meant to fail a test, so that failure has to be caught here without
// failing this one.
TEST_F(ModalLoopTest, AScriptThatNeverClosesFailsAtThePassLimit) {
    Dialog d("d");
    bool failed = false;
    {
        ::testing::TestPartResultArray results;
        ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
        // While the reporter is in scope, a mismatch here is recorded in results instead of being
        // reported. It would make the count 2, so the check for exactly one entry covers this
        // expectation too.
        EXPECT_EQ(ui.Run(d, 5), Dialog::kEndWindowClosed);
        failed = results.size() == 1 && results.GetTestPartResult(0).failed();
    }
    // Stands outside the block because failures reach the real report again only once the reporter
    // is gone; that is also why the outcome is copied to a local.
    EXPECT_TRUE(failed);
}

}  // namespace
