/*
 * Owns the program's services, makes them on request and answers the application through them. The
 * Create methods hand the services that already exist to the new one, mostly as plain pointers, so
 * the order of creation decides what a service is connected to; some links are added later, when
 * the partner arrives. Services that may be absent are tested for, and without them a call does
 * nothing or gives a neutral answer. Delete works the other way round: it cuts links and drops
 * dependents before the service it was asked for. The small adapter classes let the map manager,
 * key handling and application services reach the program through their own interfaces.
 */
#include "app/ProgramServices.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/Application.h"
#include "app/ApplicationServices.h"
#include "app/LocationHistoryAdapter.h"
#include "app/MainWindow.h"
#include "app/PlaceSearch.h"
#include "app/PlaceStores.h"
#include "app/PoiWarnerLink.h"
#include "app/ProgramMainView.h"
#include "app/ProgramNaviEnvironment.h"
#include "app/ProgramPoiListServices.h"
#include "app/ProgramSpeedCameraStore.h"
#include "app/ProgramSubDialogs.h"
#include "app/ProgramVehicleSources.h"
#include "app/PromoGpsLink.h"
#include "app/RouteSimulationPoints.h"
#include "app/ProgramUserPois.h"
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
#include "dialogs/GuidancePageFeed.h"
#include "dialogs/MapChooserDlg.h"
#include "gps/GpsLogger.h"
#include "gps/GpsPortSearch.h"
#include "gps/GpsReceiver.h"
#include "gps/MapHeadingFilter.h"
#include "gps/MapKilometrePosts.h"
#include "graphics/FontEngine.h"
#include "graphics/ModelSet.h"
#include "mapdata/DataKeyProvider.h"
#include "mapdata/MapFolder.h"
#include "mapdata/MapLayerSet.h"
#include "mapdata/KmPostFinder.h"
#include "mapdata/MapManager.h"
#include "maprender/KmPostLayer.h"
#include "mapscreen/MainViewDlg.h"
#include "mapscreen/RowStreet.h"
#include "navigation/TripComputer.h"
#include "mapdata/MapSetFiles.h"
#include "navigation/NavigationController.h"
#include "navigation/RoadLookAhead.h"
#include "maprender/TrackLayer.h"
#include "maprender/TrafficJamLayer.h"
#include "navigation/VoiceGuide.h"
#include "routing/GraphRouter.h"
#include "routing/TrafficInfoManager.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "platform/instance.h"
#include "platform/window.h"
#include "remote/ProgramRemoteHost.h"
#include "remote/RemoteServer.h"
#include "search/FavouritesList.h"
#include "search/FileGeocoder.h"
#include "search/GeosetLayerSource.h"
#include "search/LocationHistory.h"
#include "search/PoiCategories.h"
#include "search/PoiWarner.h"
#include "search/UserPoiLayer.h"
#include "search/UserPoiManager.h"
#include "search/UiTextSource.h"
#include "ui/Dialog.h"
#include "ui/FontCache.h"
#include "ui/IconImageCache.h"
#include "ui/KeyBindings.h"
#include "ui/LayoutLoader.h"
#include "ui/MapPointRow.h"
#include "ui/MessageDlg.h"
#include "ui/PoiIconSource.h"
#include "ui/SkinManager.h"
#include "ui/SplashDlg.h"

namespace {

// The toolkit's own settings: whether dialogs animate and paged dialogs
// drag (DlgSwap), and the notation of coordinates in place rows (AddrFormat).
void ShareSettingsWithToolkit(SettingsStore* settings) {
    // Both calls are static, so one pointer serves all dialogs and rows. Null has to be passed
    // here before the store is destroyed, as Delete and the destructor do.
    Dialog::SetSettings(settings);
    MapPointRow::SetSettings(settings);
}

// A timer client that ignores its ticks. DataUpdaterTimer hands it out while there are no user
// POIs, so its caller gets a usable pointer either way.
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

// Static, because StorageVolumes is given its address as a listener and must not outlive it. It
// holds no window of its own, so a change of main window needs nothing here.
MainWindowPoster g_poster;

// The texts of the current skin manager; empty while there is none.
std::string CurrentSkinText(int id) {
    // The manager is looked up on each call, so a text follows a change of skin manager without
    // anything being told.
    const SkinManager* skin = SkinManager::Current();
    return skin != nullptr ? skin->GetText(id) : std::string();
}

// This class and SkinPoiTexts wrap the same lookup for two different interfaces, one for the
// favourites list and one for the POI catalogue. Neither holds a skin, which is why the
// constructor can make them before any skin manager exists.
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
    // The platform's answer stands in until there is an application object, so the folder can be
    // asked for at any time.
    const Application* app = Application::Current();
    return app != nullptr ? app->GetAppDir(false) : GetProgramDir(false);
}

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
            // An area without a folder is left out. With three areas of which the second has none,
            // the list holds two dates, so a position in it is not an area index.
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
        // Without a map manager, or without an open map set, a null map is passed on purpose: the
        // receiver then loses its map while carMode still reaches it.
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
        // Without an application object the program's own message box is used directly; that one
        // finishes the splash animation first.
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
    // The switch has no default case, so a compiler that warns about unhandled enumerators can
    // point at a service added without a name. A value outside the enumeration ends up here.
    return "?";
}

// The two lambdas given to PlaceSearch read maps_ when they are called, so the search can be built
// long before a map manager exists. Members are initialised in the order the class declares them,
// not the order written here: locationHistory_ has to be declared before locationHistoryStore_,
// whose adapter is given a reference to it.
ProgramServices::ProgramServices()
    : texts_(std::make_unique<SkinTexts>()),
      poiTexts_(std::make_unique<SkinPoiTexts>()),
      search_(std::make_unique<PlaceSearch>(
          [this]() -> AddressDatabase* { return maps_ ? maps_->GetMapData() : nullptr; },
          [this] { ApplyPoiShowType(); })),
      locationHistory_(std::make_unique<LocationHistory>()),
      locationHistoryStore_(std::make_unique<LocationHistoryAdapter>(*locationHistory_)) {
    // The host comes first because ApplicationServices, built next, receives a reference to it
    // along with the search's pool stores and the location history adapter. None of these may be
    // replaced while app_ is in use.
    host_ = std::make_unique<ProgramHost>(*this);
    app_ =
        std::make_unique<ApplicationServices>(GetProgramDir(false), *host_, *search_,
                                              search_->HistoryPoolStore(),
                                              search_->PersonalPoolStore(), *locationHistoryStore_);
    poiListServices_ = std::make_unique<ProgramPoiListServices>(*this);
    vehicleSource_ = std::make_unique<ProgramVehicleSource>(*this);
    navigationState_ = std::make_unique<ProgramNavigationState>(*this);
    cameras_ = std::make_unique<ProgramSpeedCameraStore>(*this);
    subDialogs_ = std::make_unique<ProgramSubDialogs>(*this);
}

