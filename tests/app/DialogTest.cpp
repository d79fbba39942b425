/*
 * Runs dialogs on a 4 x 4 pixel main window under a hand-driven clock, so timers, modal loops and
 * painting can be checked exactly. Each test starts with a fresh application and window. Modal
 * dialogs are closed from their own timer callbacks, because DoModal does not return until
 * something inside its loop ends the dialog. The painting tests read pixels back, from the
 * window's frame or from a bitmap of their own.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/Application.h"
#include "app/MainWindow.h"
#include "app/RecordingServices.h"
#include "platform/clock.h"
#include "support/Pixels.h"
#include "support/ScopedEnv.h"
#include "ui/Dialog.h"

namespace {

using Log = std::vector<std::string>;

// A dialog whose timer runs a script.
struct ScriptedDialog : Dialog {
    std::function<void()> onTimer;
    void OnTimer() override {
        // An unset script has to be skipped: calling an empty std::function throws.
        if (onTimer) onTimer();
    }
};

class DialogTest : public ::testing::Test {
protected:
    // Declared before the scoped clock that refers to it, so it is destroyed after it.
    platform::ManualClock clock{5000};
    platform::ScopedClock scoped{clock};
    ScopedEnv screen{"TROVIKA_SCREEN", "4x4"};
    Log log;
    MainWindow* w = nullptr;

    void SetUp() override {
        Application::Create(nullptr, 0, "", std::make_unique<RecordingServices>(log));
        w = new MainWindow("Test");
        Application::Current()->mainWindow = w;
        MainWindow::SetMain(w);
    }
    void TearDown() override {
        while (Dialog* top = w->TopDialog()) w->PopDialog(top);
        Application::Shutdown();
    }
};

TEST_F(DialogTest, ModalLoopRunsMainLoopStepsUntilClosed) {
    ScriptedDialog d;
    int fired = 0;
    d.onTimer = [&] {
        if (++fired == 3) {
            // The code set here is what DoModal returns once the third tick has closed the dialog.
            d.SetEndCode(2);
            d.Close();
        }
    };
    w->SetDialogTimer(50, &d);
    const uint64_t slept = clock.SleptMs();
    EXPECT_EQ(d.DoModal(), 2);
    EXPECT_FALSE(d.IsRunning());
    EXPECT_EQ(w->TopDialog(), nullptr);
    // Three timer periods of 50 ms pass in 20 ms sleeps.
    EXPECT_GE(clock.SleptMs() - slept, 150u);
    EXPECT_LE(clock.SleptMs() - slept, 200u);
    // Time moves on only in whole 20 ms sleeps, so with the bounds above the total can be 160, 180
    // or 200 ms.
    EXPECT_EQ((clock.SleptMs() - slept) % 20, 0u);
}

TEST_F(DialogTest, NestedModalLoopsReturnInOrder) {
    ScriptedDialog outer, inner;
    Log order;
    inner.onTimer = [&] {
        order.push_back("inner closes");
        inner.OnBack();
    };
    outer.onTimer = [&] {
        // The inner loop runs inside this callback; a timer left running could fire again there
        // and open the inner dialog a second time.
        w->KillDialogTimer(&outer);
        order.push_back("inner opens");
        w->SetDialogTimer(30, &inner);
        int code = inner.DoModal();
        order.push_back("inner ended " + std::to_string(code));
        EXPECT_EQ(w->TopDialog(), &outer);
        outer.OnBackBack();
    };
    w->SetDialogTimer(30, &outer);
    EXPECT_EQ(outer.DoModal(), Dialog::kEndBackToMap);
    EXPECT_EQ(order, (Log{"inner opens", "inner closes", "inner ended 1"}));
}

TEST_F(DialogTest, PushReleasesThePointerCaptureOfTheDialogOnTop) {
    Dialog below, above;
    Dialog::Push(&below);
    below.SetCapture(&below);
    EXPECT_TRUE(w->PlatformWindow()->Captured());
    Dialog::Push(&above);
    // The capture is held in two places, the dialog's element and the platform window, and both
    // must be let go.
    EXPECT_EQ(below.CaptureElement(), nullptr);
    EXPECT_FALSE(w->PlatformWindow()->Captured());
    EXPECT_EQ(above.Width(), 4);  // sized to the screen
    EXPECT_TRUE(above.IsAttached());
}

TEST_F(DialogTest, SuspendedRedrawPaintsNothing) {
    Dialog d;
    d.SetBackground(Rgba(9, 9, 9));
    Dialog::Push(&d);
    d.SuspendRedraw();
    w->Invalidate({0, 0, 4, 4});
    w->Update();
    EXPECT_EQ(w->PlatformWindow()->Frame()[2], 0);
    d.ResumeRedraw();
    w->RedrawNow();
    EXPECT_EQ(w->PlatformWindow()->Frame()[2], 9);
}

TEST_F(DialogTest, SwapAnimationNeedsDoubleBuffering) {
    Dialog a, b;
    Dialog::Push(&a);
    EXPECT_FALSE(b.StartSwapAnimation(&a, 2, 100));
    w->SetDoubleBuffer(true);
    EXPECT_FALSE(b.StartSwapAnimation(&a, 11, 100));
    // Succeeds only now that buffering is on and the kind is accepted; the two refused starts left
    // nothing behind that blocks it.
    EXPECT_TRUE(b.StartSwapAnimation(&a, 2, 100));
    EXPECT_EQ(b.SwapAnimationKind(), 2);
}

TEST_F(DialogTest, PaintFillsOnlyWhereTheDialogTheAreaAndTheTargetOverlap) {
    Dialog d;
    d.SetBackground(Rgba(9, 9, 9));
    d.SetPosition(-1, 1);
    d.SetSize(3, 5);
    Bitmap target(4, 4);
    ASSERT_NE(target.Pixels(), nullptr);
    std::fill(target.Pixels(), target.Pixels() + 16, 0u);
    // The dialog covers columns -1 to 1 and rows 1 to 5. The target cuts off column -1 and the
    // area ends after row 2, which leaves columns 0 and 1 of rows 1 and 2, pixels 4, 5, 8 and 9.
    d.PaintTo(target, {0, 0, 4, 3});
    std::vector<int> painted;
    for (int i = 0; i < 16; ++i) painted.push_back(target.Pixels()[i] == Rgba(9, 9, 9));
    EXPECT_EQ(painted, (std::vector<int>{0, 0, 0, 0,  //
                                         1, 1, 0, 0,  //
                                         1, 1, 0, 0,  //
                                         0, 0, 0, 0}));
}

}  // namespace
