#include "app/MainWindow.h"

#include <mutex>
#include <string>

#include "app/Application.h"
#include "base/DynLib.h"
#include "platform/clock.h"
#include "platform/termination.h"
#include "ui/Dialog.h"

namespace {
MainWindow* g_main = nullptr;
// Guards g_main against other threads posting while it changes.
std::mutex g_mainLock;
}  // namespace

void SetFullScreen(platform::Window* window) {
    DynLib shell("aygshell.dll");
    using FullScreenFn = int (*)(void*, uint32_t);
    if (auto fn = shell.GetProcAs<FullScreenFn>("SHFullScreen")) fn(window, 42);
}

MainWindow* MainWindow::Main() { return g_main; }

void MainWindow::SetMain(MainWindow* window) {
    std::lock_guard<std::mutex> guard(g_mainLock);
    g_main = window;
    DialogHost::SetCurrent(window);
}

void MainWindow::PostToMain(uint32_t message, uintptr_t wparam, intptr_t lparam) {
    std::lock_guard<std::mutex> guard(g_mainLock);
    if (g_main) g_main->PostMsg(message, wparam, lparam);
}

MainWindow::MainWindow(const std::string& name)
    : MainWindowBase(Application::Current() ? Application::Current()->timers : nullptr) {
    Application* app = Application::Current();
    const bool visible = !(app && app->IsSilent());
    window_ = platform::Window::Create(
        name, visible, [this](uint32_t m, uintptr_t w, intptr_t l) { return WindowProc(m, w, l); });
}

MainWindow::~MainWindow() {
    {
        std::lock_guard<std::mutex> guard(g_mainLock);
        if (g_main == this) g_main = nullptr;
        if (DialogHost::Current() == this) DialogHost::SetCurrent(nullptr);
    }
    window_.reset();
}

void MainWindow::SetCapture(bool on) {
    if (handle_) handle_->SetCapture(on);
}

bool MainWindow::IsForeground() { return handle_ && handle_->IsForeground(); }

void MainWindow::Show() {
    if (handle_) handle_->Show(true);
}

void MainWindow::SendBehindDesktop() {
    // The host has no desktop window to go behind; the window stays where it is.
}

void MainWindow::Invalidate(const UiRect& rect) {
    if (handle_) handle_->Invalidate({rect.x, rect.y, rect.width, rect.height});
}

void MainWindow::Update() {
    if (handle_) handle_->Update();
}

void MainWindow::UpdateAgain() { Update(); }

void MainWindow::PostMsg(uint32_t message, uintptr_t wparam, intptr_t lparam) {
    if (handle_) handle_->Post(message, wparam, lparam);
}

bool MainWindow::PostCallback(UiElement* target, int code) {
    if (code < 1 || code > 100) return false;
    PostMsg(kMsgPostedCallback, reinterpret_cast<uintptr_t>(target), code);
    return true;
}

void MainWindow::DropPostedMessages(UiElement* target) {
    if (!handle_) return;
    const uintptr_t t = reinterpret_cast<uintptr_t>(target);
    handle_->DropPosted([t](const platform::Message& m) {
        return m.message == kMsgPostedCallback && m.wparam == t;
    });
}

void MainWindow::PumpMessages() {
    if (!handle_) return;
    platform::Message m;
    for (int i = 0; i < kMessagesPerIdle && handle_->PeekMessage(m); ++i) handle_->Dispatch(m);
}

uint8_t* MainWindow::ScreenImage(int width, int height) {
    // Only an image of the size the dialogs are laid out for.
    if (!handle_ || handle_->Width() != width || handle_->Height() != height) return nullptr;
    return handle_->Image();
}

void MainWindow::Present(const UiRect& rect) {
    // Only inside a paint, and only a 32-bit image is what the screen takes.
    if (!handle_ || !handle_->Painting() || deviceDepth_ != 32) return;
    const platform::WinRect r{rect.x, rect.y, rect.width, rect.height};
    if (DrawsIntoScreenImage()) {
        handle_->PresentImage(r);
    } else if (const uint8_t* pixels = DeviceBuffer()) {
        handle_->Present(pixels, DeviceStrideBytes(), r);
    }
}

void MainWindow::Idle() {
    ++idleSteps_;
    Application* app = Application::Current();
    // An interrupt, a SIGTERM or a request to end the program ends every
    // open dialog, top first; a dialog opened later ends at its first step.
    if (platform::TerminationRequested() || ProgramEndRequested()) CloseAllDialogs();
    DispatchTimers();
    PumpMessages();
    if (app && app->Services().Exists(Service::RemoteServer)) app->Services().PollRemoteServer();
    TickFrameClock();
    if (IsForeground()) {
        if (app) app->Tick();
        return;
    }
    // In the background the loop slows down, unless a remote client is served.
    if (app && app->Services().Exists(Service::RemoteServer) &&
        app->Services().RemoteServerBusy()) {
        return;
    }
    // Until the next input at most: a window that comes to the front (the
    // focus often arrives a moment after a new window shows) goes on at once
    // rather than after a whole pass of sleep.
    if (handle_) {
        handle_->WaitForInput(kBackgroundPassMs);
    } else {
        platform::CurrentClock().Sleep(kBackgroundPassMs);
    }
}

