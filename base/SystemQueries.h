// Questions about the device, and power requests for its backlight.
#pragma once

#include <cstdint>
#include <string>

// The device maker's identification text (UTF-8). Device profiles and the
// per-device defaults recognise the device by it.
std::string GetOemInfo();
int GetScreenWidth();
int GetScreenHeight();
void GetScreenDpi(int& x, int& y);
// Bits per pixel of the screen.
int GetColorDepth();

// Keeps the backlight at full power while the holder holds the request. 0 on
// success, 2 on failure (always on a host without a backlight device).
int RequestBacklightOn(uintptr_t& holder);
// Clears the holder when the release succeeds. 0 or 2.
int ReleaseBacklightRequest(uintptr_t& holder);

// How many destinations the remote-control interface reports.
int GetMaxDestinations();

// Lower-cases the ASCII letters of the string in place; other bytes stay.
void ToLower(std::string& text);
