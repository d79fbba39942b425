/*
 * Draws one list row and reports the pen to its listeners. The background picture fixes the row's
 * size and the label's place, so SetBackground should come before SetLabelText, which measures the
 * text and moves the label again. Paint blends the background and then the icon, while the label
 * is a child element.
 */
#include "mapscreen/PoiListRow.h"

#include "graphics/Bitmap.h"
#include "ui/Label.h"
#include "ui/NinePieces.h"

PoiListRow::PoiListRow(std::string text, int id, std::string name)
    : UiElement(std::move(text), id, std::move(name)), label_(new Label("", "")) {
    label_->SetTextAlignment(kAlignCenter | kAlignMiddle);
    label_->SetVisible(true);
    AddChild(label_);
}

void PoiListRow::SetBackground(BitmapHandle& background) {
    // Each layout sets the background again: the one it replaces goes back
    // to its lender, or the skin store would never see it released.
    if (background.Get() != background_.Get()) {
        background_.Release();
        background_.Assign(background);
    }
    // Without a picture the row shrinks to zero size. Otherwise the row takes the full picture
    // height, but the label sits in the first frame: a frame height of 60 puts it at 42.
    const Bitmap* image = background_.Get();
    const int width = image ? image->width : 0;
    const int height = image ? image->height : 0;
    const int frameHeight = image ? image->FrameHeight() : 0;
    SetRect({0, 0, width, height});
    label_->SetRect({0, frameHeight - kLabelStrip, width, kLabelStrip});
}

void PoiListRow::SetLabelText(const std::string& text) {
    label_->SetText(text);
    const Bitmap* image = background_.Get();
    const int width = image ? image->width : 0;
    const int frameHeight = image ? image->FrameHeight() : 0;
    // Measured after SetText, as the strip depends on the new text: height 14 gives 14 + 7 = 21.
    const int textHeight = label_->GetSize().height;
    const int strip = textHeight + (textHeight >> 1);
    label_->SetRect({0, frameHeight - strip, width, strip});
}

void PoiListRow::SetIcon(const Bitmap* icon) {
    icon_ = icon;
    InvalidateSelf();
}

void PoiListRow::SetFont(int32_t fontId) { label_->SetFontId(fontId); }

int PoiListRow::OnPointerDown(int, int, int) {
    if (!enabled_) return 0;
    SetCapture(this);
    NotifyListeners(this, kPressed);
    return 1;
}

// There is no enabled check here, so a row disabled while pressed still gives the capture back.
int PoiListRow::OnPointerUp(int, int, int) {
    ReleaseCapture();
    NotifyListeners(this, kReleased);
    return 1;
}

void PoiListRow::Paint(Bitmap& target, const UiRect& clip) {
    const UiPoint origin = GetAbsolutePos();
    BlendFrameZero(target, background_.Get(), origin, clip);
    if (icon_ == nullptr) return;
    const int x = origin.x + (width_ - icon_->width) / 2;
    // Taking off 16 lifts the icon 8 pixels above centre: height 80 and icon 32 give 16 instead of
    // 24.
    const int y = origin.y + (height_ - icon_->FrameHeight() - 16) / 2;
    BlendFrameZero(target, icon_, {x, y}, clip);
}
