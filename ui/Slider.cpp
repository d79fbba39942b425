/*
 * A horizontal slider: a button at each end and a track between them that carries one tick for
 * each step of the current value. Taps on the track and presses of the buttons both end in a
 * clamped value, a repaint request and a kValueChanged notice to the listeners. Values set by code
 * are clamped and repainted too, but send no notice. Track geometry is derived from the current
 * button widths whenever it is needed, so pointer mapping and painting agree.
 */
#include "ui/Slider.h"

#include <algorithm>
#include <utility>

#include "graphics/Bitmap.h"
#include "ui/NinePieces.h"

namespace {

ImageButton* MakeSliderButton(int id, int alignment, Slider* slider) {
    auto* button = new ImageButton("", id, "");
    button->SetAlignment(alignment);
    button->SetRect({0, 0, 40, 30});
    button->SetAutoSize(true);
    button->SetVisible(true);
    // The slider listens to its own buttons; their presses arrive in OnControlEvent, which tells
    // them apart by id.
    button->AddListener(slider);
    slider->AddChild(button);
    return button;
}

}  // namespace

Slider::Slider(std::string text, int id, std::string name)
    : UiElement(std::move(text), id, std::move(name)) {
    minus_ = MakeSliderButton(kMinusId, kAlignLeft, this);
    plus_ = MakeSliderButton(kPlusId, kAlignRight, this);
    Button::SkinImage(track_, kTrackImageId);
    Button::SkinImage(disabledTrack_, kDisabledTrackImageId);
    Button::SkinImage(tick_, kTickImageId);
    SetAlignment(0);
}

Slider::~Slider() {
    track_.Release();
    disabledTrack_.Release();
    tick_.Release();
}

int32_t Slider::Clamp(int32_t value) const {
    if (value < min_) return min_;
    if (value > max_) return max_;
    return value;
}

void Slider::SetValue(int32_t value) {
    value_ = Clamp(value);
    InvalidateSelf();
}

void Slider::SetStep(int32_t step) {
    step_ = step;
    InvalidateSelf();
}

void Slider::SetRange(int32_t min, int32_t max) {
    min_ = min;
    max_ = max;
    // A value left outside the new range moves to the nearer end, without telling the listeners.
    if (value_ < min_ || value_ > max_) value_ = value_ < min_ ? min_ : max_;
    InvalidateSelf();
}

int32_t Slider::TrackWidth() const { return width_ - minus_->Width() - plus_->Width(); }

int Slider::OnPointerDown(int, int x, int) {
    // At least 1, because the width is a divisor below.
    const int32_t track = std::max(TrackWidth(), 1);
    // Distance from the track's left end, in 64 bits so that the product with the range cannot
    // overflow. With range 10 to 20 and a 100-pixel track, a tap at 50 gives 10 + 50 * 10 / 100 =
    // 15.
    const int64_t along = int64_t(x - x_ - minus_->Width());
    // The minimum is added, so a range that does not start at 0 maps right.
    value_ = Clamp(int32_t(min_ + along * (int64_t(max_) - min_) / track));
    InvalidateSelf();
    NotifyListeners(this, kValueChanged);
    return 1;
}

void Slider::OnEnabledChanged(bool enabled) {
    minus_->SetEnabled(enabled);
    plus_->SetEnabled(enabled);
    InvalidateSelf();
}

void Slider::OnControlEvent(UiElement* sender, int) {
    if (!sender || (sender->Id() != kMinusId && sender->Id() != kPlusId)) return;
    // A step past either end stops there: 9 plus a step of 2 with maximum 10 gives 10. Listeners
    // are told even when the value stays the same.
    value_ = Clamp(value_ + (sender->Id() == kMinusId ? -step_ : step_));
    InvalidateSelf();
    NotifyListeners(this, kValueChanged);
}

std::vector<int32_t> Slider::TickOffsets() const {
    std::vector<int32_t> offsets;
    if (step_ <= 0) return offsets;
    // Number of steps in the whole range; the spacing depends on it, not on the value, so ticks
    // keep their places as the value changes.
    const float n = float(max_ - min_) / float(step_);
    if (n < 1.0f) return offsets;
    const int32_t tickWidth = tick_.Get() ? tick_.Get()->width : 0;
    // A range of exactly one step has no gap to spread: its tick sits at the
    // left end.
    const float gap =
        n - 1.0f < 1e-6f ? 0.0f : (float(TrackWidth()) - float(tickWidth) * n) / (n - 1.0f);
    const float pitch = gap + float(tickWidth);
    const float v = float(value_ - min_) / float(step_);
    // Range 0 to 10, step 2, value 6, track 100, tick width 10: n is 5, gap 12.5, pitch 22.5 and v
    // 3, giving offsets 0, 22 and 45.
    for (int32_t i = 0; float(i) < v; ++i) offsets.push_back(int32_t(pitch * float(i)));
    return offsets;
}

void Slider::Paint(Bitmap& target, const UiRect& clip) {
    const Bitmap* track = (enabled_ ? track_ : disabledTrack_).Get();
    if (track) {
        const int32_t th = track->FrameHeight();
        const UiPoint at = GetAbsolutePos();
        const UiRect bounds{at.x + minus_->Width(), at.y + (minus_->Height() >> 1) - (th >> 1),
                            TrackWidth(), std::min(plus_->Height(), track->height)};
        UiRect dest = UiRect::Intersect(bounds, clip);
        if (!dest.IsEmpty()) {
            // Skips the part of the track that the clip cuts off, so a partial repaint lines up
            // with the rest.
            UiPoint offset{dest.x - bounds.x, dest.y - bounds.y};
            target.BlitWrapped(kBlitBlend, track, offset, dest);
            if (const Bitmap* tick = tick_.Get()) {
                for (int32_t x : TickOffsets()) {
                    const UiRect place = UiRect::Intersect(
                        {bounds.x + x, dest.y, tick->width, tick->FrameHeight()}, dest);
                    if (place.IsEmpty()) continue;
                    UiRect source{place.x - bounds.x - x, dest.y - bounds.y, place.width,
                                  place.height};
                    UiPoint to{place.x, place.y};
                    target.Blit(kBlitBlend, tick, source, to);
                    // The skin has no disabled tick: the steps of a slider
                    // that takes no taps are greyed as a disabled button is.
                    if (!enabled_)
                        VeilDisabledImage(target, *tick, {bounds.x + x, bounds.y}, place);
                }
            }
        }
    }
    // Keeps the plus button at the right edge when either width has changed; done even without a
    // track image.
    const int32_t plusX = width_ - plus_->Width();
    if (plus_->X() != plusX) plus_->SetPos(plusX, plus_->Y());
}
