#include "app/ProgramServices.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/Application.h"
#include "app/ApplicationServices.h"
#include "app/LocationHistoryAdapter.h"
#include "app/MainWindow.h"
#include "app/PlaceStores.h"
#include "app/RouteSimulationPoints.h"
#include "app/VerbatimPlaceStores.h"
#include "base/DeviceProfileManager.h"
#include "base/DisplayControl.h"
#include "base/LogManager.h"
#include "base/MemoryProfile.h"
#include "base/Path.h"
#include "base/RegKey.h"
#include "base/SettingsStore.h"
#include "base/StorageVolumes.h"
#include "base/TimerQueue.h"
#include "base/TuneMemoryDivision.h"
#include "gps/GpsLogger.h"
#include "gps/GpsPortSearch.h"
#include "gps/GpsReceiver.h"
#include "graphics/FontEngine.h"
#include "graphics/ModelSet.h"
#include "mapdata/DataKeyProvider.h"
#include "mapdata/MapFolder.h"
#include "mapdata/MapLayerSet.h"
#include "mapdata/MapManager.h"
#include "maprender/TrackLayer.h"
#include "navigation/VoiceGuide.h"
#include "platform/files.h"
#include "platform/window.h"
#include "search/FavouritesList.h"
#include "search/FileGeocoder.h"
#include "search/GeosetLayerSource.h"
#include "search/LocationHistory.h"
#include "search/PoiCategories.h"
#include "search/UiTextSource.h"
#include "ui/Dialog.h"
#include "ui/FontCache.h"
#include "ui/LayoutLoader.h"
#include "ui/SkinManager.h"

namespace {

class NoTimer : public TimerClient {
public:
    void OnTimer() override {}
};

// Posts the storage message to whichever main window is current.
class MainWindowPoster : public MessagePoster {
public:
    void PostMsg(uint32_t message, uintptr_t wparam, intptr_t lparam) override {
        MainWindow::PostToMain(message, wparam, lparam);
    }
};

MainWindowPoster g_poster;

// The texts of the current skin manager; empty while there is none.
std::string CurrentSkinText(int id) {
    const SkinManager* skin = SkinManager::Current();
    return skin != nullptr ? skin->GetText(id) : std::string();
}

class SkinTexts : public UiTextSource {
public:
    std::string GetText(int id) override { return CurrentSkinText(id); }
};

class SkinPoiTexts : public PoiTextSource {
public:
    std::string GetText(int32_t id) const override { return CurrentSkinText(id); }
};

// The program folder as the application names it.
std::string AppDir() {
    const Application* app = Application::Current();
    return app != nullptr ? app->GetAppDir(false) : GetProgramDir(false);
}

// No search over the pools and the map data exists yet: there is nothing to
// build or delete when a map set opens.
class NoPlaceSearch : public PlaceSearchServices {
public:
    explicit NoPlaceSearch(ProgramServices& services) : services_(services) {}
    void ReplaceResultResolver() override {}
    void DeleteSearchControllers() override {}
    void SetMapDataProvider(bool) override {}
    void CreatePlaceSearchController(int) override {}
    void CreatePersonalSearchController() override {}
    void CreateMapSearch() override {}
    void ApplyPoiShowType() override { services_.ApplyPoiShowType(); }

private:
    ProgramServices& services_;
};

// What the application services ask of the program: the settings, the map
// manager and the GPS receiver as they are (no fix while there is no
// receiver).
class ProgramHost : public ApplicationServicesHost {
public:
    explicit ProgramHost(ProgramServices& services) : services_(services) {}

