#include "app/ProgramOptions.h"

#include <string>
#include <utility>

#include "app/Application.h"
#include "app/ApplicationServices.h"
#include "app/ProgramMainView.h"
#include "app/ProgramServices.h"
#include "base/DisplayControl.h"
#include "base/Path.h"
#include "base/SettingsKeys.h"
#include "base/SettingsStore.h"
#include "base/SystemQueries.h"
#include "dialogs/AVPrefDlg.h"
#include "dialogs/AboutDlg.h"
#include "dialogs/DevicePrefsDlg.h"
#include "dialogs/GPSConfigDlg.h"
#include "dialogs/GPSSatInfoDlg.h"
#include "dialogs/KeyboardDlg.h"
#include "dialogs/MapPrefDlg.h"
#include "dialogs/NaviPrefDlg.h"
#include "dialogs/OptAutomationDlg.h"
#include "dialogs/PoiPrefsDlg.h"
#include "dialogs/RegionalOptionsDlg.h"
#include "dialogs/SavedTraceDlg.h"
#include "dialogs/TrafficInfoDlg.h"
#include "dialogs/VehicleChooseDlg.h"
#include "gps/GpsLogger.h"
#include "gps/GpsReceiver.h"
#include "mapdata/MapManager.h"
#include "navigation/NavigationController.h"
#include "navigation/VoiceGuide.h"
#include "platform/shell.h"
#include "routing/TrafficDownload.h"
#include "search/PoiCategories.h"

namespace {

constexpr int kNightMode = 1;

// The maker's web page the about page opens.
constexpr char kWebAddress[] = "https://www.trovika.example";

// Whose the loaded map's data is, under which licence, and when the set was
// made: "© OpenStreetMap contributors, ODbL 1.0, compiled 2026-12-15".
std::string MapDataNotice(const MapManager& maps) {
    std::string notice = maps.GetMapSetCopyright();
    for (const auto& [key, before] : {std::pair{"licence", ""}, std::pair{"compiled", "compiled "}}) {
        const std::string value = maps.GetMapSetInfo(key);
        if (value.empty()) continue;
        notice += (notice.empty() ? "" : ", ") + std::string(before) + value;
    }
    return notice;
}

MapPrefSources MapSources(ProgramServices& program) {
    MapPrefSources sources;
    MapManager* maps = program.GetMapManager();
    if (maps == nullptr) return sources;
    sources.styleFiles = maps->GetStyleSetFiles();
    sources.tracks = maps->HasTouristLayer() || maps->TracksAvailable();
    sources.parkZones = maps->ParkZonesAvailable();
    sources.reloadStyles = [maps] { maps->ReloadStyleSet(); };
    return sources;
}

// The preference pages that need only the settings and the services that
// exist when the page opens.
void AddPreferencePages(ProgramServices& services, OptionsServices& options) {
    ProgramServices* program = &services;
    SettingsStore* settings = options.settings;
    options.pages[MainOptionsDlg::kMapId] = [program, settings]() -> std::unique_ptr<Dialog> {
        return std::make_unique<MapPrefDlg>(*settings, MapSources(*program));
    };
    // The vehicle models are read from the program folder the map screen's
    // marker reads them from.
    options.pages[MainOptionsDlg::kNaviPrefId] = [program, settings]() -> std::unique_ptr<Dialog> {
        return std::make_unique<NaviPrefDlg>(*settings, [program, settings] {
            return std::make_unique<VehicleChooseDlg>(*settings,
                                                      ProgramMainView(*program).ProgramFolder());
        });
    };
    options.pages[MainOptionsDlg::kAutomationId] = [settings]() -> std::unique_ptr<Dialog> {
        return std::make_unique<OptAutomationDlg>(*settings);
    };
    options.pages[MainOptionsDlg::kScreenId] = [program, settings]() -> std::unique_ptr<Dialog> {
        DevicePrefsServices device;
        device.settings = settings;
        device.maps = program->GetMapManager();
        device.display = program->GetDisplayControl();
        Application* app = Application::Current();
        device.animationsAllowed = app != nullptr && app->memoryProfile.largeMemory != 0;
        device.programFolder = GetProgramDir(false);
        device.screenWidth = program->ScreenWidth();
        device.screenHeight = program->ScreenHeight();
        return std::make_unique<DevicePrefsDlg>(device);
    };
    options.pages[MainOptionsDlg::kRegionalId] = [program]() -> std::unique_ptr<Dialog> {
        RegionalServices regional;
        regional.findVoices = [program](const std::string& code) {
            return program->FindVoices(code);
        };
        regional.languageChanged = [program] {
            VoiceGuide* voice = program->GetVoiceGuide();
            if (PoiCategories* categories = program->GetPoiCategories(); categories && voice)
                categories->SetSoundFolders(voice->CurrentVoiceId(), voice->VoicesBase(),
                                            voice->VoiceRoot());
            if (NavigationController* navigation = program->GetNavigation())
                navigation->RefreshDestinationLabel();
        };
        return std::make_unique<RegionalOptionsDlg>(regional);
    };
    options.pages[MainOptionsDlg::kInfoId] = [program]() -> std::unique_ptr<Dialog> {
        AboutInfo about;
        about.programVersion = ApplicationServices::GetVersionText();
        about.mapVersion = program->MapSetName();
        if (const MapManager* maps = program->GetMapManager()) {
            const std::string name = maps->GetMapSetInfo("name");
            if (!name.empty()) about.mapVersion = name;
            about.mapNotice = MapDataNotice(*maps);
        }
        about.oemInfo = GetOemInfo();
        about.buildDate = __DATE__;
        about.buildTime = __TIME__;
        about.webAddress = kWebAddress;
        about.openWeb = [](const std::string& address) { platform::ShellOpen(address); };
        about.dial = [](const std::string& number) { platform::MakePhoneCall(number); };
        return std::make_unique<AboutDlg>(about);
    };
}

}  // namespace

bool ProgramDefaultsRestorer::ResetGps() {
    GpsReceiver* gps = services_.GetGpsReceiver();
    if (gps == nullptr) return false;
    gps->Close();
    const bool found = services_.FindGpsPort();
    // The defaults may name another vehicle: the matcher keeps to one-way
    // streets only for the car.
    SettingsStore* settings = services_.GetSettingsStore();
    const MapManager* maps = services_.GetMapManager();
    const bool car =
        settings == nullptr || settings->GetInt(SettingSection::Route, SettingKey::RouteVehicle) == 0;
    gps->SetMatchingMap(maps != nullptr ? maps->GetMapLayerSet() : nullptr, 0, car);
    return found;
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
    if (options.settings != nullptr) AddPreferencePages(services, options);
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
            // Without a category loaded there is nothing to set: the
            // button does nothing.
            if (program->GetPoiCategories()->GetCategoryCount() == 0) return nullptr;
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
