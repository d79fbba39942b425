// The speed range over which the voice guidance raises its volume (layout
// "VolumeInterpolationSettingsDlg"): two sliders of 0..220 km/h whose
// every change is stored at once (VoiceVolInterpSpeedRangeBegin and
// ...End), each with a label from UI texts 1297 and 1298. The beginning is
// never above the end: an end moved below it pulls it down and stores it.
// OK, Back and BackBack end with 0, 1 and 3 and store nothing more. The
// settings outlive the page. UI thread only.
#pragma once

#include <cstdint>

#include "ui/StdDialog.h"

class Label;
class SettingsStore;
class Slider;

class VolumeInterpolationSettingsDlg : public StdDialog {
public:
    static constexpr int kMinId = 4;
    static constexpr int kMaxId = 5;
    static constexpr int32_t kTopSpeedKmh = 220;
    static constexpr int32_t kMinFormat = 1297;
    static constexpr int32_t kMaxFormat = 1298;

    explicit VolumeInterpolationSettingsDlg(SettingsStore& settings);

    int OnCreate() override;
    void OnControlEvent(UiElement* sender, int code) override;

    Slider* MinSlider() const { return min_; }
    Slider* MaxSlider() const { return max_; }
    Label* MinLabel() const { return minLabel_; }
    Label* MaxLabel() const { return maxLabel_; }

private:
    // The stored range into the sliders and labels, the beginning moved
    // down to the end (and stored) when it lies above it.
    void LoadRange();

    SettingsStore& settings_;
    Slider* min_ = nullptr;
    Slider* max_ = nullptr;
    Label* minLabel_ = nullptr;
    Label* maxLabel_ = nullptr;
};
