/*
 * Builds the rows of a file list and lays them out. A row makes its three children once and adds
 * them to itself; SetData then writes a list entry into them, OnLayout places them by their own
 * sizes, and a click on the icon leaves the row as a list code through its listeners.
 */
#include "dialogs/FileListBox.h"

#include <utility>

#include "base/NumberText.h"
#include "ui/Button.h"
#include "ui/ImageButton.h"
#include "ui/Label.h"

namespace {

Label* MakeRowLabel() {
    auto* label = new Label("", "");
    label->SetFontId(FileRow::kFont);
    label->SetTextAlignment(UiElement::kAlignLeft | UiElement::kAlignMiddle);
    label->SetAutoSize(true);
    label->SetVisible(true);
    return label;
}

}  // namespace

FileRow::FileRow(std::string text, int id)
    : ListRow(std::move(text), id, false),
      number_(MakeRowLabel()),
      name_(MakeRowLabel()),
      icon_(new ImageButton("", kIconId, "")) {
    icon_->SetAlignment(kAlignRight | kAlignMiddle);
    icon_->SetAutoSize(true);
    icon_->SetVisible(true);
    icon_->AddListener(this);
    AddChild(number_);
    AddChild(name_);
    AddChild(icon_);
    SetIcon(0);
}

void FileRow::SetData(const ListEntry& entry) {
    number_->SetText(EntryText(entry, 0));
    name_->SetText(EntryText(entry, 1));
    const std::string& info = EntryText(entry, 2);
    // An empty info text leaves the present icon alone, so one set earlier through SetIcon stays.
    if (!info.empty()) SetIcon(ParseInt(info));
}

void FileRow::SetIcon(int32_t imageId) {
    iconImage_ = imageId;
    BitmapHandle picture;
    if (imageId != 0) Button::SkinImage(picture, imageId);
    icon_->SetImage(picture);
    InvalidateSelf();
}

void FileRow::OnLayout() {
    const int32_t h = number_->Height();
    // A row 60 high with a label 20 high gives 30 - 20 = 10; a row lower than twice the label
    // would give a negative top and is held at 0.
    const int32_t top = height_ / 2 - h;
    number_->SetPos(0, top < 0 ? 0 : top);
    number_->SetSize(2 * h, h);
    name_->SetPos(2 * h, number_->Y());
    name_->SetSize(width_ - 2 * h - icon_->Width(), h);
    icon_->SetPos(width_ - icon_->Width() - 2, height_ / 2 - icon_->Height() / 2);
}

void FileRow::OnControlEvent(UiElement* sender, int code) {
    if (sender == icon_ && code == 1) NotifyListeners(this, ListBox::kRowAction);
}

FileRow* FileListBox::FileRowAt(int index) const {
    if (index < 0 || size_t(index) >= Rows().size()) return nullptr;
    // The cast holds because CreateRow of this list makes nothing but FileRow objects.
    return static_cast<FileRow*>(Rows()[size_t(index)]);
}
