#pragma once
// The services of the running program. Those that exist are the real ones
// (settings store, registry, storage monitor, memory, logging); those not
// built yet are markers with the least honest behaviour: they answer
// "nothing there" (no skin, no map set, no voices) and never pretend a
// success they cannot deliver.

#include <map>
#include <memory>
#include <set>
#include <string>

#include "app/AppServices.h"
#include "mapscreen/VehicleSources.h"

class ApplicationServices;
class MainViewDlg;
class ProgramMainView;
class ApplicationServicesHost;
class DeviceProfileManager;
class VoiceGuide;
class ProgramUserPois;
class DisplayControl;
class FavouritesList;
class GpsReceiver;
class LocationHistory;
class NavigationController;
class ProgramNaviEnvironment;
class RoadLookAhead;
class LocationHistoryStore;
class MapKilometrePosts;
class MapManager;
class PlacePoolStore;
class PoiCategories;
class PoiWarner;
class PoiWarnerLink;
class PromoGpsLink;
class TrafficInfoManager;
class TripComputer;
class PoiTextSource;
class PlaceSearch;
class PlaceSearchServices;
class DataKeyProvider;
class FontCache;
class IconImageCache;
class GpsLogger;
class SettingsStore;
class SkinManager;
class UiTextSource;
class StorageVolumes;

class ProgramKeyActions;
class ProgramRemoteHost;
class RemoteServer;
class SplashDlg;
class GuidancePageFeed;
class ManeuverPageSource;
class PoiListServices;
class SatelliteSource;
class SpeedCameraStore;
class UserPoiManager;
class SubDialogFactory;

class ProgramServices : public AppServices {
public:
    ProgramServices();
    ~ProgramServices() override;

    SettingsStore* GetSettingsStore() override { return settings_.get(); }
    DisplayControl* GetDisplayControl() override { return display_.get(); }
    DeviceProfileManager* GetDeviceProfiles() override { return profiles_.get(); }
    ApplicationServices* GetApplicationServices() override { return app_.get(); }
    MapManager* GetMapManager() { return maps_.get(); }
    FavouritesList* GetFavourites() { return favourites_.get(); }
    LocationHistory* GetLocationHistory() { return locationHistory_.get(); }
    // The pools, the search controllers, the map search and the resolver.
    PlaceSearch& GetPlaceSearch() { return *search_; }

    bool Exists(Service s) override;
    void Delete(Service s) override;

    std::string ProgramFilePath() override;
    void TuneMemoryDivision() override;
    MemoryProfile ComputeMemoryProfile() override;
    bool WriteProgramPath(const std::string& programPath) override;
    bool PathExists(const std::string& path) override;
    void TerminateProcess(int exitCode) override;
    void ShutdownLogging() override;

    void CreateDisplayControl() override;
    int ScreenWidth() override;
    int ScreenHeight() override;
    void GetDpi(int& x, int& y) override;
    int ColorDepth() override;
    bool IsLargeScreen() override;
    void InitDisplay() override;

    // The skin manager over the program folder, with the settings store
    // once it exists; the font cache.
    void CreateSkinManager() override;
    void CreateFontCache() override;
    SkinManager* GetSkinManager() { return skin_.get(); }
    FontCache* GetFontCache() { return fonts_.get(); }
    // The POI icons of the program folder's "poi", "textures" and "rn"
    // folders, for the map view's canvas: made at the first call, sized for
    // the screen as it is then.
    IconImageCache* GetMapIcons();
    // The process-wide font engine, made by the scan.
    bool ScanFonts(const std::string& folder) override;
    void SetFontResolution(int x, int y) override;
    void SetFontPixelSizeMode(bool on) override;
    void ClearGlyphCache() override;
    // The language packages of the program folder, then the skins; false
    // without a usable package.
    bool CheckSkinResources() override;
    bool SelectSkin(const std::string& name) override;
    std::string CurrentSkinName() override;
    bool SetLanguage(const std::string& code) override;
    std::vector<std::string> GetLanguages() override;
    std::string CurrentLanguage() override;
    // The skin's layout for the screen size; false without a skin manager
    // or a layout for the size.
    bool LoadLayouts(int width, int height, bool force) override;
    // The skin's size folder, screen class and user background.
    void LoadSkinPacks(int width, int height) override;
    void FreeLayouts() override;
    // The key-binding table from the settings (empty without a store).
    void InitKeyBindings() override;
    // The key's bound action on the top dialog, then its OnKey.
    void HandleKey(uint32_t key, Dialog* top) override;