ProgramServices::~ProgramServices() {
    // The prepared map screen was built over these services and goes before any of them.
    DropPreparedMainView();
    // This one call also drops the POI warner, the road look-ahead, the traffic manager and the
    // guidance feed, and clears the receiver's navigator, while all the parties are still alive.
    // What is left goes below or with the members.
    Delete(Service::NavigationController);
    // The list rows hold a pointer to styles inside the map manager. It is withdrawn only if it is
    // still this manager's, so styles installed by someone else stay in place.
    if (maps_ && RowRoadSignStyles() == &maps_->GetPanelStyles()) SetRowRoadSignStyles(nullptr);
    ModelSet::DeleteInstance();
    skin_.reset();
    fonts_.reset();
    FontEngine::DeleteInstance();
    if (dataKeys_ && &GetDataKeyProvider() == dataKeys_.get()) SetDataKeyProvider(nullptr);
    if (settings_) ShareSettingsWithToolkit(nullptr);
}

// Services with an owning pointer are judged by that pointer, the font engine and model set by
// their static instance, and the search parts by asking PlaceSearch. The rest fall to the default
// branch and live_, which their Create methods add to; a new service that lands there reads as
// absent until something inserts it.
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
        case Service::NavigationController:
            return navigation_ != nullptr;
        case Service::TrafficInfoManager:
            return traffic_ != nullptr;
        case Service::PoiCategories:
            return poiCategories_ != nullptr;
        case Service::PlaceSearchController:
            return search_->PlaceController() != nullptr;
        case Service::PersonalSearchController:
            return search_->PersonalController() != nullptr;
        case Service::MapSearch:
            return search_->MapSearch() != nullptr;
        case Service::SearchResultResolver:
            return search_->Resolver() != nullptr;
        case Service::RemoteServer:
            return remote_ != nullptr;
        default:
            return live_.count(s) != 0;
    }
}

