// A headless window for the toolkit's tests: a DialogHost with a dialog
// stack, dialog timers on the current (manual) clock, a queue of posted
// messages, and a frame that the top dialog paints into when the dirty
// rectangle is updated. Runs a dialog's DoModal with one script step per
// main-loop pass (tap, press, move, release, key, clock advance, check) and
// fails the test at a pass limit instead of hanging. Header-only, so that
// only the test programs that include it link the toolkit.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "graphics/Bitmap.h"
#include "graphics/ImageWriters.h"
#include "graphics/UiRect.h"
#include "platform/clock.h"
#include "ui/Dialog.h"
#include "ui/DialogHost.h"
#include "ui/UiElement.h"

class UiHarness : public DialogHost {
public:
    using Step = std::function<void(UiHarness&)>;

    // Makes itself the current host over a white width x height frame.
    UiHarness(int width, int height) : width_(width), height_(height), frame_(width, height) {
        Fill(0xFFFFFFFFu);
        DialogHost::SetCurrent(this);
    }
    ~UiHarness() override {
        if (DialogHost::Current() == this) DialogHost::SetCurrent(nullptr);
    }
    UiHarness(const UiHarness&) = delete;
    UiHarness& operator=(const UiHarness&) = delete;

    // --- Scripts -------------------------------------------------------
    // Queues steps; each main-loop pass runs the next one after the timers
    // and posted messages and before the paint. Steps queued by a running
    // step come before the ones queued earlier, so a step that runs a
    // sub-dialog scripts the sub-dialog first.
    UiHarness& Then(Step step) {
        if (insertAt_.empty()) {
            script_.push_back(std::move(step));
        } else {
            script_.insert(script_.begin() + long(insertAt_.back()++), std::move(step));
        }
        return *this;
    }
    UiHarness& Tap(int x, int y) {
        return Then([x, y](UiHarness& h) {
            h.Down(x, y);
            h.Up(x, y);
        });
    }
    UiHarness& Press(int x, int y) {
        return Then([x, y](UiHarness& h) { h.Down(x, y); });
    }
    UiHarness& Drag(int x, int y) {
        return Then([x, y](UiHarness& h) { h.Move(1, x, y); });
    }
    UiHarness& Hover(int x, int y) {
        return Then([x, y](UiHarness& h) { h.Move(0, x, y); });
    }
    UiHarness& Release(int x, int y) {
        return Then([x, y](UiHarness& h) { h.Up(x, y); });
    }
    UiHarness& Key(uint32_t key) {
        return Then([key](UiHarness& h) {
            if (Dialog* top = h.TopDialog()) top->OnKey(key);
        });
    }
    // Passes without input (the loop sleeps 20 ms in each).
    UiHarness& Wait(int passes) {
        for (int i = 0; i < passes; ++i) Then([](UiHarness&) {});
        return *this;
    }
    // Runs the dialog modally over the script and answers its end code.
    // Past the pass limit the test fails and every dialog closes with end
    // code 4. Runs nest: a step may run a sub-dialog.
    int Run(Dialog& dialog, int passLimit = 1000) {
        const int outer = passLimit_;
        passLimit_ = passes_ + passLimit;
        const int code = dialog.DoModal();
        passLimit_ = outer;
        return code;
    }
    // Runs the dialog over the script and closes it as the window's close
    // does (end code 4) two passes after the script ran out; steps still
    // queued run afterwards. Answers the end code.
    int RunThenClose(Dialog& dialog) {
        Wait(2).Then([&dialog](UiHarness&) { dialog.OnWindowClose(); });
        const int code = Run(dialog);
        while (PendingSteps() > 0) Idle();
        return code;
    }
    size_t PendingSteps() const { return script_.size(); }
    int Passes() const { return passes_; }

    // --- Input, straight to the top dialog (screen coordinates) ---------
    int Down(int x, int y, int button = 1) {
        Dialog* top = TopDialog();
        return top ? top->DispatchPointerDown(button, x, y) : 0;
    }
    int Up(int x, int y, int button = 1) {
        Dialog* top = TopDialog();
        return top ? top->DispatchPointerUp(button, x, y) : 0;
    }
    int Move(int button, int x, int y) {
        Dialog* top = TopDialog();
        return top ? top->DispatchPointerMove(button, x, y) : 0;
    }