void MainWindow::WaitForWork() {
    Application* app = Application::Current();
    platform::Clock& clock = platform::CurrentClock();
    ++workWaits_;
    // A clock that a test moves by hand moves only by the loop's own
    // waits, and nothing real is waited for: the loop goes on a pass at a
    // time.
    if (&clock != &platform::SystemClock()) {
        clock.Sleep(kPassMs);
        return;
    }
    // Nothing bounds the wait but what is to come: every other thread's
    // news arrives as a post, which ends it.
    int64_t limit = -1;
    if (app && app->Services().Exists(Service::RemoteServer) && app->Services().RemoteServerBusy()) {
        // A client's next request arrives on its connection without a post.
        limit = kPassMs;
    }
    if (timerQueue_) {
        const int64_t due = timerQueue_->MsUntilNextDue(clock.TickMs());
        if (due >= 0 && (limit < 0 || due < limit)) limit = due;
    }
    if (limit == 0) return;
    const uint32_t ms = limit < 0 ? UINT32_MAX : uint32_t(limit);
    if (handle_) {
        handle_->WaitForInput(ms);
    } else {
        clock.Sleep(limit < 0 ? kPassMs : ms);
    }
}

void MainWindow::CloseAllDialogs() {
    for (auto it = stack_.rbegin(); it != stack_.rend(); ++it) {
        (*it)->SetEndCode(Dialog::kEndWindowClosed);
        (*it)->Close();
    }
}

// The window's close button ends the program whatever box is open, as an
// interrupt does. Ending only the top dialog would end a box alone and
// leave the screen under it stopped, waiting for a close that never comes.
void MainWindow::OnClose() {
    if (TopDialog() == nullptr) return;
    RequestProgramEnd();
    CloseAllDialogs();
}

void MainWindow::OnOutsideUpdaterSignal(int value) {
    Application* app = Application::Current();
    if (!app) return;
    AppServices& s = app->Services();
    const std::string access = s.GetSetting(setting::kPOIOnlineAccess);
    if (access == "1") {
        s.SetSetting(setting::kPOITimestamp, std::to_string(value));
        s.SetSetting(setting::kPOINewAvailable, "1");
        s.NotifyKeyChanged(setting::kPOINewAvailable);
    } else if (access == "2") {
        if (app->timers) app->timers->Stop(s.DataUpdaterTimer());
        s.DataUpdaterShutdown();
        s.MergeCsvFile("gddkia.csv");
    }
}

intptr_t MainWindow::WindowProc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
    using namespace platform;
    Dialog* top = TopDialog();
    switch (message) {
        case WM_CREATE:
            handle_ = reinterpret_cast<Window*>(lparam);
            return 0;
        case WM_DESTROY:
            return 0;
        case WM_SIZE:
            OnSize(LowWord(lparam), HighWord(lparam));
            return 0;
        case WM_ACTIVATE:
            if (LowWord(intptr_t(wparam)) == 0) return 0;
            SetFullScreen(handle_);
            if (behindDesktop_) {
                behindDesktop_ = false;
                int w = 0, h = 0;
                GetScreenSize(w, h);
                if (w != width_ || h != height_) {
                    OnSize(w, h);
                    Invalidate({0, 0, width_, height_});
                }
            }
            return 0;
        case WM_ENABLE:
            if (top) top->SetEnabled(wparam == 1);
            return 0;
        case WM_PAINT: {
            WinRect r = handle_->BeginPaint();
            Compose({r.x, r.y, r.width, r.height});
            handle_->EndPaint();
            return 0;
        }
        case WM_CLOSE:
            OnClose();
            return 0;
        case WM_ERASEBKGND:
            return 1;
        case WM_KEYDOWN:
            if (top) {
                uint32_t key = VirtualKeyToChar(wparam);
                if (key == 0) key = uint32_t(wparam);
                if (Application* app = Application::Current()) app->Services().HandleKey(key, top);
            }
            return 0;
        case WM_MOUSEMOVE:
            if (top) {
                int button = (wparam & MK_LBUTTON)   ? 1
                             : (wparam & MK_RBUTTON) ? 2
                             : (wparam & MK_MBUTTON) ? 3
                                                     : 0;
                top->DispatchPointerMove(button, SignedLowWord(lparam), SignedHighWord(lparam));
            }
            return 0;
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:
            if (top) {
                int button = message == WM_LBUTTONDOWN ? 1 : message == WM_RBUTTONDOWN ? 2 : 3;
                int x = SignedLowWord(lparam), y = SignedHighWord(lparam);
                // A tap at (v, v) with v >= 10000 is a signal from the speed-camera
                // data downloader, never a tap.
                if (x == y && x >= 10000) {
                    OnOutsideUpdaterSignal(x);
                } else {
                    top->DispatchPointerDown(button, x, y);
                }
            }
            return 0;
        case WM_LBUTTONUP:
        case WM_RBUTTONUP:
        case WM_MBUTTONUP:
            if (top) {
                int button = message == WM_LBUTTONUP ? 1 : message == WM_RBUTTONUP ? 2 : 3;
                top->DispatchPointerUp(button, SignedLowWord(lparam), SignedHighWord(lparam));
            }
            return 0;
        case kMsgPostedCallback:
            if (wparam != 0) reinterpret_cast<UiElement*>(wparam)->OnPostedMessage(int(lparam));
            return 0;
        case kMsgRemoteArrival:
            // The step after this message accepts the client.
            return 0;
        case kMsgStorageChange:
            if (Application* app = Application::Current()) app->OnStorageChange(lparam == 1);
            return 0;
        default:
            return 0;
    }
}