// The blocks form a sequence, not a choice: one call may match several, and their order puts
// dependents before what they depend on. Deleting the settings store, for example, drops the
// warner, look-ahead, trip computer, traffic manager, navigation, voice guide, receiver and map
// manager in that order, and the store itself last. Moving a block up or down can leave a service
// with a pointer to one already destroyed.
void ProgramServices::Delete(Service s) {
    live_.erase(s);
    // The warner listens to, or reads, each of these.
    if (s == Service::PoiWarner || s == Service::SettingsStore || s == Service::GpsReceiver ||
        s == Service::NavigationController || s == Service::MapManager ||
        s == Service::UserPoiManager || s == Service::PoiCategories ||
        s == Service::TrafficInfoManager) {
        poiWarner_.reset();
    }
    if (s == Service::RemoteServer) {
        // The server was built with a reference to the host, so it goes first.
        remote_.reset();
        remoteHost_.reset();
    }
    // The look-ahead listens to the controller (which announces while it
    // goes), the receiver and the settings, and reads the map set.
    if (lookAhead_ && (s == Service::RoadLookAhead || s == Service::NavigationController ||
                       s == Service::GpsReceiver || s == Service::SettingsStore ||
                       s == Service::MapManager)) {
        // Each registration made by CreateRoadLookAhead is undone here, and each partner is tested
        // because it may never have been made or may be gone already.
        if (navigation_) navigation_->RemoveListener(lookAhead_.get());
        if (gps_) gps_->RemovePositionListener(lookAhead_.get());
        if (settings_) settings_->RemoveObserver(lookAhead_.get());
        lookAhead_.reset();
        // The erase at the top removed only the service asked for. When the look-ahead goes along
        // with, say, the map manager, its own mark has to be removed here or Exists would still
        // report it.
        live_.erase(Service::RoadLookAhead);
    }
    // The trip computer saves into the settings and listens to the receiver.
    if (s == Service::TripComputer || s == Service::GpsReceiver || s == Service::SettingsStore) {
        trip_.reset();
    }
    if (s == Service::PromoSplash || s == Service::GpsReceiver) promo_.reset();
    // The controller reads the settings, the map set and the receiver, and
    // tells the receiver: it goes before any of them.
    if (s == Service::TrafficInfoManager || s == Service::NavigationController ||
        s == Service::SettingsStore || s == Service::MapManager || s == Service::GpsReceiver) {
        // The controller outlives the traffic manager when only the latter is deleted, so its
        // pointer is cleared before the manager is destroyed.
        if (navigation_) navigation_->SetTrafficManager(nullptr);
        traffic_.reset();
    }
    if (s == Service::NavigationController || s == Service::SettingsStore ||
        s == Service::MapManager || s == Service::GpsReceiver) {
        // The order matters: first the receiver forgets the controller, then the feed goes, which
        // was built on the controller and the receiver, then the controller, and last the
        // environment the controller was given as a plain pointer.
        if (gps_) gps_->SetNavigator(nullptr);
        guidanceFeed_.reset();
        navigation_.reset();
        naviEnv_.reset();
    }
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
    // Deleting the receiver or the settings has already emptied gps_ above. When only the map
    // manager goes, the receiver stays and merely loses its matching map, the manager and the
    // kilometre posts, all of which lead into the map data about to be freed.
    if (gps_ && s == Service::MapManager) {
        gps_->SetMatchingMap(nullptr, 0, true);
        gps_->SetMapManager(nullptr);
        gps_->SetKilometrePosts(nullptr);
    }
    if (s == Service::MapManager || s == Service::SettingsStore) {
        // The searches and the resolver read the map data.
        search_->SetMapDataProvider(false);
        search_->DeleteResolver();
        if (maps_ && RowRoadSignStyles() == &maps_->GetPanelStyles()) SetRowRoadSignStyles(nullptr);
        // The kilometre posts were built with a reference to the map manager, so they go first.
        kmPosts_.reset();
        maps_.reset();
    }
    if (s == Service::PlaceSearchController) search_->DeletePlaceController();
    if (s == Service::PersonalSearchController) search_->DeletePersonalController();
    if (s == Service::MapSearch) search_->DeleteMapSearch();
    if (s == Service::SearchResultResolver) search_->DeleteResolver();
    if (s == Service::SettingsStore) {
        // The skin manager survives the settings store; it has to let go of the pointer before the
        // store is destroyed.
        if (skin_) skin_->SetSettings(nullptr);
        if (settings_) ShareSettingsWithToolkit(nullptr);
        // The map data's secrets come from the built-in values again.
        if (dataKeys_ && &GetDataKeyProvider() == dataKeys_.get()) SetDataKeyProvider(nullptr);
        // The key source was given the store's address, so it is withdrawn as the provider, then
        // destroyed, and only then does the store go.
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
    if (s == Service::SkinManager) {
        // The catalogue may outlive the skin it takes icon pictures from. CreatePoiCategories sets
        // this link, and here it is cleared before the skin goes.
        if (poiCategories_) poiCategories_->SetIconSkin(nullptr);
        skin_.reset();
    }
    if (s == Service::FontCache) fonts_.reset();
    if (s == Service::PoiCategories && poiCategories_) {
        // The skin keeps the catalogue in its list of language listeners; without this removal the
        // next language switch would call a destroyed object.
        if (skin_) skin_->RemoveLanguageListener(poiCategories_.get());
        poiCategories_.reset();
    }
    if (s == Service::UserPoiManager) userPois_.reset();
    if (s == Service::VoiceGuide && userPois_) userPois_->SetVoiceGuide(nullptr);
}

// Best called once the skin and the voice guide exist: the icon skin and the language listener are
// connected only here, so a skin manager made later is not linked to this catalogue.
void ProgramServices::CreatePoiCategories(const std::string& visibilityFile,
                                          const std::string& poiDir, const std::string& texturesDir,
                                          const std::string& rnDir) {
    poiCategories_ = std::make_unique<PoiCategories>(visibilityFile, *poiTexts_);
    poiCategories_->SetIconFolders(poiDir, texturesDir, rnDir, IsLargeScreen());
    poiCategories_->SetIconSkin(skin_.get());
    // Every list row that shows a POI, favourite or address picture asks
    // the catalogue.
    PoiIconSource::SetCurrent(poiCategories_.get());
    // Without a guide the sound folders are left alone; OnVoicesChanged supplies the voice folders
    // and the current voice once FindVoices has run.
    if (voice_) {
        poiCategories_->SetSoundFolders(voice_->CurrentVoiceId(), voice_->VoicesBase(),
                                        voice_->VoiceRoot());
    }
    // The names follow the language; the visibility survives the switch.
    if (skin_) skin_->AddLanguageListener(poiCategories_.get());
}

SatelliteSource* ProgramServices::GetSatelliteSource() { return gps_.get(); }

ManeuverPageSource* ProgramServices::GetManeuverPageSource() { return guidanceFeed_.get(); }

UserPoiManager* ProgramServices::GetUserPoiManager() {
    return userPois_ ? userPois_->Manager() : nullptr;
}

// The receiver side asks for a new filter and becomes its owner; nothing is kept here.
std::unique_ptr<HeadingFilter> ProgramServices::MakeHeadingFilter() {
    return std::make_unique<MapHeadingFilter>();
}

int ProgramServices::PoiCategoryCount() {
    return poiCategories_ ? poiCategories_->GetCategoryCount() : 0;
}

std::string ProgramServices::ProgramFilePath() { return platform::GetProgramDevicePath(); }

// The leading :: is needed: without it the method would call itself without end. The same holds
// for the other methods here that share a name with a free function, such as PathExists,
// LoadLayouts and ShowMessage.
void ProgramServices::TuneMemoryDivision() { ::TuneMemoryDivision(); }

MemoryProfile ProgramServices::ComputeMemoryProfile() { return MemoryProfile::Compute(); }

bool ProgramServices::WriteProgramPath(const std::string& programPath) {
    RegKey root;
    RegKey key;
    // The key is created if it is missing. False means that the root could not be opened, the key
    // not created or, further down, the value not written; a path that is already stored counts as
    // success.
    if (!root.Open("LMachine") || !RegKey::CreatePath(root, "Software\\Velmor\\Trovika", key)) {
        return false;
    }
    // Every start but the first finds the same path there: writing it again
    // would rewrite the whole store and wait for the disk before the window
    // shows.
    std::string stored;
    if (key.QueryString("Application", stored) && stored == programPath) return true;
    return key.SetString("Application", programPath);
}

bool ProgramServices::PathExists(const std::string& path) { return ::PathExists(path); }

void ProgramServices::TerminateProcess(int exitCode) {
    // _Exit runs no destructors and no exit handlers and need not write out buffered output, so
    // the streams are flushed by hand first.
    std::fflush(nullptr);
    std::_Exit(exitCode);
}

void ProgramServices::ShutdownLogging() { LogManager::Shutdown(); }

void ProgramServices::CreateDisplayControl() { display_ = std::make_unique<DisplayControl>(); }

int ProgramServices::ScreenWidth() { return display_ ? display_->GetScreenWidth() : 0; }

int ProgramServices::ScreenHeight() { return display_ ? display_->GetScreenHeight() : 0; }

void ProgramServices::GetDpi(int& x, int& y) {
    // Both values are set before the display is asked, so the caller gets 96 by 96 when there is
    // no display control.
    x = 96;
    y = 96;
    if (display_) display_->GetDpi(x, y);
}

int ProgramServices::ColorDepth() { return display_ ? display_->GetColorDepth() : 32; }

bool ProgramServices::IsLargeScreen() { return display_ && display_->IsLargeScreen(); }

// Needs both the display control and the settings store; called earlier, it does nothing and has
// to be repeated. The device profiles are optional and passed as null when absent.
void ProgramServices::InitDisplay() {
    if (display_ && settings_) display_->Init(profiles_.get(), *settings_);
}

void ProgramServices::CreateVoiceGuide() {
    if (!settings_) return;
    // A missing profile or one without a volume control does not prevent the guide: it is then
    // made with a null control. Only the settings store is required, so that has to exist first.
    DeviceProfile* profile = profiles_ ? profiles_->GetCurrent() : nullptr;
    DeviceControl* volume = profile ? profile->FindControl(DeviceControl::kTypeVolume) : nullptr;
    voice_ = std::make_unique<VoiceGuide>(*settings_, volume);
}

// The guide's own result decides only between nothing and something; the number returned is the
// guide's voice count. The catalogue is brought up to date in both cases, because even a search
// that finds nothing was made for a new language.
int ProgramServices::FindVoices(const std::string& language) {
    if (!voice_) return 0;
    const int found = voice_->FindVoices(language);
    OnVoicesChanged();
    return found == 0 ? 0 : voice_->GetVoiceCount();
}

void ProgramServices::OnVoicesChanged() {
    // Another language has its own voice folders: the POI warning sounds
    // must come from there, and from the voice now current.
    if (!voice_ || !poiCategories_) return;
    poiCategories_->SetVoiceFolders(voice_->VoicesBase(), voice_->VoiceRoot());
    poiCategories_->SetVoice(voice_->CurrentVoiceId());
}

bool ProgramServices::SelectVoice(const std::string& name) {
    // Only a result of 1 counts as chosen. On any other result the catalogue is left with the
    // voice it had.
    if (!voice_ || voice_->SelectVoice(name) != 1) return false;
    // The POI warning sounds come from the chosen voice.
    if (poiCategories_) poiCategories_->SetVoice(voice_->CurrentVoiceId());
    return true;
}

void ProgramServices::PlayEventPrompt(int event) {
    if (voice_) voice_->Play(voice_->GetEventPromptPath(event));
}

void ProgramServices::CreateDeviceProfiles() {
    profiles_ = std::make_unique<DeviceProfileManager>();
    // The built-in profiles are registered before detection, so that Detect has them to look
    // through. The device description is left at its defaults.
    profiles_->RegisterBuiltIns();
    DeviceDescription device;
    profiles_->Detect(device);
}

bool ProgramServices::ScanFonts(const std::string& folder) {
    // Goes straight to the engine's instance, whereas the three methods below first ask whether
    // one exists and otherwise do nothing. A resolution or size mode set before the engine is
    // there is therefore not remembered.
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
    // The pointer may still be null here. CreateSettingsStore passes the store on when it comes
    // later, so either order of creation works.
    skin_->SetSettings(settings_.get());
}

void ProgramServices::CreateFontCache() { fonts_ = std::make_unique<FontCache>(); }

// Made at the first call and then kept, together with the folder and the screen size found at that
// moment. IsLargeScreen answers false without a display control, so the first call should come
// after that has been created; a later change does not reach the cache.
IconImageCache* ProgramServices::GetMapIcons() {
    if (!mapIcons_) {
        const std::string dir = AppDir();
        mapIcons_ = std::make_unique<IconImageCache>(
            JoinPath(dir, "poi"), JoinPath(dir, "textures"), JoinPath(dir, "rn"), IsLargeScreen());
    }
    return mapIcons_.get();
}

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

// The key actions over the program's voice guide and GPS logger.
class ProgramKeyActions : public KeyActions {
public:
    explicit ProgramKeyActions(ProgramServices& services) : services_(services) {}
    int GetVoiceVolume() override {
        VoiceGuide* voice = services_.GetVoiceGuide();
        return voice != nullptr ? voice->GetVolume() : 0;
    }
    void SetVoiceVolume(int level, bool) override {
        if (VoiceGuide* voice = services_.GetVoiceGuide()) voice->SetVolume(level);
    }
    void PlayTestPrompt() override {
        if (VoiceGuide* voice = services_.GetVoiceGuide()) voice->PlayTestPrompt();
    }
    void ToggleGpsLog(Dialog& dialog) override {
        // The map screen has its own way of toggling the log, so it is given the key when it is
        // the dialog on top. Any other dialog leads to the program's plain toggle.
        if (auto* map = dynamic_cast<MainViewDlg*>(&dialog)) {
            map->ToggleGpsLog();
        } else {
            services_.ToggleGpsLog();
        }
    }

private:
    ProgramServices& services_;
};

void ProgramServices::InitKeyBindings() {
    if (settings_) LoadKeyBindings(*settings_);
}

void ProgramServices::HandleKey(uint32_t key, Dialog* top) {
    // Made at the first key and kept. It holds only a reference to the services and asks for the
    // voice guide each time, so it stays valid when services are deleted and made again.
    if (!keyActions_) keyActions_ = std::make_unique<ProgramKeyActions>(*this);
    ::HandleKey(key, top, *keyActions_, settings_.get());
}

void ProgramServices::ToggleGpsLog() {
    if (!gpsLogger_) return;
    if (gpsLogger_->IsRecording()) {
        gpsLogger_->Stop();
    } else {
        gpsLogger_->Start("");
    }
    // Sent after the change and for both directions, so an observer that asks the logger finds its
    // new state.
    if (settings_) settings_->NotifySectionChanged(SettingSection::GPSLogger);
}

// The caller owns the dialog; the pointer is kept here for the later splash calls and is not
// deleted by this class. The splash therefore has to live for as long as FinishSplash,
// SetSplashText or RunMainView may still be called, and showing a message or an error also reaches
// it through FinishSplash.
Dialog* ProgramServices::CreateSplash() {
    splash_ = new SplashDlg(AppDir(), IsLargeScreen());
    return splash_;
}

void ProgramServices::PlaySplashAnimation(Dialog* splash) {
    // The animation plays on the main loop's passes between the start-up
    // steps that follow, which need nothing of it; the first thing to show
    // another screen waits for what is left of it (FinishSplash).
    if (splash != nullptr && splash == splash_) splash_->PlayAlong();
}

void ProgramServices::FinishSplash() {
    if (splash_) splash_->FinishAnimation();
}

void ProgramServices::SetSplashText(int textId) {
    const std::string text = CurrentSkinText(textId);
    if (splash_) splash_->SetText(text);
    const Application* app = Application::Current();
    // In silent mode the text goes to the error stream too, so that progress can be followed
    // without a screen. A missing text prints nothing, which avoids blank lines.
    if (app != nullptr && app->IsSilent() && !text.empty()) {
        std::fprintf(stderr, "%s\n", text.c_str());
        std::fflush(stderr);
    }
}

int ProgramServices::RunMapChooser() {
    // Without maps or settings the result is 1, the same code ChooseMapSetUnasked gives when a set
    // cannot be selected; that method gives 0 on success.
    if (!maps_ || !settings_) return 1;
    if (MessageBoxesPrinted()) return ChooseMapSetUnasked();
    FinishSplash();
    MapChooserDlg chooser(*maps_, *settings_);
    return chooser.DoModal();
}

int ProgramServices::ChooseMapSetUnasked() {
    // Nobody watches the screen: the chooser would wait for ever. The set
    // it would open on is taken, as its OK takes it, and the line says so.
    const std::string last = settings_->GetString(SettingSection::Map, SettingKey::MapLastUsed);
    // Index 0 is the fallback. With sets A, B and C, a last used B gives 1, while a name no longer
    // present leaves 0 and takes A. The loop does not stop at a match, so of two sets with the
    // same name the later one wins.
    int32_t chosen = 0;
    for (int32_t i = 0; i < maps_->GetMapSetCount(); ++i) {
        if (maps_->GetMapSetNameAt(i) == last) chosen = i;
    }
    const std::string name = maps_->GetMapSetNameAt(chosen);
    if (maps_->SelectMapSetByName(name) != 1) return 1;
    // `last` is a copy read before the selection, so this still compares with the earlier set even
    // if selecting stores the new name. The country index is reset and saved only when the set
    // really changed.
    if (maps_->GetMapSetName() != last) {
        settings_->SetInt(SettingSection::LastAddress, SettingKey::CountryIdx, -1);
        settings_->Save(false);
    }
    // If the name differs from the last used one, the loop found no match and `chosen` stayed 0,
    // so calling it the first is correct.
    std::fprintf(stderr, "Maps: %d map sets; took \"%s\", %s\n", int(maps_->GetMapSetCount()),
                 name.c_str(), name == last ? "the one last used" : "the first");
    std::fflush(stderr);
    return 0;
}

// May be called ahead of RunMainView to get the preparation done early; a second call returns at
// once. The services object is made before the dialog, which receives a reference to it.
void ProgramServices::PrepareMainView() {
    if (mainView_) return;
    mainViewServices_ = std::make_unique<ProgramMainView>(*this);
    mainView_ = std::make_unique<MainViewDlg>(*mainViewServices_, settings_.get());
    mainView_->Prepare();
}

void ProgramServices::DropPreparedMainView() {
    // The reverse of PrepareMainView: the dialog uses the services object and has to go first.
    mainView_.reset();
    mainViewServices_.reset();
}

int ProgramServices::RunMainView() {
    FinishSplash();
    // The map screen covers the splash until the program ends.
    if (splash_) splash_->ReleasePicture();
    // Does nothing when the screen was prepared earlier, and otherwise prepares it now, so
    // mainView_ is set on the next line in either case.
    PrepareMainView();
    const int code = mainView_->DoModal();
    // Dropped as soon as the screen closes, so a later run builds a new one and nothing keeps
    // using the services during shutdown.
    DropPreparedMainView();
    return code;
}

// The caller owns the dialog. Its condition reads the map manager through this object at each
// check and turns false when the manager is gone, so the dialog must not outlive the services.
Dialog* ProgramServices::CreateStorageWaitDialog() {
    return new StorageWaitDlg([this] { return maps_ && maps_->IsSuspended(); });
}

int ProgramServices::ShowMessage(int text, int button1, int button2, int caption, int option,
                                 bool icon) {
    // The rest of the splash animation is played out first, so that the box does not appear in the
    // middle of it.
    FinishSplash();
    return ::ShowMessage(text, button1, button2, nullptr, caption, option, icon);
}

void ProgramServices::NoteSkippedMessage(int text, int caption) {
    std::fprintf(stderr, "%s: %s\n", CurrentSkinText(caption).c_str(),
                 CurrentSkinText(text).c_str());
    std::fflush(stderr);
}

void ProgramServices::ShowStartupError(const std::string& text, const std::string& caption) {
    FinishSplash();
    // Uses the platform's own box, which needs no skin, font or layout, so an error can be shown
    // even when those are what failed to load.
    platform::ShowMessageBox(caption, text);
}

void ProgramServices::ShowStartupNotice(const std::string& text, const std::string& caption) {
    constexpr int kOkText = 24;
    // A box of the program's own needs a selected skin, hence the index test as well as the
    // pointer test. Without one, or while boxes are silent, the notice goes to the error stream,
    // so start-up is not held up waiting for an answer.
    if (skin_ && skin_->CurrentSkinIndex() >= 0 && !MessageBoxesSilent()) {
        ShowMessageText(text, CurrentSkinText(kOkText), "", caption);
        return;
    }
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    std::fflush(stderr);
}

std::string ProgramServices::SettingsSetAside() {
    return settings_ ? settings_->SetAsidePath() : std::string();
}

std::string ProgramServices::RegistrySetAside() { return platform::RegistrySetAside(); }

void ProgramServices::CreateSettingsStore(const std::string& userFile,
                                          const std::string& defaultFile) {
    settings_ = std::make_unique<SettingsStore>(userFile, defaultFile);
    // A skin manager made before the store gets its settings now. The toolkit and the data keys
    // follow, so the store has to exist before any map data that needs the keys is opened.
    if (skin_) skin_->SetSettings(settings_.get());
    ShareSettingsWithToolkit(settings_.get());
    dataKeys_ = std::make_unique<SettingsDataKeys>(settings_.get());
    SetDataKeyProvider(dataKeys_.get());
}

std::string ProgramServices::GetSetting(const std::string& key) {
    int32_t section = 0, id = 0;
    // The textual key is translated to a section and an id. An unknown key reads as empty here,
    // and SetSetting and NotifyKeyChanged ignore it, so a misspelt key gives no error.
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
    // Without an application the logger is made with no timer queue. Folder and creator are set
    // right away, before StartGpsLog or ToggleGpsLog can begin a recording.
    gpsLogger_ = std::make_unique<GpsLogger>(app ? app->timers : nullptr);
    gpsLogger_->SetLogsFolder(folder);
    gpsLogger_->SetCreator("Trovika " + ApplicationServices::GetVersionText());
}

void ProgramServices::ConfigureGpsLogger(int mode, int count) {
    if (gpsLogger_) gpsLogger_->SetOptions(mode, count);
}

void ProgramServices::SetNmeaLogger(bool attach) {
    // Attaching before CreateGpsLogger has run amounts to detaching, since the pointer is still
    // null. The receiver keeps a plain pointer, which is why Delete clears it before the logger
    // goes.
    if (gps_) gps_->SetNmeaLogger(attach ? gpsLogger_.get() : nullptr);
}

void ProgramServices::StartGpsLog(const std::string& name) {
    if (gpsLogger_) gpsLogger_->Start(name);
}

void ProgramServices::StopGpsLog() {
    if (gpsLogger_) gpsLogger_->Stop();
}

// The answer depends on the moment: asked before CreateUserPoiManager it is the idle client, and a
// caller that keeps this pointer will not reach the updater later. The real one is valid only
// until the user POIs are deleted.
TimerClient* ProgramServices::DataUpdaterTimer() {
    static NoTimer timer;
    if (userPois_) return userPois_.get();
    return &timer;
}

void ProgramServices::CreateUserPoiManager() {
    live_.insert(Service::UserPoiManager);
    // A second call keeps the existing object and whatever database it has open.
    if (!userPois_) userPois_ = std::make_unique<ProgramUserPois>(*this);
}

bool ProgramServices::OpenUserPoiDatabase() {
    if (!userPois_) return false;
    // The user's POIs show at the zooms and for the kinds the map's own POIs
    // do: their layer takes the map's POI layer settings.
    const LayerInfo* mapPois = nullptr;
    const MapLayerSet* map = maps_ != nullptr ? maps_->GetMapLayerSet() : nullptr;
    // Without an open map set, a layer named poi or a layer table, null is passed and the user's
    // layer gets no settings from the map. The map set should therefore be loaded before this is
    // called.
    if (map != nullptr && map->HasLayer("poi") && map->GetLayerTable() != nullptr)
        mapPois = map->GetLayerTable()->FindByName("poi");
    return userPois_->OpenDatabase(mapPois);
}

void ProgramServices::LoadCsvLayers(Dialog*) {
    if (userPois_) userPois_->ProcessDeliveredFiles(poiCategories_.get());
}

void ProgramServices::SuspendUserPois() {
    if (userPois_) userPois_->Suspend();
}

void ProgramServices::ResumeUserPois() {
    if (userPois_) userPois_->Resume();
}

void ProgramServices::MergeCsvFile(const std::string& name) {
    if (userPois_) userPois_->MergeCsvFile(name);
}

void ProgramServices::DataUpdaterInit(const std::string& timestamp) {
    if (!userPois_) return;
    // The guide is handed over before the updater is initialised, as it is at this moment; null is
    // passed when there is none. Deleting the voice guide clears this link again.
    userPois_->SetVoiceGuide(voice_.get());
    userPois_->InitUpdater(timestamp);
}

void ProgramServices::DataUpdaterStartCheck() {
    if (userPois_) userPois_->StartUpdater();
}

void ProgramServices::DataUpdaterShutdown() {
    if (userPois_) userPois_->ShutdownUpdater();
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
        // The base class fills in its defaults first, and only a positive budget from the memory
        // profile replaces one. A profile with 0 for the small slots thus changes blockBytes and
        // leaves nodeBytes at the default.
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
        // Before the controller exists there is no graph to reload: CreateNavigation builds its
        // router over the map set open at that time. Afterwards the graph is first marked as out
        // of date and then reloaded.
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
    // The map shows a POI only when its subcategory is in this map as
    // shown: every subcategory of the catalogue that is shown or warned.
    bool HasPoiCategories() override { return program_.GetPoiCategories() != nullptr; }
    PoiVisibilityMap GetPoiVisibility() override {
        PoiVisibilityMap shown;
        const PoiCategories* categories = program_.GetPoiCategories();
        // The loop condition also covers the missing catalogue, which gives an empty map;
        // HasPoiCategories lets the manager tell that from a catalogue without entries. A
        // subcategory with visibility 0 is entered as false, one with 1 or 2 as true.
        for (int i = 0; categories != nullptr && i < categories->GetSubcategoryCount(); ++i) {
            const PoiSubcategory* s = categories->GetSubcategoryAt(i);
            shown[s->subcategoryId] = s->visibility > 0;
        }
        return shown;
    }
    int32_t GpsDayNightState() override {
        const GpsReceiver* gps = program_.GetGpsReceiver();
        return gps != nullptr ? gps->DayNightState() : 2;
    }
    std::unique_ptr<KmPostFinder> CreateKmPostLayer(MapLayerSet& map,
                                                    LabelDatabase& labels) override {
        SettingsStore* settings = program_.GetSettingsStore();
        if (settings == nullptr) return nullptr;
        // The layer is given a reference to the settings store, one more reason why Delete takes
        // the map manager down before the store. Without settings there is no layer.
        return std::make_unique<KmPostLayer>(map, labels, *settings);
    }
    // The manager keeps the layer only when its file and index are usable.
    std::unique_ptr<MapObjectSource> CreateTrackLayer(const std::string& trackFile) override {
        return std::make_unique<TrackLayer>(trackFile);
    }

private:
    ProgramServices& program_;
};

}  // namespace

