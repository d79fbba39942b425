#pragma once
// The scrolling content area of a dialog built with a view box: the
// dialog's controls live in its inner box ("view_box"), which grows with
// its content beyond the view; then an arrow shows, and the arrows (ids 661
// up, 662 down, skin images 400/401 and 402/403) scroll the box to its top
// or bottom in 20-pixel steps, repainting the screen at each step. UI
// thread only.

#include <string>

#include "ui/UiElement.h"

class ImageButton;
class Panel;

class ViewBox : public UiElement {
public:
    static constexpr int kUpId = 661;
    static constexpr int kDownId = 662;
    static constexpr int kStep = 20;

    explicit ViewBox(std::string name);

    // Takes the host dialog's rectangle; the box applies the node and is at
    // least as large as the view (and as wide at most).
    void ApplyLayout(const LayoutNode* node) override;
    // The first three children are its own; every later one moves into the
    // box, which then fits its content (at least the view).
    void OnChildAdded(UiElement* child) override;
    // The arrows.
    void OnControlEvent(UiElement* sender, int code) override;

    Panel* Box() const { return box_; }
    ImageButton* UpButton() const { return up_; }
    ImageButton* DownButton() const { return down_; }
    // Fits the box to its content (at least the view) and shows the down
    // arrow when it is taller than the view.
    void FitBox();

private:
    void ScrollUp();
    void ScrollDown();

    Panel* box_;
    ImageButton* down_;
    ImageButton* up_;
    int own_ = 0;
};
