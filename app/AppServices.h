#pragma once
// Everything the application's start-up, main loop and shutdown ask of the
// long-lived services (settings, skins, fonts, maps, GPS, navigation, POIs,
// voice, remote control, ...). The application runs its fixed order of steps
// through this interface; one implementation wires the real services, and
// tests give a recording one to check that order.

#include <cstdint>
#include <string>
#include <vector>

#include "base/MemoryProfile.h"

class ApplicationServices;
class DeviceProfileManager;
class Dialog;
class DisplayControl;
class SettingsStore;
class TimerClient;

// The services the application owns, in no particular order.
enum class Service {
    SettingsStore,
    SkinManager,
    FontCache,
    FontEngine,
    ModelSet,
    MapManager,
    GpsReceiver,
    GpsLogger,
    NavigationController,
    VoiceGuide,
    PoiCategories,
    Favourites,
    DisplayControl,
    PoiWarner,
    UserPoiManager,
    TripComputer,
    LocationHistory,
    PromoSplash,
    RoadLookAhead,
    TrafficInfoManager,
    RemoteServer,
    StorageVolumes,
    DeviceProfiles,
    PlaceSearchController,
    PersonalSearchController,
    MapSearch,
    SearchResultResolver,
};
const char* ServiceName(Service s);

class AppServices {
public:
    virtual ~AppServices() = default;

    // --- The real objects, for the rest of the program ---------------------
    // Null while the service does not exist (and always under a test's
    // recording services).
    virtual SettingsStore* GetSettingsStore() { return nullptr; }
    virtual DisplayControl* GetDisplayControl() { return nullptr; }
    virtual DeviceProfileManager* GetDeviceProfiles() { return nullptr; }
    // The place pools, location history, folders and date of a fix.
    virtual ApplicationServices* GetApplicationServices() { return nullptr; }

    // --- Lifetime --------------------------------------------------------
    virtual bool Exists(Service s) = 0;
    // Deletes the service when it exists.
    virtual void Delete(Service s) = 0;

    // --- Process, memory, registry ---------------------------------------
    // The program file's full device path.
    virtual std::string ProgramFilePath() = 0;
    virtual void TuneMemoryDivision() = 0;
    virtual MemoryProfile ComputeMemoryProfile() = 0;
    // Writes the program path to the registry value "Application" of
    // Software\Velmor\Trovika; false on a registry failure.
    virtual bool WriteProgramPath(const std::string& programPath) = 0;
    virtual bool PathExists(const std::string& path) = 0;
    // Ends the process at once with the exit code.
    virtual void TerminateProcess(int exitCode) = 0;
    // The last step of shutdown: logging goes away.
    virtual void ShutdownLogging() = 0;

    // --- Display ----------------------------------------------------------
    virtual void CreateDisplayControl() = 0;
    virtual int ScreenWidth() = 0;
    virtual int ScreenHeight() = 0;
    virtual void GetDpi(int& x, int& y) = 0;
    virtual int ColorDepth() = 0;
    virtual bool IsLargeScreen() = 0;
    // Backlight level and keep-on.
    virtual void InitDisplay() = 0;

    // --- Skins, fonts, layouts, keys -------------------------------------
    virtual void CreateSkinManager() = 0;
    virtual void CreateFontCache() = 0;
    // Loads the "*.ttf" fonts of the folder; false when none is usable.
    virtual bool ScanFonts(const std::string& folder) = 0;
    virtual void SetFontResolution(int x, int y) = 0;
    virtual void SetFontPixelSizeMode(bool on) = 0;
    virtual void ClearGlyphCache() = 0;
    virtual bool CheckSkinResources() = 0;
    // Loads the named skin, else the first one found; false when none exists.
    virtual bool SelectSkin(const std::string& name) = 0;
    virtual std::string CurrentSkinName() = 0;
    virtual bool SetLanguage(const std::string& code) = 0;
    virtual std::vector<std::string> GetLanguages() = 0;
    virtual std::string CurrentLanguage() = 0;
    virtual bool LoadLayouts(int width, int height, bool force) = 0;
    virtual void LoadSkinPacks(int width, int height) = 0;
    virtual void FreeLayouts() = 0;
    virtual void InitKeyBindings() = 0;
    // Applies the key's binding; a key without one goes to the dialog.
    virtual void HandleKey(uint32_t key, Dialog* top) = 0;