// Takes the receiver as it is now, possibly null, and is not told of one made later, so the
// receiver should come first. The store is passed by reference and is required.
void ProgramServices::CreateTripComputer() {
    if (!settings_) return;
    trip_ = std::make_unique<TripComputer>(*settings_, gps_.get());
    live_.insert(Service::TripComputer);
}

void ProgramServices::CreatePromoSplash() {
    const std::string spc =
        settings_ ? settings_->GetString(SettingSection::Automate, SettingKey::Spc) : "";
    // The text and the receiver are both read once here; without settings the text is empty. Make
    // the receiver first if the splash is to be connected to it.
    promo_ = std::make_unique<PromoGpsLink>(AppDir(), spc, gps_.get());
    live_.insert(Service::PromoSplash);
}

// Requires the settings store and an application with a timer queue; otherwise nothing is made and
// Exists keeps answering false. The map manager and kilometre posts may still be null, because
// CreateMapManager passes them on when it runs later.
void ProgramServices::CreateGpsReceiver() {
    Application* app = Application::Current();
    if (!settings_ || app == nullptr || app->timers == nullptr) return;
    gps_ = std::make_unique<GpsReceiver>(*settings_, *app->timers,
                                         std::make_unique<RouteSimulationPoints>());
    gps_->SetDeviceProfiles(profiles_.get());
    gps_->SetMapManager(maps_.get());
    gps_->SetKilometrePosts(kmPosts_.get());
    // The map-upgrade reminder is checked on every change of the fix state.
    gps_->SetFixStateHook([] {
        // Captures nothing and looks the application up at each change, so the hook cannot hold on
        // to an application that has gone.
        if (Application* current = Application::Current()) current->CheckMapUpgradeReminder();
    });
}

