/*
 * Adds a state-dependent icon and a text label to a button. The button's text is the master copy
 * and is pushed to the label whenever it changes. OnLayout picks the icon of the current state,
 * stores its offset and gives the label the remaining room; Paint draws the icon at that stored
 * offset, over what Button paints. A change of icon or placement therefore needs a new layout, not
 * just a repaint.
 */
#include "ui/ImageButton.h"

#include <utility>

#include "graphics/Bitmap.h"
#include "ui/Label.h"
#include "ui/LayoutNode.h"
#include "ui/NinePieces.h"

ImageButton::ImageButton(std::string text, int id, std::string name)
    : ImageButton(std::move(text), id, kPush, std::move(name)) {}

// The label is built from text_, because the parameter has already been moved into the base class.
ImageButton::ImageButton(std::string text, int id, int mode, std::string name)
    : Button(std::move(text), id, mode, std::move(name)), label_(new Label(text_, "")) {
    label_->SetVisible(true);
    label_->SetMultiline(true);
    AddChild(label_);
}

ImageButton::~ImageButton() {
    icon_.Release();
    disabledIcon_.Release();
    pressedIcon_.Release();
}

void ImageButton::ApplyLayout(const LayoutNode* node) {
    if (!node) return;
    Button::ApplyLayout(node);
    // A LABEL line places a button that only shows text (the map's scale):
    // its text takes the line's font.
    if (node->kind == LayoutNode::kLabel) {
        if (node->extra != -1) label_->SetFontId(node->extra);
        Relayout(false);
        return;
    }
    const auto* button = dynamic_cast<const LayoutButtonNode*>(node);
    if (!button || node->kind != LayoutNode::kButton) return;
    // A -1 does not mean the same in each field: here and for the icons it keeps what the button
    // has, while for the alignment, text and placement it resets to 0 or empty.
    if (node->extra != -1) label_->SetFontId(node->extra);
    label_->SetTextAlignment(button->values[0] == -1 ? 0 : button->values[0]);
    if (button->values[1] == -1) {
        SetText("");
    } else {
        SetTextById(button->values[1]);
    }
    const struct {
        int32_t id;
        void (ImageButton::*set)(BitmapHandle&);
    } icons[] = {{button->values[2], &ImageButton::SetIcon},
                 {button->values[3], &ImageButton::SetPressedIcon},
                 {button->values[4], &ImageButton::SetDisabledIcon}};
    for (const auto& icon : icons) {
        if (icon.id == -1) continue;
        BitmapHandle image;
        SkinImage(image, icon.id);
        (this->*icon.set)(image);
    }
    // Comes after the icons and lays out again unconditionally, so the final flags are applied to
    // the final icon sizes.
    SetIconPlacement(button->values[5] == -1 ? 0 : button->values[5]);
}

void ImageButton::OnVisibleChanged(bool) { InvalidateSelf(); }

void ImageButton::OnEnabledChanged(bool enabled) {
    label_->SetEnabled(enabled);
    InvalidateSelf();
}

void ImageButton::OnTextChanged() { label_->SetText(text_); }

void ImageButton::OnLayout() {
    const Bitmap* icon = StateIcon().Get();
    // Without an icon or flags no room is reserved: the label gets the full size and the stored
    // icon offset is left as it was.
    if (!icon || placement_ == 0) {
        label_->SetSize(width_, height_);
        return;
    }
    const int32_t iw = icon->width;
    const int32_t ih = icon->FrameHeight();
    // The axes are handled separately. In a 100 x 40 button, a 24 x 24 icon with flags 0x11 (left,
    // middle) lands at (0, 8) and the label gets x 24, width 76 and the full height. Left with top
    // (9) cuts both axes: the label starts at (24, 24) and is 76 x 16. Centre and middle take
    // nothing from the label.
    UiRect label{0, 0, width_, height_};
    if (placement_ & kAlignLeft) {
        iconX_ = 0;
        label.x = iw;
        label.width = width_ - iw;
    } else if (placement_ & kAlignCenter) {
        iconX_ = (width_ - iw) / 2;
    } else if (placement_ & kAlignRight) {
        iconX_ = width_ - iw;
        label.width = width_ - iw;
    }
    if (placement_ & kAlignTop) {
        iconY_ = 0;
        label.y = ih;
        label.height = height_ - ih;
    } else if (placement_ & kAlignMiddle) {
        iconY_ = (height_ - ih) / 2;
    } else if (placement_ & kAlignBottom) {
        iconY_ = height_ - ih;
        label.height = height_ - ih;
    }
    label_->SetRect(label);
}

void ImageButton::Paint(Bitmap& target, const UiRect& clip) {
    Button::Paint(target, clip);
    const UiPoint abs = GetAbsolutePos();
    BlendFrameZero(target, StateIcon().Get(), {abs.x + iconX_, abs.y + iconY_}, clip);
}

// Setting an icon places it again (the placement depends on its size).
void ImageButton::SetIcon(BitmapHandle& icon) {
    // TakeOver stands first so that the handle is taken even when the button is hidden. The
    // address comparison asks whether icon_ itself is what the current state shows; it relies on
    // StateIcon returning a reference, not a copy.
    if (TakeOver(icon_, icon) && visible_ && &StateIcon() == &icon_) Relayout(false);
}

void ImageButton::SetDisabledIcon(BitmapHandle& icon) {
    if (TakeOver(disabledIcon_, icon) && visible_ && !enabled_) Relayout(false);
}

void ImageButton::SetPressedIcon(BitmapHandle& icon) {
    // An icon for a state the button is not in is only stored; no layout is requested here.
    if (TakeOver(pressedIcon_, icon) && visible_ && press_.pressed) Relayout(false);
}

void ImageButton::SetIconPlacement(int32_t flags) {
    placement_ = flags;
    Relayout(false);
}

void ImageButton::SetLabelFont(const FontHandle& font) { label_->SetFont(font); }
const FontHandle& ImageButton::GetLabelFont() const { return label_->GetFont(); }
void ImageButton::SetLabelFontDesc(const TextStyle& style) { label_->SetFontDesc(style); }
void ImageButton::SetLabelFontId(int32_t fontId) { label_->SetFontId(fontId); }
void ImageButton::SetLabelKeepStyle(bool keep) { label_->SetKeepStyle(keep); }
void ImageButton::SetLabelMultiline(bool on) { label_->SetMultiline(on); }
// Lasts until the next BUTTON node, which sets the alignment anew even when its field is -1.
void ImageButton::SetLabelAlignment(int32_t flags) { label_->SetTextAlignment(flags); }
