// A pop-up opening with its zoom animation in the double-buffered main
// window (64 x 48): the real modal loop on a manual clock, every picture the
// screen was given noted. The opener is plain red; the pop-up, an overlay,
// puts a blue box in the middle of it, so a whole frame is red with one
// centred blue rectangle.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "RecordingServices.h"
#include "app/Application.h"
#include "app/MainWindow.h"
#include "graphics/Bitmap.h"
#include "platform/clock.h"
#include "support/Pixels.h"
#include "support/ScopedEnv.h"
#include "ui/Dialog.h"

namespace {

constexpr int kW = 64;
constexpr int kH = 48;
constexpr uint32_t kRed = Rgba(200, 0, 0);
constexpr uint32_t kBlue = Rgba(0, 0, 200);
constexpr UiRect kBox{12, 8, 40, 32};

// Fills its rectangle.
class Swatch : public UiElement {
public:
    Swatch(uint32_t pixel, UiRect rect) : UiElement("swatch"), pixel_(pixel) {
        SetRect(rect);
        SetVisible(true);
    }
    void Paint(Bitmap& target, const UiRect& clip) override {
        const UiPoint at = GetAbsolutePos();
        const UiRect r = UiRect::Intersect(UiRect::Intersect({at.x, at.y, Width(), Height()}, clip),
                                           {0, 0, target.width, target.FrameHeight()});
        for (int y = r.y; y < r.y + r.height; ++y) {
            for (int x = r.x; x < r.x + r.width; ++x)
                target.Pixels()[y * target.width + x] = pixel_;
        }
    }

private:
    uint32_t pixel_;
};

// Opens with the pop-up animation and closes itself after 600 ms.
class Popup : public Dialog {
public:
    Popup() { SetOverlay(true); }
    int OnCreate() override {
        AnimatePopupOpen();
        AddChild(new Swatch(kBlue, kBox));
        SetTimer(600, this);
        return 0;
    }
    void OnTimer() override { Close(); }
};

// The main window that keeps every picture it presents.
class RecordingWindow : public MainWindow {
public:
    RecordingWindow() : MainWindow("Test") {}
    void Present(const UiRect& rect) override {
        MainWindow::Present(rect);
        if (PlatformWindow()->Painting()) frames.push_back(PlatformWindow()->Frame());
    }
    std::vector<std::vector<uint8_t>> frames;
};

// The screen's pixel (bytes blue, green, red, alpha) as a bitmap pixel.
uint32_t At(const std::vector<uint8_t>& frame, int x, int y) {
    const uint8_t* p = &frame[size_t(y * kW + x) * 4];
    return Rgba(p[2], p[1], p[0]);
}

// The blue rectangle of a frame; empty when a pixel is neither red nor blue
// or the blue ones do not fill one rectangle.
std::optional<UiRect> BlueRect(const std::vector<uint8_t>& frame) {
    int x0 = kW, y0 = kH, x1 = -1, y1 = -1, blue = 0;
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            const uint32_t p = At(frame, x, y);
            if (p == kBlue) {
                ++blue;
                x0 = std::min(x0, x), y0 = std::min(y0, y);
                x1 = std::max(x1, x), y1 = std::max(y1, y);
            } else if (p != kRed) {
                return std::nullopt;
            }
        }
    }
    if (blue == 0 || blue != (x1 - x0 + 1) * (y1 - y0 + 1)) return std::nullopt;
    return UiRect{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

bool AllRed(const std::vector<uint8_t>& frame) {
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            if (At(frame, x, y) != kRed) return false;
        }
    }
    return true;
}

class PopupAnimationTest : public ::testing::Test {
protected:
    void SetUp() override {
        screen_.emplace("TROVIKA_SCREEN", "64x48");
        auto services = std::make_unique<RecordingServices>(log_);
        services->Make(Service::SkinManager);
        Application::Create(nullptr, 0, "", std::move(services));
        w = new RecordingWindow();
        Application::Current()->mainWindow = w;
        MainWindow::SetMain(w);
        w->SetDoubleBuffer(true);
        opener.SetBackground(kRed);
        w->PushDialog(&opener);
        w->RedrawNow();
    }
    void TearDown() override {
        while (Dialog* top = w->TopDialog()) w->PopDialog(top);
        Application::Shutdown();
        screen_.reset();
    }

    platform::ManualClock clock{5000};
    platform::ScopedClock scoped{clock};
    std::vector<std::string> log_;
    std::optional<ScopedEnv> screen_;
    RecordingWindow* w = nullptr;
    Dialog opener{"opener"};
};