    std::string GetSetting(const std::string& key) override { return services_.GetSetting(key); }
    void SetSetting(const std::string& key, const std::string& value) override {
        services_.SetSetting(key, value);
    }
    std::string MapSetName() override { return services_.MapSetName(); }
    std::string MapSetFolder() override { return services_.MapSetFolder(); }
    bool HasMapData() override {
        const MapManager* maps = services_.GetMapManager();
        return maps != nullptr && maps->GetMapData() != nullptr;
    }
    std::vector<std::string> MapProductDates() override {
        std::vector<std::string> dates;
        const MapManager* maps = services_.GetMapManager();
        const MapLayerSet* set = maps != nullptr ? maps->GetMapLayerSet() : nullptr;
        if (set == nullptr) return dates;
        for (int32_t i = 0; i < set->AreaProductCount(); ++i) {
            if (const MapFolder* folder = set->AreaProductAt(i)) {
                dates.push_back(folder->productInfo.date);
            }
        }
        return dates;
    }
    int GpsState() override {
        const GpsReceiver* gps = services_.GetGpsReceiver();
        return gps != nullptr ? gps->FixState() : 0;
    }
    bool GetFixDateTime(DateTime& out) override {
        const GpsReceiver* gps = services_.GetGpsReceiver();
        return gps != nullptr && gps->GetFixDateTime(out);
    }
    void SetMatchingMap(bool carMode) override {
        GpsReceiver* gps = services_.GetGpsReceiver();
        const MapManager* maps = services_.GetMapManager();
        if (gps == nullptr) return;
        gps->SetMatchingMap(maps != nullptr ? maps->GetMapLayerSet() : nullptr, 0, carMode);
    }
    bool IsDialogOpen() override {
        const MainWindow* main = MainWindow::Main();
        return main != nullptr && main->TopDialog() != nullptr;
    }
    int ShowMessage(int text, int button1, int button2, int caption, int option,
                    bool icon) override {
        // Through the application, which stays quiet in silent mode.
        Application* app = Application::Current();
        return app != nullptr
                   ? app->ShowMessage(text, button1, button2, caption, option, icon)
                   : services_.ShowMessage(text, button1, button2, caption, option, icon);
    }

private:
    ProgramServices& services_;
};

}  // namespace

const char* ServiceName(Service s) {
    switch (s) {
        case Service::SettingsStore:
            return "SettingsStore";
        case Service::SkinManager:
            return "SkinManager";
        case Service::FontCache:
            return "FontCache";
        case Service::FontEngine:
            return "FontEngine";
        case Service::ModelSet:
            return "ModelSet";
        case Service::MapManager:
            return "MapManager";
        case Service::GpsReceiver:
            return "GpsReceiver";
        case Service::GpsLogger:
            return "GpsLogger";
        case Service::NavigationController:
            return "NavigationController";
        case Service::VoiceGuide:
            return "VoiceGuide";
        case Service::PoiCategories:
            return "PoiCategories";
        case Service::Favourites:
            return "Favourites";
        case Service::DisplayControl:
            return "DisplayControl";
        case Service::PoiWarner:
            return "PoiWarner";
        case Service::UserPoiManager:
            return "UserPoiManager";
        case Service::TripComputer:
            return "TripComputer";
        case Service::LocationHistory:
            return "LocationHistory";
        case Service::PromoSplash:
            return "PromoSplash";
        case Service::RoadLookAhead:
            return "RoadLookAhead";
        case Service::TrafficInfoManager:
            return "TrafficInfoManager";
        case Service::RemoteServer:
            return "RemoteServer";
        case Service::StorageVolumes:
            return "StorageVolumes";
        case Service::DeviceProfiles:
            return "DeviceProfiles";
        case Service::PlaceSearchController:
            return "PlaceSearchController";
        case Service::PersonalSearchController:
            return "PersonalSearchController";
        case Service::MapSearch:
            return "MapSearch";
        case Service::SearchResultResolver:
            return "SearchResultResolver";
    }
    return "?";
}

ProgramServices::ProgramServices()
    : texts_(std::make_unique<SkinTexts>()),
      poiTexts_(std::make_unique<SkinPoiTexts>()),
      search_(std::make_unique<NoPlaceSearch>(*this)),
      historyPool_(std::make_unique<VerbatimPlacePool>()),
      personalPool_(std::make_unique<VerbatimPlacePool>()),
      locationHistory_(std::make_unique<LocationHistory>()),
      locationHistoryStore_(std::make_unique<LocationHistoryAdapter>(*locationHistory_)) {
    host_ = std::make_unique<ProgramHost>(*this);
    app_ =
        std::make_unique<ApplicationServices>(GetProgramDir(false), *host_, *search_, *historyPool_,
                                              *personalPool_, *locationHistoryStore_);
}

ProgramServices::~ProgramServices() {
    ModelSet::DeleteInstance();
    skin_.reset();
    fonts_.reset();
    FontEngine::DeleteInstance();
    if (dataKeys_ && &GetDataKeyProvider() == dataKeys_.get()) SetDataKeyProvider(nullptr);
}

