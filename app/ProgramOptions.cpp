#include "app/ProgramOptions.h"

#include <string>

#include "app/Application.h"
#include "app/ProgramServices.h"
#include "base/DisplayControl.h"
#include "base/SettingsKeys.h"
#include "base/SettingsStore.h"
#include "dialogs/AVPrefDlg.h"
#include "dialogs/GPSConfigDlg.h"
#include "dialogs/GPSSatInfoDlg.h"
#include "dialogs/KeyboardDlg.h"
#include "dialogs/PoiPrefsDlg.h"
#include "dialogs/SavedTraceDlg.h"
#include "dialogs/TrafficInfoDlg.h"
#include "gps/GpsLogger.h"
#include "gps/GpsReceiver.h"
#include "mapdata/MapManager.h"
#include "navigation/NavigationController.h"
#include "navigation/VoiceGuide.h"
#include "routing/TrafficDownload.h"
#include "search/PoiCategories.h"

namespace {

constexpr int kNightMode = 1;

}  // namespace

bool ProgramDefaultsRestorer::ResetGps() {
    GpsReceiver* gps = services_.GetGpsReceiver();
    if (gps == nullptr) return false;
    gps->Close();
    return services_.FindGpsPort();
}

void ProgramDefaultsRestorer::ReloadPoiCategories() {
    if (PoiCategories* categories = services_.GetPoiCategories()) categories->Load();
}

void ProgramDefaultsRestorer::ApplyLanguage() {
    SettingsStore* settings = services_.GetSettingsStore();
    if (settings == nullptr) return;
    services_.SetLanguage(settings->GetString(SettingSection::Lang, SettingKey::UILanguage));
    if (NavigationController* navigation = services_.GetNavigation())
        navigation->RefreshDestinationLabel();
}

void ProgramDefaultsRestorer::ApplyVoice() {
    SettingsStore* settings = services_.GetSettingsStore();
    if (settings == nullptr) return;
    const int voices = services_.FindVoices(services_.CurrentLanguage());
    if (VoiceGuide* voice = services_.GetVoiceGuide())
        voice->SetVolume(settings->GetInt(SettingSection::SoundVideo, SettingKey::VoiceVolume));
    if (DisplayControl* display = services_.GetDisplayControl())
        display->SetBrightness(
            settings->GetInt(SettingSection::SoundVideo, SettingKey::ScreenBrightness));
    if (voices > 0)
        services_.SelectVoice(
            settings->GetString(SettingSection::Navigation, SettingKey::VoiceName));
}

void ProgramDefaultsRestorer::ReloadMaps() {
    if (MapManager* maps = services_.GetMapManager()) maps->ReloadStyleSet();
    services_.PrepareAddinsDir();
}

void ProgramDefaultsRestorer::ApplySkin() {
    SettingsStore* settings = services_.GetSettingsStore();
    if (settings == nullptr) return;
    const int32_t key =
        services_.MapDayNightState() == kNightMode ? SettingKey::UISkinNight : SettingKey::UISkin;
    const std::string name = settings->GetString(SettingSection::SoundVideo, key);
    if (!name.empty()) services_.SelectSkin(name);
}

void ProgramDefaultsRestorer::ReopenGps() {
    GpsReceiver* gps = services_.GetGpsReceiver();
    SettingsStore* settings = services_.GetSettingsStore();
    if (gps == nullptr || settings == nullptr) return;
    gps->SetPortName(settings->GetString(SettingSection::Gps, SettingKey::GpsPort));
    gps->SetPortSpeed(settings->GetInt(SettingSection::Gps, SettingKey::GpsPortSpeed));
    if (!gps->IsPortOpen()) gps->Open();
}

