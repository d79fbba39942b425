#include "ui/Dialog.h"

#include <algorithm>
#include <utility>

#include "base/SettingsKeys.h"
#include "base/SettingsStore.h"
#include "graphics/PixelFill.h"
#include "platform/clock.h"
#include "platform/window.h"
#include "ui/DialogHost.h"
#include "ui/SkinManager.h"
#include "ui/ViewBox.h"

Dialog::Dialog(std::string layoutName, bool hasViewBox)
    : UiElement(layoutName), layoutName_(std::move(layoutName)) {
    if (DialogHost* w = DialogHost::Current()) parent_ = w->TopDialog();
    Detach(false);
    if (hasViewBox) {
        auto* box = new ::ViewBox(std::string());
        box->SetVisible(true);
        AddChild(box);
        viewBox_ = box;
    }
    SetVisible(true);
}

Dialog::~Dialog() {
    ReleaseCapture();
    if (DialogHost* w = DialogHost::Current()) w->RemoveDialog(this);
}

void Dialog::Push(Dialog* dialog) {
    DialogHost* w = DialogHost::Current();
    if (!w) return;
    if (Dialog* top = w->TopDialog()) top->ReleaseCapture();
    w->PushDialog(dialog);
}

int Dialog::DoModal() {
    running_ = true;
    Push(this);
    DialogHost* w = DialogHost::Current();
    if (!w) {
        running_ = false;
        return endCode_;
    }
    // Every loop runs one pass, so a dialog closed while it was being
    // created still takes its messages once. A pass that closed the dialog
    // does not sleep: the screen below would show 20 ms late for nothing.
    platform::Clock& clock = platform::CurrentClock();
    do {
        const uint32_t passStart = clock.TickMs();
        w->Idle();
        if (!running_) break;
        if (swapKind_ != 0) {
            StepSwapAnimation();
            // Each step composes and presents the whole screen, and the
            // display shows one picture a frame: a step sooner than the next
            // frame would be drawn and sent for nothing (at 2 ms a pass, some
            // 150 whole-screen pictures for a 300 ms swap).
            const uint32_t frameMs =
                1000u / static_cast<uint32_t>(std::max(1, platform::DisplayRefreshHz()));
            const uint32_t spentMs = clock.TickMs() - passStart;
            if (spentMs < frameMs) clock.Sleep(frameMs - spentMs);
        } else {
            w->WaitForWork();
        }
    } while (running_);
    CloseModal();
    return endCode_;
}

void Dialog::CloseModal() {
    running_ = false;
    OnClose();
    ReleaseCapture();
    DialogHost* w = DialogHost::Current();
    if (!w) {
        timerTargets_.clear();
        return;
    }
    for (UiElement* target : timerTargets_) w->KillDialogTimer(target);
    timerTargets_.clear();
    w->PopDialog(this);
    if (endCode_ == kEndBackToMap || endCode_ == kEndWindowClosed) {
        if (Dialog* top = w->TopDialog()) top->redraw_ = false;
    }
}

void Dialog::OnWindowClose() {
    SetEndCode(kEndWindowClosed);
    Close();
}

void Dialog::BindLayout() {
    Detach(true);
    // The screen background of the skin (or the user's own picture in its
    // place), taken again after each binding, since the skin or the size
    // may have changed, at the first paint that shows it: a dialog whose
    // face is covered whole (the map screen under its map) keeps no
    // screen-sized picture. Popups keep what they set themselves.
    if (skinBackground_) {
        BitmapHandle none;
        SetBackgroundImage(none);
        skinBackgroundTaken_ = false;
    }
    layout_.SetName(layoutName_);
    const bool found = layout_.Resolve();
    if (found && viewBox_) viewBox_->ApplyLayout(layout_.Node());
    UpdateBars();
    Attach(true);
    Relayout(true);
    // Only the first binding opens the dialog; later ones (a skin or
    // language change) must not replay the animation of every dialog.
    if (found && !opened_) {
        opened_ = true;
        AnimateOpen();
    }
}

UiRect Dialog::GetAnimationRect(int) { return Rect(); }

void Dialog::OnKey(uint32_t) {}

void Dialog::OnBack() {
    SetEndCode(kEndBack);
    Close();
}

void Dialog::OnBackBack() {
    SetEndCode(kEndBackToMap);
    Close();
}

void Dialog::OnOk() {
    SetEndCode(kEndOk);
    Close();
}

namespace {

// The capture element's handler in its own coordinates, then the dialog's.
template <typename Handler>
int Dispatch(Dialog* d, UiElement* capture, int button, int x, int y, Handler handler,
             int (UiElement::*route)(int, int, int)) {
    if (capture) {
        const UiPoint at = capture->GetAbsolutePos();
        if (handler(capture, button, x - at.x, y - at.y)) return 1;
        return handler(d, button, x, y);
    }
    if (!d->IsEnabled() || !d->IsVisible() || !UiRect::Contains(d->Rect(), {x, y})) return 0;
    return (d->*route)(button, x, y);
}

}  // namespace