void ProgramServices::CreateNavigation() {
    Application* app = Application::Current();
    if (!settings_ || app == nullptr || app->timers == nullptr) return;
    // The map and folders are read once and given to the router, as null if no set is open. The
    // map set is therefore loaded before the navigation is created.
    MapLayerSet* map = maps_ != nullptr ? maps_->GetMapLayerSet() : nullptr;
    const MapFolderSet* folders = maps_ != nullptr && maps_->GetMapSetFiles() != nullptr
                                      ? &maps_->GetMapSetFiles()->GetFolderSet()
                                      : nullptr;
    // An older feed refers to the controller that is about to be replaced, so it goes first.
    guidanceFeed_.reset();
    naviEnv_ = std::make_unique<ProgramNaviEnvironment>(*this);
    navigation_ = std::make_unique<NavigationController>(
        *settings_, *app->timers, naviEnv_.get(),
        std::make_unique<GraphRouter>(map, folders, app->memoryProfile.graphCacheBudget));
    // The feed needs both parties by reference. If the receiver is missing now,
    // GetManeuverPageSource stays null even when one is made later.
    if (gps_) guidanceFeed_ = std::make_unique<GuidancePageFeed>(*navigation_, *gps_);
}

// Collects everything the manager needs into one setup, with null or 0 for what does not exist.
// The receiver, map set and navigation should be there beforehand, since none of these entries is
// filled in later by this class.
void ProgramServices::CreateTrafficManager() {
    Application* app = Application::Current();
    if (!settings_ || app == nullptr || app->timers == nullptr) return;
    TrafficManagerSetup setup;
    setup.settings = settings_.get();
    setup.timers = app->timers;
    setup.receiver = gps_.get();
    MapLayerSet* map = maps_ != nullptr ? maps_->GetMapLayerSet() : nullptr;
    if (maps_ != nullptr && maps_->GetMapSetFiles() != nullptr) {
        setup.folders = &maps_->GetMapSetFiles()->GetFolderSet();
    }
    setup.roads = map != nullptr ? map->GetLayer("drogi_wszystkie") : nullptr;
    setup.addinsFolder = settings_->GetString(SettingSection::AddIns, SettingKey::AddInsPath);
    setup.graphMapId = navigation_ != nullptr ? navigation_->GraphFormatCode() : 0;
    traffic_ = std::make_unique<TrafficInfoManager>(setup);
    // The controller gets the link now if it exists. Delete clears it before the manager is
    // destroyed.
    if (navigation_) navigation_->SetTrafficManager(traffic_.get());
}

