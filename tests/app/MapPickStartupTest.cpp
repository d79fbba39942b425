// The pick on the map of the go-to menu as the program's own start-up sets
// it up on the demo device over the Monaco map set compiled from the
// extract, reached from the start menu with pen taps: the point taken is
// the destination of a route calculated at once, and the map screen is on
// top again. Skipped without data/monaco.osm.pbf.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "app/MainWindow.h"
#include "base/Location.h"
#include "dialogs/AddFromMapDlg.h"
#include "dialogs/GoToDlg.h"
#include "mapscreen/MainViewDlg.h"
#include "mapscreen/MapView.h"
#include "mapscreen/StartUpDlg.h"
#include "navigation/NavigationController.h"
#include "platform/clock.h"
#include "platform/window.h"
#include "support/MonacoPlaces.h"
#include "support/ScopedEnv.h"
#include "support/SharedData.h"
#include "support/VirtualDisplay.h"
#include "tests/app/DemoDeviceRun.h"
#include "tests/app/DialogScript.h"
#include "ui/ImageButton.h"

namespace {

using namespace dialog_script;

class MapPickStartupTest : public DemoDeviceRun {
protected:
    // Start menu, "Find", its second page, "Pick on the map"; on the map
    // `pick` takes the harbour's quay (the map centred on it, where it is
    // on the screen). Answers whether the map screen was on top again with
    // the route calculated to the quay.
    void PickTheQuay(const std::function<void(Script&, MapView*&)>& pick) {
        auto* program = new ScriptedProgram;
        onTop_ = routed_ = false;
        metresOff_ = -1;
        stepsDone_ = 0;
        program->onMapScreen = [&](MainViewDlg& main) {
            NavigationController* navigation = program->GetNavigation();
            ASSERT_NE(navigation, nullptr);
            ASSERT_EQ(navigation->SetStart(MapPointAt(kCasinoSquare)), 1);
            Script script;
            MapView* view = nullptr;
            script.Add(Is<StartUpDlg>(), [](Dialog* d) { TapOn(Shown(d, "GoTo")); });
            OnNextPage<GoToDlg>(script, [](Dialog* d) { TapOn(Shown(d, "FromMap")); });
            script.Add(Is<AddFromMapDlg>(), [&](Dialog* d) {
                view = static_cast<AddFromMapDlg*>(d)->View();
                ASSERT_NE(view, nullptr);
                view->SetCentre(kHarbourQuay.x * 1e-6, kHarbourQuay.y * 1e-6);
                Pump(2);
            });
            pick(script, view);
            script.Start();
            main.OnBack();  // the start menu, as the map screen's Back opens it
            stepsDone_ = script.Done();
            onTop_ = MainWindow::Main()->TopDialog() == &main;
            routed_ = RouteCalculated(*navigation);
            const Location& to = navigation->GetDestination();
            metresOff_ = std::abs(to.x - kHarbourQuay.x) / 13 + std::abs(to.y - kHarbourQuay.y) / 9;
        };
        // Without a receiver in use the route starts at the start point.
        Run(program, "[Gps]\r\nGpsUsed=0\r\n");
    }
    // Where the quay is on the screen.
    static UiPoint Quay(MapView* view) {
        int32_t x = 0, y = 0;
        view->MapToScreen(kHarbourQuay.x * 1e-6, kHarbourQuay.y * 1e-6, x, y);
        const UiPoint at = view->GetAbsolutePos();
        return {at.x + x, at.y + y};
    }

