#include "dialogs/VehicleChooseDlg.h"

#include "base/Path.h"
#include "base/SettingsKeys.h"
#include "base/SettingsStore.h"
#include "mapscreen/VehiclePreview.h"
#include "platform/files.h"
#include "ui/LabelButton.h"

VehicleChooseDlg::VehicleChooseDlg(SettingsStore& settings, std::string programFolder)
    : StdDialog("VehicleChooseDlg"), settings_(settings), programFolder_(std::move(programFolder)) {
    std::vector<platform::FindEntry> found;
    if (platform::FindFiles(JoinPath(JoinPath(programFolder_, "cars"), "*.dx"), found) == 0) {
        for (const platform::FindEntry& entry : found) {
            if ((entry.attributes & platform::kAttrDirectory) == 0)
                models_.push_back(entry.name);
        }
    }
}

VehicleChooseDlg::~VehicleChooseDlg() = default;

int VehicleChooseDlg::OnCreate() {
    StdDialog::OnCreate();
    preview_ = new VehiclePreview("", -1, "Frame", programFolder_);
    preview_->SetVisible(true);
    AddChild(preview_);
    const auto button = [this](int id, const char* name, LabelButton*& slot) {
        slot = new LabelButton("", id, name);
        slot->SetVisible(true);
        slot->AddListener(this);
        AddChild(slot);
    };
    button(kRightId, "Right", right_);
    button(kLeftId, "Left", left_);
    button(kDefaultId, "Default", default_);
    right_->SetEnabled(!models_.empty());
    left_->SetEnabled(!models_.empty());
    SetTimer(kRepaintMs, this);
    if (!models_.empty()) {
        const std::string& chosen = settings_.GetString(SettingSection::Map, SettingKey::MapVehiclePath);
        int index = 0;
        for (size_t i = 0; i < models_.size(); ++i) {
            if (models_[i] == chosen) index = int(i);
        }
        Show(index);
    }
    return 0;
}

void VehicleChooseDlg::OnLayout() {
    StdDialog::OnLayout();
    if (preview_ == nullptr || preview_->Width() <= 0 || preview_->Height() <= 0) return;
    // The preview is a child of the dialog's view box, as the buttons are.
    const int y = preview_->Y() + preview_->Height();
    left_->SetPosition(preview_->X(), y);
    right_->SetPosition(preview_->X() + preview_->Width() - right_->Width(), y);
}

void VehicleChooseDlg::Show(int index) {
    current_ = index;
    preview_->LoadModel(models_[size_t(index)]);
    InvalidateSelf();
}

void VehicleChooseDlg::OnControlEvent(UiElement* sender, int code) {
    const int count = int(models_.size());
    if (sender == right_ && code == 1) {
        if (count > 0) Show(current_ + 1 >= count ? 0 : current_ + 1);
        return;
    }
    if (sender == left_ && code == 1) {
        if (count > 0) Show(current_ - 1 < 0 ? count - 1 : current_ - 1);
        return;
    }
    if (sender == default_ && code == 1) {
        Keep("");
        SetEndCode(kEndOk);
        Close();
        return;
    }
    StdDialog::OnControlEvent(sender, code);
}

void VehicleChooseDlg::Keep(const std::string& fileName) {
    settings_.SetString(SettingSection::Map, SettingKey::MapVehiclePath, fileName);
    settings_.NotifyKeyChanged(SettingSection::Map, SettingKey::MapVehiclePath);
}

void VehicleChooseDlg::OnOk() {
    if (current_ >= 0) Keep(models_[size_t(current_)]);
    StdDialog::OnOk();
}

int VehicleChooseDlg::OnClose() {
    KillTimer(this);
    return StdDialog::OnClose();
}

void VehicleChooseDlg::OnTimer() {
    if (preview_ != nullptr) preview_->InvalidateSelf();
}
