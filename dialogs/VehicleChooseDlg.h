// The vehicle choice: the vehicle models (".dx" files of the program
// folder's "cars" folder, in folder order) shown one at a time turning in a
// framed preview, Left and Right to step through them (wrapping at either
// end), OK to keep the shown one as the map's vehicle (setting
// MapVehiclePath, the file name without folder) and Default for the
// built-in vehicle (an empty setting). Back changes nothing. Without models
// Left and Right stay disabled and OK keeps the setting. The preview is
// repainted every 100 ms while the dialog is open. UI thread only.
#pragma once

#include <string>
#include <vector>

#include "ui/StdDialog.h"

class LabelButton;
class SettingsStore;
class VehiclePreview;

class VehicleChooseDlg : public StdDialog {
public:
    static constexpr int kRightId = 10;
    static constexpr int kLeftId = 11;
    static constexpr int kDefaultId = 12;
    static constexpr int kRepaintMs = 100;

    // Reads the models of programFolder's "cars" folder; the settings are
    // borrowed and must outlive the dialog.
    VehicleChooseDlg(SettingsStore& settings, std::string programFolder);
    ~VehicleChooseDlg() override;

    // The preview, Right, Left and Default; the model of MapVehiclePath
    // (the first when it names none) loaded; the repaint timer started.
    int OnCreate() override;
    // Left and Right under the preview's bottom corners.
    void OnLayout() override;
    void OnControlEvent(UiElement* sender, int code) override;
    // Keeps the shown model, ends with 0.
    void OnOk() override;
    int OnClose() override;
    void OnTimer() override;

    const std::vector<std::string>& Models() const { return models_; }
    // -1 while no model is shown.
    int Current() const { return current_; }
    VehiclePreview* Preview() const { return preview_; }
    LabelButton* Left() const { return left_; }
    LabelButton* Right() const { return right_; }
    LabelButton* DefaultButton() const { return default_; }

private:
    void Show(int index);
    void Keep(const std::string& fileName);

    SettingsStore& settings_;
    std::string programFolder_;
    std::vector<std::string> models_;
    int current_ = -1;
    VehiclePreview* preview_ = nullptr;
    LabelButton* right_ = nullptr;
    LabelButton* left_ = nullptr;
    LabelButton* default_ = nullptr;
};
