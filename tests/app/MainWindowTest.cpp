/*
 * Drives a real MainWindow on a tiny screen against recording services and a clock that the tests
 * set by hand. Dialogs and services write to one shared log, so a test posts messages, injects
 * input or moves the clock, lets Idle or DoModal deliver them, and compares the log's entries and
 * their order. The painting tests read the device pixels instead. The fixture sets the screen size
 * before it creates the window, and clears the log afterwards so that start-up leaves no entries.
 * The swap animation tests reuse this set-up with a 4 x 4 screen and two pictures of known pixels.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "RecordingServices.h"
#include "app/Application.h"
#include "app/MainWindow.h"
#include "base/TimerQueue.h"
#include "platform/clock.h"
#include "platform/termination.h"
#include "support/Pixels.h"
#include "support/ScopedEnv.h"
#include "ui/Dialog.h"

namespace {

using Log = std::vector<std::string>;

using platform::MakeLParam;

// A dialog that notes what reaches it.
struct NotingDialog : Dialog {
    // The log is kept by reference and has to outlive the dialog. The parameter hides the member
    // of the same name, so the initialisers read the arguments.
    explicit NotingDialog(Log& log, std::string name = "d") : log(log), name(std::move(name)) {}
    int OnPointerDown(int b, int x, int y) override {
        log.push_back(name + " down " + std::to_string(b) + " " + std::to_string(x) + "," +
                      std::to_string(y));
        return 0;
    }
    void OnKey(uint32_t key) override { log.push_back(name + " key " + std::to_string(key)); }
    // The tick is part of the entry, so a test can tell when a timer fired and not only that it
    // did.
    void OnTimer() override { log.push_back(name + " timer@" + std::to_string(GetTickCountMs())); }
    void OnPostedMessage(int code) override {
        log.push_back(name + " posted " + std::to_string(code));
        // This is an entry on top of the normal one, so a delivery on another thread shows both in
        // the log's size and by its text.
        if (std::this_thread::get_id() != uiThread) log.push_back("wrong thread");
    }
    Log& log;
    std::string name;
    // Taken at construction, so the dialog has to be made on the thread that runs the window.
    std::thread::id uiThread = std::this_thread::get_id();
};

class MainWindowTest : public ::testing::Test {
protected:
    // Ticks start at 5000, so a 100 ms timer set at the start of a test is due at 5100.
    platform::ManualClock clock{5000};
    // Declared after the clock it refers to, so it is built later and destroyed earlier.
    platform::ScopedClock scoped{clock};
    Log log;
    // Only a view: Open moves the ownership into Application::Create, so the pointer is of no use
    // after Shutdown.
    RecordingServices* s = nullptr;
    Application* app = nullptr;
    MainWindow* w = nullptr;
    std::optional<ScopedEnv> screen_;

    void SetUp() override { Open("8x4"); }

    // Builds the whole program state for a screen size given as "width x height" text. Derived
    // fixtures call it from their own SetUp in place of the base one, so the application is
    // created once for each test.
    void Open(const char* screen) {
        screen_.reset();
        screen_.emplace("TROVIKA_SCREEN", screen);
        auto services = std::make_unique<RecordingServices>(log);
        s = services.get();
        s->Make(Service::SkinManager);
        Application::Create(nullptr, 0, "", std::move(services));
        app = Application::Current();
        w = new MainWindow("Test");
        app->mainWindow = w;
        MainWindow::SetMain(w);
        log.clear();
    }

    // Runs while the fixture's members are still alive, so a dialog that is a member, as in
    // SwapAnimationTest, leaves the stack before the window and the application go.
    void TearDown() override {
        while (Dialog* top = w->TopDialog()) w->PopDialog(top);
        Application::Shutdown();
        screen_.reset();
    }

    // The red channel of every device pixel (32 bits: bytes blue, green, red, alpha), row by row.
    std::vector<int> DeviceReds() const {
        std::vector<int> out;
        const uint8_t* d = w->DeviceBuffer();
        // Treats the buffer as rows without padding, four bytes a pixel. Pixel (x, y) therefore
        // ends up at index y * width + x of the result.
        for (int i = 0; i < w->Width() * w->Height(); ++i) out.push_back(d[i * 4 + 2]);
        return out;
    }
};

TEST_F(MainWindowTest, IdleHandlesAtMostTwentyMessages) {
    NotingDialog d(log);
    // The codes run from 2 to 46, inside the accepted range, so all 45 messages are queued before
    // the first Idle.
    for (int i = 1; i <= 45; ++i) ASSERT_TRUE(w->PostCallback(&d, 1 + i % 100));
    std::vector<size_t> delivered;
    for (int step = 0; step < 3; ++step) {
        w->Idle();
        // The log is not cleared between steps, so the sizes add up: 20, then 40, then the
        // remaining 5 make 45.
        delivered.push_back(log.size());
    }
    EXPECT_EQ(delivered, (std::vector<size_t>{20, 40, 45}));
}

TEST_F(MainWindowTest, CallbacksPostedFromOtherThreadsRunOnTheUiThread) {
    NotingDialog d(log);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            // The threads only post; the log is written on delivery, in Idle, and so needs no
            // lock.
            for (int code = 1; code <= 25; ++code) w->PostCallback(&d, code);
        });
    }
    // All four threads are joined first, so the full 100 messages are queued. At 20 a call, five
    // Idle calls would do; ten leave room.
    for (auto& t : threads) t.join();
    for (int i = 0; i < 10; ++i) w->Idle();
    EXPECT_EQ(log.size(), 100u);
    EXPECT_EQ(std::count(log.begin(), log.end(), "wrong thread"), 0);
}

TEST_F(MainWindowTest, CallbackCodesOutsideOneToHundredAreRefused) {
    NotingDialog d(log);
    for (int code : {0, 101, -1}) EXPECT_FALSE(w->PostCallback(&d, code)) << code;
    EXPECT_TRUE(w->PostCallback(&d, 1));
    EXPECT_TRUE(w->PostCallback(&d, 100));
    // Idle has not run, so the count shows what was queued: the two accepted codes, and nothing
    // from the refused ones.
    EXPECT_EQ(w->PlatformWindow()->PostedCount(), 2u);
}

TEST_F(MainWindowTest, AnElementGoingAwayTakesItsPendingMessagesWithIt) {
    NotingDialog kept(log, "kept");
    // On the heap, so that it can be destroyed in the middle of the test while the window still
    // holds its messages and its timer.
    auto* gone = new NotingDialog(log, "gone");
    w->PostCallback(gone, 1);
    w->PostCallback(&kept, 2);
    w->PostCallback(gone, 3);
    w->SetDialogTimer(10, gone);
    ASSERT_EQ(w->DialogTimerCount(), 1u);
    delete gone;
    EXPECT_EQ(w->PlatformWindow()->PostedCount(), 1u);
    EXPECT_EQ(w->DialogTimerCount(), 0u);
    // Moves past the 10 ms the deleted dialog's timer was set for. An entry left behind would now
    // call into a destroyed object.
    clock.Advance(50);
    w->Idle();
    EXPECT_EQ(log, (Log{"kept posted 2"}));
}

TEST_F(MainWindowTest, StorageMessageReachesTheApplication) {
    s->a.mapSetFolder = "\\SDCard\\Trovika\\eu";
    app->storageSuspended = true;  // as a removal leaves it
    w->PostMsg(kMsgStorageChange, 0, 0);
    w->Idle();
    EXPECT_EQ(log, (Log{"ResumeMaps", "ResumeUserPois", "ReloadGraph", "ResumeRoadLookAhead",
                        "RefreshTraffic"}));
}

// Each case taps at (v, v) and compares everything logged. 9999 is just under the limit and falls
// outside the 8 x 4 screen, so no dialog notes it; (2, 2) is inside and reaches the dialog as a
// normal press.
TEST_F(MainWindowTest, TapAtTheDiagonalFromTenThousandIsTheUpdatersSignal) {
    struct Case {
        const char* access;
        int v;
        Log expected;
    };
    const Case cases[] = {
        {"1",
         10000,
         {"Set POITimestamp=10000", "Set POINewAvailable=1", "NotifyKeyChanged POINewAvailable"}},
        {"2", 12345, {"DataUpdaterShutdown", "MergeCsvFile gddkia.csv"}},
        {"0", 10000, {}},
        {"1", 9999, {}},                 // an ordinary tap, off the dialog
        {"1", 2, {"d down 1 2,2"}},      // an ordinary tap on the dialog
    };
    NotingDialog d(log);
    w->PushDialog(&d);
    for (const Case& c : cases) {
        s->settings["POIOnlineAccess"] = c.access;
        // Started anew for each case, because the case with access "2" leaves it stopped. The log
        // is cleared after this so that it holds the tap's entries alone.
        app->timers->Start(s->DataUpdaterTimer(), 420000);
        log.clear();
        w->WindowProc(platform::WM_LBUTTONDOWN, platform::MK_LBUTTON, MakeLParam(c.v, c.v));
        EXPECT_EQ(log, c.expected) << c.access << " " << c.v;
        // The std::string makes this a comparison of text; two const char pointers would compare
        // addresses.
        EXPECT_EQ(app->timers->IsActive(s->DataUpdaterTimer()), std::string(c.access) != "2");
    }
}

// Removing b from a, b, c keeps the others in order: c stays on top, and a appears once c is
// popped.
TEST_F(MainWindowTest, PopDialogRemovesThatDialogEvenWhenItIsNotOnTop) {
    NotingDialog a(log, "a"), b(log, "b"), c(log, "c");
    w->PushDialog(&a);
    w->PushDialog(&b);
    w->PushDialog(&c);
    w->PopDialog(&b);
    EXPECT_EQ(w->TopDialog(), &c);
    EXPECT_EQ(w->DialogCount(), 2u);
    w->PopDialog(&c);
    EXPECT_EQ(w->TopDialog(), &a);
    w->PopDialog(&b);  // not on the stack any more: nothing
    EXPECT_EQ(w->DialogCount(), 1u);
}

TEST_F(MainWindowTest, CoveredDialogsTimerIsSkippedNotQueued) {
    NotingDialog under(log, "under"), box(log, "box");
    w->PushDialog(&under);
    w->SetDialogTimer(100, &under);  // due 5100
    w->PushDialog(&box);
    clock.SetTick(5150);
    w->Idle();  // fires while covered: skipped; re-armed at 5250
    // 5220 lies after 5200, where the timer would be due had it been re-armed from its old due
    // time of 5100. The empty log therefore shows both that the missed call is not made up and
    // that the new interval counts from 5150.
    clock.SetTick(5220);
    w->PopDialog(&box);
    w->Idle();
    EXPECT_TRUE(log.empty());
    clock.SetTick(5260);
    w->Idle();
    EXPECT_EQ(log, (Log{"under timer@5260"}));
    w->KillDialogTimer(&under);
    EXPECT_FALSE(w->HasDialogTimer(&under));
}

TEST_F(MainWindowTest, InputGoesToTheTopDialogOnly) {
    NotingDialog under(log, "under"), top(log, "top");
    w->PushDialog(&under);
    w->PushDialog(&top);
    w->PlatformWindow()->InjectTap(3, 2);
    w->PlatformWindow()->InjectKey('A');
    w->PlatformWindow()->InjectKey(platform::VK_LEFT);
    w->Idle();
    // Each key is logged by the services as HandleKey before the top dialog gets it. 'A' is 65 and
    // VK_LEFT is 37; the covered dialog adds nothing.
    EXPECT_EQ(log,
              (Log{"top down 1 3,2", "HandleKey 65", "top key 65", "HandleKey 37", "top key 37"}));
}

TEST_F(MainWindowTest, ClosingTheWindowEndsTheTopDialogsLoopWithCodeFour) {
    NotingDialog d(log);
    // Queued before DoModal so that the loop finds it as soon as it runs. With nothing to end it,
    // DoModal would not return.
    w->PlatformWindow()->InjectInput({platform::WM_CLOSE, 0, 0});
    EXPECT_EQ(d.DoModal(), Dialog::kEndWindowClosed);
    EXPECT_EQ(w->TopDialog(), nullptr);
    EXPECT_NE(w->PlatformWindow(), nullptr);  // the window itself stays
}

// A terminal's interrupt arrives while a dialog runs over another: the inner
// loop ends first, then the outer one, both as if the window were closed.
TEST_F(MainWindowTest, TerminationEndsEveryModalLoopInOrder) {
    struct Outer : NotingDialog {
        using NotingDialog::NotingDialog;
        // Runs inside the outer dialog's loop, so the inner DoModal is nested in it. It replaces
        // the noting version, which is why the log has no "outer key" entry.
        void OnKey(uint32_t) override {
            platform::RequestTerminationForTests();
            NotingDialog inner(log, "inner");
            log.push_back("inner ended " + std::to_string(inner.DoModal()));
        }
    } outer(log, "outer");
    w->PlatformWindow()->InjectKey('A');
    const int outerEnd = outer.DoModal();
    // The request outlasts both loops, so it is withdrawn here; otherwise it would end the loops
    // of later tests too.
    platform::ClearTerminationForTests();
    EXPECT_EQ(outerEnd, Dialog::kEndWindowClosed);
    EXPECT_EQ(log, (Log{"HandleKey 65", "inner ended 4"}));
    EXPECT_EQ(w->TopDialog(), nullptr);
}

// The window is closed while a box stands over a dialog: the box ends, the
// dialog under it too, and a box its owner opens after that at once, all
// as a closed window; nothing is left on the screen waiting.
TEST_F(MainWindowTest, ClosingTheWindowUnderABoxEndsEveryModalLoop) {
    struct Outer : NotingDialog {
        using NotingDialog::NotingDialog;
        void OnKey(uint32_t) override {
            // A local struct cannot reach the fixture's w, so the window is found through
            // MainWindow::Main().
            MainWindow::Main()->PlatformWindow()->InjectInput({platform::WM_CLOSE, 0, 0});
            NotingDialog box(log, "box");
            log.push_back("box ended " + std::to_string(box.DoModal()));
            // Opened after the close message has already ended the first box. No second one is
            // injected, so this loop can end only if the window remembers that it was closed.
            NotingDialog next(log, "next box");
            log.push_back("next box ended " + std::to_string(next.DoModal()));
        }
    } outer(log, "outer");
    w->PlatformWindow()->InjectKey('A');
    EXPECT_EQ(outer.DoModal(), Dialog::kEndWindowClosed);
    EXPECT_EQ(log, (Log{"HandleKey 65", "box ended 4", "next box ended 4"}));
    EXPECT_EQ(w->TopDialog(), nullptr);
}

// A background step sleeps 500 ms; only a remote server that is live and busy prevents that. A
// live but idle server does not.
TEST_F(MainWindowTest, IdleSleepsInTheBackgroundUnlessARemoteClientIsServed) {
    struct Case {
        bool foreground;
        bool server;
        bool busy;
        uint64_t sleep;
    };
    const Case cases[] = {
        {true, false, false, 0}, {false, false, false, 500}, {false, true, false, 500},
        {false, true, true, 0},  {true, true, true, 0},
    };
    for (const Case& c : cases) {
        w->PlatformWindow()->SetForeground(c.foreground);
        if (c.server) {
            s->live.insert(Service::RemoteServer);
        } else {
            s->live.erase(Service::RemoteServer);
        }
        s->a.remoteBusy = c.busy;
        // The slept time and the poll count add up over the cases, so each case compares against
        // the values before its own step.
        const uint64_t before = clock.SleptMs();
        const int polls = s->polls;
        w->Idle();
        EXPECT_EQ(clock.SleptMs() - before, c.sleep) << c.foreground << c.server << c.busy;
        // A live server is polled once a step, whether busy or not and whether or not the window
        // is in front.
        EXPECT_EQ(s->polls - polls, c.server ? 1 : 0);
    }
}

TEST_F(MainWindowTest, FrameClockMeasuresAcrossTheTickWrap) {
    // The first Idle records this tick as the start of the frame. It is 0x10 short of the wrap and
    // the next is 0x10 past it, so unsigned subtraction gives 0x20.
    clock.SetTick(0xFFFFFFF0u);
    w->Idle();
    clock.SetTick(0x10);
    w->Idle();
    EXPECT_EQ(w->FrameDelta(), 0x20u);
}

TEST_F(MainWindowTest, NightDimsTheWholeScreen) {
    struct Case {
        int dayNight;
        const char* dimming;
        // Expected brightness of a white pixel. At night 255 loses a half, a quarter or an eighth
        // in whole numbers: 255 - 127 = 128, 255 - 63 = 192, 255 - 31 = 224. Setting "7", and
        // daytime with any setting, leave 255.
        int shown;
    };
    const Case cases[] = {
        {1, "0", 128}, {1, "1", 192}, {1, "2", 224}, {1, "7", 255}, {0, "0", 255}};
    NotingDialog d(log);
    d.SetBackground(Rgba(255, 255, 255));
    w->PushDialog(&d);
    s->Make(Service::MapManager);
    s->Make(Service::SettingsStore);
    for (const Case& c : cases) {
        s->a.dayNight = c.dayNight;
        s->settings["ScreenDimming"] = c.dimming;
        // Only settings changed, which repaints nothing, so the whole screen is invalidated for
        // each case.
        w->Invalidate({0, 0, 8, 4});
        w->Update();
        const auto& frame = w->PlatformWindow()->Frame();
        EXPECT_EQ(frame[0], c.shown) << c.dayNight << " " << c.dimming;
        EXPECT_EQ(frame[2], c.shown);
        EXPECT_EQ(frame[3], 255);  // alpha is never dimmed
    }
}

TEST_F(MainWindowTest, PaintPresentsOnlyTheInvalidRectangle) {
    NotingDialog d(log);
    d.SetBackground(Rgba(0, 0, 0));
    w->PushDialog(&d);
    w->Idle();  // the bound dialog's first paint
    d.SetBackground(Rgba(200, 100, 50));
    // Covers columns 1 and 2 of rows 1 and 2. The new background is set for the whole dialog, yet
    // (0, 0) and (3, 1), just outside, have to keep the black of the first paint.
    w->Invalidate({1, 1, 2, 2});
    w->Idle();  // the paint comes through the message pump
    const auto& frame = w->PlatformWindow()->Frame();
    auto red = [&](int x, int y) { return int(frame[(y * 8 + x) * 4 + 2]); };
    EXPECT_EQ(red(1, 1), 200);
    EXPECT_EQ(red(2, 2), 200);
    EXPECT_EQ(red(0, 0), 0);
    EXPECT_EQ(red(3, 1), 0);
    EXPECT_EQ(frame[(1 * 8 + 1) * 4 + 0], 50);  // blue first in a device pixel
}

TEST_F(MainWindowTest, OnlyARotationResizesOnceLayoutsAreLoaded) {
    NotingDialog d(log);
    w->PushDialog(&d);
    // The test depends on this: a size change of the height alone is ignored because layouts are
    // loaded.
    ASSERT_TRUE(w->LayoutsValid());
    w->WindowProc(platform::WM_SIZE, 0, MakeLParam(8, 6));  // an input panel: height only
    EXPECT_EQ(w->Height(), 4);
    w->WindowProc(platform::WM_SIZE, 0, MakeLParam(4, 8));  // rotated
    EXPECT_EQ(w->Width(), 4);
    EXPECT_EQ(w->Height(), 8);
    EXPECT_EQ(w->BackBuffer()->height, 8);
    EXPECT_EQ(d.Width(), 4);
    EXPECT_EQ(d.Height(), 8);
    // Four pixels of four bytes: the stride follows the new width.
    EXPECT_EQ(w->DeviceStrideBytes(), 16);
}

TEST_F(MainWindowTest, ReadingLayoutsAgainDropsTheSkinBackgroundsOfDialogs) {
    NotingDialog map(log, "map"), popup(log, "popup");
    popup.SetSkinBackground(false);
    // The casts give the braced list one element type, which the compiler cannot deduce from two
    // differently cast or uncast pointers alike.
    for (Dialog* d : {static_cast<Dialog*>(&map), static_cast<Dialog*>(&popup)}) {
        BitmapHandle image(new Bitmap(2, 2), true);
        d->SetBackgroundImage(image);
        w->PushDialog(d);
    }
    w->RelayoutAll();
    EXPECT_TRUE(map.BackgroundImage().IsEmpty());
    EXPECT_FALSE(popup.BackgroundImage().IsEmpty());  // popups keep their own
}

// Swap animations on a 4 x 4 screen: the old picture's pixels have red x + 4y,
// the new picture's 100 + x + 4y.
class SwapAnimationTest : public MainWindowTest {
protected:
    void SetUp() override {
        Open("4x4");
        // Has to come before the loop below, which writes into both the back buffer and the
        // animation buffer.
        w->SetDoubleBuffer(true);
        w->PushDialog(&d);
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 4; ++x) {
                w->BackBuffer()->Pixels()[y * 4 + x] = Rgba(uint8_t(x + 4 * y), 0, 0);
                w->AnimationBuffer()->Pixels()[y * 4 + x] = Rgba(uint8_t(100 + x + 4 * y), 0, 0);
            }
        }
    }
    // The base class's members are built first, so the log already exists when this dialog takes
    // its reference.
    NotingDialog d{log};
};

// In kind 3 at progress 0 the old picture has moved two columns to the left: row 0 shows its
// pixels 2 and 3, then the new picture's 100 and 101. In kind 8 at 0.25 one column of four has
// come in: 103, then the old 0, 1, 2.
TEST_F(SwapAnimationTest, FramesOfEachKind) {
    struct Case {
        int kind;
        float p;
        // Empty stands for a buffer that was not written at all.
        std::vector<int> reds;
    };
    const Case cases[] = {
        // Kinds 2 to 5 start half way: progress 0 shows half of each picture.
        {2, 0.0f, {102, 103, 0, 1, 106, 107, 4, 5, 110, 111, 8, 9, 114, 115, 12, 13}},
        {3, 0.0f, {2, 3, 100, 101, 6, 7, 104, 105, 10, 11, 108, 109, 14, 15, 112, 113}},
        {4, 0.0f, {8, 9, 10, 11, 12, 13, 14, 15, 100, 101, 102, 103, 104, 105, 106, 107}},
        {5, 0.0f, {108, 109, 110, 111, 112, 113, 114, 115, 0, 1, 2, 3, 4, 5, 6, 7}},
        {2, 1.0f, {100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114, 115}},
        // Kinds 8 and 9 start at the beginning.
        {8, 0.25f, {103, 0, 1, 2, 107, 4, 5, 6, 111, 8, 9, 10, 115, 12, 13, 14}},
        {9, 0.25f, {1, 2, 3, 100, 5, 6, 7, 104, 9, 10, 11, 108, 13, 14, 15, 112}},
        // Zoom in: the new picture at 0.4 of its size (one pixel) in the middle of the old.
        {6, 0.0f, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 100, 11, 12, 13, 14, 15}},
        {6, 1.0f, {100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114, 115}},
        // Zoom out: the old picture shrinks over the new one.
        {7, 1.0f, {100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 0, 111, 112, 113, 114, 115}},
        // Kinds outside 2..9 write nothing.
        {1, 0.5f, {}},
    };
    for (const Case& c : cases) {
        // 0xEE is 238, a value in neither picture (0 to 15 and 100 to 115), so a pixel the
        // animation did not write can be told apart.
        std::memset(const_cast<uint8_t*>(w->DeviceBuffer()), 0xEE, 4 * 4 * 4);
        w->ComposeSwapAnimation(&d, c.kind, c.p);
        std::vector<int> expected = c.reds;
        if (expected.empty()) expected.assign(16, 0xEE);
        EXPECT_EQ(DeviceReds(), expected) << "kind " << c.kind << " p " << c.p;
    }
}

TEST_F(SwapAnimationTest, AnimationFramesAreDimmedAtNight) {
    s->Make(Service::MapManager);
    s->Make(Service::SettingsStore);
    s->a.dayNight = 1;
    s->settings["ScreenDimming"] = "0";
    w->ComposeSwapAnimation(&d, 3, 1.0f);
    // At progress 1 the new picture fills the screen, so the last pixel is its 115, dimmed by
    // half: 115 - 57 = 58.
    EXPECT_EQ(DeviceReds()[15], 115 - (115 >> 1));
}

TEST_F(SwapAnimationTest, DialogStepsItsAnimationToTheEnd) {
    NotingDialog incoming(log, "in");
    incoming.SetBackground(Rgba(77, 0, 0));
    // Starting paints the old dialog into the buffers, over the numbered pixels of the fixture. It
    // has to happen before the incoming dialog is pushed on top.
    ASSERT_TRUE(incoming.StartSwapAnimation(&d, 3, 100));
    // The old picture was painted and converted: the dialog's white background.
    EXPECT_EQ(DeviceReds()[0], 255);
    w->PushDialog(&incoming);
    int frames = 0;
    // The kind falls to 0 when the animation is over. The limit of 100 keeps an animation that
    // never ends from hanging the test.
    while (incoming.SwapAnimationKind() != 0 && frames < 100) {
        clock.Advance(30);
        w->Idle();
        incoming.StepSwapAnimation();
        ++frames;
    }
    EXPECT_GT(frames, 2);
    EXPECT_LT(frames, 10);
    EXPECT_EQ(DeviceReds()[0], 77);
}

// A box growing out of the middle: the old picture stays on the screen
// around it, frame after frame, with no second screen-sized picture kept;
// a box that paints less than the whole screen keeps one.
TEST_F(SwapAnimationTest, AGrowingBoxShowsTheOldPictureAroundIt) {
    struct Case {
        const char* what;
        UiRect box;
        bool animationBuffer;
    };
    const Case cases[] = {
        {"whole screen", {0, 0, 4, 4}, false},
        {"part of it", {0, 1, 4, 3}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        w->EndSwapAnimation();  // the fixture's animation buffer goes
        NotingDialog incoming(log, "in");
        incoming.SetBackground(Rgba(77, 0, 0));
        ASSERT_TRUE(incoming.StartSwapAnimation(&d, 6, 100));
        w->PushDialog(&incoming);
        incoming.SetPos(c.box.x, c.box.y);
        incoming.SetSize(c.box.width, c.box.height);
        bool heldBuffer = false;
        std::vector<std::vector<int>> frames;
        for (int step = 0; incoming.SwapAnimationKind() != 0 && step < 100; ++step) {
            clock.Advance(30);
            w->Idle();
            incoming.StepSwapAnimation();
            // Gathered over all steps, since the buffer may already be released when the animation
            // ends.
            heldBuffer = heldBuffer || w->HoldsAnimationBuffer();
            frames.push_back(DeviceReds());
        }
        EXPECT_EQ(heldBuffer, c.animationBuffer);
        // A fatal check, because frames[2] is read next.
        ASSERT_GE(frames.size(), 4u);
        // The third step composes the first frame (progress 0.31: the box at
        // 0.59 of its size, two pixels square in the middle): the old white
        // picture around the new one.
        const std::vector<int>& first = frames[2];
        EXPECT_EQ(first[0], 255);
        EXPECT_EQ(first[15], 255);
        // Index 10 is pixel (2, 2), inside the small box in the middle; 0 and 15 above are
        // opposite corners of the screen.
        EXPECT_EQ(first[2 * 4 + 2], 77);
        // At the end the new picture holds the box's rectangle.
        EXPECT_EQ(DeviceReds()[3 * 4 + 3], 77);
        // Popped before the dialog is destroyed at the end of this round, so the next case starts
        // with only d on the stack.
        w->PopDialog(&incoming);
    }
}

}  // namespace

namespace {

// One thread posts without pause while this one replaces the window twenty times, so posts meet a
// live window, one being destroyed and none at all.
TEST_F(MainWindowTest, PostingFromAnotherThreadWhileTheWindowGoesAwayIsSafe) {
    std::atomic<bool> stop{false};
    std::thread poster([&] {
        while (!stop) MainWindow::PostToMain(kMsgStorageChange, 0, 0);
    });
    for (int i = 0; i < 20; ++i) {
        // The window is deleted before SetMain clears the pointer, so a post can come between the
        // two. The test relies on the window's own destruction to withdraw it from PostToMain.
        delete w;
        MainWindow::SetMain(nullptr);
        w = new MainWindow("Again");
        // The application and w both follow the new window, since TearDown works on the last one.
        app->mainWindow = w;
        MainWindow::SetMain(w);
    }
    // The last window receives the posts.
    for (int i = 0; i < 5000 && w->PlatformWindow()->PostedCount() == 0; ++i) {
        // Waits until the first post arrives, at most 5000 rounds of a millisecond or more.
        // Nothing calls Idle here, so a queued message stays counted.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Set before the join, which would otherwise never return. The checks up to the join must not
    // leave the test early: destroying a thread that was not joined ends the process.
    stop = true;
    poster.join();
    EXPECT_GT(w->PlatformWindow()->PostedCount(), 0u);
}

}  // namespace