std::unique_ptr<MainOptionsDlg> MakeOptionsMenu(ProgramServices& services,
                                                DefaultsRestorer& restorer) {
    OptionsServices options;
    options.settings = services.GetSettingsStore();
    options.restorer = &restorer;
    ProgramServices* program = &services;
    if (services.GetGpsLogger() != nullptr && options.settings != nullptr) {
        options.pages[MainOptionsDlg::kSavedTraceId] = [program]() -> std::unique_ptr<Dialog> {
            GpsLogger* logger = program->GetGpsLogger();
            if (logger == nullptr) return nullptr;
            TrackServices tracks;
            tracks.logger = logger;
            tracks.settings = program->GetSettingsStore();
            tracks.gpsPortOpen = [program] {
                GpsReceiver* gps = program->GetGpsReceiver();
                return gps != nullptr && gps->IsPortOpen();
            };
            auto dialog = std::make_unique<SavedTraceDlg>(tracks);
            dialog->SetFolder(logger->GetLogsFolder());
            dialog->SetMask("*.glog");
            return dialog;
        };
    }
    if (services.GetGpsReceiver() != nullptr) {
        options.pages[MainOptionsDlg::kGpsId] = [program]() -> std::unique_ptr<Dialog> {
            GpsReceiver* gps = program->GetGpsReceiver();
            if (gps == nullptr) return nullptr;
            auto page = std::make_unique<GPSSatInfoDlg>(
                *gps, [gps](bool on) { gps->EnableSatelliteReports(on); });
            page->SetConfigPage(
                [program]() -> std::unique_ptr<Dialog> {
                    GpsReceiver* receiver = program->GetGpsReceiver();
                    SettingsStore* settings = program->GetSettingsStore();
                    if (receiver == nullptr || settings == nullptr) return nullptr;
                    return std::make_unique<GPSConfigDlg>(*receiver, *settings,
                                                          program->GetGpsLogger(),
                                                          program->GetNavigation());
                },
                [program] {
                    SettingsStore* settings = program->GetSettingsStore();
                    return settings != nullptr &&
                           settings->GetBool(SettingSection::Gps, SettingKey::GpsUsed);
                });
            return page;
        };
    }
    if (services.GetVoiceGuide() != nullptr && options.settings != nullptr) {
        options.pages[MainOptionsDlg::kVoiceId] = [program]() -> std::unique_ptr<Dialog> {
            VoiceGuide* voice = program->GetVoiceGuide();
            SettingsStore* settings = program->GetSettingsStore();
            if (voice == nullptr || settings == nullptr) return nullptr;
            return std::make_unique<AVPrefDlg>(*voice, *settings, program->GetPoiCategories());
        };
    }
    if (options.settings != nullptr) {
        options.pages[MainOptionsDlg::kTrafficId] = [program]() -> std::unique_ptr<Dialog> {
            TrafficInfoServices traffic;
            traffic.settings = program->GetSettingsStore();
            if (traffic.settings == nullptr) return nullptr;
            traffic.traffic = program->GetTraffic();
            if (Application* app = Application::Current()) traffic.timers = app->timers;
            if (NavigationController* navigation = program->GetNavigation())
                traffic.graphMapId = navigation->GraphFormatCode();
            traffic.testConnection = [] {
                return TrafficHttpDownloader(TrafficServiceConfig::FromEnvironment())
                           .TestConnection() == 1;
            };
            traffic.setTrafficLayer = [program](bool on) {
                if (MapManager* maps = program->GetMapManager()) maps->SetTrafficInfo(on);
            };
            return std::make_unique<TrafficInfoDlg>(std::move(traffic));
        };
    }
    if (services.GetPoiCategories() != nullptr) {
        options.pages[MainOptionsDlg::kPoiId] = [program]() -> std::unique_ptr<Dialog> {
            PoiPrefsServices poi;
            poi.categories = program->GetPoiCategories();
            poi.userPois = program->GetUserPoiManager();
            poi.settings = program->GetSettingsStore();
            poi.prepareAddins = [program] { return program->PrepareAddinsDir(); };
            poi.enterText = KeyboardTextEntry(poi.settings);
            return std::make_unique<PoiPrefsDlg>(std::move(poi));
        };
    }
    return std::make_unique<MainOptionsDlg>(std::move(options));
}
