/*
 * Checks the message queue and the window from the caller's side: which messages PeekMessage gives
 * and in what order, what the window procedure is called with, which bytes reach the frame and how
 * long a wait lasts. Environment variables choose the screen size and the backend, so a test that
 * sets them does so before it creates the window concerned. Tests on SDL's off-screen driver skip
 * when the window still comes up headless. Tests of waits, the wheel and tap times first take the
 * messages that creation left behind.
 */
#include <SDL.h>
#include <gtest/gtest.h>
#include <png.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/window.h"
#include "support/ScopedEnv.h"
#include "support/VirtualDisplay.h"

namespace {

using namespace platform;

// Keeps what the window procedure is called with, in call order. Proc's lambda holds a pointer to
// this object, so the object must outlive the window and stay where it is; the tests declare it
// first, and the window is destroyed before it.
struct Recorded {
    std::vector<Message> messages;
    WindowProc Proc() {
        return [this](uint32_t m, uintptr_t w, intptr_t l) {
            messages.push_back({m, w, l});
            return intptr_t(0);
        };
    }
};

// Each thread posts its own number in wparam and a running count in lparam, so order can be
// checked per thread while the threads interleave freely.
TEST(MessageQueue, PostsFromManyThreadsArriveOnceAndInOrderPerThread) {
    MessageQueue q;
    constexpr int kThreads = 4, kEach = 2000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&q, t] {
            for (int i = 0; i < kEach; ++i) q.Post({WM_USER + 1, uintptr_t(t), i});
        });
    }
    // next[t] is the count expected next from thread t: after its 0 and 1 it is 2, so a repeated
    // or overtaken message fails the comparison.
    std::vector<int> next(kThreads, 0);
    int taken = 0;
    Message m;
    while (taken < kThreads * kEach) {
        if (!q.Take(m)) continue;
        ASSERT_EQ(m.lparam, next[m.wparam]) << "thread " << m.wparam;
        ++next[m.wparam];
        ++taken;
    }
    for (auto& t : threads) t.join();
    EXPECT_FALSE(q.Take(m));
}

TEST(Window, CreationSendsCreateAndSizeOfTheConfiguredScreen) {
    ScopedEnv screen("TROVIKA_SCREEN", "320x240");
    Recorded r;
    // The procedure is called from inside Create, so both messages are there without a pump.
    auto w = Window::Create("T", true, r.Proc());
    ASSERT_EQ(r.messages.size(), 2u);
    EXPECT_EQ(r.messages[0].message, WM_CREATE);
    EXPECT_EQ(r.messages[0].lparam, intptr_t(w.get()));
    EXPECT_EQ(r.messages[1].message, WM_SIZE);
    // WM_SIZE packs the width in the low word and the height in the high one: 240 * 65536 + 320 =
    // 15728960.
    EXPECT_EQ(LowWord(r.messages[1].lparam), 320);
    EXPECT_EQ(HighWord(r.messages[1].lparam), 240);
    EXPECT_EQ(w->Width(), 320);
    EXPECT_TRUE(w->Headless());
}

TEST(Window, PeekTakesPostedThenInputThenPaint) {
    ScopedEnv screen("TROVIKA_SCREEN", "64x48");
    Recorded r;
    auto w = Window::Create("T", false, r.Proc());
    // The calls run against the expected order, paint first and posts last, so the result can come
    // only from the ranking of the three kinds.
    w->Invalidate({10, 10, 5, 5});
    w->InjectTap(3, 4);
    w->Post(WM_USER + 2, 0, 1);
    w->Post(WM_USER + 1, 7, 2);
    w->Post(WM_USER + 1, 8, 3);
    // Gives the number of posts dropped. The post with wparam 8 has the same message number and
    // must stay, so WM_USER + 1 is still expected once.
    EXPECT_EQ(w->DropPosted([](const Message& m) { return m.wparam == 7; }), 1u);
    std::vector<uint32_t> order;
    Message m;
    while (w->PeekMessage(m)) {
        order.push_back(m.message);
        w->Dispatch(m);  // the recorder does not paint: dispatching validates
    }
    EXPECT_EQ(order, (std::vector<uint32_t>{WM_USER + 2, WM_USER + 1, WM_LBUTTONDOWN, WM_LBUTTONUP,
                                            WM_PAINT}));
}

