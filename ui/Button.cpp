#include "ui/Button.h"

#include <utility>

#include "graphics/Bitmap.h"
#include "ui/LayoutNode.h"
#include "ui/SkinManager.h"

namespace {

// The skin image of the id into the handle through the setter; -1 skips.
template <typename Setter>
void InstallSkinImage(int32_t imageId, Setter setter) {
    if (imageId == -1) return;
    BitmapHandle image;
    Button::SkinImage(image, imageId);
    setter(image);
}

}  // namespace

bool Button::TakeOver(BitmapHandle& member, BitmapHandle& handle) {
    if (&member == &handle) return false;
    member.Release();
    member = std::move(handle);
    return !member.IsEmpty();
}

void Button::SkinImage(BitmapHandle& out, int32_t imageId) {
    if (SkinManager* skin = SkinManager::Current()) skin->GetImage(out, imageId);
}

Button::Button(std::string text, int id, int mode, std::string name)
    : UiElement(std::move(text), id, std::move(name)), mode_(mode == kToggle ? kToggle : kPush) {}

Button::~Button() {
    image_.Release();
    disabledImage_.Release();
    pressedImage_.Release();
}

int Button::OnPointerDown(int, int, int) {
    if (!enabled_) return 0;
    if (captureOnPress_) SetCapture(this);
    if (mode_ == kPush) {
        pressed_ = true;
        RelayoutIfVisible();
    }
    repeatFired_ = false;
    if (longPress_ || autoRepeat_) {
        SetTimer(longPress_ ? kLongPressMs : kRepeatMs, this);
        NotifyListeners(this, kPressed);
    }
    if (!captureOnPress_) NotifyListeners(this, kPressed);
    return 1;
}

int Button::OnPointerUp(int, int, int) {
    if (!enabled_) return 0;
    if (captureOnPress_) ReleaseCapture();
    if (longPress_ || autoRepeat_) {
        KillTimer(this);
        NotifyListeners(this, kReleased);
    }
    if (mode_ == kToggle) {
        pressed_ = !pressed_;
        InvalidateSelf();
        NotifyListeners(this, kClick);
        return 1;
    }
    if (!pressed_) return 0;
    pressed_ = false;
    InvalidateSelf();
    const bool repeated = autoRepeat_ && repeatFired_;
    repeatFired_ = false;
    if (!repeated) NotifyListeners(this, kClick);
    return 1;
}

int Button::OnPointerMove(int, int, int) { return 1; }

int Button::OnPointerEnter(int button) {
    if (!button || !enabled_ || captureOnPress_) return 0;
    if (!pressed_) {
        pressed_ = true;
        RelayoutIfVisible();
    }
    NotifyListeners(this, kPenEntered);
    return 1;
}

int Button::OnPointerLeave(int button) {
    if (!button || !enabled_ || captureOnPress_) return 0;
    if (pressed_) {
        pressed_ = false;
        RelayoutIfVisible();
    }
    NotifyListeners(this, kPenLeft);
    return 1;
}

void Button::CancelPress() {
    if (!enabled_ || !pressed_) return;
    pressed_ = false;
    RelayoutIfVisible();
}

UiSize Button::GetSize() const {
    for (const BitmapHandle* h : {&image_, &pressedImage_, &disabledImage_}) {
        if (const Bitmap* b = h->Get()) return {b->width, b->FrameHeight()};
    }
    return UiElement::GetSize();
}

void Button::ApplyLayout(const LayoutNode* node) {
    if (!node) return;
    UiElement::ApplyLayout(node);
    const auto* button = dynamic_cast<const LayoutButtonNode*>(node);
    if (!button || node->kind != LayoutNode::kButton) return;
    InstallSkinImage(button->orientation, [this](BitmapHandle& h) { SetImage(h); });
    InstallSkinImage(button->value, [this](BitmapHandle& h) { SetPressedImage(h); });
    InstallSkinImage(button->spacing, [this](BitmapHandle& h) { SetDisabledImage(h); });
}

void Button::OnVisibleChanged(bool) { InvalidateSelf(); }

void Button::OnEnabledChanged(bool) { InvalidateSelf(); }

void Button::OnTimer() {
    if (pressed_) {
        if (longPress_) {
            KillTimer(this);
            if (captureOnPress_) ReleaseCapture();
            NotifyListeners(this, kLongPress);
        } else if (autoRepeat_) {
            repeatFired_ = true;
            NotifyListeners(this, kClick);
        }
    } else if (!longPress_ && !autoRepeat_) {
        NotifyListeners(this, kIdleTick);
    }
}

const BitmapHandle& Button::ForState(bool enabled, bool pressed, const BitmapHandle& normal,
                                     const BitmapHandle& disabledOne,
                                     const BitmapHandle& pressedOne) {
    if (!enabled && !disabledOne.IsEmpty()) return disabledOne;
    if (enabled && pressed && !pressedOne.IsEmpty()) return pressedOne;
    return normal;
}

void Button::BlendUnderClip(Bitmap& target, const Bitmap* image, UiPoint origin,
                            const UiRect& clip) {
    if (!image) return;
    // Frame 0 only: the rows below it belong to the other frames.
    const UiRect frame =
        UiRect::Intersect({origin.x, origin.y, image->width, image->FrameHeight()}, clip);
    if (frame.IsEmpty()) return;
    UiRect source{frame.x - origin.x, frame.y - origin.y, frame.width, frame.height};
    UiPoint dest{frame.x, frame.y};
    target.Blit(kBlitBlend, image, source, dest);
}

void Button::Paint(Bitmap& target, const UiRect& clip) {
    const BitmapHandle& image = ForState(enabled_, pressed_, image_, disabledImage_, pressedImage_);
    BlendUnderClip(target, image.Get(), GetAbsolutePos(), clip);
}

void Button::SetImage(BitmapHandle& image) {
    if (TakeOver(image_, image) && visible_ && enabled_ && !pressed_) Relayout(false);
}

void Button::SetDisabledImage(BitmapHandle& image) {
    if (TakeOver(disabledImage_, image) && visible_ && !enabled_) Relayout(false);
}

void Button::SetPressedImage(BitmapHandle& image) {
    if (TakeOver(pressedImage_, image) && visible_ && pressed_) Relayout(false);
}

void Button::SetPressed(bool pressed) {
    if (!enabled_) return;
    pressed_ = pressed;
    RelayoutIfVisible();
}

void Button::SetAutoRepeat(bool on) {
    autoRepeat_ = on;
    if (on) {
        longPress_ = false;
        KillTimer(this);
    }
}