    // The splash screen of the program folder's splash pack; its animation;
    // the UI text of the id as its progress text (a silent run also writes
    // it to standard error, so that a run nobody watches says where it is).
    Dialog* CreateSplash() override;
    void PlaySplashAnimation(Dialog* splash) override;
    // Plays what is left of the splash animation, before another screen
    // shows; nothing once it is over.
    void FinishSplash() override;
    void SetSplashText(int textId) override;
    // The map chooser over the map manager and the settings; 1 (the start-up
    // ends) without either.
    // With a screen the chooser dialog; with boxes printed (nobody watches)
    // the set it would open on, said on standard error.
    int RunMapChooser() override;
    // The map screen made ahead over the program's services; RunMainView
    // shows the one made ahead, else makes it then, and lets it go after.
    void PrepareMainView() override;
    void DropPreparedMainView() override;
    // The map screen from the time it is made (ahead or when shown) until it
    // ends; null otherwise.
    MainViewDlg* MainView() const { return mainView_.get(); }
    int RunMainView() override;
    // Closes once the map manager no longer reports its data suspended.
    Dialog* CreateStorageWaitDialog() override;
    // The program's own message box, modal over the top dialog.
    int ShowMessage(int text, int button1, int button2, int caption, int option,
                    bool icon) override;
    // "caption: text" on standard error.
    void NoteSkippedMessage(int text, int caption) override;
    void ShowStartupError(const std::string& text, const std::string& caption) override;
    void ShowStartupNotice(const std::string& text, const std::string& caption) override;
    std::string SettingsSetAside() override;
    std::string RegistrySetAside() override;

    // Settings live in memory until the settings store exists.
    void CreateSettingsStore(const std::string& userFile, const std::string& defaultFile) override;
    std::string GetSetting(const std::string& key) override;
    void SetSetting(const std::string& key, const std::string& value) override;
    void NotifyKeyChanged(const std::string& key) override;
    void NotifySectionChanged(int section) override;
    void SaveSettings() override;
    // The observers are services that do not exist yet.
    void AddSettingsObserver(Service) override {}

    void CreateDeviceProfiles() override;
    // The guide needs the settings store; without one there is none.
    void CreateVoiceGuide() override;
    // Also hands the POI categories the new voice folders (OnVoicesChanged).
    int FindVoices(const std::string& language) override;
    // After a language or voice change: the POI warnings' sound folders and
    // voice follow the voice guide's. Nothing without either.
    void OnVoicesChanged();
    bool SelectVoice(const std::string& name) override;
    void PlayEventPrompt(int event) override;
    VoiceGuide* GetVoiceGuide() { return voice_.get(); }

    // The receiver over the settings store and the application's timer
    // queue (nothing without either).
    void CreateGpsReceiver() override;
    bool FindGpsPort() override;
    void OpenGps() override;
    void SetGpsNotifyEnabled(bool on) override;
    bool TakeDayNightChanged() override;
    GpsReceiver* GetGpsReceiver() { return gps_.get(); }
    void AddPositionListener(Service) override {}
    // The GPS logger, recording into the logs folder from the application's
    // timer queue, handed the receiver's sentences while attached.
    void CreateGpsLogger(const std::string& folder) override;
    void ConfigureGpsLogger(int mode, int count) override;
    void SetNmeaLogger(bool attach) override;
    void StartGpsLog(const std::string& name) override;
    void StopGpsLog() override;
    GpsLogger* GetGpsLogger() { return gpsLogger_.get(); }

    // The map manager over the settings store (made when the store exists).
    void CreateMapManager() override;
    int MapSetCount() override;
    std::string MapSetNameAt(int index) override;
    bool SelectMapSetByName(const std::string& name) override;
    int SupportedMapFormatVersion() override;
    int MapFormatVersion() override;
    void SetLargeScreen(bool large) override;
    bool LoadMapSet() override;
    std::string MapSetName() override;
    std::string MapSetFolder() override;
    bool HasOpenedMapSet() override;
    int MapDayNightState() override;
    void SetDayNightMode(int mode) override;
    void SuspendMaps() override;
    void ResumeMaps() override;
    // No traffic information service exists yet: the map colours stay as they are.
    void SetTrafficInfo() override;
    void BroadcastPoiVisibility() override;

