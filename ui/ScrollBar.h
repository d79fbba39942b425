#pragma once
// The vertical scroll bar of the list boxes: an up arrow (id 1) at the top,
// a down arrow (id 2) at the bottom and a draggable thumb (id 3) between
// them over a repeated track image; with nothing to scroll (min = max, the
// list fits or is empty) the thumb is hidden and only the empty track
// shows. It holds an integer value in a range
// whose maximum may lie below its minimum (a reversed bar, value min at the
// bottom). An arrow click steps the value once, holding it steps once per
// repeat click; dragging the thumb sets the value in proportion. It tells
// its listeners (sender = the bar) 5 when an arrow or a thumb press changed
// or touched the value and 6 when a thumb drag set it. With min = max the
// arrows and the thumb do nothing. UI thread only.

#include <cstdint>
#include <string>

#include "graphics/BitmapHandle.h"
#include "ui/ImageButton.h"
#include "ui/UiElement.h"

class ScrollBar;

// The thumb: a picture button that remembers where its last press landed
// (in the bar's coordinates) and hands held pen moves to its bar.
class ScrollThumb : public ImageButton {
public:
    ScrollThumb(std::string text, int id, std::string name);

    // Records the press point, then presses as a button.
    int OnPointerDown(int button, int x, int y) override;
    // The bar's drag with the pen's y; 0 without a parent bar.
    int OnPointerMove(int button, int x, int y) override;
    UiPoint PressPoint() const { return pressPoint_; }

private:
    UiPoint pressPoint_{0, 0};
};

class ScrollBar : public UiElement {
public:
    static constexpr int kUpId = 1;
    static constexpr int kDownId = 2;
    static constexpr int kThumbId = 3;
    static constexpr int kValueChanged = 5;
    static constexpr int kThumbDragged = 6;

    // Range 0..0, value 0, step 1; the three buttons made, visible, with
    // auto-repeat, reporting to the bar.
    ScrollBar(std::string text, int id, std::string name);
    ~ScrollBar() override;

    void SetMin(int32_t min);
    // A value above the new maximum is lowered to it (no repaint, no
    // notification).
    void SetMax(int32_t max);
    void SetStep(int32_t step) { step_ = step; }
    int32_t GetValue() const { return value_; }
    int32_t Min() const { return min_; }
    int32_t Max() const { return max_; }
    // Nothing when min = max; else clamped into the range (either way
    // round) and, when that
    // changed the value, the thumb moved to it. No notification.
    void SetValue(int32_t value);

    // Normal, pressed and disabled images of a button (taken over); the
    // button takes the normal image's size and the minimum size follows.
    void SetUpImages(BitmapHandle& normal, BitmapHandle& pressed, BitmapHandle& disabled);
    void SetDownImages(BitmapHandle& normal, BitmapHandle& pressed, BitmapHandle& disabled);
    void SetThumbImages(BitmapHandle& normal, BitmapHandle& pressed, BitmapHandle& disabled);
    void SetTrackImage(BitmapHandle& track);

    // A tap on the track is absorbed: both answer whether the bar is enabled.
    int OnPointerUp(int button, int x, int y) override;
    int OnPointerDown(int button, int x, int y) override;
    void OnEnabledChanged(bool enabled) override;
    void OnResize(UiSize size) override;
    void Paint(Bitmap& target, const UiRect& clip) override;
    void OnControlEvent(UiElement* sender, int code) override;

    // A held thumb moved to pen y (thumb coordinates, as a captured thumb
    // hears it): the thumb follows between the arrows and the value follows
    // the thumb (6 sent); with min = max nothing moves. Answers 1 when the
    // bar is enabled and the thumb pressed, else 0.
    int DragThumb(int penY);

    ImageButton* UpButton() const { return up_; }
    ImageButton* DownButton() const { return down_; }
    ScrollThumb* Thumb() const { return thumb_; }

private:
    void InstallImages(ImageButton* button, BitmapHandle& normal, BitmapHandle& pressed,
                       BitmapHandle& disabled);
    void UpdateMinSize();
    void PlaceThumb();
    void ShowThumbWhenScrolling();
    int32_t FreeSpace() const;

    BitmapHandle track_;
    ImageButton* up_;
    ImageButton* down_;
    ScrollThumb* thumb_;
    int32_t min_ = 0;
    int32_t max_ = 0;
    int32_t value_ = 0;
    int32_t step_ = 1;
    bool dragging_ = false;
    int32_t grabX_ = 0;
    int32_t grabY_ = 0;
};