void ProgramServices::RefreshTraffic() {
    if (traffic_) traffic_->Refresh();
}

void ProgramServices::SuspendTraffic() {
    if (traffic_) traffic_->Suspend();
}

void ProgramServices::CreatePoiWarner() {
    if (!settings_) return;
    // The controller is looked up through the lambda, so it may be made after the warner or
    // replaced. The receiver is taken as a plain pointer, which is why Delete drops the warner
    // whenever the receiver goes.
    poiWarner_ = std::make_unique<PoiWarnerLink>(*settings_, gps_.get(),
                                                 [this] { return navigation_.get(); });
    live_.insert(Service::PoiWarner);
}

PoiWarner* ProgramServices::GetPoiWarner() {
    return poiWarner_ ? &poiWarner_->Warner() : nullptr;
}

// PlaceSearch also calls this through the lambda given in the constructor, so it has to work at
// any time: without a warner it does nothing, and a missing map set, label database or user layer
// is passed as null.
void ProgramServices::ApplyPoiShowType() {
    UserPoiManager* users = userPois_ ? userPois_->Manager() : nullptr;
    if (poiWarner_) {
        poiWarner_->Warner().ApplyShowType(maps_ ? maps_->GetMapLayerSet() : nullptr,
                                           maps_ ? maps_->GetLabelDatabase() : nullptr,
                                           users != nullptr ? users->Layer() : nullptr);
    }
}

