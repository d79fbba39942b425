#include "dialogs/POIViewDlg.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>

#include "base/SettingsKeys.h"
#include "base/SettingsStore.h"
#include "dialogs/DestinationServices.h"
#include "dialogs/PlaceListBox.h"
#include "graphics/Bitmap.h"
#include "graphics/BitmapHandle.h"
#include "search/PoiCategories.h"
#include "ui/Button.h"
#include "ui/ImageButton.h"
#include "ui/Label.h"
#include "ui/LabelButton.h"
#include "ui/MessageDlg.h"
#include "ui/Panel.h"
#include "ui/PoiIconSource.h"

namespace {

constexpr int kStates = 3;
constexpr int kLabelGap = 10;

int32_t ParseState(const std::string& text) {
    const int32_t v = std::atoi(text.c_str());
    return v < 0 || v >= kStates ? 0 : v;
}

ImageButton* MakePicture(const char* name) {
    auto* picture = new ImageButton("", -1, name);
    picture->SetAutoSize(true);
    picture->SetVisible(true);
    // The row takes the taps.
    picture->SetEnabled(false);
    return picture;
}

}  // namespace

// Locked: a tapped row changes its state, which its marker shows; it is
// not highlighted.
PoiVisibilityRow::PoiVisibilityRow(std::string text, int id)
    : ListRow(std::move(text), id, true),
      name_(new Label("", "")),
      icon_(MakePicture("icon")),
      marker_(MakePicture("")) {
    name_->SetFontId(kFont);
    name_->SetTextAlignment(kAlignLeft | kAlignMiddle);
    name_->SetVisible(true);
    AddChild(name_);
    AddChild(icon_);
    AddChild(marker_);
}

void PoiVisibilityRow::SetData(const ListEntry& entry) {
    name_->SetText(EntryText(entry, 0));
    BitmapHandle icon;
    if (!EntryText(entry, 1).empty()) GetPoiIcon(icon, std::atoi(entry[1].c_str()));
    icon_->SetImage(icon);
    SetState(ParseState(EntryText(entry, 2)));
}

void PoiVisibilityRow::SetState(int32_t state) {
    state_ = state;
    BitmapHandle marker;
    Button::SkinImage(marker, kFirstMarkerImage + state);
    marker_->SetImage(marker);
    // Sized by its picture now: the row places it before it is shown.
    if (const Bitmap* b = marker_->GetImage().Get())
        marker_->SetRect({marker_->X(), marker_->Y(), b->width, b->FrameHeight()});
    OnLayout();
    InvalidateSelf();
}

void PoiVisibilityRow::OnLayout() {
    // The children lie in the row's content, inside its frame's rim.
    const int32_t right = Content() != nullptr ? Content()->Width() : Width();
    const int32_t h = Content() != nullptr ? Content()->Height() : Height();
    icon_->SetPos(2, std::max(0, (h - icon_->Height()) / 2));
    marker_->SetPos(right - marker_->Width() - 2, std::max(0, (h - marker_->Height()) / 2));
    const int32_t left = icon_->X() + icon_->Width() + 4;
    name_->SetPos(left, 0);
    name_->SetSize(std::max(0, marker_->X() - kLabelGap - left), h);
}

POIViewDlg::POIViewDlg(PoiCategories& categories, SettingsStore* settings)
    : StdDialog("POIViewDlg"), categories_(categories), settings_(settings) {}

int POIViewDlg::OnCreate() {
    StdDialog::OnCreate();
    for (const auto& [name, id] :
         {std::pair{"All", kAllId}, {"None", kNoneId}, {"Default", kDefaultId}}) {
        AddDialogButton(*this, name, id, true);
    }
    visibility_ = AddDialogButton(*this, "PoiVisibility", kVisibilityId, true);
    // The button beside the list is narrow on a small screen: its longest
    // state, "Map and my POIs", takes two lines there.
    visibility_->SetTextMultiline(true);
    list_ = new PlaceListBox(kListId, "List",
                             [](int id) -> ListRow* { return new PoiVisibilityRow("", id); });
    list_->SetVisible(true);
    list_->AddListener(this);
    AddChild(list_);
    ShowOk(false);
    visibilityState_ =
        settings_ ? settings_->GetInt(SettingSection::PoiVizCategory, SettingKey::PoiShowType) : 0;
    states_.clear();
    for (int i = 0; i < categories_.GetSubcategoryCount(); ++i)
        states_.push_back(categories_.GetSubcategoryAt(i)->visibility);
    return 0;
}