TEST(Window, PaintPresentsTheInvalidRectangleAndSavesItAsPng) {
    ScopedEnv screen("TROVIKA_SCREEN", "8x4");
    // Create calls the procedure while w is still null, so the procedure, which captures w by
    // reference, may use it only for WM_PAINT, which Update brings later.
    std::unique_ptr<Window> w;
    std::vector<uint8_t> device(8 * 4 * 4, 0);
    for (size_t i = 0; i < device.size(); i += 4) {
        device[i + 0] = 0x30;  // blue
        device[i + 1] = 0x20;  // green
        device[i + 2] = 0x10;  // red
    }
    WinRect painted;
    w = Window::Create("T", true, [&](uint32_t m, uintptr_t, intptr_t) {
        if (m == WM_PAINT) {
            painted = w->BeginPaint();
            // The stride is 8 pixels of 4 bytes, 32 bytes a row: device covers the whole screen,
            // not just the painted rectangle.
            w->Present(device.data(), 8 * 4, painted);
            w->EndPaint();
        }
        return intptr_t(0);
    });
    w->Invalidate({1, 1, 2, 1});
    // On the 8 x 4 screen this leaves columns 6 to 7 and rows 2 to 3. Joined with the first
    // rectangle it spans columns 1 to 7 and rows 1 to 3, hence width 7 and height 3.
    w->Invalidate({6, 2, 5, 5});  // clipped to the screen
    w->Update();
    EXPECT_EQ(painted.x, 1);
    EXPECT_EQ(painted.y, 1);
    EXPECT_EQ(painted.width, 7);
    EXPECT_EQ(painted.height, 3);
    EXPECT_TRUE(w->InvalidRect().Empty());
    // The source holds 0x30 here as well, so the zero shows that Present kept to the rectangle.
    EXPECT_EQ(w->Frame()[0], 0);                   // (0,0) untouched
    EXPECT_EQ(w->Frame()[(1 * 8 + 1) * 4], 0x30);  // (1,1) presented

    std::string path = ::testing::TempDir() + "window-frame.png";
    ASSERT_TRUE(w->SaveFramePng(path));
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
    // Set after the header is read, which fills in a format of its own, and before PNG_IMAGE_SIZE,
    // which depends on it: 8 * 4 * 3 = 96 bytes.
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
    EXPECT_EQ(image.width, 8u);
    EXPECT_EQ(image.height, 4u);
    // Pixel (1,1) starts at byte 27. The frame holds blue first and the PNG is read red first, so
    // the three values come in reverse.
    size_t at = (1 * 8 + 1) * 3;
    EXPECT_EQ(rgb[at], 0x10);
    EXPECT_EQ(rgb[at + 1], 0x20);
    EXPECT_EQ(rgb[at + 2], 0x30);
    EXPECT_EQ(rgb[0], 0);
    std::remove(path.c_str());
}

TEST(Window, RaiseRequestFromAnotherThreadShowsAndActivatesTheWindow) {
    Recorded r;
    auto w = Window::Create("Raise me", false, r.Proc());
    EXPECT_FALSE(w->IsForeground());
    // Joined at once, so the request has been made before this thread takes its messages.
    std::thread([] { EXPECT_TRUE(RaiseWindowTitled("Raise me")); }).join();
    EXPECT_FALSE(RaiseWindowTitled("Nobody"));
    Message m;
    ASSERT_TRUE(w->PeekMessage(m));
    EXPECT_EQ(m.message, WM_ACTIVATE);  // the raise itself never reaches the procedure
    EXPECT_EQ(w->RaiseCount(), 1);
    EXPECT_TRUE(w->Visible());
    EXPECT_TRUE(w->IsForeground());
}

