// The audio page of the options menu (layout "AVPrefDlg"): the voice of
// the spoken prompts ("Voice": UI text 144 for none, then the guide's
// voices; a tap steps to the next), the prompt volume ("Slider", 0..100 in
// tens, a test prompt on every change) and whether the volume follows the
// speed ("InterpolationSwitchListButton"), with the button that opens the
// speed range (enabled only while it does).
//
// Every voice tap, every volume change and leaving with Back or BackBack
// store the page: the chosen voice becomes the guide's (and the POI
// warnings' sounds), VoiceName, VoiceVolInterpEnabled and VoiceVolume are
// set. While open the page watches the settings, so a volume key moves the
// slider. The guide, the settings and the POI categories (may be absent)
// outlive the page. UI thread only.
#pragma once

#include <cstdint>

#include "base/SettingsObserver.h"
#include "ui/StdDialog.h"

class LabelButton;
class PoiCategories;
class SettingsStore;
class Slider;
class VoiceGuide;

class AVPrefDlg : public StdDialog, public SettingsObserver {
public:
    static constexpr int kVoiceId = 1;
    static constexpr int kVolumeId = 4;
    static constexpr int kRangeId = 5;
    static constexpr int kSwitchId = 6;
    static constexpr int32_t kVoiceCaption = 143;
    static constexpr int32_t kNoVoiceText = 144;

    AVPrefDlg(VoiceGuide& voice, SettingsStore& settings, PoiCategories* categories);
    ~AVPrefDlg() override;

    int OnCreate() override;
    // The standard layout, then the switch to the stored state.
    void OnLayout() override;
    // Stops watching the settings (once); answers 1.
    int OnClose() override;
    void OnBack() override;
    void OnBackBack() override;
    void OnControlEvent(UiElement* sender, int code) override;
    void OnSectionChanged(SettingsStore& store, int32_t section) override;

    LabelButton* VoiceButton() const { return voiceButton_; }
    Slider* VolumeSlider() const { return volume_; }
    LabelButton* RangeButton() const { return range_; }
    LabelButton* SwitchButton() const { return switch_; }

private:
    void Save();
    void StopWatching();

    VoiceGuide& voice_;
    SettingsStore& settings_;
    PoiCategories* categories_;
    bool watching_ = false;
    int32_t interpolationEnabled_ = 0;
    LabelButton* voiceButton_ = nullptr;
    Slider* volume_ = nullptr;
    LabelButton* range_ = nullptr;
    LabelButton* switch_ = nullptr;
};
