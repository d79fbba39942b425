#include "dialogs/SettingsSlider.h"

#include "ui/Button.h"
#include "ui/Slider.h"

Slider* MakeSettingsSlider(int id, const std::string& name, int32_t min, int32_t max) {
    auto* slider = new Slider("", id, name);
    slider->SetRange(min, max);
    slider->SetStep(10);
    const struct {
        ImageButton* button;
        int32_t normal, pressed, disabled;
    } sides[] = {{slider->MinusButton(), 348, 349, 363}, {slider->PlusButton(), 350, 351, 364}};
    for (const auto& side : sides) {
        BitmapHandle normal, pressed, disabled;
        Button::SkinImage(normal, side.normal);
        Button::SkinImage(pressed, side.pressed);
        Button::SkinImage(disabled, side.disabled);
        side.button->SetImage(normal);
        side.button->SetPressedImage(pressed);
        side.button->SetDisabledImage(disabled);
    }
    slider->SetVisible(true);
    return slider;
}