    // The warner over the settings, listening to the receiver and the
    // settings at once and to the controller once it is registered; its
    // layers, catalogue and traffic layer are handed to it by the next three.
    void CreatePoiWarner() override;
    void CreateUserPoiManager() override;
    void ApplyPoiShowType() override;
    void RebuildPoiProviders() override;
    void AttachTrafficToWarner() override;
    // Null before CreatePoiWarner or without settings.
    PoiWarner* GetPoiWarner();
    bool OpenUserPoiDatabase() override;
    // Takes over the CSV files delivered into the add-ins folder.
    void LoadCsvLayers(Dialog*) override;
    void SuspendUserPois() override;
    void ResumeUserPois() override;
    void MergeCsvFile(const std::string& name) override;
    // The catalogue over the visibility file and the shipped definitions
    // beside it, named in the skin's language; its icons come from the three
    // folders, and it becomes the POI icon source of every list row.
    void CreatePoiCategories(const std::string& visibilityFile, const std::string& poiDir,
                             const std::string& texturesDir, const std::string& rnDir) override;
    // The catalogue's categories; 0 without a catalogue.
    int PoiCategoryCount() override;
    // The pools and the history are read and written by the application
    // services: the pools over stores that keep their files' texts as they
    // are, the history over the real one.
    bool PrepareAddinsDir() override;
    void CreateLocationHistory() override { live_.insert(Service::LocationHistory); }
    void LoadLocationHistory() override;
    void SaveLocationHistory() override;
    void SavePlacePools() override;
    // The favourites over "fav" in the program folder, shown on the map as
    // the settings say.
    void CreateFavourites() override;
    void DataUpdaterInit(const std::string& timestamp) override;
    void DataUpdaterStartCheck() override;
    void DataUpdaterShutdown() override;
    TimerClient* DataUpdaterTimer() override;

    void CreateTripComputer() override;
    TripComputer* GetTripComputer() { return trip_.get(); }
    // The promotion over "spc.pak", listening to the receiver unless disabled.
    void CreatePromoSplash() override;
    PromoGpsLink* GetPromoSplash() { return promo_.get(); }
    // The remote-control server over this program's services, listening
    // from StartRemoteServer on the configured port (when it cannot be had,
    // a line on standard error says so). Its image block is named for this
    // program instance and user.
    void CreateRemoteServer() override;
    void StartRemoteServer() override;
    void PollRemoteServer() override;
    bool RemoteServerBusy() override;
    // Null before CreateRemoteServer and after its deletion; the map
    // displays register with it.
    RemoteServer* GetRemoteServer() { return remote_.get(); }
    void CreateStorageVolumes(const std::string& testPath) override;
    // The navigation controller over a graph router on the open map set and
    // its area folders, with the memory profile's graph cache budget
    // (nothing without settings or timer queue).
    void CreateNavigation() override;
    // The GPS receiver becomes a listener and the controller its navigator;
    // the other listeners do not exist yet.
    void AddNavigatorListener(Service listener) override;
    // The last navigator event; 0 without a controller.
    int NavigationState() override;
    void MarkGraphDirty() override;
    void ReloadGraph() override;
    NavigationController* GetNavigation() { return navigation_.get(); }
    // The lanes ahead over the map set's lane data, told every position,
    // navigator event and settings change (nothing without settings).
    void CreateRoadLookAhead() override;
    void SuspendRoadLookAhead() override;
    void ResumeRoadLookAhead() override;
    RoadLookAhead* GetRoadLookAhead() { return lookAhead_.get(); }
    // The traffic manager over the open map set, its routing graph and the
    // add-ins folder (nothing without settings or timer queue).
    void CreateTrafficManager() override;
    void RefreshTraffic() override;
    void SuspendTraffic() override;
    TrafficInfoManager* GetTraffic() { return traffic_.get(); }

    // What the map screen hands its children. These five live as long as
    // the program's services and answer from the services that exist at
    // the call (no screen is built yet behind the sub-dialog factory).
    PoiListServices* GetPoiListServices() { return poiListServices_.get(); }
    SpeedCameraStore* GetSpeedCameraStore() { return cameras_.get(); }
    VehicleSource* GetVehicleSource() { return vehicleSource_.get(); }
    NavigationStateSource* GetNavigationStateSource() { return navigationState_.get(); }
    SubDialogFactory* GetSubDialogs() { return subDialogs_.get(); }
    // The receiver's satellite table; null without a receiver.
    SatelliteSource* GetSatelliteSource();
    // Made with the controller when the receiver exists, and gone before
    // either; null meanwhile.
    ManeuverPageSource* GetManeuverPageSource();
    // A new smoother of the followed map's heading.
    std::unique_ptr<HeadingFilter> MakeHeadingFilter();
    PoiCategories* GetPoiCategories() { return poiCategories_.get(); }
    // The user-POI store; null without one.
    UserPoiManager* GetUserPoiManager();

private:
    friend class ProgramKeyActions;
    // Stops a running GPS log, else starts one (the map screen's toggle).
    void ToggleGpsLog();
    // The headless map chooser: the last used set, else the first.
    int ChooseMapSetUnasked();