void POIViewDlg::UpdateBars() {
    StdDialog::UpdateBars();
    ShowOk(false);
    Fill();
}

void POIViewDlg::Fill() {
    if (list_ == nullptr) return;
    list_->Clear();
    for (int i = 0; i < categories_.GetSubcategoryCount() && size_t(i) < states_.size(); ++i) {
        const PoiSubcategory* s = categories_.GetSubcategoryAt(i);
        list_->AddRow({s->subcategoryName, std::to_string(s->iconId),
                       std::to_string(states_[size_t(i)])});
        // Adding a row starts it hidden.
        list_->SetRowState(i, states_[size_t(i)]);
    }
    list_->Relayout(true);
}

void POIViewDlg::OnLayout() {
    StdDialog::OnLayout();
    if (visibility_) visibility_->SetState(visibilityState_);
}

void POIViewDlg::SetAll(int32_t state) {
    std::fill(states_.begin(), states_.end(), state);
    for (size_t i = 0; i < states_.size(); ++i) list_->SetRowState(int(i), state);
}

void POIViewDlg::AdvanceRow(int row) {
    if (row < 0 || size_t(row) >= states_.size()) return;
    int32_t& state = states_[size_t(row)];
    state = (state + 1) % kStates;
    if (state == 2 && std::count(states_.begin(), states_.end(), 2) > kMaxWarned) {
        state = 1;
        list_->SetRowState(row, state);
        ShowMessage(kTooManyText, destination_text::kOk, -1, nullptr, kTooManyCaption, 0, true);
        return;
    }
    list_->SetRowState(row, state);
}

void POIViewDlg::OnControlEvent(UiElement* sender, int code) {
    if (sender == nullptr) return;
    if (sender == list_) {
        if (code == ListBox::kTap) AdvanceRow(list_->CurrentRow());
        return;
    }
    if (code != 1) {
        StdDialog::OnControlEvent(sender, code);
        return;
    }
    switch (sender->Id()) {
        case kAllId:
            SetAll(1);
            break;
        case kNoneId:
            SetAll(0);
            break;
        case kDefaultId:
            categories_.Load();
            states_.clear();
            for (int i = 0; i < categories_.GetSubcategoryCount(); ++i)
                states_.push_back(categories_.GetSubcategoryAt(i)->visibility);
            defaultsRestored_ = true;
            Fill();
            break;
        case kVisibilityId: {
            // The button has advanced its own state; the page follows it.
            const int32_t count = visibility_->StateCount() > 0 ? visibility_->StateCount() : 3;
            visibilityState_ = visibilityState_ + 1 >= count ? 0 : visibilityState_ + 1;
            break;
        }
        default:
            StdDialog::OnControlEvent(sender, code);
            break;
    }
}

void POIViewDlg::Store() {
    const bool warned = std::count(states_.begin(), states_.end(), 2) > 0;
    if (warned && (settings_ == nullptr ||
                   settings_->GetBool(SettingSection::Automate, SettingKey::PoiWarnMsg))) {
        SuspendRedraw();
        const int answer = ShowMessage(kKeepWarningsText, destination_text::kYes,
                                       destination_text::kNo, nullptr, kKeepWarningsCaption, 0,
                                       true);
        if (answer == 1) std::replace(states_.begin(), states_.end(), 2, 1);
    }
    bool changed = false;
    for (int i = 0; i < categories_.GetSubcategoryCount() && size_t(i) < states_.size(); ++i) {
        const PoiSubcategory* s = categories_.GetSubcategoryAt(i);
        if (s->visibility == states_[size_t(i)]) continue;
        categories_.SetSubcategoryVisibility(s->subcategoryId, states_[size_t(i)]);
        changed = true;
    }
    if (changed || defaultsRestored_) {
        categories_.Save();
        if (settings_) settings_->NotifySectionChanged(SettingSection::Map);
    }
    if (settings_ && visibility_ && visibility_->CurrentState() >= 0 &&
        visibility_->CurrentState() !=
            settings_->GetInt(SettingSection::PoiVizCategory, SettingKey::PoiShowType)) {
        settings_->SetInt(SettingSection::PoiVizCategory, SettingKey::PoiShowType,
                          visibility_->CurrentState());
        settings_->NotifyKeyChanged(SettingSection::PoiVizCategory, SettingKey::PoiShowType);
    }
}

void POIViewDlg::OnBack() {
    Store();
    StdDialog::OnBack();
}

void POIViewDlg::OnBackBack() {
    Store();
    StdDialog::OnBackBack();
}
