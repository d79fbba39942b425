#include "dialogs/DevicePrefsDlg.h"

#include <utility>

#include "base/DisplayControl.h"
#include "base/SettingsKeys.h"
#include "base/SettingsStore.h"
#include "base/TextEncoding.h"
#include "dialogs/BackgroundPictures.h"
#include "dialogs/ImagePickerDlg.h"
#include "dialogs/SettingsSlider.h"
#include "mapdata/MapManager.h"
#include "ui/Clepsydra.h"
#include "ui/ImageButton.h"
#include "ui/LabelButton.h"
#include "ui/SkinManager.h"
#include "ui/Slider.h"
#include "ui/ThumbnailGrid.h"

namespace {

constexpr int32_t kNight = 1;
constexpr int32_t kAutomatic = 2;
constexpr int32_t kSliderStep = 10;

// Normal, pressed and disabled pictures of the slider's two buttons.
constexpr int32_t kMinusImages[3] = {354, 355, 363};
constexpr int32_t kPlusImages[3] = {356, 357, 364};

std::vector<std::string> SkinList() {
    SkinManager* skin = SkinManager::Current();
    return skin ? skin->Skins() : std::vector<std::string>();
}

}  // namespace

DevicePrefsDlg::DevicePrefsDlg(DevicePrefsServices services)
    : PagedDlg("DevicePrefsDlg"), services_(std::move(services)) {}

std::vector<std::string> DevicePrefsDlg::SkinStateTexts(const std::vector<std::string>& skins) {
    std::vector<std::string> texts;
    for (const std::string& name : skins) texts.push_back(ToUpperUtf8(name.substr(0, name.find('.'))));
    return texts;
}

int32_t DevicePrefsDlg::SkinIndex(const std::vector<std::string>& skins, const std::string& setting) {
    const std::string wanted = ToUpperUtf8(setting);
    for (size_t i = 0; i < skins.size(); ++i) {
        if (!wanted.empty() && ToUpperUtf8(skins[i]) == wanted) return int32_t(i);
    }
    return 0;
}

LabelButton* DevicePrefsDlg::Button(const char* name, int id, bool listen) {
    auto* button = new LabelButton("", id, name);
    button->SetVisible(true);
    if (listen) button->AddListener(this);
    return button;
}

int DevicePrefsDlg::OnCreate() {
    PagedDlg::OnCreate();
    SettingsStore& settings = *services_.settings;
    geoset_ = Button("Geoset", kGeosetId, true);
    dimming_ = Button("Dimming", kDimmingId, true);
    dimOff_ = Button("DimOff", kDimOffId, false);
    animation_ = Button("Animation", kAnimationId, true);
    daySkin_ = Button("UISkin", kDaySkinId, true);
    nightSkin_ = Button("UISkinNight", kNightSkinId, true);
    background_ = Button("BGchoose", kBackgroundId, true);

    skins_ = SkinList();
    for (const std::string& text : SkinStateTexts(skins_)) {
        daySkin_->AddStateText(text);
        nightSkin_->AddStateText(text);
    }
    daySkin_->SetState(SkinIndex(skins_, settings.GetString(SettingSection::SoundVideo,
                                                            SettingKey::UISkin)));
    nightSkin_->SetState(SkinIndex(skins_, settings.GetString(SettingSection::SoundVideo,
                                                              SettingKey::UISkinNight)));

    slider_ = new Slider("", kSliderId, "Slider");
    slider_->SetStep(kSliderStep);
    slider_->SetValue(settings.GetInt(SettingSection::SoundVideo, SettingKey::ScreenBrightness));
    const bool backlight = services_.display != nullptr && services_.display->backlight != nullptr;
    slider_->SetVisible(backlight);
    if (backlight) slider_->AddListener(this);

    hourglass_ = new Clepsydra("", -1);
    hourglass_->SetVisible(false);

    for (UiElement* item : {static_cast<UiElement*>(geoset_), static_cast<UiElement*>(daySkin_),
                            static_cast<UiElement*>(nightSkin_), static_cast<UiElement*>(slider_),
                            static_cast<UiElement*>(dimming_), static_cast<UiElement*>(dimOff_)}) {
        AddItem(item, false);
    }
    auto* spare = new LabelButton("", kSpareId, "DimSpare");
    spare->SetVisible(true);
    AddItem(spare, false);
    AddItem(animation_, false);
    AddItem(background_, false);
    AddChild(hourglass_);
    return 0;
}

void DevicePrefsDlg::OnLayout() {
    if (hourglass_) {
        hourglass_->SetPos(Width() / 2 - hourglass_->Width() / 2,
                           Height() / 2 - hourglass_->Height() / 2);
    }
    PagedDlg::OnLayout();
    if (slider_) {
        SkinSliderButtons(*slider_, kMinusImages, kPlusImages);
    }
    if (!geoset_) return;
    SettingsStore& settings = *services_.settings;
    geoset_->SetState(settings.GetInt(SettingSection::Map, SettingKey::MapDisplayMode));
    dimming_->SetState(settings.GetInt(SettingSection::Map, SettingKey::ScreenDimming));
    animation_->SetState(settings.GetInt(SettingSection::SoundVideo, SettingKey::DlgSwap));
    animation_->SetEnabled(services_.animationsAllowed);
}

