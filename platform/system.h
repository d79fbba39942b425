// Identity and screen of the device.
#pragma once

#include <string>

namespace platform {

// The device maker's identification text: TROVIKA_OEM when set, else a
// generic device's.
std::string GetOemInfo();
// The device screen (TROVIKA_SCREEN=WxH, else 640x480), 32 bits per pixel at
// 96 dots per inch.
int GetScreenWidth();
int GetScreenHeight();
void GetScreenDpi(int& x, int& y);
int GetColorDepth();

}  // namespace platform
