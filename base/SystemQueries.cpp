/*
 * Passes the device, screen and lower-casing calls on to the platform layer. The backlight pair
 * turns its status into 0 or 2, and the caller's holder ties a request to its release.
 */
#include "base/SystemQueries.h"

#include "platform/asciicase.h"
#include "platform/power.h"
#include "platform/system.h"

std::string GetOemInfo() { return platform::GetOemInfo(); }

int GetScreenWidth() { return platform::GetScreenWidth(); }

int GetScreenHeight() { return platform::GetScreenHeight(); }

void GetScreenDpi(int& x, int& y) { platform::GetScreenDpi(x, y); }

int GetColorDepth() { return platform::GetColorDepth(); }

int RequestBacklightOn(uintptr_t& holder) {
    return platform::SetBacklightPowerRequirement(holder) == 0 ? 0 : 2;
}

int ReleaseBacklightRequest(uintptr_t& holder) {
    if (platform::ReleaseBacklightPowerRequirement(holder) != 0) return 2;
    // Not reached after a failed release, which returns above.
    holder = 0;
    return 0;
}

int GetMaxDestinations() { return 8; }

void ToLower(std::string& text) { platform::AsciiLowerInPlace(text); }
