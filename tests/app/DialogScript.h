// Pen taps and a script of steps for tests that drive the program's own
// dialogs from its main loop: each step waits until the dialog on top is
// ready for it, and a step that opens a modal dialog leaves the next steps
// running inside that dialog's loop.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/Application.h"
#include "app/MainWindow.h"
#include "base/TimerQueue.h"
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
// ready for it; a step may open a modal dialog, which the next steps answer
// (each step has a timer of its own, so they fire inside the nested loop).
class Script {
public:
    using Ready = std::function<bool(Dialog*)>;
    using Action = std::function<void(Dialog*)>;

    void Add(Ready ready, Action action) {
        steps_.push_back(std::make_unique<Step>(*this, steps_.size(), std::move(ready),
                                                std::move(action)));
    }
    void Start() {
        for (auto& s : steps_) Application::Current()->timers->Start(s.get(), 20);
    }
    ~Script() {
        for (auto& s : steps_) Application::Current()->timers->Stop(s.get());
    }
    size_t Done() const { return next_; }

private:
    struct Step : TimerClient {
        Step(Script& s, size_t i, Ready r, Action a)
            : script(s), index(i), ready(std::move(r)), action(std::move(a)) {}
        void OnTimer() override {
            if (script.next_ != index || g_penDown) return;
            Dialog* top = MainWindow::Main()->TopDialog();
            if (top == nullptr || !top->IsEnabled() || !ready(top)) return;
            ++script.next_;
            Application::Current()->timers->Stop(this);
            action(top);
        }
        Script& script;
        size_t index;
        Ready ready;
        Action action;
    };
    std::vector<std::unique_ptr<Step>> steps_;
    size_t next_ = 0;
};

template <typename T>
Script::Ready Is() {
    return [](Dialog* d) { return dynamic_cast<T*>(d) != nullptr; };
}

}  // namespace dialog_script
