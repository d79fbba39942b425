/*
 * Fills the page's controls from the settings and the voice guide, and writes them back through
 * one Save that the voice button, the slider and both ways back share. The interpolation switch
 * changes only a member and the range button; the store learns of it at the next Save. Between
 * OnCreate and OnClose the page is also an observer of the settings, which leads volume changes
 * made elsewhere back to the slider.
 */
#include "dialogs/AVPrefDlg.h"

#include <string>

#include "base/SettingsKeys.h"
#include "base/SettingsStore.h"
#include "dialogs/SettingsSlider.h"
#include "ui/SkinTexts.h"
#include "dialogs/VolumeInterpolationSettingsDlg.h"
#include "navigation/VoiceGuide.h"
#include "search/PoiCategories.h"
#include "ui/LabelButton.h"
#include "ui/Slider.h"

AVPrefDlg::AVPrefDlg(VoiceGuide& voice, SettingsStore& settings, PoiCategories* categories)
    : StdDialog("AVPrefDlg"), voice_(voice), settings_(settings), categories_(categories) {}

// Covers a page destroyed without OnClose, which would leave the store with a dangling observer.
// After OnClose the flag makes this call do nothing.
AVPrefDlg::~AVPrefDlg() { StopWatching(); }

int AVPrefDlg::OnCreate() {
    voiceButton_ = new LabelButton("", kVoiceId, "Voice");
    voiceButton_->AddListener(this);
    volume_ = MakeSettingsSlider(kVolumeId, "Slider", 0, 100);
    // Set before the listener is added, so loading the stored volume cannot reach OnControlEvent
    // and play a test prompt.
    volume_->SetValue(settings_.GetInt(SettingSection::SoundVideo, SettingKey::VoiceVolume));
    volume_->AddListener(this);
    range_ = new LabelButton("", kRangeId, "SettingsButton");
    range_->SetTextMultiline(true);
    range_->AddListener(this);
    switch_ = new LabelButton("", kSwitchId, "InterpolationSwitchListButton");
    // The page's flag, not the press, decides what the switch shows.
    switch_->SetCycleStates(false);
    // Two texts give the switch its states 0 and 1, which interpolationEnabled_ selects directly.
    switch_->AddStateText("");
    switch_->AddStateText("");
    switch_->AddListener(this);
    for (UiElement* e : {static_cast<UiElement*>(voiceButton_), static_cast<UiElement*>(volume_),
                         static_cast<UiElement*>(range_), static_cast<UiElement*>(switch_)})
        e->SetVisible(true);

    // State 0 means no voice, so voice i of the guide sits at state i + 1. Save relies on this
    // first entry when it tests for state 0.
    voiceButton_->AddStateText(SkinText(kNoVoiceText));
    for (int i = 0; i < voice_.GetVoiceCount(); ++i)
        voiceButton_->AddStateText(voice_.GetVoiceName(i));
    voiceButton_->SetState(0);
    if (!voice_.CurrentVoiceName().empty()) voiceButton_->SelectStateText(voice_.CurrentVoiceName());
    voiceButton_->SetCaption(SkinText(kVoiceCaption));

    settings_.AddObserver(this);
    watching_ = true;
    AddChild(voiceButton_);
    AddChild(volume_);
    AddChild(switch_);
    AddChild(range_);
    StdDialog::OnCreate();
    ShowOk(false);
    // Any non-zero stored value becomes 1, because the member also serves as the switch's state
    // number.
    interpolationEnabled_ =
        settings_.GetInt(SettingSection::SoundVideo, SettingKey::VoiceVolInterpEnabled) != 0 ? 1
                                                                                             : 0;
    range_->SetEnabled(interpolationEnabled_ != 0);
    return 0;
}

void AVPrefDlg::OnLayout() {
    StdDialog::OnLayout();
    if (switch_) switch_->SetState(interpolationEnabled_);
}

int AVPrefDlg::OnClose() {
    StopWatching();
    return 1;
}

void AVPrefDlg::StopWatching() {
    if (!watching_) return;
    watching_ = false;
    settings_.RemoveObserver(this);
}

void AVPrefDlg::OnBack() {
    Save();
    StdDialog::OnBack();
}

void AVPrefDlg::OnBackBack() {
    Save();
    StdDialog::OnBackBack();
}

// The voice is selected by its shown name, but its id is what gets stored. The selection must
// therefore come first, so that CurrentVoiceId already answers for the new voice.
void AVPrefDlg::Save() {
    const std::string name = voiceButton_->CurrentState() == 0 ? std::string()
                                                               : voiceButton_->GetStateText();
    voice_.SelectVoiceByName(name);
    if (categories_ != nullptr) categories_->SetVoice(voice_.CurrentVoiceId());
    settings_.SetString(SettingSection::Navigation, SettingKey::VoiceName, voice_.CurrentVoiceId());
    settings_.SetInt(SettingSection::SoundVideo, SettingKey::VoiceVolInterpEnabled,
                     interpolationEnabled_);
    settings_.SetInt(SettingSection::SoundVideo, SettingKey::VoiceVolume, volume_->GetValue());
}

void AVPrefDlg::OnControlEvent(UiElement* sender, int code) {
    if (sender == nullptr) return;
    if (sender == voiceButton_ || sender == OkButton()) {
        if (code == 1) Save();
        return;
    }
    if (sender == volume_) {
        Save();
        const int value = volume_->GetValue();
        settings_.SetInt(SettingSection::SoundVideo, SettingKey::VoiceVolume, value);
        // The guide gets whole tens while the store gets the slider's own value. The added 1 lifts
        // a value just short of a ten: 69 gives 70 / 10 * 10 = 70, but 68 gives 60.
        voice_.SetVolume((value + 1) / 10 * 10);
        voice_.PlayTestPrompt();
        return;
    }
    if (sender == range_ && code == 1) {
        VolumeInterpolationSettingsDlg range(settings_);
        // When the range page ends with back to map, this page saves and ends with the same code,
        // passing the request on to its own caller.
        if (range.DoModal() == kEndBackToMap) {
            Save();
            EndWithCode(kEndBackToMap);
        }
        return;
    }
    if (sender == switch_ && code == 1) {
        interpolationEnabled_ = interpolationEnabled_ == 1 ? 0 : 1;
        switch_->SetState(interpolationEnabled_);
        range_->SetEnabled(interpolationEnabled_ == 1);
        return;
    }
    StdDialog::OnControlEvent(sender, code);
}

void AVPrefDlg::OnSectionChanged(SettingsStore& store, int32_t) {
    // The slider does not exist until OnCreate has made it. The section is ignored, so any
    // reported change rereads the volume.
    if (volume_ == nullptr) return;
    volume_->SetValue(store.GetInt(SettingSection::SoundVideo, SettingKey::VoiceVolume));
    InvalidateSelf();
}
