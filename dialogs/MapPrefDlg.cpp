#include "dialogs/MapPrefDlg.h"

#include <utility>

#include "base/SettingsKeys.h"
#include "base/SettingsStore.h"
#include "base/TextEncoding.h"
#include "ui/LabelButton.h"

namespace {

std::string StyleStateText(const std::string& file) {
    const size_t dot = file.rfind('.');
    return ToUpperUtf8(dot == std::string::npos ? file : file.substr(0, dot));
}

}  // namespace

MapPrefDlg::MapPrefDlg(SettingsStore& settings, MapPrefSources sources)
    : PagedDlg("MapPrefDlg"), settings_(settings), sources_(std::move(sources)) {}

int32_t MapPrefDlg::LabelSizeIndex(int32_t stored) {
    if (stored < 0) return 0;
    if (stored <= 2) return 1;
    if (stored == 3) return 2;
    return 3;
}

int32_t MapPrefDlg::LabelSizeValue(int32_t index) {
    static constexpr int32_t kValues[] = {-3, 0, 3, 9};
    return index >= 0 && index < 4 ? kValues[index] : 0;
}

LabelButton* MapPrefDlg::Button(const char* name, int id, bool listen) {
    auto* button = new LabelButton("", id, name);
    button->SetVisible(true);
    if (listen) button->AddListener(this);
    AddItem(button, false);
    return button;
}

int MapPrefDlg::OnCreate() {
    PagedDlg::OnCreate();
    using namespace SettingKey;
    const int32_t map = SettingSection::Map;
    view3D_ = settings_.GetInt(map, MapView3D);
    buildings_ = settings_.GetInt(map, MapView3DBuildings);
    compass_ = settings_.GetInt(map, MapShowCompass);
    favPlaces_ = settings_.GetInt(map, MapShowFavourities);
    textSize_ = LabelSizeIndex(settings_.GetInt(map, MapLabelSize));
    tracks_ = sources_.tracks ? settings_.GetInt(map, MapShowTracks) : 0;
    parkZones_ = sources_.parkZones ? settings_.GetInt(map, MapShowParkZones) : 0;

    buttons_ = {Button("MapPrefView", kViewId, true), Button("MapPrefBuildings", kBuildingsId, true),
                Button("MapPrefCompass", kCompassId, true),
                Button("MapPrefFavPlaces", kFavPlacesId, true)};
    day_ = Button("MapPrefDayGeo", -1, false);
    night_ = Button("MapPrefNightGeo", -1, false);
    buttons_.push_back(Button("MapPrefTextSize", kTextSizeId, true));
    buttons_.push_back(Button("MapPrefTracks", kTracksId, true));
    buttons_.push_back(Button("MapPrefParkZones", kParkZonesId, true));
    buttons_[5]->SetEnabled(sources_.tracks);
    buttons_[6]->SetEnabled(sources_.parkZones);

    const std::string dayName = ToUpperUtf8(settings_.GetString(map, MapDayGeoset));
    const std::string nightName = ToUpperUtf8(settings_.GetString(map, MapNightGeoset));
    for (size_t i = 0; i < sources_.styleFiles.size(); ++i) {
        const std::string& file = sources_.styleFiles[i];
        day_->AddStateText(StyleStateText(file));
        night_->AddStateText(StyleStateText(file));
        if (ToUpperUtf8(file) == dayName) dayShown_ = int32_t(i);
        if (ToUpperUtf8(file) == nightName) nightShown_ = int32_t(i);
    }
    day_->SetState(dayShown_);
    night_->SetState(nightShown_);
    return 0;
}

void MapPrefDlg::OnLayout() {
    PagedDlg::OnLayout();
    const int32_t states[] = {view3D_, buildings_, compass_, favPlaces_,
                              textSize_, tracks_, parkZones_};
    for (size_t i = 0; i < buttons_.size(); ++i) buttons_[i]->SetState(states[i]);
}

void MapPrefDlg::OnControlEvent(UiElement* sender, int code) {
    if (sender == nullptr) return;
    const int id = sender->Id();
    const bool own = id >= kViewId && id <= kParkZonesId && sender->Name().rfind("MapPref", 0) == 0;
    if (!own) {
        PagedDlg::OnControlEvent(sender, code);
        return;
    }
    if (code != 1) return;
    auto toggle = [](int32_t& v) { v = v == 1 ? 0 : 1; };
    switch (id) {
        case kViewId: view3D_ = view3D_ ? 0 : 1; break;
        case kBuildingsId: buildings_ = buildings_ >= 2 ? 0 : buildings_ + 1; break;
        case kCompassId: toggle(compass_); break;
        case kFavPlacesId: toggle(favPlaces_); break;
        case kTextSizeId: {
            const int32_t count = static_cast<LabelButton*>(sender)->StateCount();
            textSize_ = textSize_ + 1 >= count ? 0 : textSize_ + 1;
            break;
        }
        case kTracksId: tracks_ = tracks_ ? 0 : 1; break;
        case kParkZonesId: parkZones_ = parkZones_ ? 0 : 1; break;
        default: break;
    }
}

void MapPrefDlg::Store() {
    using namespace SettingKey;
    const int32_t map = SettingSection::Map;
    bool changed = settings_.GetInt(map, MapView3D) != view3D_ ||
                   settings_.GetInt(map, MapView3DBuildings) != buildings_ ||
                   settings_.GetInt(map, MapShowCompass) != compass_ ||
                   settings_.GetInt(map, MapShowFavourities) != favPlaces_;
    if (sources_.tracks) {
        changed = changed || settings_.GetInt(map, MapShowTracks) != tracks_;
        settings_.SetInt(map, MapShowTracks, tracks_);
    }
    if (sources_.parkZones) {
        changed = changed || settings_.GetInt(map, MapShowParkZones) != parkZones_;
        settings_.SetInt(map, MapShowParkZones, parkZones_);
    }
    settings_.SetInt(map, MapView3D, view3D_);
    settings_.SetInt(map, MapView3DBuildings, buildings_);
    settings_.SetInt(map, MapShowCompass, compass_);
    settings_.SetInt(map, MapShowFavourities, favPlaces_);

    bool styles = false;
    const std::pair<LabelButton*, std::pair<int32_t, int32_t>> styleButtons[] = {
        {day_, {dayShown_, MapDayGeoset}}, {night_, {nightShown_, MapNightGeoset}}};
    for (const auto& [button, shownAndKey] : styleButtons) {
        if (button == nullptr || button->StateCount() == 0) continue;
        if (button->CurrentState() == shownAndKey.first) continue;
        const std::string chosen = ToLowerUtf8(button->GetStateText()) + ".sty";
        if (chosen == ToLowerUtf8(settings_.GetString(map, shownAndKey.second))) continue;
        settings_.SetString(map, shownAndKey.second, chosen);
        styles = true;
    }
    if (styles && sources_.reloadStyles) sources_.reloadStyles();
    if (changed || styles) settings_.NotifySectionChanged(map);

    if (textSize_ != LabelSizeIndex(settings_.GetInt(map, MapLabelSize))) {
        settings_.SetInt(map, MapLabelSize, LabelSizeValue(textSize_));
        settings_.NotifyKeyChanged(map, MapLabelSize);
    }
}

void MapPrefDlg::OnBack() {
    Store();
    PagedDlg::OnBack();
}

void MapPrefDlg::OnBackBack() {
    Store();
    PagedDlg::OnBackBack();
}
