// The screen page of the options menu (layout "DevicePrefsDlg"): the map's
// day/night mode, screen dimming, dialog swap animations (only where the
// memory profile allows), the day and night skins, the brightness slider
// (only where the device has a backlight control) and the user's own
// background picture.
//
// The mode, dimming and skin buttons apply at every change: a new display
// mode switches the map's day/night state and reloads its styles (section
// Map announced), and the interface's skin is loaded again at once only
// when the skin of the active mode changed (night is active in mode 1; in
// automatic mode the map's own day/night state decides). The skin list's
// entries show cut before their first "." and upper-cased; a setting that
// names no skin shows the first. The brightness follows the slider live
// and is stored on leaving (kept as it was where the slider is hidden).
//
// The background button runs the picture picker: "NULL" switches the
// user's picture off and deletes both files; a picture is written as the
// two background files and switched on; every dialog binds its background
// again. A picker ended with 3 ends the page with 3. UI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/PagedDlg.h"

class Clepsydra;
class DisplayControl;
class LabelButton;
class MapManager;
class SettingsStore;
class Slider;

struct DevicePrefsServices {
    // Borrowed; required.
    SettingsStore* settings = nullptr;
    // Borrowed; none: the display mode changes only the setting.
    MapManager* maps = nullptr;
    // Borrowed; none or one without a backlight control: no slider.
    DisplayControl* display = nullptr;
    // More than 36 MB were free at start-up.
    bool animationsAllowed = false;
    // Where the background files go, and the screen they are made for.
    std::string programFolder;
    int32_t screenWidth = 0;
    int32_t screenHeight = 0;
};

class DevicePrefsDlg : public PagedDlg {
public:
    static constexpr int kNightSkinId = 100;
    static constexpr int kDaySkinId = 101;
    static constexpr int kDimmingId = 102;
    static constexpr int kGeosetId = 103;
    static constexpr int kDimOffId = 104;
    static constexpr int kAnimationId = 105;
    static constexpr int kBackgroundId = 110;
    static constexpr int kSpareId = 11;
    static constexpr int kSliderId = 21;

    explicit DevicePrefsDlg(DevicePrefsServices services);

    int OnCreate() override;
    void OnLayout() override;
    // ScreenBrightness := the slider's value (only while it is shown).
    int OnClose() override;
    void OnControlEvent(UiElement* sender, int code) override;

    // The state texts of the skin buttons for a skin list.
    static std::vector<std::string> SkinStateTexts(const std::vector<std::string>& skins);
    // The index of a skin setting in the list, ignoring case; 0 when absent.
    static int32_t SkinIndex(const std::vector<std::string>& skins, const std::string& setting);

    Slider* BrightnessSlider() const { return slider_; }
    bool DisplayModeChanged() const { return displayModeChanged_; }

private:
    LabelButton* Button(const char* name, int id, bool listen);
    void Apply();
    // The picker and what its answer asks for; its end code.
    int ChooseBackground();
    void Busy(bool on);

    DevicePrefsServices services_;
    LabelButton* geoset_ = nullptr;
    LabelButton* dimming_ = nullptr;
    LabelButton* dimOff_ = nullptr;
    LabelButton* animation_ = nullptr;
    LabelButton* daySkin_ = nullptr;
    LabelButton* nightSkin_ = nullptr;
    LabelButton* background_ = nullptr;
    Slider* slider_ = nullptr;
    Clepsydra* hourglass_ = nullptr;
    std::vector<std::string> skins_;
    bool displayModeChanged_ = false;
};