bool ProgramServices::Exists(Service s) {
    switch (s) {
        case Service::SettingsStore:
            return settings_ != nullptr;
        case Service::DeviceProfiles:
            return profiles_ != nullptr;
        case Service::VoiceGuide:
            return voice_ != nullptr;
        case Service::DisplayControl:
            return display_ != nullptr;
        case Service::StorageVolumes:
            return storage_ != nullptr;
        case Service::MapManager:
            return maps_ != nullptr;
        case Service::FontEngine:
            return FontEngine::InstanceExists();
        case Service::ModelSet:
            return ModelSet::InstanceExists();
        case Service::Favourites:
            return favourites_ != nullptr;
        case Service::SkinManager:
            return skin_ != nullptr;
        case Service::FontCache:
            return fonts_ != nullptr;
        case Service::GpsReceiver:
            return gps_ != nullptr;
        case Service::GpsLogger:
            return gpsLogger_ != nullptr;
        case Service::PoiCategories:
            return poiCategories_ != nullptr;
        default:
            return live_.count(s) != 0;
    }
}

void ProgramServices::Delete(Service s) {
    live_.erase(s);
    if (s == Service::GpsLogger) {
        // The receiver's reading side must not keep a logger that is gone.
        if (gps_) gps_->SetNmeaLogger(nullptr);
        gpsLogger_.reset();
    }
    // The guide puts the device volume back through a profile's control and
    // reads the settings: it goes before either.
    if (s == Service::VoiceGuide || s == Service::SettingsStore || s == Service::DeviceProfiles) {
        voice_.reset();
    }
    // Deleting the store saves the user file.
    // The map manager observes the settings store and goes first.
    // The receiver stores its last position in the settings and matches on
    // the map manager's map.
    if (s == Service::GpsReceiver || s == Service::SettingsStore) gps_.reset();
    if (gps_ && s == Service::MapManager) {
        gps_->SetMatchingMap(nullptr, 0, true);
        gps_->SetMapManager(nullptr);
    }
    if (s == Service::MapManager || s == Service::SettingsStore) maps_.reset();
    if (s == Service::SettingsStore) {
        if (skin_) skin_->SetSettings(nullptr);
        // The map data's secrets come from the built-in values again.
        if (dataKeys_ && &GetDataKeyProvider() == dataKeys_.get()) SetDataKeyProvider(nullptr);
        dataKeys_.reset();
        settings_.reset();
    }
    if (s == Service::StorageVolumes) storage_.reset();
    // The display control puts the backlight back as it found it.
    if (s == Service::DisplayControl) display_.reset();
    if (s == Service::DeviceProfiles) profiles_.reset();
    if (s == Service::FontEngine) FontEngine::DeleteInstance();
    if (s == Service::ModelSet) ModelSet::DeleteInstance();
    if (s == Service::Favourites) favourites_.reset();
    if (s == Service::SkinManager) skin_.reset();
    if (s == Service::FontCache) fonts_.reset();
    if (s == Service::PoiCategories) poiCategories_.reset();
}

void ProgramServices::CreatePoiCategories(const std::string& visibilityFile, const std::string&,
                                          const std::string&, const std::string&) {
    poiCategories_ = std::make_unique<PoiCategories>(visibilityFile, *poiTexts_);
}

int ProgramServices::PoiCategoryCount() {
    return poiCategories_ ? poiCategories_->GetCategoryCount() : 0;
}

std::string ProgramServices::ProgramFilePath() { return platform::GetProgramDevicePath(); }

void ProgramServices::TuneMemoryDivision() { ::TuneMemoryDivision(); }

MemoryProfile ProgramServices::ComputeMemoryProfile() { return MemoryProfile::Compute(); }

bool ProgramServices::WriteProgramPath(const std::string& programPath) {
    RegKey root;
    RegKey key;
    return root.Open("LMachine") && RegKey::CreatePath(root, "Software\\Velmor\\Trovika", key) &&
           key.SetString("Application", programPath);
}

bool ProgramServices::PathExists(const std::string& path) { return ::PathExists(path); }

void ProgramServices::TerminateProcess(int exitCode) {
    std::fflush(nullptr);
    std::_Exit(exitCode);
}

void ProgramServices::ShutdownLogging() { LogManager::Shutdown(); }

void ProgramServices::CreateDisplayControl() { display_ = std::make_unique<DisplayControl>(); }

int ProgramServices::ScreenWidth() { return display_ ? display_->GetScreenWidth() : 0; }

int ProgramServices::ScreenHeight() { return display_ ? display_->GetScreenHeight() : 0; }

void ProgramServices::GetDpi(int& x, int& y) {
    x = 96;
    y = 96;
    if (display_) display_->GetDpi(x, y);
}