int Dialog::DispatchPointerUp(int button, int x, int y) {
    return Dispatch(
        this, capture_, button, x, y,
        [](UiElement* e, int b, int px, int py) { return e->OnPointerUp(b, px, py); },
        &UiElement::RoutePointerUp);
}

int Dialog::DispatchPointerDown(int button, int x, int y) {
    return Dispatch(
        this, capture_, button, x, y,
        [](UiElement* e, int b, int px, int py) { return e->OnPointerDown(b, px, py); },
        &UiElement::RoutePointerDown);
}

int Dialog::DispatchPointerMove(int button, int x, int y) {
    return Dispatch(
        this, capture_, button, x, y,
        [](UiElement* e, int b, int px, int py) { return e->OnPointerMove(b, px, py); },
        &UiElement::RoutePointerMove);
}

void Dialog::PaintTo(Bitmap& target, const UiRect& clip) {
    if (Dialog* opener = Opener(); overlay_ && opener) {
        opener->PaintTo(target, clip);
    } else {
        const UiRect area = UiRect::Intersect(UiRect::Intersect(clip, Rect()),
                                              {0, 0, target.width, target.FrameHeight()});
        uint32_t* pixels = target.Pixels();
        if (pixels && !area.IsEmpty()) {
            for (int y = area.y; y < area.y + area.height; ++y) {
                uint32_t* row = pixels + size_t(y) * size_t(target.width);
                FillPixels(row + area.x, area.width, background_);
            }
        }
    }
    // Under an element that paints the whole clip, or a face of the dialog's
    // own that does, the picture would not show.
    const bool covered = PaintsOpaquely() || CoversOpaquely(clip);
    if (skinBackground_ && !skinBackgroundTaken_ && !covered) {
        skinBackgroundTaken_ = true;
        BitmapHandle image;
        if (SkinManager* skin = SkinManager::Current()) {
            skin->GetImage(image, SkinManager::kBackgroundImageId);
        }
        // Taken without a repaint: this paint shows it.
        backgroundImage_.Release();
        backgroundImage_.Assign(image);
        image.Release();
    }
    if (!backgroundImage_.IsEmpty() && !covered) {
        // Tiles line up with the screen origin wherever the clip starts.
        UiPoint offset{clip.x, clip.y};
        UiRect dest = clip;
        target.BlitWrapped(kBlitBlend, backgroundImage_.Get(), offset, dest);
    }
    Paint(target, clip);
    PaintChildren(target, clip);
}

void Dialog::Invalidate(const UiRect& rect) {
    if (!attached_ || !IsTopDialog()) return;
    DialogHost::Current()->InvalidateTop(rect);
}

void Dialog::UpdateNow() {
    DialogHost* w = DialogHost::Current();
    // A dialog that holds its drawing shows nothing new: the map screen made
    // ahead under the splash would have the splash composed and sent again,
    // unchanged, for each control it sets up.
    if (!w || !redraw_) return;
    Dialog* top = w->TopDialog();
    if (!top || !top->redraw_) return;
    w->Invalidate({0, 0, w->Width(), w->Height()});
    w->Update();
}

void Dialog::OnChildAdded(UiElement* child) {
    child->SetHostRecursive(this);
    if (viewBox_ && child != viewBox_) viewBox_->AddChild(child);
}

void Dialog::SetTimer(int periodMs, UiElement* target, int slackMs) {
    DialogHost* w = DialogHost::Current();
    if (!w || !target) return;
    w->SetDialogTimer(periodMs, target, slackMs);
    if (std::find(timerTargets_.begin(), timerTargets_.end(), target) == timerTargets_.end()) {
        timerTargets_.push_back(target);
    }
}

void Dialog::KillTimer(UiElement* target) {
    if (DialogHost* w = DialogHost::Current()) w->KillDialogTimer(target);
    auto it = std::find(timerTargets_.begin(), timerTargets_.end(), target);
    if (it != timerTargets_.end()) timerTargets_.erase(it);
}

UiElement* Dialog::SetCapture(UiElement* element) {
    if (DialogHost* w = DialogHost::Current()) w->SetCapture(true);
    UiElement* previous = capture_;
    capture_ = element;
    return previous;
}

void Dialog::ReleaseCapture() {
    if (!capture_) return;
    capture_ = nullptr;
    if (DialogHost* w = DialogHost::Current()) w->SetCapture(false);
}

int Dialog::PostMessage(int code, UiElement* target) {
    if (!IsTopDialog()) return 0;
    return DialogHost::Current()->PostToElement(target, code) ? 1 : 0;
}

void Dialog::OnResize(UiSize size) {
    if (viewBox_) viewBox_->SetRect({0, 0, size.width, size.height});
}

Dialog* Dialog::Opener() const { return static_cast<Dialog*>(parent_); }

bool Dialog::IsTopDialog() const {
    DialogHost* w = DialogHost::Current();
    return w && w->TopDialog() == this;
}

