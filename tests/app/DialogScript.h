// Pen taps and a script of steps for tests that drive the program's own
// dialogs from its main loop: each step waits until the dialog on top is
// ready for it and the taps of the step before have all landed, and a step
// that opens a modal dialog leaves the next steps running inside that
// dialog's loop.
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
#include "dialogs/KeyboardDlg.h"
#include "dialogs/ShowOnMapDlg.h"
#include "platform/clock.h"
#include "tests/app/DemoDeviceRun.h"
#include "ui/Dialog.h"
#include "ui/Label.h"
#include "ui/LabelButton.h"
#include "ui/ListBox.h"
#include "ui/PagedDlg.h"
#include "ui/ScrollBar.h"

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

// A tap on a row of the list; a row below the list's foot is first brought
// up with the scroll bar's down arrow, as a person does (a tap where an
// unshown row would lie lands on whatever is drawn there).
inline void TapListRow(ListBox* list, const UiElement* row) {
    ASSERT_NE(list, nullptr);
    ASSERT_NE(row, nullptr);
    const auto within = [&] {
        const UiPoint r = row->GetAbsolutePos();
        const UiPoint l = list->GetAbsolutePos();
        return row->IsVisible() && r.y >= l.y && r.y + row->Height() <= l.y + list->Height();
    };
    for (int step = 0; step < 50 && !within(); ++step) TapOn(list->GetScrollBar()->DownButton());
    TapOn(row);
}

// The shown element of that name anywhere under e.
inline UiElement* Shown(UiElement* e, const std::string& name) {
    if (!e->IsVisible()) return nullptr;
    if (e->Name() == name) return e;
    for (UiElement* child : e->Children())
        if (UiElement* found = Shown(child, name)) return found;
    return nullptr;
}

// The element of that name anywhere under e, shown or not.
inline UiElement* Named(UiElement* e, const std::string& name) {
    if (e->Name() == name) return e;
    for (UiElement* child : e->Children())
        if (UiElement* found = Named(child, name)) return found;
    return nullptr;
}

// The shown texts under e wider than their label, so that a person reads
// only part of them, each as "page: text".
inline void CutTexts(UiElement* e, const std::string& page, std::vector<std::string>& cut) {
    if (!e->IsVisible()) return;
    if (auto* label = dynamic_cast<Label*>(e); label && !label->Text().empty()) {
        const UiSize text = label->GetSize();
        if (text.width > label->Width()) cut.push_back(page + ": " + label->Text());
    }
    for (UiElement* child : e->Children()) CutTexts(child, page, cut);
}

// Every page of a paged dialog, or the dialog as it is, kept as
// build/app-shots/PREFIX+PAGE[-N].png, its cut texts added to cut; the page
// that was shown is shown again after.
inline void KeepPages(Dialog& d, const std::string& prefix, const std::string& page,
                      std::vector<std::string>& cut) {
    auto* paged = dynamic_cast<PagedDlg*>(&d);
    const int pages = paged ? paged->PageCount() : 1;
    const int shown = paged ? paged->CurrentPage() : 0;
    for (int p = 0; p < pages; ++p) {
        if (paged) paged->SelectPage(p);
        const std::string name = pages > 1 ? page + "-" + std::to_string(p + 1) : page;
        DemoDeviceRun::KeepFrame(d, prefix + name);
        CutTexts(&d, name, cut);
    }
    if (paged) paged->SelectPage(shown);
}

// Every shown text under e, joined by blanks.
inline std::string ShownText(UiElement* e) {
    if (!e->IsVisible()) return {};
    std::string all = e->Text();
    for (UiElement* child : e->Children()) {
        const std::string more = ShownText(child);
        if (!more.empty()) all += (all.empty() ? "" : " ") + more;
    }
    return all;
}

// Steps run in order from the program's loop, each once the top dialog is
// ready for it (enabled and not sliding in or out); a step may open a modal
// dialog, which the next steps answer (each step has a timer of its own, so
// they fire inside the nested loop). Every tap pumps the loop, so a step
// with several taps would let the next step's timer fire between two of
// them: no step runs while the dialog on top is one that a step is still
// acting on, only once that step has returned or a dialog it opened is on
// top. A step that waits longer than the script's patience (a minute
// unless told) fails the test, and so does a dialog that a step opened and
// no step closed, still open a few seconds after the last step; the dialogs
// on top are then closed one after another down to the one the script
// started on, so that the program's loops end.
class Script {
public:
    using Ready = std::function<bool(Dialog*)>;
    using Action = std::function<void(Dialog*)>;
    static constexpr uint32_t kPatienceMs = 60000;
    // Time for the last step's dialog to slide out and close.
    static constexpr uint32_t kClosingMs = 5000;