int ProgramServices::ColorDepth() { return display_ ? display_->GetColorDepth() : 32; }

bool ProgramServices::IsLargeScreen() { return display_ && display_->IsLargeScreen(); }

void ProgramServices::InitDisplay() {
    if (display_ && settings_) display_->Init(profiles_.get(), *settings_);
}

void ProgramServices::CreateVoiceGuide() {
    if (!settings_) return;
    DeviceProfile* profile = profiles_ ? profiles_->GetCurrent() : nullptr;
    DeviceControl* volume = profile ? profile->FindControl(DeviceControl::kTypeVolume) : nullptr;
    voice_ = std::make_unique<VoiceGuide>(*settings_, volume);
}

int ProgramServices::FindVoices(const std::string& language) {
    if (!voice_ || voice_->FindVoices(language) == 0) return 0;
    return voice_->GetVoiceCount();
}

bool ProgramServices::SelectVoice(const std::string& name) {
    return voice_ && voice_->SelectVoice(name) == 1;
}

void ProgramServices::PlayEventPrompt(int event) {
    if (voice_) voice_->Play(voice_->GetEventPromptPath(event));
}

void ProgramServices::CreateDeviceProfiles() {
    profiles_ = std::make_unique<DeviceProfileManager>();
    profiles_->RegisterBuiltIns();
    DeviceDescription device;
    profiles_->Detect(device);
}

bool ProgramServices::ScanFonts(const std::string& folder) {
    return FontEngine::Instance().ScanFonts(folder) > 0;
}

void ProgramServices::SetFontResolution(int x, int y) {
    if (FontEngine::InstanceExists()) FontEngine::Instance().SetResolution(x, y);
}

void ProgramServices::SetFontPixelSizeMode(bool on) {
    if (FontEngine::InstanceExists()) FontEngine::Instance().SetPixelSizeMode(on);
}

void ProgramServices::ClearGlyphCache() {
    if (FontEngine::InstanceExists()) FontEngine::Instance().ClearGlyphCache();
}

void ProgramServices::CreateSkinManager() {
    skin_ = std::make_unique<SkinManager>(AppDir());
    skin_->SetSettings(settings_.get());
}

void ProgramServices::CreateFontCache() { fonts_ = std::make_unique<FontCache>(); }

bool ProgramServices::CheckSkinResources() { return skin_ && skin_->ScanLanguages(); }

bool ProgramServices::SelectSkin(const std::string& name) {
    return skin_ && skin_->SelectSkin(name);
}

std::string ProgramServices::CurrentSkinName() {
    return skin_ ? skin_->CurrentSkinName() : std::string();
}

bool ProgramServices::SetLanguage(const std::string& code) {
    return skin_ && skin_->SetLanguage(code);
}

std::vector<std::string> ProgramServices::GetLanguages() {
    return skin_ ? skin_->GetLanguages() : std::vector<std::string>();
}

std::string ProgramServices::CurrentLanguage() {
    return skin_ ? skin_->GetCurrentLanguage() : std::string();
}

bool ProgramServices::LoadLayouts(int width, int height, bool force) {
    return ::LoadLayouts(skin_.get(), width, height, force);
}

void ProgramServices::FreeLayouts() { ::FreeLayouts(); }

void ProgramServices::LoadSkinPacks(int width, int height) {
    if (skin_) skin_->SetScreenSize(width, height);
}

void ProgramServices::HandleKey(uint32_t key, Dialog* top) {
    // No key bindings yet: every key goes to the dialog.
    if (top) top->OnKey(key);
}

Dialog* ProgramServices::CreateSplash() { return new Dialog(); }

int ProgramServices::RunMainView() {
    Dialog main;
    return main.DoModal();
}

Dialog* ProgramServices::CreateStorageWaitDialog() { return new Dialog(); }

int ProgramServices::ShowMessage(int text, int, int, int caption, int, bool) {
    // No message dialog exists yet: a system box shows the UI texts of the
    // ids, or the ids themselves where the language has no text.
    std::string captionText = texts_->GetText(caption);
    if (captionText.empty()) captionText = "Trovika message " + std::to_string(caption);
    std::string messageText = texts_->GetText(text);
    if (messageText.empty()) messageText = "UI text " + std::to_string(text);
    platform::ShowMessageBox(captionText, messageText);
    return 0;
}

void ProgramServices::ShowStartupError(const std::string& text, const std::string& caption) {
    platform::ShowMessageBox(caption, text);
}