    // The splash screen the start-up pushed; owned by the dialog stack.
    SplashDlg* splash_ = nullptr;
    // The map screen made ahead, and the services it borrows (which outlive
    // it).
    std::unique_ptr<ProgramMainView> mainViewServices_;
    std::unique_ptr<MainViewDlg> mainView_;
    std::unique_ptr<ProgramKeyActions> keyActions_;
    // The services that are still only markers; those with an object exist
    // while their object does.
    std::set<Service> live_;
    // Declared so that the display control (which uses the backlight of a
    // profile and the settings) goes before the profiles and the settings.
    std::unique_ptr<SettingsStore> settings_;
    // Reads the map data's secrets from settings_ while it exists.
    std::unique_ptr<DataKeyProvider> dataKeys_;
    std::unique_ptr<DeviceProfileManager> profiles_;
    // Holds the settings store and the profile's volume control; goes first.
    std::unique_ptr<VoiceGuide> voice_;
    std::unique_ptr<DisplayControl> display_;
    std::unique_ptr<StorageVolumes> storage_;
    // Declared after the settings store, which it observes.
    std::unique_ptr<MapManager> maps_;
    // The GPS receiver's kilometre posts, over the map manager.
    std::unique_ptr<MapKilometrePosts> kmPosts_;
    std::unique_ptr<GpsLogger> gpsLogger_;
    // The skin reads and writes settings_ while both exist; the font cache
    // goes after it.
    std::unique_ptr<FontCache> fonts_;
    std::unique_ptr<IconImageCache> mapIcons_;
    std::unique_ptr<SkinManager> skin_;
    // The UI texts of whichever skin manager is current, for the search code.
    std::unique_ptr<UiTextSource> texts_;
    std::unique_ptr<PoiTextSource> poiTexts_;
    // Names its entries by poiTexts_: declared after it.
    std::unique_ptr<PoiCategories> poiCategories_;
    std::unique_ptr<ProgramUserPois> userPois_;
    // Stores its last position in the settings and matches on the map
    // manager's map: declared after both, so that it goes first.
    std::unique_ptr<GpsReceiver> gps_;
    // Listens to gps_ and saves into settings_: goes before both.
    std::unique_ptr<TripComputer> trip_;
    std::unique_ptr<PromoGpsLink> promo_;
    // Listened to by the receiver and reading the settings, the skin and the
    // receiver through its environment: declared after them, so that it goes
    // first.
    std::unique_ptr<ProgramNaviEnvironment> naviEnv_;
    std::unique_ptr<NavigationController> navigation_;
    // Listens to the controller and the receiver: declared after both.
    std::unique_ptr<GuidancePageFeed> guidanceFeed_;
    // Reads the settings, the map set, the receiver and the controller's graph.
    std::unique_ptr<TrafficInfoManager> traffic_;
    // Listens to the controller, the receiver and the settings: goes first.
    std::unique_ptr<RoadLookAhead> lookAhead_;
    // Borrows nearly every service above: goes first.
    std::unique_ptr<PoiWarnerLink> poiWarner_;
    // The searches and stores of the place pools and the location history,
    // and the application services over them and over these services.
    std::unique_ptr<PlaceSearch> search_;
    std::unique_ptr<LocationHistory> locationHistory_;
    std::unique_ptr<LocationHistoryStore> locationHistoryStore_;
    std::unique_ptr<ApplicationServicesHost> host_;
    std::unique_ptr<ApplicationServices> app_;
    std::unique_ptr<FavouritesList> favourites_;
    std::unique_ptr<PoiListServices> poiListServices_;
    std::unique_ptr<VehicleSource> vehicleSource_;
    std::unique_ptr<NavigationStateSource> navigationState_;
    std::unique_ptr<SpeedCameraStore> cameras_;
    std::unique_ptr<SubDialogFactory> subDialogs_;
    // Looks the services above up at every request: declared last, so that
    // the server goes first.
    std::unique_ptr<ProgramRemoteHost> remoteHost_;
    std::unique_ptr<RemoteServer> remote_;
};