TEST(Window, HeadlessMessageBoxIsOneLineOnStandardError) {
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(ShowMessageBox("Trovika startup error", "Missing font application components."), 0);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Trovika startup error: Missing font application components.\n");
}

TEST(Window, PointerCoordinatesAreSignedWords) {
    // In 16 bits -5 is kept as 65536 - 5 = 65531; only the signed readers give back a position
    // left of or above the window.
    intptr_t l = MakeLParam(-5, 10000);
    EXPECT_EQ(SignedLowWord(l), -5);
    EXPECT_EQ(SignedHighWord(l), 10000);
    EXPECT_EQ(LowWord(l), 65531);
    EXPECT_EQ(VirtualKeyToChar('Q'), uint32_t('Q'));
    EXPECT_EQ(VirtualKeyToChar(VK_LEFT), 0u);
}

}  // namespace

namespace {

// Runs with SDL's off-screen video driver, so the SDL backend is exercised
// without a display server; skipped where that driver is missing.
TEST(Window, SdlBackendTakesTheSameMessagesAndFrames) {
    // The display name belongs to no real X server, and the off-screen driver needs none.
    ScopedEnv headless("TROVIKA_HEADLESS", "0");
    ScopedEnv display("DISPLAY", ":trovika-test");
    ScopedEnv driver("SDL_VIDEODRIVER", "offscreen");
    ScopedEnv screen("TROVIKA_SCREEN", "16x8");
    std::vector<uint32_t> seen;
    auto w = Window::Create("Sdl", true, [&](uint32_t m, uintptr_t, intptr_t) {
        seen.push_back(m);
        return intptr_t(0);
    });
    if (w->Headless()) GTEST_SKIP() << "no off-screen SDL driver";
    std::vector<uint8_t> device(16 * 8 * 4, 0x7F);
    w->Present(device.data(), 16 * 4, {0, 0, 16, 8});
    EXPECT_EQ(w->Frame()[0], 0x7F);
    w->Post(WM_USER + 1, 1, 2);
    Message m;
    ASSERT_TRUE(w->PeekMessage(m));
    EXPECT_EQ(m.message, WM_USER + 1);
    while (w->PeekMessage(m)) {
    }
    w->Show(false);
    EXPECT_FALSE(w->Visible());
    // Raise must also show a window that was hidden.
    w->Raise();
    EXPECT_TRUE(w->Visible());
    EXPECT_EQ(seen.front(), WM_CREATE);
}

// A window in the background waits for its next input rather than a whole
// pass: what waits already ends the wait at once, an event of the display
// as soon as it arrives, and with nothing to come the whole time passes.
TEST(Window, WaitingForInputEndsWithTheFirstInput) {
    ScopedEnv screen("TROVIKA_SCREEN", "16x8");
    ManualClock clock;
    ScopedClock useClock(clock);
    const struct {
        const char* name;
        void (*queue)(Window&);
        uint64_t sleptMs;
    } cases[] = {
        {"nothing waits", [](Window&) {}, 500},
        {"input waits", [](Window& w) { w.InjectTap(1, 1); }, 0},
        {"a posted message waits", [](Window& w) { w.Post(WM_USER + 1, 0, 0); }, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto w = Window::Create("Wait", false, [](uint32_t, uintptr_t, intptr_t) { return intptr_t(0); });
        Message m;
        while (w->PeekMessage(m)) w->Dispatch(m);
        c.queue(*w);
        // The clock's total carries over from case to case, so only the difference belongs to this
        // wait.
        const uint64_t before = clock.SleptMs();
        w->WaitForInput(500);
        EXPECT_EQ(clock.SleptMs() - before, c.sleptMs);
    }

    ScopedEnv headless("TROVIKA_HEADLESS", "0");
    ScopedEnv display("DISPLAY", ":trovika-test");
    ScopedEnv driver("SDL_VIDEODRIVER", "offscreen");
    auto w = Window::Create("WaitSdl", true, [](uint32_t, uintptr_t, intptr_t) { return intptr_t(0); });
    if (w->Headless()) GTEST_SKIP() << "no off-screen SDL driver";
    Message m;
    while (w->PeekMessage(m)) w->Dispatch(m);
    SDL_Event focus{};
    focus.type = SDL_WINDOWEVENT;
    focus.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
    ASSERT_EQ(SDL_PushEvent(&focus), 1);
    // Measured in real time, not on the manual clock still installed. A wait that missed the event
    // would last 20 s, so a limit of 10 s tells the two apart even on a slow machine.
    const auto start = std::chrono::steady_clock::now();
    w->WaitForInput(20000);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10))
        << "the event waiting in SDL's queue did not end the wait";
    ASSERT_TRUE(w->PeekMessage(m)) << "the event was left for the window to take";
    EXPECT_EQ(m.message, uint32_t(WM_ACTIVATE));
}

