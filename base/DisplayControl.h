// The screen's size, resolution and colour depth, and the backlight: the
// user's brightness setting applied through the backlight control of the
// detected device profile, the backlight held at full power while the
// program runs when the user asks for it, and the backlight level put back
// as it was found when the program ends. UI thread only.
#pragma once

#include <cstdint>

class DeviceControl;
class DeviceProfileManager;
class SettingsStore;

class DisplayControl {
public:
    // Takes the screen size to decide whether the screen counts as large.
    DisplayControl();
    // Restores the level found at start-up (when one was read) and releases
    // the keep-on request.
    ~DisplayControl();
    DisplayControl(const DisplayControl&) = delete;
    DisplayControl& operator=(const DisplayControl&) = delete;

    int GetScreenWidth() const;
    int GetScreenHeight() const;
    // 96 x 96 on a large screen whatever the device says.
    void GetDpi(int& x, int& y) const;
    // Bits per pixel; 0 when unknown.
    int GetColorDepth() const;
    // Width or height above 639 pixels at construction.
    bool IsLargeScreen() const { return largeScreen != 0; }

    // The application's device profiles and settings, once both exist:
    // attaches the backlight, keeps the level found, applies the brightness
    // setting and, when the setting asks for it, keeps the backlight on.
    void Init(DeviceProfileManager* profiles, SettingsStore& settings);
    // Takes the backlight control (type 1) of the current profile, if any.
    void AttachBacklight(DeviceProfileManager* profiles);
    // ScreenBrightness, 0 to 100; 0 before Init.
    int GetBrightnessSetting() const;
    // Brightness 0 to 100 to the backlight (whose scale runs the other way);
    // ignored without a backlight control or for a negative value.
    void SetBrightness(int value);
    // Holds or releases the backlight at full power. True when the requested
    // state is in force afterwards.
    bool KeepBacklightOn(bool on);

    uint8_t largeScreen = 0;
    DeviceProfileManager* deviceProfiles = nullptr;
    DeviceControl* backlight = nullptr;
    // The backlight level found at start-up, in the brightness scale; -1 when
    // none was read.
    int savedLevel = -1;
    uintptr_t powerRequirement = 0;

private:
    SettingsStore* settings_ = nullptr;
};
