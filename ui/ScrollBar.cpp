/*
 * Keeps an integer value and the position of a thumb in agreement, whichever of the two changes
 * first. Arrow clicks and SetValue change the value and then derive the thumb's place from it; a
 * drag moves the thumb and derives the value from its place. Both directions measure the same free
 * space between the arrows, so a change to one formula needs the matching change in the other. The
 * buttons are children that report back to the bar, which passes the news on to its own listeners.
 */
#include "ui/ScrollBar.h"

#include <algorithm>
#include <utility>

#include "graphics/Bitmap.h"

namespace {

// Needs a bar whose UiElement part is already constructed, since the button is added to it as a
// child; the constructor body meets this.
ImageButton* MakeBarButton(ImageButton* button, ScrollBar* bar) {
    button->SetVisible(true);
    button->SetLongPress(false);
    button->SetAutoRepeat(true);
    button->AddListener(bar);
    bar->AddChild(button);
    return button;
}

}  // namespace

ScrollThumb::ScrollThumb(std::string text, int id, std::string name)
    : ImageButton(std::move(text), id, std::move(name)) {}

int ScrollThumb::OnPointerDown(int button, int x, int y) {
    // Stored before the button handles the press, because the bar reads PressPoint when the
    // pressed event reaches it.
    pressPoint_ = {x, y};
    return ImageButton::OnPointerDown(button, x, y);
}

int ScrollThumb::OnPointerMove(int, int, int y) {
    auto* bar = dynamic_cast<ScrollBar*>(parent_);
    return bar ? bar->DragThumb(y) : 0;
}

ScrollBar::ScrollBar(std::string text, int id, std::string name)
    : UiElement(std::move(text), id, std::move(name)) {
    up_ = MakeBarButton(new ImageButton("", kUpId, ""), this);
    down_ = MakeBarButton(new ImageButton("", kDownId, ""), this);
    thumb_ = static_cast<ScrollThumb*>(MakeBarButton(new ScrollThumb("", kThumbId, ""), this));
    ShowThumbWhenScrolling();
}

ScrollBar::~ScrollBar() { track_.Release(); }

void ScrollBar::SetMin(int32_t min) {
    min_ = min;
    ShowThumbWhenScrolling();
}

void ScrollBar::SetMax(int32_t max) {
    max_ = max;
    if (value_ > max_) value_ = max_;
    ShowThumbWhenScrolling();
}

void ScrollBar::ShowThumbWhenScrolling() {
    const bool shown = min_ != max_;
    // Returning when nothing changes avoids a repaint at each range update.
    if (thumb_->IsVisible() == shown) return;
    thumb_->SetVisible(shown);
    if (visible_) InvalidateSelf();
}

void ScrollBar::SetValue(int32_t value) {
    if (min_ == max_) return;
    // Clamped between the smaller and the larger end, so that a reversed
    // bar can take any value of its range.
    const int32_t clamped = std::min(std::max(value, std::min(min_, max_)), std::max(min_, max_));
    if (clamped == value_) return;
    value_ = clamped;
    PlaceThumb();
}

// The distance the thumb can travel. It is zero or negative when the bar is no taller than its
// three buttons, so a caller that divides by it must guard against that.
int32_t ScrollBar::FreeSpace() const {
    return height_ - up_->Height() - down_->Height() - thumb_->Height();
}

// Places the thumb in proportion to the value: in a range of 0 to 4 with 100 pixels free, value 1
// gives an offset of 25. A reversed bar measures the offset up from the down arrow, so the smaller
// number lies at the bottom. The product is taken in 64 bits to keep large ranges from
// overflowing.
void ScrollBar::PlaceThumb() {
    const int32_t lo = std::min(min_, max_);
    const int32_t hi = std::max(min_, max_);
    const int32_t offset =
        hi == lo ? 0 : int32_t(int64_t(value_ - lo) * FreeSpace() / int64_t(hi - lo));
    if (max_ < min_) {
        thumb_->SetPos(0, height_ - down_->Height() - thumb_->Height() - offset);
    } else {
        thumb_->SetPos(0, up_->Height() + offset);
    }
}

void ScrollBar::InstallImages(ImageButton* button, BitmapHandle& normal, BitmapHandle& pressed,
                              BitmapHandle& disabled) {
    button->SetImage(normal);
    button->SetPressedImage(pressed);
    button->SetDisabledImage(disabled);
    UpdateMinSize();
    // The height of one frame, since the bitmap may hold several frames.
    if (const Bitmap* b = button->GetImage().Get()) button->SetSize(b->width, b->FrameHeight());
}

void ScrollBar::SetUpImages(BitmapHandle& normal, BitmapHandle& pressed, BitmapHandle& disabled) {
    InstallImages(up_, normal, pressed, disabled);
}

void ScrollBar::SetDownImages(BitmapHandle& normal, BitmapHandle& pressed, BitmapHandle& disabled) {
    InstallImages(down_, normal, pressed, disabled);
}