    // --- The frame -----------------------------------------------------
    uint32_t Pixel(int x, int y) const { return frame_.Pixels()[size_t(y) * size_t(width_) + x]; }
    const Bitmap& Frame() const { return frame_; }
    void Fill(uint32_t pixel) {
        std::fill(frame_.Pixels(), frame_.Pixels() + width_ * height_, pixel);
    }
    // How often the dialog was painted into the frame.
    int PaintCount(const Dialog* dialog) const {
        auto it = paints_.find(dialog);
        return it == paints_.end() ? 0 : it->second;
    }
    // Writes the frame as PNG (a scene to look at when a test fails).
    void SaveScene(const std::string& path) const { SaveScreenshot(frame_, path, "scene"); }

    // The element reached from root by names separated by '/', each looked up
    // in the name table of the one before; none when a step is missing.
    static UiElement* Find(UiElement* root, const std::string& path) {
        std::istringstream in(path);
        std::string name;
        UiElement* e = root;
        while (e && std::getline(in, name, '/')) e = e->FindChild(name);
        return e;
    }

    // --- Swap animations ----------------------------------------------
    // Off unless asked for; when on, animations run and each frame is noted
    // (its kind and progress) instead of drawn.
    struct SwapFrame {
        int kind;
        float progress;
    };
    void SetDoubleBuffered(bool on) { doubleBuffered_ = on; }
    const std::vector<SwapFrame>& SwapFrames() const { return swapFrames_; }
    void ClearSwapFrames() { swapFrames_.clear(); }

    // --- What the window recorded --------------------------------------
    bool Captured() const { return captured_; }
    bool HasTimer(const UiElement* e) const { return timers_.count(e) != 0; }
    size_t PostedCount() const { return posted_.size(); }
    int RelayoutCount() const { return relayouts_; }
    size_t DialogCount() const { return stack_.size(); }

    // --- DialogHost ----------------------------------------------------
    void PushDialog(Dialog* dialog) override {
        if (!dialog) return;
        stack_.push_back(dialog);
        dialog->Detach(false);
        dialog->SetSize(width_, height_);
        dialog->OnCreate();
        dialog->BindLayout();
    }
    void PopDialog(Dialog* dialog) override {
        Dialog* before = TopDialog();
        std::erase(stack_, dialog);
        Dialog* top = TopDialog();
        if (top && top != before && top->RedrawEnabled()) top->InvalidateSelf();
    }
    void RemoveDialog(Dialog* dialog) override { std::erase(stack_, dialog); }
    Dialog* TopDialog() const override { return stack_.empty() ? nullptr : stack_.back(); }
    void SetDialogTimer(int periodMs, UiElement* element, int = 0) override {
        if (!element || periodMs <= 0) return;
        timers_[element] = {uint32_t(periodMs), platform::CurrentClock().TickMs() + periodMs};
    }
    void KillDialogTimer(UiElement* element) override { timers_.erase(element); }
    void DropPostedMessages(UiElement* element) override {
        std::erase_if(posted_, [element](const auto& p) { return p.first == element; });
    }
    void SetCapture(bool on) override { captured_ = on; }
    bool PostToElement(UiElement* target, int code) override {
        if (code < 1 || code > 100) return false;
        posted_.emplace_back(target, code);
        return true;
    }
    void RelayoutAllDialogs() override {
        ++relayouts_;
        for (Dialog* d : std::vector<Dialog*>(stack_)) d->BindLayout();
    }
    void InvalidateTop(const UiRect& rect) override {
        Dialog* top = TopDialog();
        if (top && top->RedrawEnabled() && top->IsAttached()) Invalidate(rect);
    }
    void Invalidate(const UiRect& rect) override {
        dirty_ = UiRect::Union(dirty_, UiRect::Intersect(rect, {0, 0, width_, height_}));
    }
    void Update() override {
        Dialog* top = TopDialog();
        if (dirty_.IsEmpty() || !top || !top->RedrawEnabled()) return;
        const UiRect r = dirty_;
        dirty_ = {0, 0, 0, 0};
        top->PaintTo(frame_, r);
        ++paints_[top];
    }
    // One main-loop pass: due timers of the top dialog's elements, posted
    // messages (at most 20), the next script step, then the paint.
    void Idle() override {
        ++passes_;
        if (passes_ > passLimit_) {
            ADD_FAILURE() << "the modal loop ran past its pass limit";
            for (Dialog* d : stack_) d->OnWindowClose();
            return;
        }
        if (ProgramEndRequested()) {
            for (Dialog* d : stack_) d->OnWindowClose();
        }
        RunTimers();
        for (int i = 0; i < 20 && !posted_.empty(); ++i) {
            auto [target, code] = posted_.front();
            posted_.pop_front();
            target->OnPostedMessage(code);
        }
        if (!script_.empty()) {
            Step step = std::move(script_.front());
            script_.pop_front();
            for (size_t& at : insertAt_) at -= at > 0 ? 1 : 0;
            insertAt_.push_back(0);
            step(*this);
            insertAt_.pop_back();
        }
        Update();
    }
    bool IsDoubleBuffered() const override { return doubleBuffered_; }
    void SnapshotForAnimation(Dialog*, int) override {}
    void RenderToAnimationBuffer(Dialog*) override {}
    void ComposeSwapAnimation(Dialog*, int kind, float progress) override {
        swapFrames_.push_back({kind, progress});
    }
    uint32_t FrameDelta() const override { return 20; }
    int Width() const override { return width_; }
    int Height() const override { return height_; }

private:
    struct Timer {
        uint32_t period;
        uint32_t due;
    };

