#pragma once
// The horizontal value setter of the settings dialogs: a minus button (id 1)
// at the left, a plus button (id 2) at the right, and between them a track
// showing the value as a row of ticks, one per step from the minimum. A tap
// on the track sets the value from the tap's place (no dragging); a button
// click moves it by one step. Either tells the listeners 5 (sender = the
// slider), even when the value was already at its end. The track and tick
// images come from the open skin (352 track, 365 disabled track, 353 tick,
// greyed while the slider is disabled); the owner gives the buttons their
// images. UI thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/BitmapHandle.h"
#include "ui/ImageButton.h"
#include "ui/UiElement.h"

class Slider : public UiElement {
public:
    static constexpr int kMinusId = 1;
    static constexpr int kPlusId = 2;
    static constexpr int kValueChanged = 5;
    static constexpr int32_t kTrackImageId = 352;
    static constexpr int32_t kTickImageId = 353;
    static constexpr int32_t kDisabledTrackImageId = 365;

    // Value 50, step 10, range 0..100.
    Slider(std::string text, int id, std::string name);
    ~Slider() override;

    // Clamped into the range, stored, repainted; no notification.
    void SetValue(int32_t value);
    void SetStep(int32_t step);
    // A value outside the new range becomes min when below it, else max.
    void SetRange(int32_t min, int32_t max);
    int32_t GetValue() const { return value_; }
    int32_t GetStep() const { return step_; }

    // A tap: value = min + (x - minus width) x (max - min) / track width,
    // clamped; 5 sent; answers 1.
    int OnPointerDown(int button, int x, int y) override;
    int OnPointerUp(int, int, int) override { return 0; }
    int OnPointerMove(int, int, int) override { return 0; }
    void OnEnabledChanged(bool enabled) override;
    void Paint(Bitmap& target, const UiRect& clip) override;
    void OnControlEvent(UiElement* sender, int code) override;

    // Left ends of the ticks shown, relative to the track's left end: one per
    // step of the value above the minimum (rounded up), spread so that the
    // range's full count of ticks spans the track. None without a positive
    // step or with a range shorter than one step.
    std::vector<int32_t> TickOffsets() const;
    int32_t TrackWidth() const;

    ImageButton* MinusButton() const { return minus_; }
    ImageButton* PlusButton() const { return plus_; }

private:
    int32_t Clamp(int32_t value) const;

    int32_t value_ = 50;
    int32_t step_ = 10;
    int32_t min_ = 0;
    int32_t max_ = 100;
    ImageButton* minus_;
    ImageButton* plus_;
    BitmapHandle track_;
    BitmapHandle disabledTrack_;
    BitmapHandle tick_;
};
