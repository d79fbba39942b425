/*
 * Turns pen events and timer ticks into one press state, chooses the bitmap for that state and
 * tells listeners about clicks. The pointer and timer handlers share press_, and painting reads it
 * together with enabled_ through ForState. Images come from a layout node or from the setters,
 * which hand them to TakeOver and ask for a new layout when the change bears on what a visible
 * button shows.
 */
#include "ui/Button.h"

#include <utility>

#include "graphics/Bitmap.h"
#include "ui/LayoutNode.h"
#include "ui/NinePieces.h"
#include "ui/SkinManager.h"

namespace {

// The skin image of the id into the handle through the setter; -1 skips.
template <typename Setter>
void InstallSkinImage(int32_t imageId, Setter setter) {
    if (imageId == -1) return;
    BitmapHandle image;
    Button::SkinImage(image, imageId);
    // The setter runs even when no skin manager filled the handle; the empty handle then clears
    // that state's old image.
    setter(image);
}

}  // namespace

bool Button::TakeOver(BitmapHandle& member, BitmapHandle& handle) {
    // The getters return the members themselves, so a caller can pass a member back to its own
    // setter. Without this test the image would be released before it is moved.
    if (&member == &handle) return false;
    member.Release();
    member = std::move(handle);
    // An empty handle clears the member and answers false, so the setters then skip the relayout.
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
    if (press_.captureOnPress) SetCapture(this);
    // A toggle button does not change here; it flips on release.
    if (mode_ == kPush) {
        press_.pressed = true;
        RelayoutIfVisible();
    }
    // Clears what an earlier press left behind, which would otherwise swallow the click of this
    // one.
    press_.repeatFired = false;
    if (press_.HasTimerMode()) {
        SetTimer(press_.TimerPeriodMs(), this);
        NotifyListeners(this, kPressed);
    }
    if (!press_.captureOnPress) NotifyListeners(this, kPressed);
    return 1;
}

int Button::OnPointerUp(int, int, int) {
    if (!enabled_) return 0;
    if (press_.captureOnPress) ReleaseCapture();
    if (press_.HasTimerMode()) {
        KillTimer(this);
        NotifyListeners(this, kReleased);
    }
    if (mode_ == kToggle) {
        // For a toggle, pressed is the on/off state and outlasts the pen press. It flips before
        // the notification, so a listener that asks IsPressed gets the new state.
        press_.pressed = !press_.pressed;
        InvalidateSelf();
        NotifyListeners(this, kClick);
        return 1;
    }
    // A push button whose press was cancelled ends here without a click; in timer mode kReleased
    // has already gone out.
    if (!press_.pressed) return 0;
    press_.pressed = false;
    InvalidateSelf();
    // Once auto-repeat has clicked during this press, the release adds no click of its own. With
    // repeats every 150 ms, a release after 100 ms clicks here, one after 400 ms does not. The
    // flag is read before it is cleared for the next press.
    const bool repeated = press_.autoRepeat && press_.repeatFired;
    press_.repeatFired = false;
    if (!repeated) NotifyListeners(this, kClick);
    return 1;
}

int Button::OnPointerMove(int, int, int) { return 1; }

int Button::OnPointerEnter(int button) { return PressPenCrossed(*this, press_, button, true); }

int Button::OnPointerLeave(int button) { return PressPenCrossed(*this, press_, button, false); }

void Button::CancelPress() {
    if (!enabled_ || !press_.pressed) return;
    press_.pressed = false;
    RelayoutIfVisible();
}

UiSize Button::GetSize() const {
    // The order is fixed and ignores the current state, so the size stays put while the button is
    // pressed: a normal image of 40 x 20 and a pressed one of 44 x 24 give 40 x 20 throughout.
    for (const BitmapHandle* h : {&image_, &pressedImage_, &disabledImage_}) {
        if (const Bitmap* b = h->Get()) return {b->width, b->FrameHeight()};
    }
    return UiElement::GetSize();
}

void Button::ApplyLayout(const LayoutNode* node) {
    if (!node) return;
    UiElement::ApplyLayout(node);
    const auto* button = dynamic_cast<const LayoutButtonNode*>(node);
    // The navigation panel's line holds its images in the same fields.
    if (!button || (node->kind != LayoutNode::kButton && node->kind != LayoutNode::kNaviPanel))
        return;
    // In these nodes orientation, value and spacing carry the image ids of the normal, pressed and
    // disabled states.
    InstallSkinImage(button->orientation, [this](BitmapHandle& h) { SetImage(h); });
    InstallSkinImage(button->value, [this](BitmapHandle& h) { SetPressedImage(h); });
    InstallSkinImage(button->spacing, [this](BitmapHandle& h) { SetDisabledImage(h); });
    // With normal image 120, a disabled id of -1 or 120 turns the veil on, while 121 turns it off
    // because that picture shows the state itself. Without a normal id there is no veil.
    veilWhenDisabled_ = button->orientation != -1 &&
                        (button->spacing == -1 || button->spacing == button->orientation);
}

void Button::OnVisibleChanged(bool) { InvalidateSelf(); }

void Button::OnEnabledChanged(bool) { InvalidateSelf(); }

void Button::OnTimer() { PressTimerTick(*this, press_); }

// Returns a reference to one of its arguments, not a copy: SetImage compares the address with
// image_ to learn whether the normal image is the one shown.
const BitmapHandle& Button::ForState(bool enabled, bool pressed, const BitmapHandle& normal,
                                     const BitmapHandle& disabledOne,
                                     const BitmapHandle& pressedOne) {
    if (!enabled && !disabledOne.IsEmpty()) return disabledOne;
    if (enabled && pressed && !pressedOne.IsEmpty()) return pressedOne;
    return normal;
}

void Button::Paint(Bitmap& target, const UiRect& clip) {
    const BitmapHandle& image =
        ForState(enabled_, press_.pressed, image_, disabledImage_, pressedImage_);
    BlendFrameZero(target, image.Get(), GetAbsolutePos(), clip);
}

void Button::PaintOver(Bitmap& target, const UiRect& clip) {
    if (enabled_ || !veilWhenDisabled_) return;
    const UiPoint abs = GetAbsolutePos();
    VeilDisabled(target, {abs.x, abs.y, width_, height_}, clip);
}

void Button::SetImage(BitmapHandle& image) {
    // Also shown while disabled or pressed when there is no image of that
    // state: an auto-sized button takes its size.
    if (TakeOver(image_, image) && visible_ &&
        &ForState(enabled_, press_.pressed, image_, disabledImage_, pressedImage_) == &image_)
        Relayout(false);
}

void Button::SetDisabledImage(BitmapHandle& image) {
    if (TakeOver(disabledImage_, image) && visible_ && !enabled_) Relayout(false);
}

void Button::SetPressedImage(BitmapHandle& image) {
    if (TakeOver(pressedImage_, image) && visible_ && press_.pressed) Relayout(false);
}

void Button::SetPressed(bool pressed) {
    // Listeners are not told of a change made here, so an owner can set the state without
    // receiving a click in return.
    if (!enabled_) return;
    press_.pressed = pressed;
    RelayoutIfVisible();
}

void Button::SetAutoRepeat(bool on) {
    press_.autoRepeat = on;
    if (on) {
        press_.longPress = false;
        // A press in progress may have started the timer for long press; the next press starts it
        // afresh for repeating. Switching auto-repeat off does not bring long press back.
        KillTimer(this);
    }
}
