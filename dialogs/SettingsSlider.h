// The sliders of the settings pages: value steps of 10 over a range, the
// minus button skinned from images 348 (normal), 349 (pressed) and 363
// (disabled), the plus button from 350, 351 and 364. UI thread only.
#pragma once

#include <cstdint>
#include <string>

class Slider;

// A visible slider over min..max in steps of 10, owned by the caller.
Slider* MakeSettingsSlider(int id, const std::string& name, int32_t min, int32_t max);

// The skin images (normal, pressed, disabled) of a slider's minus and plus
// buttons; the settings sliders' are 348, 349, 363 and 350, 351, 364.
void SkinSliderButtons(Slider& slider, const int32_t (&minus)[3], const int32_t (&plus)[3]);