TEST_F(PopupAnimationTest, OpeningZoomsTheBoxInWholeFramesUpToTheFinalPicture) {
    w->frames.clear();
    Popup popup;
    popup.DoModal();
    ASSERT_GE(w->frames.size(), 3u);
    // The last picture is the pop-up as the screen shows it at rest.
    const std::vector<uint8_t> final = w->frames.back();
    const std::optional<UiRect> box = BlueRect(final);
    ASSERT_TRUE(box);
    EXPECT_EQ(std::tuple(box->x, box->y, box->width, box->height),
              std::tuple(kBox.x, kBox.y, kBox.width, kBox.height));

    // The animation's frames: from the first presented after the start up
    // to the first equal to the final picture.
    std::vector<std::optional<UiRect>> rects;
    size_t reached = 0;
    for (size_t i = 0; i < w->frames.size(); ++i) {
        rects.push_back(BlueRect(w->frames[i]));
        if (w->frames[i] == final) {
            reached = i;
            break;
        }
    }
    EXPECT_GE(reached, 2u) << "the box appeared at once";
    int firstBox = -1;
    for (size_t i = 0; i < rects.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        // Before the box starts growing the screen shows the opener alone.
        const bool openerOnly = AllRed(w->frames[i]);
        if (openerOnly && firstBox < 0) continue;
        ASSERT_TRUE(rects[i]) << "a frame that is neither the opener nor one box over it";
        if (firstBox < 0) firstBox = int(i);
        const UiRect r = *rects[i];
        // The box grows about the middle of the screen, never past its size
        // (the scaled sampling may lose a column on the way).
        EXPECT_NEAR(r.x + r.width / 2.0, kW / 2.0, 1.0);
        EXPECT_NEAR(r.y + r.height / 2.0, kH / 2.0, 1.0);
        EXPECT_LE(r.width, kBox.width);
        if (i > size_t(firstBox)) {
            EXPECT_GE(r.width + 1, rects[i - 1]->width);
        }
    }
    ASSERT_GE(firstBox, 0);
    EXPECT_LT(rects[size_t(firstBox)]->width, kBox.width) << "the first frame is the final one";
    // 300 ms at one step a display frame (60 a second headless): some 19
    // pictures, not one every pass of the loop.
    EXPECT_GE(reached - size_t(firstBox), 10u);
    EXPECT_LE(reached - size_t(firstBox), 300u / 16u + 2u);
    EXPECT_TRUE(popup.IsEnabled());
}

// A box that zooms from its own rectangle, as a message box does.
class Box : public Dialog {
public:
    Box() : Dialog("box") { SetOverlay(true); }
    UiRect GetAnimationRect(int) override { return kBox; }
};

// Closing, the box shrinks back into the opener: each frame is drawn over
// the last, and nothing of a larger box may stay behind.
TEST_F(PopupAnimationTest, ClosingShrinksTheBoxAndLeavesNothingOfItsLargerFrames) {
    Box box;
    box.AddChild(new Swatch(kBlue, kBox));
    w->PushDialog(&box);
    w->RedrawNow();
    w->PopDialog(&box);
    w->frames.clear();
    box.AnimatePopupClose();
    ASSERT_NE(opener.SwapAnimationKind(), 0);
    for (int pass = 0; pass < 100 && opener.SwapAnimationKind() != 0; ++pass) {
        clock.Advance(16);
        w->Idle();
        opener.StepSwapAnimation();
    }
    ASSERT_EQ(opener.SwapAnimationKind(), 0);
    w->RedrawNow();
    std::vector<UiRect> boxes;
    for (size_t i = 0; i < w->frames.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        if (AllRed(w->frames[i])) continue;
        const std::optional<UiRect> r = BlueRect(w->frames[i]);
        ASSERT_TRUE(r) << "a frame that is neither the opener nor one box over it";
        if (!boxes.empty()) {
            EXPECT_LE(r->width, boxes.back().width + 1);
        }
        boxes.push_back(*r);
    }
    ASSERT_GE(boxes.size(), 5u);
    EXPECT_EQ(boxes.front().width, kBox.width);
    // The last frames show it at some 40 % of its size, as drawn then.
    EXPECT_LE(boxes.back().width, kBox.width / 2);
    EXPECT_TRUE(AllRed(w->frames.back())) << "the opener at rest at the end";
}

}  // namespace