// A worker's result (a GPS fix, a finished route, a remote command) is
// posted from its own thread: a window in the background takes it at once,
// not after the rest of its wait, with a display and without one.
TEST(Window, APostFromAnotherThreadEndsTheWait) {
    ScopedEnv screen("TROVIKA_SCREEN", "16x8");
    // The window is emptied first, since a message already waiting would end the wait before the
    // post.
    const auto waitEndsWithThePost = [](Window& w) {
        Message m;
        while (w.PeekMessage(m)) w.Dispatch(m);
        // Posted once the wait is likely under way; posted earlier, the
        // wait ends at once, which checks less but never fails.
        std::thread poster([&w] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            w.Post(WM_USER + 7, 0, 0);
        });
        const auto start = std::chrono::steady_clock::now();
        w.WaitForInput(30000);
        const auto waited = std::chrono::steady_clock::now() - start;
        // Joined before the messages are read: had the wait ended early for another reason, the
        // post might not have been made yet.
        poster.join();
        EXPECT_LT(waited, std::chrono::seconds(15)) << "the post did not end the wait";
        bool posted = false;
        while (w.PeekMessage(m)) posted = posted || m.message == WM_USER + 7;
        EXPECT_TRUE(posted);
    };
    {
        SCOPED_TRACE("without a display");
        auto w = Window::Create("Post", false,
                                [](uint32_t, uintptr_t, intptr_t) { return intptr_t(0); });
        waitEndsWithThePost(*w);
    }
    ScopedEnv headless("TROVIKA_HEADLESS", "0");
    ScopedEnv display("DISPLAY", ":trovika-test");
    ScopedEnv driver("SDL_VIDEODRIVER", "offscreen");
    auto w =
        Window::Create("PostSdl", true, [](uint32_t, uintptr_t, intptr_t) { return intptr_t(0); });
    if (w->Headless()) GTEST_SKIP() << "no off-screen SDL driver";
    SCOPED_TRACE("with a display");
    waitEndsWithThePost(*w);
}