void Dialog::ResumeRedraw() {
    if (redraw_) return;
    redraw_ = true;
    InvalidateSelf();
}

void Dialog::RelayoutAllDialogs() {
    if (DialogHost* w = DialogHost::Current()) w->RelayoutAllDialogs();
}

void Dialog::SetBackgroundImage(BitmapHandle& image) {
    backgroundImage_.Release();
    backgroundImage_.Assign(image);
    image.Release();
    if (!backgroundImage_.IsEmpty() && visible_) InvalidateSelf();
}

void Dialog::ForgetElement(UiElement* element) {
    std::erase(timerTargets_, element);
    if (capture_ == element) ReleaseCapture();
}

bool Dialog::StartSwapAnimation(Dialog* oldDialog, int kind, uint32_t durationMs) {
    DialogHost* w = DialogHost::Current();
    if (!w || !w->IsDoubleBuffered() || swapKind_ != 0 || !oldDialog || kind < 2 || kind > 9) {
        return false;
    }
    w->SnapshotForAnimation(oldDialog, kind);
    swapKind_ = kind;
    swapElapsed_ = 0;
    swapDuration_ = std::max<uint32_t>(durationMs, 1);
    swapFirstFrame_ = true;
    SetEnabled(false);
    return true;
}

void Dialog::ClearSwapAnimation() {
    swapKind_ = 0;
    swapElapsed_ = 0;
    swapDuration_ = 0;
    swapFirstFrame_ = false;
    SetEnabled(true);
    if (DialogHost* w = DialogHost::Current()) w->EndSwapAnimation();
}

void Dialog::StepSwapAnimation() {
    DialogHost* w = DialogHost::Current();
    if (swapKind_ == 0 || !w) return;
    if (swapFirstFrame_) {
        w->RenderToAnimationBuffer(this);
        swapFirstFrame_ = false;
        return;
    }
    if (IsDragAnimating()) {
        w->ComposeSwapAnimation(this, swapKind_, GetDragProgress());
        InvalidateSelf();
        StepDragAnimation();
        return;
    }
    if (swapElapsed_ == 0) {
        swapElapsed_ = 1;  // the clock starts with the next step
        return;
    }
    swapElapsed_ += w->FrameDelta();
    const float p = float(swapElapsed_) / float(swapDuration_);
    w->ComposeSwapAnimation(this, swapKind_, std::min(p, 1.0f));
    w->Invalidate({0, 0, w->Width(), w->Height()});
    w->Update();
    // The update has shown the composed picture; while the animation runs a
    // repaint would only present it again. Once it ends the dialog is
    // painted at rest.
    if (p >= 1.0f) {
        ClearSwapAnimation();
        InvalidateSelf();
    }
}

void Dialog::RunSwapAnimation() {
    // The guard ends a run whose host never advances the frame time.
    for (int guard = 0; swapKind_ != 0 && guard < 100000; ++guard) {
        StepSwapAnimation();
        UpdateNow();
    }
}

namespace {

SettingsStore* g_settings = nullptr;

bool SwapAnimationsOn() {
    return !g_settings || g_settings->GetBool(SettingSection::SoundVideo, SettingKey::DlgSwap);
}

// The dialog layout's "DlgSwapType" node; null when there is none.
const LayoutParamNode* SwapNode(const LayoutGroupNode* layout) {
    if (!layout) return nullptr;
    const LayoutNode* node = layout->FindChild("DlgSwapType");
    if (!node || node->kind != LayoutNode::kDlgSwapParams) return nullptr;
    return dynamic_cast<const LayoutParamNode*>(node);
}

constexpr uint32_t kSwapMs = 300;
constexpr int kPopupOpenKind = 6;
constexpr int kPopupCloseKind = 7;

}  // namespace

void Dialog::SetSettings(SettingsStore* settings) { g_settings = settings; }

bool Dialog::SwapAnimationsEnabled() { return SwapAnimationsOn(); }

void Dialog::AnimateOpen() {
    const LayoutParamNode* node = SwapNode(layout_.Node());
    if (node && SwapAnimationsOn()) StartSwapAnimation(Opener(), node->first, kSwapMs);
}

void Dialog::AnimatePopupOpen() {
    if (SwapAnimationsOn()) StartSwapAnimation(Opener(), kPopupOpenKind, kSwapMs);
}

void Dialog::AnimatePopupClose() {
    if (SwapAnimationsOn() && Opener()) {
        Opener()->StartSwapAnimation(this, kPopupCloseKind, kSwapMs);
    }
}

void Dialog::EndWithCode(int code) {
    if (code == kEndOk) {
        SetEndCode(kEndOk);
    } else if (code == kEndBackToMap || code == kEndWindowClosed) {
        SetEndCode(code);
        Close();
    }
}

void Dialog::AnimateClose() {
    const LayoutParamNode* node = SwapNode(layout_.Node());
    if (node && SwapAnimationsOn() && Opener()) {
        Opener()->StartSwapAnimation(this, node->second, kSwapMs);
    }
}
