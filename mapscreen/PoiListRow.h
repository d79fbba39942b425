// One row of the map screen's POI list: a background picture, a POI icon
// centred above the bottom strip, and a distance label in that strip. The
// row reports 3 (pressed) when the pen goes down on it and 4 (released) when
// it comes up; a disabled row ignores the pen. It borrows its icon (the list
// keeps the handle). UI thread only.
#pragma once

#include <cstdint>
#include <string>

#include "graphics/BitmapHandle.h"
#include "ui/UiElement.h"

class Label;

class PoiListRow : public UiElement {
public:
    static constexpr int kPressed = 3;
    static constexpr int kReleased = 4;
    // The label's strip before a text places it.
    static constexpr int kLabelStrip = 18;

    PoiListRow(std::string text, int id, std::string name);

    // Takes the picture over; the row becomes the picture's size and the
    // label the strip of 18 pixels at the bottom of its first frame.
    void SetBackground(BitmapHandle& background);
    // The label's text; the label becomes one and a half text heights tall,
    // at the bottom of the background's first frame.
    void SetLabelText(const std::string& text);
    // Borrowed; null for none.
    void SetIcon(const Bitmap* icon);
    void SetFont(int32_t fontId);

    int OnPointerDown(int button, int x, int y) override;
    int OnPointerUp(int button, int x, int y) override;
    void Paint(Bitmap& target, const UiRect& clip) override;

    // Moves the row without a layout pass (the list stacks its rows while
    // it measures itself).
    void MoveTo(int x, int y) {
        x_ = x;
        y_ = y;
    }

    Label* GetLabel() const { return label_; }
    const Bitmap* GetIcon() const { return icon_; }
    const BitmapHandle& GetBackground() const { return background_; }

private:
    BitmapHandle background_;
    const Bitmap* icon_ = nullptr;
    Label* label_;  // owned as a child
};