    // A covered dialog's timers keep their period but deliver nothing.
    void RunTimers() {
        const uint32_t now = platform::CurrentClock().TickMs();
        std::vector<UiElement*> due;
        for (auto& [element, t] : timers_) {
            if (int32_t(now - t.due) < 0) continue;
            while (int32_t(now - t.due) >= 0) t.due += t.period;
            due.push_back(const_cast<UiElement*>(element));
        }
        for (UiElement* e : due) {
            Dialog* top = TopDialog();
            if (timers_.count(e) && top && (e == top || e->GetHost() == top)) e->OnTimer();
        }
    }

    int width_;
    int height_;
    Bitmap frame_;
    std::vector<Dialog*> stack_;
    std::map<const UiElement*, Timer> timers_;
    std::deque<std::pair<UiElement*, int>> posted_;
    std::deque<Step> script_;
    // Where each running step (innermost last) inserts the steps it queues.
    std::vector<size_t> insertAt_;
    std::map<const Dialog*, int> paints_;
    UiRect dirty_{0, 0, 0, 0};
    bool captured_ = false;
    bool doubleBuffered_ = false;
    std::vector<SwapFrame> swapFrames_;
    int passes_ = 0;
    int passLimit_ = 1000;
    int relayouts_ = 0;
};

// The codes a control reports to its listener, in order, blank-separated.
struct CodeLog : ControlListener {
    void OnControlEvent(UiElement*, int code) override {
        codes += (codes.empty() ? "" : " ") + std::to_string(code);
    }
    std::string codes;
};

// The pen pressed and lifted at the middle of the element.
inline void TapOn(UiHarness& h, const UiElement* e) {
    ASSERT_NE(e, nullptr);
    const UiPoint p = e->GetAbsolutePos();
    h.Down(p.x + e->Width() / 2, p.y + e->Height() / 2);
    h.Up(p.x + e->Width() / 2, p.y + e->Height() / 2);
}

// A test over a manual clock at tick 1000 and a 40 x 30 headless window,
// with a log for the events it notes.
class UiHarnessTest : public ::testing::Test {
protected:
    platform::ManualClock clock{1000};
    platform::ScopedClock scoped{clock};
    UiHarness ui{40, 30};
    std::vector<std::string> log;
};