void ProgramServices::CreateSettingsStore(const std::string& userFile,
                                          const std::string& defaultFile) {
    settings_ = std::make_unique<SettingsStore>(userFile, defaultFile);
    if (skin_) skin_->SetSettings(settings_.get());
    dataKeys_ = std::make_unique<SettingsDataKeys>(settings_.get());
    SetDataKeyProvider(dataKeys_.get());
}

std::string ProgramServices::GetSetting(const std::string& key) {
    int32_t section = 0, id = 0;
    if (!settings_ || !FindSettingKey(key, section, id)) return "";
    return settings_->GetString(section, id);
}

void ProgramServices::SetSetting(const std::string& key, const std::string& value) {
    int32_t section = 0, id = 0;
    if (settings_ && FindSettingKey(key, section, id)) settings_->SetString(section, id, value);
}

void ProgramServices::NotifyKeyChanged(const std::string& key) {
    int32_t section = 0, id = 0;
    if (settings_ && FindSettingKey(key, section, id)) settings_->NotifyKeyChanged(section, id);
}

void ProgramServices::NotifySectionChanged(int section) {
    if (settings_) settings_->NotifySectionChanged(section);
}

void ProgramServices::SaveSettings() {
    if (settings_) settings_->Save(true);
}

void ProgramServices::CreateStorageVolumes(const std::string& testPath) {
    storage_ = std::make_unique<StorageVolumes>();
    storage_->AddWatch(testPath, "\\", 3);
    storage_->AddListener(&g_poster);
}

void ProgramServices::CreateGpsLogger(const std::string& folder) {
    const Application* app = Application::Current();
    gpsLogger_ = std::make_unique<GpsLogger>(app ? app->timers : nullptr);
    gpsLogger_->SetLogsFolder(folder);
    gpsLogger_->SetCreator("Trovika " + ApplicationServices::GetVersionText());
}

void ProgramServices::ConfigureGpsLogger(int mode, int count) {
    if (gpsLogger_) gpsLogger_->SetOptions(mode, count);
}

void ProgramServices::SetNmeaLogger(bool attach) {
    if (gps_) gps_->SetNmeaLogger(attach ? gpsLogger_.get() : nullptr);
}

void ProgramServices::StartGpsLog(const std::string& name) {
    if (gpsLogger_) gpsLogger_->Start(name);
}

void ProgramServices::StopGpsLog() {
    if (gpsLogger_) gpsLogger_->Stop();
}

TimerClient* ProgramServices::DataUpdaterTimer() {
    static NoTimer timer;
    return &timer;
}

namespace {

// What the map manager asks of the program: the cache budgets of the memory
// profile, the program's folder, the routing graph's reload and the areas'
// landmark models; the other
// services it asks for do not exist yet; the map layers come from the search
// code.
class ProgramMapServices : public MapManagerServices {
public:
    explicit ProgramMapServices(ProgramServices& program) : program_(program) {}

    void GetCacheBudgets(int32_t& blockBytes, int32_t& nodeBytes) override {
        MapManagerServices::GetCacheBudgets(blockBytes, nodeBytes);
        const Application* app = Application::Current();
        if (app == nullptr) return;
        if (app->memoryProfile.mapSlotCacheBudget > 0) {
            blockBytes = app->memoryProfile.mapSlotCacheBudget;
        }
        if (app->memoryProfile.smallSlotCacheBudget > 0) {
            nodeBytes = app->memoryProfile.smallSlotCacheBudget;
        }
    }
    // Map layers from the layer files, the POI layer over the maps' indexes.
    std::unique_ptr<MapSetFiles> CreateMapSetFiles() override {
        return std::make_unique<SearchMapSetFiles>();
    }
    void ReloadGraph() override {
        Application* app = Application::Current();
        if (app == nullptr || !app->Services().Exists(Service::NavigationController)) return;
        app->Services().MarkGraphDirty();
        app->Services().ReloadGraph();
    }
    std::string GetAppDir() override {
        const Application* app = Application::Current();
        return app != nullptr ? app->GetAppDir(true) : MapManagerServices::GetAppDir();
    }
    void ReloadPlacePools() override {
        if (Application* app = Application::Current()) app->ReloadPlacePools();
    }
    // The area's landmark models join the process-wide set under its index.
    void AddModelFile(const std::string& path, int32_t areaIndex) override {
        ModelSet::Instance().AddModelFile(path, areaIndex);
    }
    void SetFavouritesShowOnMap(bool show) override {
        if (FavouritesList* favourites = program_.GetFavourites()) favourites->SetVisible(show);
    }
    int32_t GpsDayNightState() override {
        const GpsReceiver* gps = program_.GetGpsReceiver();
        return gps != nullptr ? gps->DayNightState() : 2;
    }
    // The manager keeps the layer only when its file and index are usable.
    std::unique_ptr<MapObjectSource> CreateTrackLayer(const std::string& trackFile) override {
        return std::make_unique<TrackLayer>(trackFile);
    }

private:
    ProgramServices& program_;
};

}  // namespace

