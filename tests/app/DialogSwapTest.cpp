// Dialog swap animations in the main window (4 x 4 pixels, double
// buffered): started from the layout's "DlgSwapType" node and the DlgSwap
// setting, stepped by the frame clock, and probed on the device picture.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "RecordingServices.h"
#include "app/Application.h"
#include "app/MainWindow.h"
#include "base/SettingsKeys.h"
#include "base/SettingsStore.h"
#include "graphics/ByteBuffer.h"
#include "platform/clock.h"
#include "support/Pixels.h"
#include "support/ScopedEnv.h"
#include "support/TempDeviceRoot.h"
#include "ui/Dialog.h"
#include "ui/LayoutLoader.h"

namespace {

constexpr int kOld = 10;   // red of the opener
constexpr int kNew = 200;  // red of the dialog that opens

class DialogSwapTest : public ::testing::Test {
protected:
    void SetUp() override {
        screen_.emplace("TROVIKA_SCREEN", "4x4");
        auto services = std::make_unique<RecordingServices>(log_);
        services->Make(Service::SkinManager);
        Application::Create(nullptr, 0, "", std::move(services));
        w = new MainWindow("Test");
        Application::Current()->mainWindow = w;
        MainWindow::SetMain(w);
        w->SetDoubleBuffer(true);
        const std::string text =
            "DIALOG Anim\nBEGIN\n DLGSWAPPARAMS DlgSwapType,0,0,0,0,0,0,3,2\nEND\n";
        ByteBuffer buffer(text.data(), int32_t(text.size()));
        ReadLayoutText(buffer, 4, 4);
        opener.SetBackground(Rgba(kOld, 0, 0));
        w->PushDialog(&opener);
        incoming_.emplace("Anim");  // made over the opener, its opener
        incoming_->SetBackground(Rgba(kNew, 0, 0));
    }
    void TearDown() override {
        Dialog::SetSettings(nullptr);
        while (Dialog* top = w->TopDialog()) w->PopDialog(top);
        FreeLayouts();
        Application::Shutdown();
        screen_.reset();
    }

    // One main-loop pass of the dialog after ms.
    void Pass(Dialog& d, uint32_t ms) {
        clock.Advance(ms);
        w->Idle();
        d.StepSwapAnimation();
    }
    std::vector<int> TopRowReds() const {
        std::vector<int> out;
        for (int x = 0; x < 4; ++x) out.push_back(w->DeviceBuffer()[x * 4 + 2]);
        return out;
    }

    platform::ManualClock clock{5000};
    platform::ScopedClock scoped{clock};
    std::vector<std::string> log_;
    std::optional<ScopedEnv> screen_;
    MainWindow* w = nullptr;
    Dialog opener{"opener"};
    std::optional<Dialog> incoming_;
};

TEST_F(DialogSwapTest, OpeningSlidesInFromTheRightAndALongFrameEndsIt) {
    w->PushDialog(&*incoming_);  // binds the layout: open kind 3 over the opener
    ASSERT_EQ(incoming_->SwapAnimationKind(), 3);
    EXPECT_FALSE(incoming_->IsEnabled()) << "taps are ignored while it runs";
    EXPECT_FALSE(incoming_->StartSwapAnimation(&opener, 2, 100)) << "a second start";
    EXPECT_EQ(incoming_->SwapAnimationKind(), 3);

    Pass(*incoming_, 20);  // renders the new dialog; no frame
    Pass(*incoming_, 20);  // starts the clock
    Pass(*incoming_, 20);  // 21 ms of 300: just past half-way, new on the right
    EXPECT_EQ(TopRowReds(), (std::vector<int>{kOld, kOld, kNew, kNew}));
    EXPECT_EQ(incoming_->SwapAnimationKind(), 3);

    Pass(*incoming_, 500);  // one 500 ms frame ends the 300 ms animation
    EXPECT_EQ(TopRowReds(), (std::vector<int>{kNew, kNew, kNew, kNew}));
    EXPECT_EQ(incoming_->SwapAnimationKind(), 0);
    EXPECT_TRUE(incoming_->IsEnabled());
}

TEST_F(DialogSwapTest, ClosingSlidesTheOpenerBackInFromTheLeft) {
    w->PushDialog(&*incoming_);
    incoming_->ClearSwapAnimation();
    incoming_->AnimateClose();  // close kind 2: the opener animates over this one
    EXPECT_EQ(opener.SwapAnimationKind(), 2);
    w->PopDialog(&*incoming_);
    Pass(opener, 20);
    Pass(opener, 20);
    Pass(opener, 20);
    EXPECT_EQ(TopRowReds(), (std::vector<int>{kOld, kOld, kNew, kNew}));
    opener.RunSwapAnimation();
    EXPECT_EQ(opener.SwapAnimationKind(), 0);
    EXPECT_EQ(TopRowReds(), (std::vector<int>{kOld, kOld, kOld, kOld}));
}

TEST_F(DialogSwapTest, WithTheSettingOffNoDialogAnimates) {
    TempDeviceRoot root;
    SettingsStore settings("\\trovika.opt", "\\default.opt");
    settings.SetInt(SettingSection::SoundVideo, SettingKey::DlgSwap, 0);
    Dialog::SetSettings(&settings);
    w->PushDialog(&*incoming_);
    EXPECT_EQ(incoming_->SwapAnimationKind(), 0);
    incoming_->AnimateClose();
    EXPECT_EQ(opener.SwapAnimationKind(), 0);
    Dialog::SetSettings(nullptr);
}

}  // namespace