// A desktop has no zoom keys: the mouse wheel gives them, a step away from
// the user zooming in, also when the wheel's direction is flipped.
TEST(Window, TheMouseWheelGivesTheZoomKeys) {
    ScopedEnv headless("TROVIKA_HEADLESS", "0");
    ScopedEnv display("DISPLAY", ":trovika-test");
    ScopedEnv driver("SDL_VIDEODRIVER", "offscreen");
    ScopedEnv screen("TROVIKA_SCREEN", "16x8");
    auto w = Window::Create("Wheel", true, [](uint32_t, uintptr_t, intptr_t) { return intptr_t(0); });
    if (w->Headless()) GTEST_SKIP() << "no off-screen SDL driver";
    Message m;
    while (w->PeekMessage(m)) {
    }
    // A flipped direction turns the sign of y around: 1 flipped counts as -1 and zooms out. A step
    // of -2 still gives one key, not two. Key 0 means that no key is expected.
    const struct {
        int32_t y;
        uint32_t direction;
        uintptr_t key;
    } cases[] = {
        {1, SDL_MOUSEWHEEL_NORMAL, kZoomInKey},
        {-2, SDL_MOUSEWHEEL_NORMAL, kZoomOutKey},
        {1, SDL_MOUSEWHEEL_FLIPPED, kZoomOutKey},
        {-1, SDL_MOUSEWHEEL_FLIPPED, kZoomInKey},
        {0, SDL_MOUSEWHEEL_NORMAL, 0},  // sideways only: no key
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.y) + " " + std::to_string(c.direction));
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        // The case without a vertical step gets a horizontal one, so that it is a real sideways
        // turn and not an empty event.
        e.wheel.x = c.y == 0 ? 1 : 0;
        e.wheel.y = c.y;
        e.wheel.direction = c.direction;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
        std::vector<uintptr_t> keys;
        while (w->PeekMessage(m)) {
            if (m.message == WM_KEYDOWN) keys.push_back(m.wparam);
        }
        EXPECT_EQ(keys, c.key ? std::vector<uintptr_t>{c.key} : std::vector<uintptr_t>{});
    }
}

// Two taps given 1.2 s apart on a real window (an X server of the test's
// own) while nothing reads its events, as when the program is busy
// drawing: one pump then reads both, and each keeps the time it was given,
// the second about 1.2 s after the first, not the moment they were read.
TEST(Window, TapsReadInOnePumpKeepTheTimesTheyWereGiven) {
    // Declared first so that the X server outlives the window connected to it.
    VirtualDisplay x;
    if (x.Name().empty() || !VirtualDisplay::CanGiveInput())
        GTEST_SKIP() << "no Xvfb or xdotool to give real taps";
    ScopedEnv headless("TROVIKA_HEADLESS", "0");
    ScopedEnv display("DISPLAY", x.Name().c_str());
    ScopedEnv screen("TROVIKA_SCREEN", "64x48");
    auto w = Window::Create("TapTimes", true, [](uint32_t, uintptr_t, intptr_t) { return intptr_t(0); });
    ASSERT_FALSE(w->Headless());
    Message m;
    while (w->PeekMessage(m)) {
    }
    const auto start = std::chrono::steady_clock::now();
    // xdotool waits for the window to appear, moves the pointer into it and clicks twice with a
    // sleep of 1.2 s between. It returns after the second click, and nothing takes messages
    // meanwhile, so both taps queue up.
    ASSERT_TRUE(x.XdoTool({"search", "--sync", "--onlyvisible", "--name", "^TapTimes$", "mousemove",
                           "--window", "%1", "20", "20", "click", "1", "sleep", "1.2", "click",
                           "1"}));
    // The whole call contains the sleep, so it is an upper limit for the time between the taps.
    const auto given = std::chrono::steady_clock::now() - start;
    std::vector<uint32_t> downs, ups;
    while (w->PeekMessage(m)) {
        if (m.message == WM_LBUTTONDOWN) downs.push_back(m.time);
        if (m.message == WM_LBUTTONUP) ups.push_back(m.time);
    }
    ASSERT_EQ(downs.size(), 2u);
    ASSERT_EQ(ups.size(), 2u);
    // Unsigned subtraction stays right even if the millisecond count wraps between the taps. Times
    // taken at reading would lie close together; 1100 leaves 100 ms of slack below the 1.2 s.
    const uint32_t apart = ups[1] - ups[0];
    EXPECT_GE(apart, 1100u) << "read " << downs[1] - downs[0] << " ms apart";
    EXPECT_LE(apart, uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(given).count()));
    EXPECT_LE(downs[0], ups[0]);
    EXPECT_LE(ups[0], downs[1]);
}

}  // namespace
