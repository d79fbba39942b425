#include "dialogs/ChoiceListDlg.h"

#include <algorithm>
#include <charconv>
#include <utility>

#include "graphics/BitmapHandle.h"
#include "ui/Frame.h"
#include "ui/ImageButton.h"
#include "ui/Label.h"
#include "ui/LabelButton.h"
#include "ui/NinePieces.h"

namespace {

constexpr int32_t kLeftMiddle = 0x11;

// The decimal icon id of a row's data; -1 for anything else.
int32_t IconId(const std::string& text) {
    int32_t id = -1;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
    return error == std::errc() && end == text.data() + text.size() && id > 0 ? id : -1;
}

}  // namespace

ChoiceRow::ChoiceRow(std::string text, int id)
    : ListRow(std::move(text), id, false),
      label_(new Label("", "")),
      icon_(new ImageButton("", -1, "")) {
    label_->SetFontId(kFont);
    label_->SetTextAlignment(kLeftMiddle);
    label_->SetMultiline(true);
    label_->SetVisible(true);
    icon_->SetAutoSize(true);
    icon_->SetEnabled(false);
    icon_->SetVisible(true);
    AddChild(icon_);
    AddChild(label_);
    icon_->Detach(false);
    label_->Detach(false);
    Detach(false);
}

void ChoiceRow::SetData(const ListEntry& entry) {
    label_->SetText(EntryText(entry, 0));
    BitmapHandle normal;
    BitmapHandle disabled;
    const int32_t icon = IconId(EntryText(entry, 1));
    if (icon > 0) {
        Button::SkinImage(normal, icon);
        Button::SkinImage(disabled, icon);
    }
    icon_->SetImage(normal);
    icon_->SetDisabledImage(disabled);
    Relayout(false);
}

void ChoiceRow::OnLayout() {
    if (width_ < 2 || height_ < 2) return;
    const int32_t iconWidth = icon_->Width();
    icon_->SetPos(0, (height_ - icon_->Height()) / 2);
    const int32_t left = iconWidth > 0 ? iconWidth + kTextGap : 0;
    label_->SetPos(left, 0);
    label_->SetSize(std::max(width_ - left, 1), height_);
    label_->SetWrapSize(std::max(width_ - left, 1), height_);
}

ChoiceListDlg::ChoiceListDlg() : Dialog("ChoiceListDlg", true) {
    SetOverlay(true);
    SetSkinBackground(false);
}

void ChoiceListDlg::AddItem(std::string text, int32_t iconId) {
    items_.push_back({std::move(text), iconId});
}

int ChoiceListDlg::GetSelection() const { return list_ ? list_->CurrentRow() : -1; }

int ChoiceListDlg::OnCreate() {
    AnimatePopupOpen();
    frame_ = new Frame("", -1, "Frame");
    NinePieceImages pieces;
    LoadNinePieces(pieces, kFrameImage);
    frame_->SetImages(pieces);
    frame_->SetVisible(true);
    back_ = new LabelButton("", kBackId, "Back");
    back_->SetVisible(true);
    back_->AddListener(this);
    list_ = new ChoiceListBox(kListId, "List");
    list_->SetSingleSelection(false);
    list_->SetVisible(true);
    list_->AddListener(this);
    title_ = new Label("", "Title");
    title_->SetVisible(true);
    frame_->AddChild(title_);
    frame_->AddChild(list_);
    frame_->AddChild(back_);
    AddChild(frame_);
    return 0;
}

void ChoiceListDlg::UpdateBars() {
    if (!list_) return;
    list_->Clear();
    for (const Item& item : items_) list_->AddRow({item.text, std::to_string(item.icon)});
}

void ChoiceListDlg::Finish(int code) {
    SetEndCode(code);
    Close();
    AnimatePopupClose();
}

void ChoiceListDlg::OnControlEvent(UiElement* sender, int code) {
    if (sender == nullptr) return;
    if (sender == back_ && code == 1) {
        Finish(kEndBack);
    } else if (sender == list_ && code == ListBox::kTap && list_->CurrentRow() >= 0) {
        Finish(kEndOk);
    }
}

UiRect ChoiceListDlg::GetAnimationRect(int) { return frame_ ? frame_->Rect() : UiRect{}; }
