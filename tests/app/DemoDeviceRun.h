// The demo device for tests that run the program's own start-up in this
// process on a headless 320x240 window: laid out once per suite (the kit
// skin, the Monaco map set compiled from the extract when it is there, else
// the synthetic one), each test starting from the device's defaults; the
// program's services with a script on its start menu and map screen; a
// synthetic map set beside the demo one; and the small steps such tests take
// inside the program's main loop.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "app/Application.h"
#include "app/MainWindow.h"
#include "app/ProgramServices.h"
#include "base/TimerQueue.h"
#include "graphics/Bitmap.h"
#include "graphics/ImageWriters.h"
#include "mapscreen/MainViewDlg.h"
#include "mapscreen/MapView.h"
#include "mapscreen/StartUpDlg.h"
#include "navigation/NavigationController.h"
#include "platform/clock.h"
#include "platform/window.h"
#include "support/CachedDemoDevice.h"
#include "support/MonacoPlaces.h"
#include "support/ScopedEnv.h"
#include "support/SharedData.h"
#include "support/TempDeviceRoot.h"
#include "support/TestPaths.h"
#include "tests/app/WindowPicture.h"
#include "tools/CompleteMapSet.h"
#include "tools/DemoDevice.h"
#include "ui/Dialog.h"

// Runs the program's timers and idle work, as its loop does, until done()
// answers true or the seconds pass; false when they passed.
inline bool PumpProgramUntil(const std::function<bool()>& done, int seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        Application::Current()->timers->Dispatch();
        MainWindow::Main()->Idle();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// The map screen whole (no layer loading, no quick picture of a gesture)
// and nothing of the window left to paint.
inline bool MapSettled(platform::Window& screen, const MapView& view) {
    return screen.InvalidRect().Empty() && !view.IsRepaintPending() && !view.IsInteractive();
}

// The box around the pixels inside `within` (the whole picture when it is
// empty) that two pictures a and again of one scene show alike and b shows
// otherwise (what differs between the two drawings of the one scene is not
// b's doing); width 0 when there are none.
inline UiRect Differing(const Bitmap& a, const Bitmap& again, const Bitmap& b,
                        UiRect within = {0, 0, 0, 0}) {
    if (within.width <= 0 || within.height <= 0) within = {0, 0, a.width, a.height};
    int x0 = a.width, y0 = a.height, x1 = -1, y1 = -1;
    for (int y = std::max(within.y, 0); y < std::min(within.y + within.height, a.height); ++y) {
        for (int x = std::max(within.x, 0); x < std::min(within.x + within.width, a.width); ++x) {
            const size_t i = size_t(y) * size_t(a.width) + size_t(x);
            const uint32_t p = a.Pixels()[i] & 0xFFFFFFu;
            if (p != (again.Pixels()[i] & 0xFFFFFFu) || p == (b.Pixels()[i] & 0xFFFFFFu)) continue;
            x0 = std::min(x0, x);
            y0 = std::min(y0, y);
            x1 = std::max(x1, x);
            y1 = std::max(y1, y);
        }
    }
    if (x1 < 0) return {0, 0, 0, 0};
    return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

// The program's own services, whose message boxes are noted instead of
// shown, and whose map screen runs the test's script from its loop.
class ScriptedProgram : public ProgramServices, public TimerClient {
public:
    std::function<void(StartUpDlg&)> onStartMenu;
    std::function<void(MainViewDlg&)> onMapScreen;
    std::vector<std::string> messages;
    bool reachedMapScreen = false;
    bool ranScript = false;

    int ShowMessage(int text, int, int, int caption, int, bool) override {
        messages.push_back(std::to_string(text) + "/" + std::to_string(caption));
        return 0;
    }
    int RunMainView() override {
        reachedMapScreen = true;
        Application::Current()->timers->Start(this, 20);
        const int code = ProgramServices::RunMainView();
        Application::Current()->timers->Stop(this);
        return code;
    }
    void OnTimer() override {
        Dialog* top = MainWindow::Main()->TopDialog();
        if (auto* menu = dynamic_cast<StartUpDlg*>(top)) {
            if (!menu->IsEnabled()) return;  // still opening
            if (onStartMenu) onStartMenu(*menu);
            onStartMenu = nullptr;
            menu->OnBackBack();  // "back to the map", as its button does
            return;
        }
        auto* main = dynamic_cast<MainViewDlg*>(top);
        if (!main) return;
        Application::Current()->timers->Stop(this);
        ranScript = true;
        if (onMapScreen) onMapScreen(*main);
        main->OnWindowClose();
    }
};

// Watches the program's window for a dialog of type T on top that is ready
// and hands it to `act` once; `act` ends it as the user would. A dialog
// takes no pen while it animates open.
template <typename T>
class WhenOnTop : public TimerClient {
public:
    WhenOnTop(std::function<bool(T&)> ready, std::function<void(T&)> act)
        : ready_(std::move(ready)), act_(std::move(act)) {
        Application::Current()->timers->Start(this, 20);
    }
    ~WhenOnTop() override { Application::Current()->timers->Stop(this); }
    void OnTimer() override {
        auto* top = dynamic_cast<T*>(MainWindow::Main()->TopDialog());
        if (top == nullptr || !ready_(*top)) return;
        Application::Current()->timers->Stop(this);
        done = true;
        act_(*top);
    }
    bool done = false;

private:
    std::function<bool(T&)> ready_;
    std::function<void(T&)> act_;
};

// The two screen sizes by day and by night, for tests run at each: the
// parameters, and the name of each pair ("320x240_night").
using ScreenAndMode = std::tuple<const char*, const char*>;
inline auto ScreensAndModes() {
    return ::testing::Combine(::testing::Values("320x240", "640x480"),
                              ::testing::Values("day", "night"));
}
inline std::string ScreenAndModeName(const ::testing::TestParamInfo<ScreenAndMode>& info) {
    return std::string(std::get<0>(info.param)) + "_" + std::get<1>(info.param);
}

class DemoDeviceRun : public ::testing::Test {
public:
    static constexpr const char* kOptions = "\\SDMMC\\Trovika\\trovika.opt";

    static void SetUpTestSuite() {
        root_ = new TempDeviceRoot;
        DemoDeviceOptions options;
        options.root = root_->HostRoot();
        options.program = "/proc/self/exe";
        options.osmExtract = MonacoExtract();
        laidOut_ = LayOutCachedDemoDevice(options, error_);
    }
    static void TearDownTestSuite() {
        delete root_;
        root_ = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(laidOut_) << error_;
        root_->SetProgramPath();
        std::filesystem::remove(root_->HostPath(kOptions));
    }

    // Main-loop steps, as the window's loop runs them between two inputs.
    static void Pump(int steps) {
        for (int i = 0; i < steps; ++i) MainWindow::Main()->Idle();
    }
    // Runs the main loop until the route calculation ends (at most a
    // minute); true when it ended with a route.
    static bool RouteCalculated(NavigationController& navigation) {
        const uint32_t start = GetTickCountMs();
        while (navigation.Calculating() && GetTickCountMs() - start < 60000) Pump(1);
        return !navigation.Calculating() && navigation.GetRoute() != nullptr;
    }
    // The route from the Casino square to the harbour's western quay,
    // calculated through the program's navigation, simulated or not.
    static ::testing::AssertionResult CasinoToHarbour(NavigationController* navigation,
                                                      bool simulated) {
        if (navigation == nullptr) return ::testing::AssertionFailure() << "no navigation";
        if (navigation->SetStart(MapPointAt(kCasinoSquare)) != 1 ||
            navigation->SetDestination(MapPointAt(kHarbourQuay)) != 1) {
            return ::testing::AssertionFailure() << "the route's points were refused";
        }
        if (navigation->CalculateRoute(simulated) != 1)
            return ::testing::AssertionFailure() << "the calculation did not start";
        if (!RouteCalculated(*navigation)) return ::testing::AssertionFailure() << "no route";
        return ::testing::AssertionSuccess();
    }
    // The dialog as it is on the screen now (by night dimmed, as the window
    // shows it), kept as build/app-shots/NAME.png for a person to look at.
    static void KeepFrame(Dialog& dialog, const std::string& name) {
        Bitmap frame(dialog.Width(), dialog.Height());
        dialog.PaintTo(frame, {0, 0, dialog.Width(), dialog.Height()});
        KeepPicture(*AsWindowShows(frame), name);
    }
    // A picture the program made, kept the same way.
    static void KeepPicture(const Bitmap& frame, const std::string& name) {
        const std::string devicePath = "\\" + name + ".png";
        SaveScreenshot(frame, devicePath, name);
        const std::filesystem::path shots = std::filesystem::path(BinaryDir()) / "app-shots";
        std::filesystem::create_directories(shots);
        std::filesystem::copy_file(root_->HostPath(devicePath), shots / (name + ".png"),
                                   std::filesystem::copy_options::overwrite_existing);
    }
    // A synthetic map set with a small town (tools/CompleteMapSet.h) in the
    // device folder `folder`, beside the demo device's own set.
    static void AddTownSet(const std::string& folder, const std::string& productName) {
        CompleteMapSetOptions set;
        set.folder = folder;
        set.productName = productName;
        set.town = true;
        ASSERT_TRUE(WriteCompleteMapSet(set));
    }

protected:
    // Runs the program over the script; the settings written before the run
    // (key=value lines of the user's file) are the user's.
    void Run(ScriptedProgram* program, const std::string& userSettings = "") {
        if (!userSettings.empty()) root_->WriteFile(kOptions, userSettings);
        std::unique_ptr<ScriptedProgram> owned(program);
        Application::Create(nullptr, 0, "", std::move(owned));
        Application::Current()->Run();
        EXPECT_TRUE(program->reachedMapScreen) << ::testing::PrintToString(program->messages);
        EXPECT_TRUE(program->ranScript);
        Application::Shutdown();
    }

    ScopedEnv headless_{"TROVIKA_HEADLESS", "1"};
    ScopedEnv screen_{"TROVIKA_SCREEN", "320x240"};
    static inline TempDeviceRoot* root_ = nullptr;
    static inline bool laidOut_ = false;
    static inline std::string error_;
};

// A pen tap in the middle of the element, through the dialog, with a
// main-loop step between down and up and three after.
inline void TapThrough(Dialog& dialog, const UiElement* e) {
    const UiPoint at = e->GetAbsolutePos();
    const int x = at.x + e->Width() / 2, y = at.y + e->Height() / 2;
    dialog.DispatchPointerDown(1, x, y);
    DemoDeviceRun::Pump(1);
    dialog.DispatchPointerUp(1, x, y);
    DemoDeviceRun::Pump(3);
}
