/*
 * Builds a list row with a type marker and, on request, an add button with a caption. A press on a
 * row with the button is remembered at pointer down and told to the row's listeners at pointer up,
 * while an event of the button itself arrives through OnControlEvent and ends in the same code.
 * Without the button, pointer input goes on to ListRow and layout does nothing.
 */
#include "ui/TypedListRow.h"

#include "ui/Button.h"
#include "ui/FontCache.h"
#include "ui/ImageButton.h"
#include "ui/Label.h"
#include "ui/SkinManager.h"

TypedListRow::TypedListRow(std::string text, int id, bool locked, int32_t type)
    : ListRow(std::move(text), id, locked), marker_(new ImageButton("", -1, "")), type_(type) {
    marker_->SetAutoSize(true);
    marker_->SetAlignment(kAlignRight);
    marker_->Relayout(false);
    marker_->SetVisible(true);
    marker_->SetEnabled(false);
    if (type >= 0 && type <= 3) {
        BitmapHandle image;
        Button::SkinImage(image, kMarkerImage + type);
        marker_->SetImage(image);
    } else if (type == kNoMarker) {
        marker_->SetVisible(false);
    }
    AddChild(marker_);
}

void TypedListRow::ShowAddButton() {
    if (addButton_) return;
    addButton_ = new ImageButton("", kAddButtonId, "");
    addButton_->SetAutoSize(true);
    addButton_->SetAlignment(kAlignLeft | kAlignMiddle);
    addButton_->Relayout(false);
    addButton_->SetVisible(true);
    addButton_->SetEnabled(true);
    BitmapHandle image;
    Button::SkinImage(image, kAddImage);
    addButton_->SetImage(image);
    addButton_->AddListener(this);
    AddChild(addButton_);

    addLabel_ = new Label("", "");
    // OnLayout sizes the caption through SetSize, which does nothing under auto-size.
    addLabel_->SetAutoSize(false);
    addLabel_->SetFontId(kAddFont);
    if (SkinManager* skin = SkinManager::Current()) addLabel_->SetText(skin->GetText(kAddText));
    addLabel_->SetTextAlignment(kAlignMiddle);
    addLabel_->Relayout(false);
    addLabel_->SetVisible(true);
    AddChild(addLabel_);
}

void TypedListRow::OnLayout() {
    if (!addButton_) return;
    const int32_t top = ContentTop();
    const UiSize size = addLabel_->GetSize();
    // A button at x 0 with width 40 puts the caption at 50; a row 300 wide then leaves it 250.
    const int32_t x = addButton_->X() + addButton_->Width() + 10;
    addLabel_->SetPos(x, top);
    addLabel_->SetSize(width_ - x, size.height);
}

void TypedListRow::OnControlEvent(UiElement* sender, int) {
    if (sender && sender->Id() == kAddButtonId) NotifyListeners(this, kAddPressed);
}

int TypedListRow::OnPointerDown(int button, int x, int y) {
    if (!addButton_) return ListRow::OnPointerDown(button, x, y);
    addPressed_ = enabled_;
    return addPressed_ ? 1 : 0;
}

int TypedListRow::OnPointerUp(int button, int x, int y) {
    if (!addButton_ || !addPressed_) return ListRow::OnPointerUp(button, x, y);
    // Cleared before the listeners run, so one press is reported once.
    addPressed_ = false;
    NotifyListeners(this, kAddPressed);
    return 1;
}
