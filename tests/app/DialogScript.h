// Pen taps and a script of steps for tests that drive the program's own
// dialogs from its main loop: each step waits until the dialog on top is
// ready for it, and a step that opens a modal dialog leaves the next steps
// running inside that dialog's loop.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/Application.h"
#include "app/MainWindow.h"
#include "base/TimerQueue.h"
#include "platform/clock.h"
#include "tests/app/DemoDeviceRun.h"
#include "ui/Dialog.h"

namespace dialog_script {

// While the pen is down no script step runs.
inline bool g_penDown = false;

// A pen tap at a screen point through the top dialog: down, a main-loop
// step, up.
inline void TapAt(int x, int y) {
    Dialog* top = MainWindow::Main()->TopDialog();
    ASSERT_NE(top, nullptr);
    top->DispatchPointerDown(1, x, y);
    g_penDown = true;
    DemoDeviceRun::Pump(1);
    g_penDown = false;
    top = MainWindow::Main()->TopDialog();
    top->DispatchPointerUp(1, x, y);
    DemoDeviceRun::Pump(2);
}

inline void TapOn(const UiElement* e) {
    ASSERT_NE(e, nullptr);
    const UiPoint at = e->GetAbsolutePos();
    TapAt(at.x + e->Width() / 2, at.y + e->Height() / 2);
}

// The shown element of that name anywhere under e.
inline UiElement* Shown(UiElement* e, const std::string& name) {
    if (!e->IsVisible()) return nullptr;
    if (e->Name() == name) return e;
    for (UiElement* child : e->Children())
        if (UiElement* found = Shown(child, name)) return found;
    return nullptr;
}

// Steps run in order from the program's loop, each once the top dialog is
// ready for it (enabled and not sliding in or out); a step may open a modal
// dialog, which the next steps answer (each step has a timer of its own, so
// they fire inside the nested loop). A step that waits a minute fails the
// test, and the dialogs on top are then closed one after another, so that
// the program's loops end.
class Script {
public:
    using Ready = std::function<bool(Dialog*)>;
    using Action = std::function<void(Dialog*)>;
    static constexpr uint32_t kPatienceMs = 60000;

    void Add(Ready ready, Action action) {
        steps_.push_back(std::make_unique<Step>(*this, steps_.size(), std::move(ready),
                                                std::move(action)));
    }
    void Start() {
        lastStep_ = GetTickCountMs();
        for (auto& s : steps_) Application::Current()->timers->Start(s.get(), 20);
        Application::Current()->timers->Start(&watchdog_, 1000);
    }
    ~Script() {
        for (auto& s : steps_) Application::Current()->timers->Stop(s.get());
        Application::Current()->timers->Stop(&watchdog_);
    }
    size_t Done() const { return next_; }

private:
    struct Step : TimerClient {
        Step(Script& s, size_t i, Ready r, Action a)
            : script(s), index(i), ready(std::move(r)), action(std::move(a)) {}
        void OnTimer() override {
            if (script.next_ != index || g_penDown || script.abandoned_) return;
            Dialog* top = MainWindow::Main()->TopDialog();
            if (top == nullptr || !top->IsEnabled() || top->SwapAnimationKind() != 0 ||
                !ready(top))
                return;
            ++script.next_;
            script.lastStep_ = GetTickCountMs();
            Application::Current()->timers->Stop(this);
            action(top);
        }
        Script& script;
        size_t index;
        Ready ready;
        Action action;
    };
    struct Watchdog : TimerClient {
        explicit Watchdog(Script& s) : script(s) {}
        void OnTimer() override {
            if (script.next_ == script.steps_.size()) return;
            Dialog* top = MainWindow::Main()->TopDialog();
            if (!script.abandoned_) {
                if (GetTickCountMs() - script.lastStep_ < kPatienceMs) return;
                script.abandoned_ = true;
                ADD_FAILURE() << "step " << script.next_ << " waited in vain on "
                              << (top ? top->GetLayoutName() : std::string("no dialog"));
            }
            if (top != nullptr && !g_penDown) top->OnWindowClose();
        }
        Script& script;
    };
    std::vector<std::unique_ptr<Step>> steps_;
    Watchdog watchdog_{*this};
    size_t next_ = 0;
    uint32_t lastStep_ = 0;
    bool abandoned_ = false;
};

template <typename T>
Script::Ready Is() {
    return [](Dialog* d) { return dynamic_cast<T*>(d) != nullptr; };
}

// Two steps: turns the paged dialog T to its next page, then acts once the
// page has slid in (half a second).
template <typename T>
void OnNextPage(Script& script, Script::Action action) {
    auto turned = std::make_shared<uint32_t>(0);
    script.Add(Is<T>(), [turned](Dialog* d) {
        *turned = GetTickCountMs();
        TapOn(d->FindChild("PageNext"));
    });
    script.Add(
        [turned](Dialog* d) {
            return dynamic_cast<T*>(d) != nullptr && *turned != 0 &&
                   GetTickCountMs() - *turned > 500;
        },
        std::move(action));
}

}  // namespace dialog_script
