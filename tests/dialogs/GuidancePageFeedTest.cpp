// The manoeuvre page's feed over a real navigation controller (without a
// router) and GPS receiver: registration follows the page, fixes and the
// route's removal reach it, and the page closes itself when the navigation
// is stopped while it is open.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/SettingsStore.h"
#include "base/TimerQueue.h"
#include "dialogs/GuidancePageFeed.h"
#include "gps/GpsReceiver.h"
#include "graphics/BitmapHandle.h"
#include "mapscreen/ManouverDlg.h"
#include "navigation/NavigationController.h"
#include "platform/clock.h"
#include "routing/RouteCalculation.h"
#include "support/TempDeviceRoot.h"
#include "support/UiHarness.h"

namespace {

// A calculation that runs until it is cancelled: enough for the controller
// to announce the route's removal when the navigation is stopped.
class EndlessCalculation : public RouteCalculation {
public:
    int Start() override { return 1; }
    int StartContinuation() override { return 1; }
    int GetState() override { return kCalculationRunning; }
    int Wait() override { return kCalculationRunning; }
    int Cancel(bool) override { return kCalculationFinished; }
    int GetResultCode() override { return 0; }
    std::unique_ptr<Route> TakeResult() override { return nullptr; }
};

class EndlessRouter : public Router {
public:
    EndlessRouter() : Router(nullptr) {}
    std::unique_ptr<RouteCalculation> CreateCalculation(const std::vector<Waypoint>&,
                                                        const CalculationParams&,
                                                        std::unique_ptr<Route>) override {
        return std::make_unique<EndlessCalculation>();
    }
    std::unique_ptr<RouteCalculation> CreateContinuation(const uint32_t (&)[2],
                                                         const CalculationParams&, int) override {
        return nullptr;
    }
    std::string& GetStatistics(std::string& out) override { return out; }
};

struct RecordingPage : ManeuverPageListener {
    void OnGuidanceFix() override { log.push_back("fix"); }
    void OnRouteRemoved() override { log.push_back("removed"); }
    std::vector<std::string> log;
};

class GuidancePageFeedTest : public ::testing::Test {
protected:
    // Starts a calculation, so that stopping the navigation announces the
    // removal (10, then 11).
    void StartCalculation() {
        Location start = Location::MakePoint(true);
        start.x = 1000000;
        Location destination = Location::MakePoint(true);
        destination.x = 1020000;
        ASSERT_EQ(controller.SetStart(start), 1);
        ASSERT_EQ(controller.SetDestination(destination), 1);
        ASSERT_EQ(controller.CalculateRoute(false), 1);
    }

    TempDeviceRoot root;
    platform::ManualClock clock{1000};
    platform::ScopedClock scoped{clock};
    SettingsStore settings{"\\trovika.opt", "\\default.opt"};
    TimerQueue timers;
    NavigationController controller{settings, timers, nullptr, std::make_unique<EndlessRouter>()};
    GpsReceiver receiver{settings, timers};
    GuidancePageFeed feed{controller, receiver};
};

TEST_F(GuidancePageFeedTest, FixesAndTheRouteRemovalReachThePagesWhileTheyListen) {
    RecordingPage a;
    RecordingPage b;
    feed.AddPageListener(&a);
    feed.AddPageListener(&a);  // kept once
    feed.AddPageListener(&b);
    receiver.NotifyPosition();
    StartCalculation();
    controller.StopNavigation(true, true);
    feed.RemovePageListener(&b);
    receiver.NotifyPosition();
    feed.RemovePageListener(&a);
    receiver.NotifyPosition();
    StartCalculation();
    controller.StopNavigation(true, true);
    EXPECT_EQ(a.log, (std::vector<std::string>{"fix", "removed", "fix"}));
    EXPECT_EQ(b.log, (std::vector<std::string>{"fix", "removed"}));
}

TEST_F(GuidancePageFeedTest, WithoutARouteThereAreNoTextsAndNoArrow) {
    ManeuverPageTexts texts;
    texts.maneuverDistance = "kept";
    EXPECT_FALSE(feed.Texts(texts));
    EXPECT_EQ(texts.maneuverDistance, "kept");
    BitmapHandle arrow;
    feed.ManeuverImage(arrow);
    EXPECT_TRUE(arrow.IsEmpty());
    EXPECT_NE(feed.NaviState(), ManeuverPageSource::kStateGuidance);
}

TEST_F(GuidancePageFeedTest, StoppingTheNavigationClosesAnOpenPage) {
    UiHarness ui(320, 240);
    ManouverDlg page(&settings, &feed, nullptr);
    ui.Then([&](UiHarness&) {
          StartCalculation();
          controller.StopNavigation(true, true);
      })
        .Wait(3)
        .Then([&](UiHarness&) { page.OnWindowClose(); });
    EXPECT_EQ(ui.Run(page), Dialog::kEndOk);
}

}  // namespace
