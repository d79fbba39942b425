// The sliders of the settings pages: value steps of 10 over a range, the
// minus button skinned from images 348 (normal), 349 (pressed) and 363
// (disabled), the plus button from 350, 351 and 364. UI thread only.
#pragma once

#include <cstdint>
#include <string>

class Slider;

// A visible slider over min..max in steps of 10, owned by the caller.
Slider* MakeSettingsSlider(int id, const std::string& name, int32_t min, int32_t max);
