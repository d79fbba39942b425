/*
 * Edits a stored speed range through two sliders, with the settings store as the single source of
 * truth. A slider event writes that slider's value, then LoadRange reads both keys back, settles
 * their order and refreshes sliders and labels together. OnCreate has to build all four controls
 * before it calls LoadRange, which uses them unchecked.
 */
#include "dialogs/VolumeInterpolationSettingsDlg.h"

#include <algorithm>
#include <string>

#include "base/SettingsKeys.h"
#include "base/SettingsStore.h"
#include "dialogs/SettingsSlider.h"
#include "ui/SkinTexts.h"
#include "ui/Label.h"
#include "ui/Slider.h"

VolumeInterpolationSettingsDlg::VolumeInterpolationSettingsDlg(SettingsStore& settings)
    : StdDialog("VolumeInterpolationSettingsDlg"), settings_(settings) {}

int VolumeInterpolationSettingsDlg::OnCreate() {
    StdDialog::OnCreate();
    min_ = MakeSettingsSlider(kMinId, "SpeedMinSlider", 0, kTopSpeedKmh);
    min_->AddListener(this);
    max_ = MakeSettingsSlider(kMaxId, "SpeedMaxSlider", 0, kTopSpeedKmh);
    max_->AddListener(this);
    maxLabel_ = new Label("", "SpeedMaxLabel");
    minLabel_ = new Label("", "SpeedMinLabel");
    for (Label* label : {maxLabel_, minLabel_}) {
        label->SetMultiline(true);
        label->SetVisible(true);
    }
    AddChild(min_);
    AddChild(max_);
    AddChild(minLabel_);
    AddChild(maxLabel_);
    LoadRange();
    return 0;
}

void VolumeInterpolationSettingsDlg::LoadRange() {
    const int32_t section = SettingSection::SoundVideo;
    int32_t begin = settings_.GetInt(section, SettingKey::VoiceVolInterpSpeedRangeBegin);
    const int32_t end = settings_.GetInt(section, SettingKey::VoiceVolInterpSpeedRangeEnd);
    // An end of 50 below a beginning of 80 stores 50 as the beginning. Dragging the beginning to
    // 120 over an end of 90 also lands here, so that slider springs back to 90.
    if (end < begin) {
        begin = end;
        settings_.SetInt(section, SettingKey::VoiceVolInterpSpeedRangeBegin, end);
    }
    // The clamp serves the sliders only: a stored end of 300 is shown as 220 and not written back
    // here.
    min_->SetValue(std::clamp(begin, 0, kTopSpeedKmh));
    max_->SetValue(std::clamp(end, 0, kTopSpeedKmh));
    minLabel_->SetText(SkinFormat(kMinFormat, std::to_string(min_->GetValue())));
    maxLabel_->SetText(SkinFormat(kMaxFormat, std::to_string(max_->GetValue())));
}

void VolumeInterpolationSettingsDlg::OnControlEvent(UiElement* sender, int code) {
    // The null check matters before OnCreate, when both slider pointers are still null and would
    // match a null sender.
    if (sender != nullptr && (sender == min_ || sender == max_)) {
        const int32_t section = SettingSection::SoundVideo;
        if (sender == min_) {
            settings_.SetInt(section, SettingKey::VoiceVolInterpSpeedRangeBegin, min_->GetValue());
        } else {
            settings_.SetInt(section, SettingKey::VoiceVolInterpSpeedRangeEnd, max_->GetValue());
        }
        LoadRange();
        return;
    }
    StdDialog::OnControlEvent(sender, code);
}
