// The automation page (layout "OptAutomationDlg"): three on/off switches of
// section Automate for messages shown by themselves (the start-up message,
// the POI warning message, the message that an update is available). OK is
// hidden; every way of leaving writes the three values and saves the
// settings file. UI thread only.
#pragma once

#include <cstdint>

#include "ui/StdDialog.h"

class LabelButton;
class SettingsStore;

class OptAutomationDlg : public StdDialog {
public:
    static constexpr int kOnStartId = 20;
    static constexpr int kPoiWarnId = 21;
    static constexpr int kUpdateId = 22;

    // Borrowed; outlives the page.
    explicit OptAutomationDlg(SettingsStore& settings);

    // The standard bars without OK, then the three switches; values loaded.
    int OnCreate() override;
    // The standard layout, then the switches' states.
    void OnLayout() override;
    void OnControlEvent(UiElement* sender, int code) override;
    // Writes the values and saves (not forced); answers 1.
    int OnClose() override;

private:
    SettingsStore& settings_;
    int32_t values_[3] = {0, 0, 0};
    LabelButton* buttons_[3] = {nullptr, nullptr, nullptr};
};
