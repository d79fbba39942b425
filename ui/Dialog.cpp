#include "ui/Dialog.h"

#include <algorithm>

#include "platform/clock.h"
#include "ui/DialogHost.h"

Dialog::~Dialog() {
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
    closing_ = false;
    Push(this);
    DialogHost* w = DialogHost::Current();
    while (!closing_ && w) {
        w->Idle();
        if (closing_) break;
        if (swapKind_ != 0) {
            StepSwapAnimation();
            platform::CurrentClock().Sleep(2);
        } else {
            platform::CurrentClock().Sleep(20);
        }
    }
    CloseModal();
    running_ = false;
    return endCode_;
}

void Dialog::CloseModal() {
    if (DialogHost* w = DialogHost::Current()) {
        if (w->TopDialog() == this) w->PopDialog(this);
    }
}

void Dialog::PaintTo(Bitmap& target, const UiRect& rect) {
    const UiRect area = UiRect::Intersect(UiRect::Intersect(rect, {x_, y_, width_, height_}),
                                          {0, 0, target.width, target.FrameHeight()});
    uint32_t* pixels = target.Pixels();
    if (!pixels || area.IsEmpty()) return;
    for (int y = area.y; y < area.y + area.height; ++y) {
        uint32_t* row = pixels + size_t(y) * size_t(target.width);
        std::fill(row + area.x, row + area.x + area.width, background_);
    }
}

UiRect Dialog::GetAnimationRect(int) { return {x_, y_, width_, height_}; }

int Dialog::DispatchPointerUp(int button, int x, int y) {
    return OnPointerUp(button, x - x_, y - y_);
}

int Dialog::DispatchPointerDown(int button, int x, int y) {
    return OnPointerDown(button, x - x_, y - y_);
}

int Dialog::DispatchPointerMove(int button, int x, int y) {
    return OnPointerMove(button, x - x_, y - y_);
}

void Dialog::OnKey(uint32_t) {}

void Dialog::OnBack() {
    SetEndCode(kEndBack);
    Close();
}

void Dialog::OnBackBack() {
    SetEndCode(kEndBackToMap);
    Close();
}

bool Dialog::StartSwapAnimation(Dialog* oldDialog, int kind, uint32_t durationMs) {
    DialogHost* w = DialogHost::Current();
    if (!w || !w->IsDoubleBuffered() || !oldDialog || kind < 2 || kind > 9) return false;
    w->SnapshotForAnimation(oldDialog, kind);
    swapKind_ = kind;
    swapElapsed_ = 0;
    swapDuration_ = std::max<uint32_t>(durationMs, 1);
    swapFirstFrame_ = true;
    return true;
}

void Dialog::StepSwapAnimation() {
    DialogHost* w = DialogHost::Current();
    if (swapKind_ == 0 || !w) return;
    if (swapFirstFrame_) {
        w->RenderToAnimationBuffer(this);
        swapFirstFrame_ = false;
    } else {
        swapElapsed_ += w->FrameDelta();
    }
    float p = std::min(1.0f, float(swapElapsed_) / float(swapDuration_));
    w->ComposeSwapAnimation(this, swapKind_, p);
    w->Invalidate({0, 0, w->Width(), w->Height()});
    w->Update();
    if (p >= 1.0f) {
        swapKind_ = 0;
        Invalidate();
    }
}