    bool onTop_ = false, routed_ = false;
    int metresOff_ = -1;
    size_t stepsDone_ = 0;
};

TEST_F(MapPickStartupTest, APointPickedFromTheGoToMenuIsNavigatedToOnTheMapScreen) {
    if (MonacoExtract().empty()) GTEST_SKIP() << "no data/monaco.osm.pbf in the sources";
    PickTheQuay([](Script& script, MapView*& view) {
        auto firstTap = std::make_shared<uint32_t>(0);
        script.Add(Is<AddFromMapDlg>(), [firstTap, &view](Dialog*) {
            const UiPoint quay = Quay(view);
            *firstTap = GetTickCountMs();
            TapAt(quay.x, quay.y);
            EXPECT_TRUE(view->IsSelectionShown());
        });
        // The second, on the marker, after the double-click time.
        script.Add(
            [firstTap](Dialog* d) {
                return dynamic_cast<AddFromMapDlg*>(d) && *firstTap != 0 &&
                       GetTickCountMs() - *firstTap > 400;
            },
            [&view](Dialog*) { TapOn(&view->SelBox()); });
    });
    EXPECT_EQ(stepsDone_, 6u) << "the script stopped there";
    EXPECT_TRUE(onTop_) << "the map screen is not on top";
    EXPECT_TRUE(routed_) << "no route";
    EXPECT_GE(metresOff_, 0);
    EXPECT_LT(metresOff_, 20) << "the destination is not the quay";
}

// Two taps given 0.8 s apart that wait in the queue while the program is
// busy, and are then handled back to back: the second, on the marker, takes
// the point; it is no double click.
TEST_F(MapPickStartupTest, TwoTapsQueuedWhileTheProgramWasBusyTakeThePoint) {
    if (MonacoExtract().empty()) GTEST_SKIP() << "no data/monaco.osm.pbf in the sources";
    PickTheQuay([](Script& script, MapView*& view) {
        script.Add(Is<AddFromMapDlg>(), [&view](Dialog*) {
            const UiPoint quay = Quay(view);
            const intptr_t at = platform::MakeLParam(quay.x, quay.y);
            platform::Window* window = MainWindow::Main()->PlatformWindow();
            const uint32_t given = GetTickCountMs() - 1000;
            window->InjectInput({platform::WM_LBUTTONDOWN, platform::MK_LBUTTON, at, given});
            window->InjectInput({platform::WM_LBUTTONUP, 0, at, given + 100});
            window->InjectInput({platform::WM_LBUTTONDOWN, platform::MK_LBUTTON, at, given + 800});
            window->InjectInput({platform::WM_LBUTTONUP, 0, at, given + 900});
        });
    });
    EXPECT_EQ(stepsDone_, 5u) << "the script stopped there";
    EXPECT_TRUE(onTop_) << "the point was not taken";
    EXPECT_TRUE(routed_) << "no route";
    EXPECT_LT(metresOff_, 20) << "the destination is not the quay";
}

// The same through a real window (an X server of the test's own): a tap on
// the quay, then one on the marker it placed 1.2 s later, both given by a
// person while the program is busy in a step of its own, wait in the window
// system and are read by one pump of the window's events. The second still
// takes the point: the taps keep the times they were given.
TEST_F(MapPickStartupTest, TwoRealTapsReadInOnePumpTakeThePoint) {
    if (MonacoExtract().empty()) GTEST_SKIP() << "no data/monaco.osm.pbf in the sources";
    VirtualDisplay x;
    if (x.Name().empty() || !VirtualDisplay::CanGiveInput())
        GTEST_SKIP() << "no Xvfb or xdotool to give real taps";
    ScopedEnv windowed("TROVIKA_HEADLESS", "0");
    ScopedEnv display("DISPLAY", x.Name().c_str());
    bool given = false;
    PickTheQuay([&](Script& script, MapView*& view) {
        script.Add(Is<AddFromMapDlg>(), [&](Dialog*) {
            ASSERT_FALSE(MainWindow::Main()->PlatformWindow()->Headless());
            const UiPoint quay = Quay(view);
            given = x.XdoTool({"search", "--sync", "--onlyvisible", "--name", "^Trovika$",
                               "windowfocus", "--sync", "%1", "mousemove", "--window", "%1",
                               std::to_string(quay.x), std::to_string(quay.y), "click", "1",
                               "sleep", "1.2", "click", "1"});
        });
    });
    EXPECT_TRUE(given);
    EXPECT_EQ(stepsDone_, 5u) << "the script stopped there";
    EXPECT_TRUE(onTop_) << "the point was not taken";
    EXPECT_TRUE(routed_) << "no route";
    EXPECT_LT(metresOff_, 20) << "the destination is not the quay";
}

}  // namespace
