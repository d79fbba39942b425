// The map screen as the program's own start-up sets it up on the demo device
// (the kit skin, English texts, the Monaco map set compiled from the extract
// when it is there, else the small synthetic one): the program runs in this
// process on a headless window; once the map screen's loop runs, a script
// looks at the start menu, closes it as its "back to the map" button does,
// looks at the map screen
// and closes the window. The frames are kept in the build folder
// (build/app-shots) for a person to look at.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/Application.h"
#include "app/MainWindow.h"
#include "app/ProgramServices.h"
#include "base/SettingsKeys.h"
#include "base/SettingsStore.h"
#include "base/TimerQueue.h"
#include "gps/GpsReceiver.h"
#include "graphics/Bitmap.h"
#include "graphics/ImageWriters.h"
#include "mapdata/MapManager.h"
#include "mapscreen/MainViewDlg.h"
#include "mapscreen/MapView.h"
#include "mapscreen/NaviPanel.h"
#include "mapscreen/StartUpDlg.h"
#include "mapscreen/Street.h"
#include "support/TempDeviceRoot.h"
#include "support/TestPaths.h"
#include "tests/app/DemoDeviceRun.h"
#include "ui/Dialog.h"
#include "ui/UiElement.h"

namespace {

namespace fs = std::filesystem;

constexpr char kOptions[] = "\\SDMMC\\Trovika\\trovika.opt";

// Whether the element and every element above it in its dialog is shown.
bool Shown(const UiElement* e) {
    for (; e && !dynamic_cast<const Dialog*>(e); e = e->Parent()) {
        if (!e->IsVisible()) return false;
    }
    return true;
}

// The element's rectangle on the screen.
UiRect OnScreen(const UiElement* e) {
    const UiPoint at = e->GetAbsolutePos();
    return {at.x, at.y, e->Width(), e->Height()};
}

std::string Describe(const UiRect& r) {
    return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
           std::to_string(r.height);
}

// Runs main-loop steps, as the window's loop does between two inputs.
void Pump(int steps) {
    for (int i = 0; i < steps; ++i) MainWindow::Main()->Idle();
}

// A pen tap in the middle of the element, through the top dialog.
void Tap(Dialog& dialog, const UiElement* e) {
    const UiRect r = OnScreen(e);
    dialog.DispatchPointerDown(1, r.x + r.width / 2, r.y + r.height / 2);
    Pump(1);
    dialog.DispatchPointerUp(1, r.x + r.width / 2, r.y + r.height / 2);
    Pump(3);
}

// The dialog as it is on the screen now, kept as a PNG in the build folder
// for a person to look at; answers the frame's pixel at (x, y).
uint32_t Frame(const TempDeviceRoot& root, Dialog& dialog, const std::string& name, int x = 0,
               int y = 0) {
    Bitmap frame(dialog.Width(), dialog.Height());
    dialog.PaintTo(frame, {0, 0, dialog.Width(), dialog.Height()});
    const std::string devicePath = "\\" + name + ".png";
    SaveScreenshot(frame, devicePath, name);
    const fs::path shots = fs::path(BinaryDir()) / "app-shots";
    fs::create_directories(shots);
    fs::copy_file(root.HostPath(devicePath), shots / (name + ".png"),
                  fs::copy_options::overwrite_existing);
    return frame.Pixels()[size_t(y) * size_t(frame.width) + size_t(x)];
}

class MapScreenStartupTest : public DemoDeviceRun {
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
};

TEST_F(MapScreenStartupTest, TheMapViewsControlsAreOnScreenAndWork) {
    auto* program = new ScriptedProgram;
    std::vector<std::string> failures;
    int32_t before = 0, afterIn = 0, afterOut = 0, rotation = -1;
    program->onMapScreen = [&](MainViewDlg& main) {
        Pump(5);
        UiElement* map = main.FindChild("MapView");
        ASSERT_NE(map, nullptr);
        const UiRect screen{0, 0, main.Width(), main.Height()};
        for (const char* name :
             {"ZoomIn", "ZoomOut", "SlopeUp", "SlopeDown", "North", "RotLeft", "RotRight", "Scale"}) {
            UiElement* e = map->FindChild(name);
            if (!e) {
                failures.push_back(std::string(name) + " missing");
                continue;
            }
            const UiRect r = OnScreen(e);
            const bool inside = r.width > 0 && r.height > 0 && r.x >= 0 && r.y >= 0 &&
                                r.x + r.width <= screen.width && r.y + r.height <= screen.height;
            if (!Shown(e) || !inside) {
                failures.push_back(std::string(name) + " at " + Describe(r) +
                                   (Shown(e) ? "" : " hidden"));
            }
        }
        // The zoom buttons at the right edge, the compass at the top right,
        // the scale at the foot.
        const UiRect zoomIn = OnScreen(map->FindChild("ZoomIn"));
        const UiRect north = OnScreen(map->FindChild("North"));
        const UiRect scale = OnScreen(map->FindChild("Scale"));
        EXPECT_GT(zoomIn.x, screen.width * 3 / 4) << Describe(zoomIn);
        EXPECT_GT(north.x, screen.width * 3 / 4) << Describe(north);
        EXPECT_LT(north.y, screen.height / 4) << Describe(north);
        EXPECT_GT(scale.y, screen.height * 3 / 4) << Describe(scale);
        EXPECT_FALSE(static_cast<UiElement*>(map->FindChild("Scale"))->Text().empty());
        Frame(*root_, main, "map-screen-browse");

        auto* view = static_cast<MapView*>(map);
        before = view->GetScale();
        Tap(main, map->FindChild("ZoomIn"));
        afterIn = view->GetScale();
        Tap(main, map->FindChild("ZoomOut"));
        Tap(main, map->FindChild("ZoomOut"));
        afterOut = view->GetScale();
        Tap(main, map->FindChild("RotRight"));
        rotation = view->GetRotation();
    };
    Run(program);
    EXPECT_TRUE(failures.empty()) << ::testing::PrintToString(failures);
    EXPECT_LT(afterIn, before);
    EXPECT_GT(afterOut, afterIn);
    EXPECT_NE(rotation, 0);
}

// "Back to the map" finds the map screen on top: it stays open, and the
// program goes on until the window is closed.
TEST_F(MapScreenStartupTest, BackToTheMapKeepsTheMapScreenOpen) {
    auto* program = new ScriptedProgram;
    bool stillOnTop = false;
    program->onMapScreen = [&](MainViewDlg& main) {
        main.OnBackBack();
        Pump(3);
        stillOnTop = MainWindow::Main()->TopDialog() == &main && main.IsRunning();
    };
    Run(program);
    EXPECT_TRUE(stillOnTop);
}

// The program's own settings reach the toolkit: the start menu shows the
// skin's screen background (dark blue where no control lies), and DlgSwap
// tells whether dialogs animate. (One run of the program per test: the
// program's log channels do not outlive its run.)
void CheckStartMenu(const TempDeviceRoot& root, ScriptedProgram& program, const std::string& name,
                    bool& animations, uint32_t& background) {
    program.onStartMenu = [&root, &animations, &background, name](StartUpDlg& menu) {
        animations = Dialog::SwapAnimationsEnabled();
        EXPECT_FALSE(menu.BackgroundImage().IsEmpty());
        background = Frame(root, menu, name, 2, 120) & 0xFFFFFFu;
    };
}

TEST_F(MapScreenStartupTest, TheStartMenuShowsTheKitsBackgroundAndAnimates) {
    auto* program = new ScriptedProgram;
    bool animations = false;
    uint32_t background = 0;
    CheckStartMenu(*root_, *program, "start-menu", animations, background);
    Run(program);
    EXPECT_TRUE(animations);
    // The kit's colour 305070 (red 30, green 50, blue 70; pixels keep red in
    // the low byte).
    EXPECT_EQ(background, 0x705030u) << std::hex << background;
}

TEST_F(MapScreenStartupTest, DlgSwapZeroStopsTheAnimations) {
    auto* program = new ScriptedProgram;
    bool animations = true;
    uint32_t background = 0;
    CheckStartMenu(*root_, *program, "start-menu-still", animations, background);
    Run(program, "[SoundVideo]\r\nDlgSwap=0\r\n");
    EXPECT_FALSE(animations);
}

// The map screen's street control draws road-number shields with the open
// map set's styles.
TEST_F(MapScreenStartupTest, TheStreetControlHasTheMapSetsRoadNumberStyles) {
    auto* program = new ScriptedProgram;
    const PartStyleTable* styles = nullptr;
    const PartStyleTable* mapSets = nullptr;
    program->onMapScreen = [&](MainViewDlg& main) {
        if (auto* street = dynamic_cast<Street*>(main.FindChild("Street"))) {
            styles = street->StyleTable();
        }
        mapSets = &program->GetMapManager()->GetPanelStyles();
    };
    Run(program);
    ASSERT_NE(mapSets, nullptr);
    EXPECT_EQ(styles, mapSets);
}

// The navigation panel shows the arrival clock only with a fix: it asks the
// program's receiver for it (which has none here: no port is open).
TEST_F(MapScreenStartupTest, TheNavigationPanelAsksTheReceiverForTheFix) {
    auto* program = new ScriptedProgram;
    const GpsFixStateSource* fix = nullptr;
    int32_t panelState = -1, receiverState = -2;
    program->onMapScreen = [&](MainViewDlg& main) {
        if (auto* panel = dynamic_cast<NaviPanel*>(main.FindChild("NaviPanel"))) {
            fix = panel->FixSource();
        }
        if (fix) panelState = fix->FixState();
        if (const GpsReceiver* gps = program->GetGpsReceiver()) receiverState = gps->FixState();
    };
    Run(program, "[Gps]\r\nGpsUsed=1\r\n");
    ASSERT_NE(fix, nullptr);
    EXPECT_EQ(panelState, receiverState);
}

}  // namespace