int DevicePrefsDlg::OnClose() {
    if (slider_ && slider_->IsVisible()) {
        services_.settings->SetInt(SettingSection::SoundVideo, SettingKey::ScreenBrightness,
                                   slider_->GetValue());
    }
    return 1;
}

void DevicePrefsDlg::OnControlEvent(UiElement* sender, int code) {
    if (sender == nullptr) return;
    SettingsStore& settings = *services_.settings;
    if (sender == slider_) {
        if (code == Slider::kValueChanged && services_.display)
            services_.display->SetBrightness(slider_->GetValue());
        return;
    }
    const bool own = sender == geoset_ || sender == dimming_ || sender == animation_ ||
                     sender == daySkin_ || sender == nightSkin_ || sender == background_;
    if (!own) {
        PagedDlg::OnControlEvent(sender, code);
        return;
    }
    if (code != 1) return;
    if (sender == animation_) {
        settings.SetInt(SettingSection::SoundVideo, SettingKey::DlgSwap, animation_->CurrentState());
        settings.NotifySectionChanged(SettingSection::Automate);
    } else if (sender == background_) {
        SetEnabled(false);
        const int end = ChooseBackground();
        if (end == kEndBackToMap) {
            SetEndCode(kEndBackToMap);
            Close();
            return;
        }
        SetEnabled(true);
        InvalidateSelf();
        UpdateNow();
    } else {
        Apply();
        if (sender == dimming_) InvalidateSelf();
    }
}

void DevicePrefsDlg::Busy(bool on) {
    if (hourglass_) hourglass_->SetVisible(on);
    InvalidateSelf();
    UpdateNow();
}

void DevicePrefsDlg::Apply() {
    SettingsStore& settings = *services_.settings;
    auto entry = [this](const LabelButton* button) {
        const size_t at = size_t(button->CurrentState());
        return at < skins_.size() ? skins_[at] : skins_.empty() ? std::string() : skins_.front();
    };
    const std::string dayName = entry(daySkin_);
    const std::string nightName = entry(nightSkin_);
    const int32_t sv = SettingSection::SoundVideo;
    const bool dayChanged =
        ToUpperUtf8(dayName) != ToUpperUtf8(settings.GetString(sv, SettingKey::UISkin));
    const bool nightChanged =
        ToUpperUtf8(nightName) != ToUpperUtf8(settings.GetString(sv, SettingKey::UISkinNight));

    settings.SetInt(SettingSection::Map, SettingKey::ScreenDimming, dimming_->CurrentState());
    const int32_t mode = geoset_->CurrentState();
    displayModeChanged_ = settings.GetInt(SettingSection::Map, SettingKey::MapDisplayMode) != mode;
    settings.SetInt(SettingSection::Map, SettingKey::MapDisplayMode, mode);
    if (!dayChanged && !nightChanged && !displayModeChanged_) return;

    int32_t active = mode;
    if (mode == kAutomatic) {
        active = services_.maps ? services_.maps->GetDayNightMode() : 0;
    } else if (services_.maps) {
        services_.maps->SetDayNightMode(mode, false);
    }
    const bool night = active == kNight;
    SkinManager* skin = SkinManager::Current();
    if (displayModeChanged_) {
        Busy(true);
        if (services_.maps) services_.maps->ReloadStyleSet();
        settings.NotifySectionChanged(SettingSection::Map);
        Busy(false);
    }
    const std::string& wanted = night ? nightName : dayName;
    const bool inUseDiffers =
        skin != nullptr && ToUpperUtf8(skin->CurrentSkinName()) != ToUpperUtf8(wanted);
    const bool reload = (displayModeChanged_ && inUseDiffers) || (dayChanged && !night) ||
                        (nightChanged && night);
    settings.SetString(sv, SettingKey::UISkin, dayName);
    settings.SetString(sv, SettingKey::UISkinNight, nightName);
    if (reload && skin != nullptr) {
        Busy(true);
        skin->SelectSkin(wanted);
        RelayoutAllDialogs();
        Busy(false);
    }
    settings.NotifySectionChanged(SettingSection::Map);
}

int DevicePrefsDlg::ChooseBackground() {
    ImagePickerDlg picker("BackgroundImageDlg");
    const int end = picker.DoModal();
    const std::string chosen = picker.ChosenName();
    if (end != kEndOk || chosen.empty()) return end;
    SettingsStore& settings = *services_.settings;
    SkinManager* skin = SkinManager::Current();
    const int32_t section = SettingSection::BackgroundImage;
    if (chosen == ThumbnailCell::kSkinBackgroundPath) {
        settings.SetInt(section, SettingKey::BackgroundImage, 0);
        if (skin) skin->DeleteUserBackgrounds();
        RelayoutAllDialogs();
        return end;
    }
    Busy(true);
    const int32_t w = services_.screenWidth, h = services_.screenHeight;
    // Switched on only when the screen as it is now has its picture: the
    // skin's own background stays after a picture that cannot be decoded.
    if (MakeBackgroundPictures(chosen, w, h, services_.programFolder) > 0) {
        settings.SetInt(section, SettingKey::BackgroundImage, 1);
        if (skin) skin->LoadUserBackground(w, h);
        RelayoutAllDialogs();
    }
    Busy(false);
    return end;
}