void ProgramServices::CreateGpsReceiver() {
    Application* app = Application::Current();
    if (!settings_ || app == nullptr || app->timers == nullptr) return;
    gps_ = std::make_unique<GpsReceiver>(*settings_, *app->timers,
                                         std::make_unique<RouteSimulationPoints>());
    gps_->SetDeviceProfiles(profiles_.get());
    gps_->SetMapManager(maps_.get());
    // The map-upgrade reminder is checked on every change of the fix state.
    gps_->SetFixStateHook([] {
        if (Application* current = Application::Current()) current->CheckMapUpgradeReminder();
    });
}

bool ProgramServices::FindGpsPort() { return gps_ != nullptr && ::FindGpsPort(*gps_); }

void ProgramServices::OpenGps() {
    if (gps_) gps_->Open();
}

void ProgramServices::SetGpsNotifyEnabled(bool on) {
    if (gps_) gps_->SetNotifyEnabled(on);
}

bool ProgramServices::TakeDayNightChanged() { return gps_ != nullptr && gps_->TakeDayNightChanged(); }

void ProgramServices::CreateMapManager() {
    if (!settings_) return;
    // Map sets opened from now on search addresses in their geocoder files.
    RegisterFileGeocoder();
    maps_ = std::make_unique<MapManager>(*settings_, std::make_unique<ProgramMapServices>(*this));
    if (gps_) gps_->SetMapManager(maps_.get());
}

int ProgramServices::MapSetCount() { return maps_ ? maps_->GetMapSetCount() : 0; }

std::string ProgramServices::MapSetNameAt(int index) {
    return maps_ && index >= 0 && index < maps_->GetMapSetCount() ? maps_->GetMapSetNameAt(index)
                                                                  : std::string();
}

bool ProgramServices::SelectMapSetByName(const std::string& name) {
    return maps_ && maps_->SelectMapSetByName(name) == 1;
}

int ProgramServices::SupportedMapFormatVersion() { return MapManager::SupportedMapFormatVersion(); }

int ProgramServices::MapFormatVersion() { return maps_ ? maps_->GetMapFormatVersion() : 0; }

void ProgramServices::SetLargeScreen(bool large) {
    if (maps_) maps_->SetLargeScreen(large);
}

bool ProgramServices::LoadMapSet() { return maps_ && maps_->LoadMapSet() == 1; }

std::string ProgramServices::MapSetName() { return maps_ ? maps_->GetMapSetName() : ""; }

std::string ProgramServices::MapSetFolder() { return maps_ ? maps_->GetMapSetFolder() : ""; }

bool ProgramServices::HasOpenedMapSet() { return maps_ && maps_->GetMapLayerSet() != nullptr; }

int ProgramServices::MapDayNightState() { return maps_ ? maps_->GetDayNightMode() : 0; }

void ProgramServices::SetDayNightMode(int mode) {
    if (maps_) maps_->SetDayNightMode(mode, true);
}

void ProgramServices::SuspendMaps() {
    if (maps_) maps_->Suspend();
}

void ProgramServices::ResumeMaps() {
    if (maps_) maps_->Resume();
}

void ProgramServices::SetTrafficInfo() {
    if (maps_) maps_->SetTrafficInfo(false);
}

void ProgramServices::BroadcastPoiVisibility() {
    if (maps_) maps_->BroadcastPoiVisibility();
}

bool ProgramServices::PrepareAddinsDir() { return app_->PrepareAddinsDir(); }

void ProgramServices::LoadLocationHistory() { app_->LoadLocationHistory(); }

void ProgramServices::SaveLocationHistory() { app_->SaveLocationHistory(); }

void ProgramServices::SavePlacePools() { app_->SavePlacePools(); }

void ProgramServices::CreateFavourites() {
    const bool show =
        settings_ && settings_->GetBool(SettingSection::Map, SettingKey::MapShowFavourities);
    favourites_ = std::make_unique<FavouritesList>(AppDir(), show, texts_.get());
}