    explicit Script(uint32_t patienceMs = kPatienceMs) : patienceMs_(patienceMs) {}

    void Add(Ready ready, Action action) {
        steps_.push_back(std::make_unique<Step>(*this, steps_.size(), std::move(ready),
                                                std::move(action)));
    }
    void Start() {
        lastStep_ = GetTickCountMs();
        base_ = MainWindow::Main()->TopDialog();
        for (auto& s : steps_) Application::Current()->timers->Start(s.get(), 20);
        Application::Current()->timers->Start(&watchdog_, 1000);
    }
    ~Script() {
        for (auto& s : steps_) Application::Current()->timers->Stop(s.get());
        Application::Current()->timers->Stop(&watchdog_);
    }
    size_t Done() const { return next_; }
    // How many steps were added.
    size_t Size() const { return steps_.size(); }

private:
    struct Step : TimerClient {
        Step(Script& s, size_t i, Ready r, Action a)
            : script(s), index(i), ready(std::move(r)), action(std::move(a)) {}
        void OnTimer() override {
            if (script.next_ != index || g_penDown || script.abandoned_) return;
            Dialog* top = MainWindow::Main()->TopDialog();
            if (top == nullptr || script.ActingOn(top) || !top->IsEnabled() ||
                top->SwapAnimationKind() != 0 || !ready(top))
                return;
            ++script.next_;
            script.lastStep_ = GetTickCountMs();
            Application::Current()->timers->Stop(this);
            script.acting_.push_back(top);
            action(top);
            script.acting_.pop_back();
        }
        Script& script;
        size_t index;
        Ready ready;
        Action action;
    };
    struct Watchdog : TimerClient {
        explicit Watchdog(Script& s) : script(s) {}
        void OnTimer() override {
            Dialog* top = MainWindow::Main()->TopDialog();
            const bool allRan = script.next_ == script.steps_.size();
            // Once every step has run only a dialog left open above the
            // one the script started on holds the program's loop.
            if (allRan && (top == nullptr || top == script.base_)) return;
            if (!script.abandoned_) {
                const uint32_t waited = GetTickCountMs() - script.lastStep_;
                if (waited < (allRan ? kClosingMs : script.patienceMs_)) return;
                script.abandoned_ = true;
                const std::string name = top ? top->GetLayoutName() : std::string("no dialog");
                if (allRan) {
                    ADD_FAILURE() << "every step has run but " << name << " stayed open";
                } else {
                    ADD_FAILURE() << "step " << script.next_ << " waited in vain on " << name;
                }
            }
            if (top != nullptr && !g_penDown) top->OnWindowClose();
        }
        Script& script;
    };
    bool ActingOn(const Dialog* d) const {
        for (const Dialog* a : acting_)
            if (a == d) return true;
        return false;
    }

    std::vector<std::unique_ptr<Step>> steps_;
    // The dialogs of the steps whose actions are running, outermost first.
    std::vector<const Dialog*> acting_;
    Watchdog watchdog_{*this};
    uint32_t patienceMs_;
    // The dialog on top when the script started, which it leaves open.
    const Dialog* base_ = nullptr;
    size_t next_ = 0;
    uint32_t lastStep_ = 0;
    bool abandoned_ = false;
};

template <typename T>
Script::Ready Is() {
    return [](Dialog* d) { return dynamic_cast<T*>(d) != nullptr; };
}

// The map a place is shown on, once it has been open a second: the map's
// objects are decoded on a thread of their own.
inline Script::Ready MapShownASecond() {
    auto opened = std::make_shared<uint32_t>(0);
    return [opened](Dialog* d) {
        if (dynamic_cast<ShowOnMapDlg*>(d) == nullptr) return false;
        if (*opened == 0) *opened = GetTickCountMs();
        return GetTickCountMs() - *opened > 1000;
    };
}

// One step: on the keyboard, a tap on each key of `keys` (a space on the
// space key), then on OK when `ok` is set.
inline void TypeOnKeys(Script& script, const std::string& keys, bool ok = true) {
    script.Add(Is<KeyboardDlg>(), [keys, ok](Dialog* d) {
        auto* k = static_cast<KeyboardDlg*>(d);
        for (char c : keys) {
            UiElement* key = c == ' ' ? static_cast<UiElement*>(k->SpaceKey())
                                      : k->Key(k->Mode(), std::string(1, c));
            ASSERT_NE(key, nullptr) << c;
            TapOn(key);
        }
        if (ok) TapOn(k->OkButton());
    });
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
