/*
 * Answers questions about the screen and drives the backlight control borrowed from the current
 * device profile. Init has to follow profile detection, because AttachBacklight looks the control
 * up in the profile chosen by then. The profile keeps ownership of the control and must outlive
 * this object, whose destructor still writes to it.
 */
#include "base/DisplayControl.h"

#include "base/DeviceProfileManager.h"
#include "base/SettingsStore.h"
#include "base/SystemQueries.h"

namespace {

constexpr int kLargeScreenAbove = 639;
constexpr int kLargeScreenDpi = 96;

}  // namespace

DisplayControl::DisplayControl() {
    // 640 x 480 and 480 x 640 both count as large, 639 x 480 does not.
    largeScreen = ::GetScreenWidth() > kLargeScreenAbove || ::GetScreenHeight() > kLargeScreenAbove;
}

DisplayControl::~DisplayControl() {
    // A savedLevel of -1 makes this call do nothing.
    SetBrightness(savedLevel);
    KeepBacklightOn(false);
}

// The leading colons reach the free function; without them the method would call itself endlessly.
int DisplayControl::GetScreenWidth() const { return ::GetScreenWidth(); }

int DisplayControl::GetScreenHeight() const { return ::GetScreenHeight(); }

void DisplayControl::GetDpi(int& x, int& y) const {
    x = kLargeScreenDpi;
    y = kLargeScreenDpi;
    if (!largeScreen) GetScreenDpi(x, y);
}

int DisplayControl::GetColorDepth() const { return ::GetColorDepth(); }

void DisplayControl::Init(DeviceProfileManager* profiles, SettingsStore& settings) {
    settings_ = &settings;
    AttachBacklight(profiles);
    // Read before the user's brightness is applied, or the level found at start-up would be lost.
    if (deviceProfiles != nullptr && backlight != nullptr) savedLevel = backlight->GetPercent();
    SetBrightness(GetBrightnessSetting());
    if (settings.GetBool(SettingSection::SoundVideo, SettingKey::DimControlEnable)) {
        KeepBacklightOn(true);
    }
}

void DisplayControl::AttachBacklight(DeviceProfileManager* profiles) {
    deviceProfiles = profiles;
    if (profiles != nullptr && profiles->GetCurrent() != nullptr) {
        backlight = profiles->GetCurrent()->FindControl(DeviceControl::kTypeBacklight);
    }
}

int DisplayControl::GetBrightnessSetting() const {
    if (settings_ == nullptr) return 0;
    return settings_->GetInt(SettingSection::SoundVideo, SettingKey::ScreenBrightness);
}

void DisplayControl::SetBrightness(int value) {
    if (deviceProfiles == nullptr || backlight == nullptr || value < 0) return;
    // Brightness 30 becomes 70 on the control, and 0 becomes 100.
    backlight->SetPercent(100 - value);
}

bool DisplayControl::KeepBacklightOn(bool on) {
    // A nonzero powerRequirement marks a held request, so asking again for the state in force
    // succeeds without another system call.
    if (on == (powerRequirement != 0)) return true;
    if (on) return RequestBacklightOn(powerRequirement) == 0;
    return ReleaseBacklightRequest(powerRequirement) == 0;
}
