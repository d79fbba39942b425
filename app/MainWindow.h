#pragma once
// The program's one window: the compositor of the dialog stack, the window
// procedure that routes input to the top dialog, and one step of the main
// loop (Idle), which every modal dialog loop calls.

#include <memory>
#include <string>

#include "app/MainWindowBase.h"
#include "platform/window.h"

// Posted messages: a UiElement's posted-message slot (wparam the element,
// lparam a code 1..100), and the storage change (lparam 1 removed, 0 back).
constexpr uint32_t kMsgPostedCallback = platform::WM_USER + 1;
constexpr uint32_t kMsgStorageChange = platform::WM_USER + 2;
// Only wakes the loop: a remote-control client waits to be accepted.
constexpr uint32_t kMsgRemoteArrival = platform::WM_USER + 3;

// Hides the task bar, the input-panel button and the Start icon through the
// shell library's full-screen call; nothing when the library or the call is
// missing (as on every host).
void SetFullScreen(platform::Window* window);

class MainWindow : public MainWindowBase {
public:
    // Creates the window of the screen size, hidden in silent mode.
    explicit MainWindow(const std::string& name);
    ~MainWindow() override;

    // The main window that dialogs and timers use (UI thread).
    static MainWindow* Main();
    static void SetMain(MainWindow* window);
    // Posts to the main window from any thread; dropped when there is none.
    // Safe against the window going away at the same time.
    static void PostToMain(uint32_t message, uintptr_t wparam, intptr_t lparam);

    void SetCapture(bool on) override;
    bool IsForeground() override;
    void Show() override;
    void SendBehindDesktop() override;
    void Invalidate(const UiRect& rect) override;
    void Update() override;
    void UpdateAgain() override;
    void PostMsg(uint32_t message, uintptr_t wparam, intptr_t lparam) override;
    void PumpMessages() override;
    void Present(const UiRect& rect) override;

    // One step of the main loop.
    void Idle() override;
    // Between two steps: blocks until input, a post (a worker's news, a
    // remote client arriving, a termination request), a part of the window
    // to paint or the next timer; a remote client being served is polled
    // at the pace of a pass.
    void WaitForWork() override;
    // How many main-loop steps have run, and how many waits between them
    // ended, since the window opened.
    uint64_t IdleSteps() const { return idleSteps_; }
    uint64_t WorkWaits() const { return workWaits_; }
    // Posts message 1025 for codes 1..100; false for other codes.
    bool PostCallback(UiElement* target, int code);
    // Drops the messages still posted to an element that goes away.
    void DropPostedMessages(UiElement* target) override;
    bool PostToElement(UiElement* target, int code) override {
        return PostCallback(target, code);
    }

    intptr_t WindowProc(uint32_t message, uintptr_t wparam, intptr_t lparam);
    // The window was closed: the program ends (RequestProgramEnd).
    void OnClose();
    // Ends every dialog on the stack with the window-closed code.
    void CloseAllDialogs();

    platform::Window* PlatformWindow() { return window_.get(); }

    // At most this many window messages per main-loop step.
    static constexpr int kMessagesPerIdle = 20;
    // A pass of the main loop while the window is in the background.
    static constexpr uint32_t kBackgroundPassMs = 500;

protected:
    uint8_t* ScreenImage(int width, int height) override;

private:
    void OnOutsideUpdaterSignal(int value);

    std::unique_ptr<platform::Window> window_;
    platform::Window* handle_ = nullptr;
    uint64_t idleSteps_ = 0;
    uint64_t workWaits_ = 0;
};
