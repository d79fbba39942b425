// The main loop of the program as its own start-up sets it up on the demo
// device (no GPS receiver named, as scripts/run-demo lays it out without
// one), with the map screen on top and nothing happening: the loop sleeps
// until something comes rather than stepping at a fixed pace, yet a
// remote client's request and a tap on the map are still taken at once.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "app/MainWindow.h"
#include "mapscreen/MainViewDlg.h"
#include "mapscreen/MapView.h"
#include "platform/net.h"
#include "platform/window.h"
#include "remote/RemoteServer.h"
#include "support/ScopedEnv.h"
#include "tests/app/DemoDeviceRun.h"
#include "ui/UiElement.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kIdleOver = 1, kTapSeen = 2, kEnd = 3;
// Long enough for the battery indicator's refresh (10 s) and the parked
// receiver's check (8 s) to come due.
constexpr int kIdleMs = 12500;

// Each code the worker posts notes what the loop had done by then (on the
// UI thread).
struct Notes : UiElement {
    void OnPostedMessage(int code) override {
        MainWindow* window = MainWindow::Main();
        if (code == kIdleOver) {
            stepsIdle = window->IdleSteps() - stepsAtRest;
            framesBeforeTap = window->PlatformWindow()->FramesPresented();
        } else if (code == kTapSeen) {
            framesAfterTap = window->PlatformWindow()->FramesPresented() - framesBeforeTap;
        } else if (code == kEnd) {
            if (auto* main = dynamic_cast<MainViewDlg*>(window->TopDialog())) main->OnWindowClose();
        }
        taken = code;
    }
    uint64_t stepsAtRest = 0;
    uint64_t stepsIdle = 0;
    uint64_t framesBeforeTap = 0;
    uint64_t framesAfterTap = 0;
    std::atomic<int> taken{0};
};

// What the worker and the loop found, kept by the test: the program goes
// with the run.
struct Findings {
    Notes notes;
    std::string reply;
    long replyMs = -1;
};

// The map screen, once its picture is whole, is left to its loop; a worker
// then speaks to it as the world outside would.
class IdleProgram : public ScriptedProgram {
public:
    explicit IdleProgram(Findings& findings) : found(findings) {}
    ~IdleProgram() override {
        if (worker.joinable()) worker.join();
    }

    void OnTimer() override {
        auto* main = dynamic_cast<MainViewDlg*>(MainWindow::Main()->TopDialog());
        if (main == nullptr || main->GetMapView() == nullptr) {
            ScriptedProgram::OnTimer();  // the start menu is closed as before
            return;
        }
        platform::Window* screen = MainWindow::Main()->PlatformWindow();
        if (!MapSettled(*screen, *main->GetMapView())) return;
        Application::Current()->timers->Stop(this);
        ranScript = true;
        found.notes.stepsAtRest = MainWindow::Main()->IdleSteps();
        const uint16_t port = GetRemoteServer() != nullptr ? GetRemoteServer()->Port() : 0;
        const int cx = main->Width() / 2, cy = main->Height() / 2;
        worker = std::thread([this, port, cx, cy] {
            MainWindow* window = MainWindow::Main();
            auto await = [this](int code) {
                const auto until = Clock::now() + std::chrono::seconds(30);
                while (found.notes.taken.load() < code && Clock::now() < until)
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
            };
            // Nothing at all for a while.
            std::this_thread::sleep_for(std::chrono::milliseconds(kIdleMs));
            window->PostCallback(&found.notes, kIdleOver);
            await(kIdleOver);
            // A remote client: its reply, timed from the connection.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            const auto asked = Clock::now();
            if (auto socket = platform::ConnectLoopback(port)) {
                const std::string request = "get_remote_version:;";
                if (socket->Send(request) == long(request.size()) && socket->WaitReadable(10000)) {
                    found.reply = socket->ReceiveAvailable(1 << 16).bytes;
                }
            }
            found.replyMs =
                std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - asked).count();
            // A tap on the map, as the window system hands it over; the
            // picture it brings must be on the screen before the next code
            // is taken, which comes well after it.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            window->PostMsg(platform::WM_LBUTTONDOWN, platform::MK_LBUTTON,
                            platform::MakeLParam(cx, cy));
            window->PostMsg(platform::WM_LBUTTONUP, 0, platform::MakeLParam(cx, cy));
            std::this_thread::sleep_for(std::chrono::milliseconds(700));
            window->PostCallback(&found.notes, kTapSeen);
            await(kTapSeen);
            window->PostCallback(&found.notes, kEnd);
        });
    }

    Findings& found;
    std::thread worker;
};

class IdleLoopStartupTest : public DemoDeviceRun {
protected:
    ScopedEnv port_{"TROVIKA_REMOTE_PORT", "0"};
};

TEST_F(IdleLoopStartupTest, TheIdleMapScreenSleepsAndStillTakesAClientAndATap) {
    Findings found;
    Run(new IdleProgram(found));
    // A loop that stepped at a pace of its own would have run some 600
    // steps in the idle time. One asleep wakes for the map screen's 3 s
    // tick (4 or 5 times), and the battery's refresh and the receiver's
    // check ride on it rather than waking it on their own (which made 8 or
    // more); besides, a step for the script's stopped timer and one for the
    // post that ends the span.
    EXPECT_LE(found.notes.stepsIdle, 7u)
        << "the loop kept stepping over " << kIdleMs << " ms with nothing to do";
    EXPECT_EQ(found.reply, "result:int,0;string,1.0.0;");
    EXPECT_GE(found.replyMs, 0);
    EXPECT_LT(found.replyMs, 1000) << "the client waited for the loop to wake on its own";
    EXPECT_GE(found.notes.framesAfterTap, 1u) << "the tap was not taken until the next post";
}

}  // namespace
