#include "ui/ViewBox.h"

#include <utility>

#include "ui/ImageButton.h"
#include "ui/Panel.h"

namespace {

ImageButton* Arrow(const char* text, int id, int alignment, int normalId, int pressedId) {
    auto* arrow = new ImageButton(text, id, "");
    arrow->SetAutoSize(true);
    arrow->SetAlignment(alignment);
    BitmapHandle normal;
    BitmapHandle pressed;
    Button::SkinImage(normal, normalId);
    Button::SkinImage(pressed, pressedId);
    arrow->SetImage(normal);
    arrow->SetPressedImage(pressed);
    return arrow;
}

}  // namespace

ViewBox::ViewBox(std::string name)
    : UiElement(std::move(name)),
      box_(new Panel("box", -1, "view_box")),
      down_(Arrow("dwn", kDownId, kAlignRight | kAlignBottom, 402, 403)),
      up_(Arrow("up", kUpId, kAlignLeft | kAlignTop, 400, 401)) {
    box_->SetAutoSize(true);
    box_->SetVisible(true);
    up_->AddListener(this);
    down_->AddListener(this);
    AddChild(box_);
    AddChild(down_);
    AddChild(up_);
}

void ViewBox::ApplyLayout(const LayoutNode* node) {
    if (const UiElement* host = GetHost()) SetRect(host->Rect());
    box_->ApplyLayout(node);
    FitBox();
}

void ViewBox::FitBox() {
    // The box may grow taller than the view (never wider), so that a dialog
    // whose controls do not fit the screen scrolls. It is measured from the
    // view's size each time: its own size counts as content, so a box grown
    // once would otherwise never shrink when a new layout fits the view.
    box_->SetRect({box_->X(), box_->Y(), width_, height_});
    box_->SetMinSize(width_, height_);
    box_->SetMaxSize(width_, 0);
    box_->SizeToContent();
    if (box_->Height() <= height_ && box_->Y() != 0) {
        box_->SetPos(0, 0);
        up_->SetVisible(false);
    }
    down_->SetVisible(box_->Height() > height_ && box_->Y() + box_->Height() > height_);
    AlignChildren();
}

void ViewBox::OnChildAdded(UiElement* child) {
    if (own_ < 3) {
        ++own_;
        return;
    }
    box_->AddChild(child);
    FitBox();
}

void ViewBox::OnControlEvent(UiElement* sender, int code) {
    if (code != 1) return;
    if (sender == up_) ScrollUp();
    if (sender == down_) ScrollDown();
    InvalidateSelf();
}

void ViewBox::ScrollUp() {
    for (int y = box_->Y(); y < 1; y += kStep) {
        box_->SetPos(0, y);
        UpdateNow();
    }
    box_->SetPos(0, 0);
    up_->SetVisible(false);
    down_->SetVisible(true);
}

void ViewBox::ScrollDown() {
    const int d = box_->Height() - height_;
    if (d >= 0) {
        for (int i = 0; i < (d + kStep) / kStep; ++i) {
            box_->SetPos(0, -kStep * i);
            UpdateNow();
        }
    }
    box_->SetPos(0, -d);
    down_->SetVisible(y_ + height_ - 1 < box_->Y() + box_->Height() - 1);
    up_->SetVisible(true);
}