void ProgramServices::RebuildPoiProviders() {
    if (!poiWarner_) return;
    // The catalogue is set before the providers are rebuilt, so that the rebuild works with the
    // current one and not with an earlier pointer.
    poiWarner_->Warner().SetCatalogue(poiCategories_.get());
    poiWarner_->Warner().RebuildProviders();
}

void ProgramServices::AttachTrafficToWarner() {
    // Without a traffic manager this detaches the source. The layer belongs to the manager, so
    // deleting the manager drops the warner as well.
    if (poiWarner_) poiWarner_->Warner().SetTrafficSource(traffic_ ? traffic_->Layer() : nullptr);
}

// Only two listeners are handled and others are ignored. The warner's link is passed the
// controller even if it is null. The receiver needs both sides to exist and is connected in both
// directions: it listens to the controller and also gets it as its navigator.
void ProgramServices::AddNavigatorListener(Service listener) {
    if (listener == Service::PoiWarner && poiWarner_) poiWarner_->ListenTo(navigation_.get());
    if (navigation_ == nullptr || listener != Service::GpsReceiver || gps_ == nullptr) return;
    navigation_->AddListener(gps_.get());
    gps_->SetNavigator(navigation_.get());
}

void ProgramServices::CreateRoadLookAhead() {
    if (!settings_) return;
    const MapFolderSet* folders = maps_ != nullptr && maps_->GetMapSetFiles() != nullptr
                                      ? &maps_->GetMapSetFiles()->GetFolderSet()
                                      : nullptr;
    lookAhead_ = std::make_unique<RoadLookAhead>(*settings_, navigation_.get(), folders);
    // Registers with up to three partners, which then hold plain pointers to the look-ahead.
    // Delete undoes the same three; a further registration added here needs its removal there.
    if (navigation_) navigation_->AddListener(lookAhead_.get());
    if (gps_) gps_->AddPositionListener(lookAhead_.get());
    settings_->AddObserver(lookAhead_.get());
    live_.insert(Service::RoadLookAhead);
}