void ScrollBar::SetThumbImages(BitmapHandle& normal, BitmapHandle& pressed,
                               BitmapHandle& disabled) {
    InstallImages(thumb_, normal, pressed, disabled);
}

void ScrollBar::SetTrackImage(BitmapHandle& track) {
    // Releasing first would empty the very handle that is to be moved in.
    if (&track == &track_) return;
    track_.Release();
    track_ = std::move(track);
}

void ScrollBar::UpdateMinSize() {
    const UiSize u = up_->GetSize(), d = down_->GetSize(), t = thumb_->GetSize();
    SetMinSize(std::max({u.width, d.width, t.width}), u.height + d.height + t.height);
}

int ScrollBar::OnPointerUp(int, int, int) {
    dragging_ = false;
    return enabled_ ? 1 : 0;
}

int ScrollBar::OnPointerDown(int, int, int) { return enabled_ ? 1 : 0; }

void ScrollBar::OnEnabledChanged(bool enabled) {
    for (UiElement* button : {static_cast<UiElement*>(up_), static_cast<UiElement*>(down_),
                              static_cast<UiElement*>(thumb_)}) {
        button->SetEnabled(enabled);
    }
    if (visible_) InvalidateSelf();
}

void ScrollBar::OnResize(UiSize size) {
    up_->SetPos(0, 0);
    const int32_t all = up_->Height() + thumb_->Height() + down_->Height();
    // In a bar too short for its buttons the arrow goes below the stack instead of overlapping it:
    // heights 20, 10 and 20 in a bar of 40 put it at 30.
    down_->SetPos(0, std::max(size.height, all) - down_->Height());
    PlaceThumb();
    if (visible_) InvalidateSelf();
}

void ScrollBar::Paint(Bitmap& target, const UiRect& clip) {
    const Bitmap* track = track_.Get();
    if (!track) return;
    const UiPoint at = GetAbsolutePos();
    // The track fills only the stretch between the arrows, cut to the area being repainted.
    UiRect dest = UiRect::Intersect(
        {at.x, at.y + up_->Height(), width_, height_ - down_->Height() - up_->Height()}, clip);
    if (dest.IsEmpty()) return;
    UiPoint origin{0, 0};
    target.BlitWrapped(kBlitBlend, track, origin, dest);
}

void ScrollBar::OnControlEvent(UiElement* sender, int code) {
    if (!sender || min_ == max_) return;
    const int32_t lo = std::min(min_, max_);
    const int32_t hi = std::max(min_, max_);
    if (sender->Id() == kUpId || sender->Id() == kDownId) {
        // Only clicks step: a tap also sends pressed and released, which
        // must not step it again, and a held arrow's repeats are clicks.
        if (code != Button::kClick) return;
        value_ += sender->Id() == kUpId ? -step_ : step_;
        // Listeners are told even when the value was already at its end and did not change.
        value_ = std::min(std::max(value_, lo), hi);
        PlaceThumb();
        InvalidateSelf();
        NotifyListeners(this, kValueChanged);
        return;
    }
    if (sender->Id() != kThumbId) return;
    // The second condition covers a thumb event that arrives when no grab is recorded.
    if (code == Button::kPressed || !dragging_) {
        // Grabbed afresh at every press, so the next drag does not jump by
        // where the previous one held the thumb.
        grabX_ = thumb_->PressPoint().x - thumb_->X();
        grabY_ = thumb_->PressPoint().y - thumb_->Y();
        dragging_ = true;
    }
    if (code == Button::kReleased) dragging_ = false;
    NotifyListeners(this, kValueChanged);
    InvalidateSelf();
}

int ScrollBar::DragThumb(int penY) {
    if (!enabled_ || !thumb_->IsPressed()) return 0;
    if (min_ == max_) return 1;  // nothing to scroll: the thumb stays put
    const int32_t top = up_->Height();
    const int32_t bottom = down_->Y() - thumb_->Height();
    // The pen is relative to the thumb, so its shift is the difference from the grab offset: a
    // thumb at 40 grabbed 10 down, with the pen now at 25, goes to 55. In a bar that is too short
    // the top limit wins.
    const int32_t y = std::max(top, std::min(thumb_->Y() + penY - grabY_, bottom));
    thumb_->SetPos(thumb_->X(), y);
    if (min_ != max_) {
        const int32_t free = std::max(FreeSpace(), 1);
        // The inverse of PlaceThumb, rounded toward min_: over a range of 0 to 4 with 100 pixels
        // free, 25 pixels give 1 and 24 still give 0. The thumb stays where the pen put it and
        // does not snap to the value.
        value_ = min_ + int32_t(int64_t(y - top) * (max_ - min_) / free);
        NotifyListeners(this, kThumbDragged);
    }
    InvalidateSelf();
    return 1;
}