    // --- Dialogs ----------------------------------------------------------
    // The splash dialog, created on the heap; the caller pushes it and
    // deletes it at shutdown.
    virtual Dialog* CreateSplash() = 0;
    virtual void PlaySplashAnimation(Dialog* splash) = 0;
    virtual void SetSplashText(int textId) = 0;
    // Plays what is left of the splash animation, which any other screen
    // waits for; nothing where there is none.
    virtual void FinishSplash() {}
    // Runs the map chooser modally; its end code.
    virtual int RunMapChooser() = 0;
    // Makes the main map dialog and its map's first picture ahead, while the
    // splash still plays; RunMainView shows it. Nothing by default.
    virtual void PrepareMainView() {}
    // Lets a dialog made ahead and never shown go; nothing by default.
    virtual void DropPreparedMainView() {}
    // Runs the main map dialog modally (the program's main loop); its end code.
    virtual int RunMainView() = 0;
    // The storage wait dialog, created on the heap.
    virtual Dialog* CreateStorageWaitDialog() = 0;
    // A modal message dialog (ids of UI texts, -1 for none).
    virtual int ShowMessage(int text, int button1, int button2, int caption, int option,
                            bool icon) = 0;
    // Told of each message box a silent run does not show.
    virtual void NoteSkippedMessage(int /*text*/, int /*caption*/) {}
    // A system message box with one OK button.
    virtual void ShowStartupError(const std::string& text, const std::string& caption) = 0;
    // A notice after which the start goes on: a box of the program's own,
    // with an OK button, once a skin is loaded; before that, and in silent
    // mode, a line on standard error.
    virtual void ShowStartupNotice(const std::string& /*text*/, const std::string& /*caption*/) {}

    // --- Settings ---------------------------------------------------------
    virtual void CreateSettingsStore(const std::string& userFile,
                                     const std::string& defaultFile) = 0;
    // Where the settings store set a damaged user file aside when it was
    // made; empty when it did not.
    virtual std::string SettingsSetAside() { return {}; }
    // Where the registry's read set its damaged store file aside; empty when
    // it did not.
    virtual std::string RegistrySetAside() { return {}; }
    // The value of a setting by its name; empty without a settings store.
    virtual std::string GetSetting(const std::string& key) = 0;
    virtual void SetSetting(const std::string& key, const std::string& value) = 0;
    virtual void NotifyKeyChanged(const std::string& key) = 0;
    virtual void NotifySectionChanged(int section) = 0;
    // Saves the user settings file when a store exists.
    virtual void SaveSettings() = 0;
    virtual void AddSettingsObserver(Service observer) = 0;

    // --- Device profiles, voice -------------------------------------------
    virtual void CreateDeviceProfiles() = 0;
    virtual void CreateVoiceGuide() = 0;
    // Collects the voices of a language; the number found.
    virtual int FindVoices(const std::string& language) = 0;
    virtual bool SelectVoice(const std::string& name) = 0;
    // Plays the prompt of an event of the current voice (5 welcome, 6 goodbye).
    virtual void PlayEventPrompt(int event) = 0;

    // --- GPS --------------------------------------------------------------
    virtual void CreateGpsReceiver() = 0;
    virtual bool FindGpsPort() = 0;
    virtual void OpenGps() = 0;
    virtual void SetGpsNotifyEnabled(bool on) = 0;
    virtual bool TakeDayNightChanged() = 0;
    virtual void AddPositionListener(Service listener) = 0;
    virtual void CreateGpsLogger(const std::string& folder) = 0;
    virtual void ConfigureGpsLogger(int mode, int count) = 0;
    // Hands the logger to the receiver (or null when false).
    virtual void SetNmeaLogger(bool attach) = 0;
    virtual void StartGpsLog(const std::string& name) = 0;
    virtual void StopGpsLog() = 0;