void ProgramServices::SuspendRoadLookAhead() {
    if (lookAhead_) lookAhead_->Suspend();
}

void ProgramServices::ResumeRoadLookAhead() {
    if (lookAhead_) lookAhead_->Resume();
}

int ProgramServices::NavigationState() {
    return navigation_ != nullptr ? navigation_->State() : 0;
}

void ProgramServices::MarkGraphDirty() {
    if (navigation_) navigation_->MarkGraphDirty();
}

void ProgramServices::ReloadGraph() {
    if (navigation_) navigation_->ReloadGraph();
}

// The test comes first because the search takes the receiver by reference; without one the answer
// is false and no port is tried.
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
    // The map manager is given the store by reference and an adapter that leads back to this
    // object, so both must outlive it. The kilometre posts are built on the manager and come after
    // it.
    maps_ = std::make_unique<MapManager>(*settings_, std::make_unique<ProgramMapServices>(*this));
    kmPosts_ = std::make_unique<MapKilometrePosts>(*maps_);
    // List rows draw road numbers as signs in the styles of the open map set.
    SetRowRoadSignStyles(&maps_->GetPanelStyles());
    // Supplies a receiver made before the maps, matching what CreateGpsReceiver does in the other
    // order. The matching map is not set here; that is done through the host's SetMatchingMap.
    if (gps_) {
        gps_->SetMapManager(maps_.get());
        gps_->SetKilometrePosts(kmPosts_.get());
    }
}

int ProgramServices::MapSetCount() { return maps_ ? maps_->GetMapSetCount() : 0; }

std::string ProgramServices::MapSetNameAt(int index) {
    // The range is checked here, so any index may be passed: with three sets 0 to 2 give a name,
    // while -1 and 3 give an empty string.
    return maps_ && index >= 0 && index < maps_->GetMapSetCount() ? maps_->GetMapSetNameAt(index)
                                                                  : std::string();
}

bool ProgramServices::SelectMapSetByName(const std::string& name) {
    // The manager answers with a number, and only 1 means success; every other code becomes false
    // here, as it does in LoadMapSet.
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

// Stricter than Exists for the map manager: the manager can be there without an open map set, and
// then this is false.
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

// app_ is made in the constructor and not by a Create method, so this call and the three after it
// need no test for null.
bool ProgramServices::PrepareAddinsDir() { return app_->PrepareAddinsDir(); }

void ProgramServices::LoadLocationHistory() { app_->LoadLocationHistory(); }

void ProgramServices::SaveLocationHistory() { app_->SaveLocationHistory(); }

void ProgramServices::SavePlacePools() { app_->SavePlacePools(); }

void ProgramServices::CreateFavourites() {
    // Without settings the favourites start hidden. The flag is read once; the map manager's
    // adapter changes it later through SetFavouritesShowOnMap.
    const bool show =
        settings_ && settings_->GetBool(SettingSection::Map, SettingKey::MapShowFavourities);
    favourites_ = std::make_unique<FavouritesList>(AppDir(), show, texts_.get());
}

void ProgramServices::CreateRemoteServer() {
    ProgramRemoteHost::Services services;
    // The host gets functions instead of pointers, so it sees services that are made, deleted or
    // replaced after this call. Each function may return null.
    services.gps = [this] { return gps_.get(); };
    services.navigation = [this] { return navigation_.get(); };
    services.favourites = [this] { return favourites_.get(); };
    services.maps = [this] { return maps_.get(); };
    services.display = [this] { return display_.get(); };
    services.programVersion = ApplicationServices::GetVersionText();
    remoteHost_ = std::make_unique<ProgramRemoteHost>(std::move(services));
    // Blocks an earlier run of this instance left when it crashed go first:
    // each holds a screen's image, and every crash would add one more.
    const std::string instance = platform::InstanceName(Application::kProductName);
    // Cleared before the new server is made under the same instance name, so that the removal
    // cannot touch the block of the server about to start.
    RemoteServer::RemoveAbandonedImageBlocks(instance);
    remote_ = std::make_unique<RemoteServer>(*remoteHost_,
                                             RemoteServer::InstanceImageBlockName(instance));
}

void ProgramServices::StartRemoteServer() {
    if (!remote_) return;
    // Limits and the wake-up callback are set before Start, so they already apply to the first
    // client that connects.
    remote_->SetLimits(ConfiguredRemoteLimits());
    // A client that connects while the loop sleeps in the background is
    // taken at once, not when the sleep ends.
    remote_->WakeOnArrival([] { MainWindow::PostToMain(kMsgRemoteArrival, 0, 0); });
    const uint16_t port = ConfiguredRemotePort();
    // A port that cannot be opened does not stop the program. remote_ is kept, so Exists still
    // reports the server and PollRemoteServer goes on calling it.
    if (!remote_->Start(port)) {
        // A client waiting for the port would otherwise never learn why.
        std::fprintf(stderr,
                     "Remote control: port %u cannot be had (taken, or reserved); the program "
                     "runs without it\n",
                     unsigned(port));
        std::fflush(stderr);
    }
}

void ProgramServices::PollRemoteServer() {
    if (remote_) remote_->Poll();
}

// Answers false without a server, so the main loop can ask at any time, even before
// CreateRemoteServer.
bool ProgramServices::RemoteServerBusy() { return remote_ && remote_->IsServing(); }
