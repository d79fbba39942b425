// The main loop of the program as its own start-up sets it up on the demo
// device, while another window has the focus: the loop then waits for its
// next input rather than running step after step, and what a worker thread
// posts to it (a finished search or export, the storage monitor's news)
// must end that wait at once, not after the rest of half a second.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "app/MainWindow.h"
#include "platform/window.h"
#include "tests/app/DemoDeviceRun.h"
#include "ui/UiElement.h"

namespace {

using Clock = std::chrono::steady_clock;

// Notes the codes posted to it, and on which thread they arrive.
struct PostedCodes : UiElement {
    void OnPostedMessage(int code) override {
        codes.push_back(code);
        onUiThread = onUiThread && std::this_thread::get_id() == uiThread;
        ++taken;
    }
    std::vector<int> codes;
    bool onUiThread = true;
    std::atomic<int> taken{0};
    std::thread::id uiThread = std::this_thread::get_id();
};

class BackgroundLoopStartupTest : public DemoDeviceRun {};

// A worker posts eight codes, each a moment after the loop took the one
// before and went back to its wait in the background. Each post ends that
// wait: the eight take well under the four seconds of eight whole waits.
TEST_F(BackgroundLoopStartupTest, APostFromAWorkerEndsTheBackgroundWaitAtOnce) {
    auto* program = new ScriptedProgram;
    PostedCodes target;
    Clock::duration took{};
    program->onMapScreen = [&](MainViewDlg&) {
        platform::Window* window = MainWindow::Main()->PlatformWindow();
        ASSERT_NE(window, nullptr);
        window->SetForeground(false);
        Pump(2);  // the first frames are drawn
        constexpr int kRounds = 8;
        const auto start = Clock::now();
        std::thread worker([&] {
            for (int code = 1; code <= kRounds; ++code) {
                while (target.taken.load() < code - 1 &&
                       Clock::now() - start < std::chrono::seconds(30))
                    std::this_thread::yield();
                // Posted once the loop is likely waiting again; posted
                // earlier, its wait ends at once, which checks less but
                // never fails.
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                MainWindow::Main()->PostCallback(&target, code);
            }
        });
        while (target.taken.load() < kRounds && Clock::now() - start < std::chrono::seconds(30))
            Pump(1);
        took = Clock::now() - start;
        worker.join();
        window->SetForeground(true);
    };
    Run(program);
    EXPECT_EQ(target.codes, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_TRUE(target.onUiThread);
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(took).count(), 2000)
        << "the steps waited out their time in spite of the posts";
}

}  // namespace