    // --- Maps -------------------------------------------------------------
    virtual void CreateMapManager() = 0;
    virtual int MapSetCount() = 0;
    virtual std::string MapSetNameAt(int index) = 0;
    virtual bool SelectMapSetByName(const std::string& name) = 0;
    virtual int SupportedMapFormatVersion() = 0;
    virtual int MapFormatVersion() = 0;
    virtual void SetLargeScreen(bool large) = 0;
    // Opens the selected map set (which reloads the place pools).
    virtual bool LoadMapSet() = 0;
    virtual std::string MapSetName() = 0;
    // Device path of the selected map set's folder; empty when none.
    virtual std::string MapSetFolder() = 0;
    virtual bool HasOpenedMapSet() = 0;
    // 0 day, 1 night.
    virtual int MapDayNightState() = 0;
    virtual void SetDayNightMode(int mode) = 0;
    virtual void SuspendMaps() = 0;
    virtual void ResumeMaps() = 0;
    virtual void SetTrafficInfo() = 0;
    virtual void BroadcastPoiVisibility() = 0;

    // --- POIs, places, histories ------------------------------------------
    virtual void CreatePoiWarner() = 0;
    virtual void CreateUserPoiManager() = 0;
    virtual void ApplyPoiShowType() = 0;
    virtual void RebuildPoiProviders() = 0;
    virtual void AttachTrafficToWarner() = 0;
    virtual bool OpenUserPoiDatabase() = 0;
    virtual void LoadCsvLayers(Dialog* splash) = 0;
    virtual void SuspendUserPois() = 0;
    virtual void ResumeUserPois() = 0;
    virtual void MergeCsvFile(const std::string& name) = 0;
    virtual void CreatePoiCategories(const std::string& visibilityFile, const std::string& poiDir,
                                     const std::string& texturesDir, const std::string& rnDir) = 0;
    virtual int PoiCategoryCount() = 0;
    virtual bool PrepareAddinsDir() = 0;
    virtual void CreateLocationHistory() = 0;
    virtual void LoadLocationHistory() = 0;
    virtual void SaveLocationHistory() = 0;
    virtual void SavePlacePools() = 0;
    virtual void CreateFavourites() = 0;
    virtual void DataUpdaterInit(const std::string& timestamp) = 0;
    virtual void DataUpdaterStartCheck() = 0;
    virtual void DataUpdaterShutdown() = 0;
    // The speed-camera data updater as a timer client.
    virtual TimerClient* DataUpdaterTimer() = 0;

    // --- Other services ---------------------------------------------------
    virtual void CreateTripComputer() = 0;
    virtual void CreatePromoSplash() = 0;
    virtual void CreateRemoteServer() = 0;
    virtual void StartRemoteServer() = 0;
    virtual void PollRemoteServer() = 0;
    // Whether the server serves a client: a request in hand, a connection
    // open or a request answered a moment ago.
    virtual bool RemoteServerBusy() = 0;
    // Watches the map set folder's storage (root "\", filter 3) and posts
    // message 1026 to the main window.
    virtual void CreateStorageVolumes(const std::string& testPath) = 0;
    virtual void CreateNavigation() = 0;
    virtual void AddNavigatorListener(Service listener) = 0;
    virtual int NavigationState() = 0;
    virtual void MarkGraphDirty() = 0;
    virtual void ReloadGraph() = 0;
    virtual void CreateRoadLookAhead() = 0;
    virtual void SuspendRoadLookAhead() = 0;
    virtual void ResumeRoadLookAhead() = 0;
    virtual void CreateTrafficManager() = 0;
    virtual void RefreshTraffic() = 0;
    virtual void SuspendTraffic() = 0;
};
