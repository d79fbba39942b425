/*
 * Builds a slider with a fixed step and gives its minus and plus buttons one skin image for each
 * of three button states.
 */
#include "dialogs/SettingsSlider.h"

#include "ui/Button.h"
#include "ui/Slider.h"

// The array references fix the length at three, so a list of another length does not compile.
void SkinSliderButtons(Slider& slider, const int32_t (&minus)[3], const int32_t (&plus)[3]) {
    const struct {
        ImageButton* button;
        const int32_t (&ids)[3];
    } sides[] = {{slider.MinusButton(), minus}, {slider.PlusButton(), plus}};
    for (const auto& side : sides) {
        // A missing button is skipped, and the other one still gets its images.
        if (side.button == nullptr) continue;
        BitmapHandle normal, pressed, disabled;
        Button::SkinImage(normal, side.ids[0]);
        Button::SkinImage(pressed, side.ids[1]);
        Button::SkinImage(disabled, side.ids[2]);
        side.button->SetImage(normal);
        side.button->SetPressedImage(pressed);
        side.button->SetDisabledImage(disabled);
    }
}

Slider* MakeSettingsSlider(int id, const std::string& name, int32_t min, int32_t max) {
    static constexpr int32_t kMinus[3] = {348, 349, 363};
    static constexpr int32_t kPlus[3] = {350, 351, 364};
    auto* slider = new Slider("", id, name);
    slider->SetRange(min, max);
    slider->SetStep(10);
    SkinSliderButtons(*slider, kMinus, kPlus);
    slider->SetVisible(true);
    return slider;
}
