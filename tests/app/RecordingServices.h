/*
 * Replaces the application's services with ones that do no real work, so a test can compare the
 * order of calls with an expected list of lines. Commands append a line to a log the test owns,
 * while plain getters answer silently, so asking them more often does not change the log. Answers
 * come from the fields of a, or from state that earlier commands left behind, such as the live
 * services, the settings and the chosen skin, language and map set. Creating a service marks it
 * live, Exists reads that mark and Delete clears it.
 */
#pragma once
// A recording stand-in for every service the application drives: each call
// is written to a log as one line, and the answers are set by the test.

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/AppServices.h"
#include "base/TimerQueue.h"
#include "ui/Dialog.h"

class RecordingServices : public AppServices {
public:
    // The fields are read at the moment of the call, so a test may change one in the middle of a
    // run, for example from within mainView, and the next call sees it.
    struct Answers {
        std::string programPath = "\\SDMMC\\Trovika\\trovika4";
        // At this default size IsLargeScreen answers true, because 640 is above its limit of 639.
        int width = 640, height = 480, depth = 32;
        bool largeMemory = true;
        bool fonts = true, skinResources = true, skin = true, language = true;
        // Must hold at least one name while skin is true, since SelectSkin takes the front one as
        // its fallback.
        std::vector<std::string> skinNames = {"Day", "Night"};
        std::vector<std::string> languages = {"en_GB", "de_DE"};
        int voices = 1;
        std::vector<std::string> mapSets = {"eu"};
        int chooserCode = 0;
        // Equal to what SupportedMapFormatVersion returns; set another number to play a map set of
        // a different format.
        int mapVersion = 3;
        bool loadMapSet = true;
        std::string mapSetFolder = "\\SDCard\\Trovika\\eu";
        int categories = 12;
        // One answer for whatever path is asked about; the log tells which paths were tried.
        bool pathExists = true;
        bool layouts = true;
        int navigationState = 0;
        // The state before the first SetDayNightMode, which overwrites it with nextDayNight.
        int dayNight = 0;
        // Good for one reading: TakeDayNightChanged hands it out and sets it back to false.
        bool dayNightChanged = false;
        bool remoteBusy = false;
        // Runs as the main map dialog's modal loop; the end code.
        std::function<int()> mainView = [] { return 0; };
    };

    // Keeps a reference to the caller's log and not a copy, so the vector must outlive this
    // object.
    explicit RecordingServices(std::vector<std::string>& log) : log(log) {}

    std::vector<std::string>& log;
    Answers a;
    // A test can fill this directly to prepare stored settings without leaving lines in the log;
    // SetSetting does leave one.
    std::map<std::string, std::string> settings;
    // The services that currently exist, filled by the Create methods and by ScanFonts, emptied by
    // Delete.
    std::set<Service> live;
    // Polls are counted here and not logged, so the log does not depend on how often the server is
    // polled.
    int polls = 0;
    // Stays -1 until TerminateProcess is called.
    int terminatedWith = -1;
    // Gives DataUpdaterTimer a real object to point to; its ticks do nothing.
    struct NoTimer : TimerClient {
        void OnTimer() override {}
    } updaterTimer;

    void Note(const std::string& line) { log.push_back(line); }
    // Calling it again for a live service leaves the set as it is but adds a second Create line,
    // so a double creation shows in the log.
    void Make(Service s) {
        live.insert(s);
        Note(std::string("Create ") + ServiceName(s));
    }

    bool Exists(Service s) override { return live.count(s) != 0; }
    void Delete(Service s) override {
        // erase returns the number of elements removed, so deleting a service that is not live
        // writes nothing.
        if (live.erase(s)) Note(std::string("Delete ") + ServiceName(s));
    }
    std::string ProgramFilePath() override { return a.programPath; }
    void TuneMemoryDivision() override { Note("TuneMemoryDivision"); }
    void ShutdownLogging() override { Note("ShutdownLogging"); }
    // Only largeMemory is filled from the answers, as 1 or 0.
    MemoryProfile ComputeMemoryProfile() override {
        Note("ComputeMemoryProfile");
        MemoryProfile p;
        p.largeMemory = a.largeMemory ? 1 : 0;
        return p;
    }
    // Reports false for any path; the attempt itself is seen in the log.
    bool WriteProgramPath(const std::string& p) override {
        Note("WriteProgramPath " + p);
        return false;
    }
    bool PathExists(const std::string& p) override {
        Note("PathExists " + p);
        return a.pathExists;
    }
    // Unlike a real process end this returns, so the calling code runs on and may add further
    // lines after this one.
    void TerminateProcess(int code) override {
        Note("TerminateProcess " + std::to_string(code));
        terminatedWith = code;
    }
    void CreateDisplayControl() override { Make(Service::DisplayControl); }
    int ScreenWidth() override { return a.width; }
    int ScreenHeight() override { return a.height; }
    void GetDpi(int& x, int& y) override { x = y = 96; }
    int ColorDepth() override { return a.depth; }
    // One side of 640 or more is enough: 480x640 is large, 480x272 is not.
    bool IsLargeScreen() override { return a.width > 639 || a.height > 639; }
    void InitDisplay() override { Note("InitDisplay"); }
    void CreateSkinManager() override { Make(Service::SkinManager); }
    void CreateFontCache() override { Make(Service::FontCache); }
    bool ScanFonts(const std::string& folder) override {
        // The font engine becomes live before the result is known, so Exists reports it even when
        // the scan answers false.
        Make(Service::FontEngine);
        Note("ScanFonts " + folder);
        return a.fonts;
    }
    void SetFontResolution(int x, int y) override {
        Note("SetFontResolution " + std::to_string(x) + "x" + std::to_string(y));
    }
    void SetFontPixelSizeMode(bool on) override {
        Note(std::string("SetFontPixelSizeMode ") + (on ? "1" : "0"));
    }
    void ClearGlyphCache() override { Note("ClearGlyphCache"); }
    bool CheckSkinResources() override {
        Note("CheckSkinResources");
        return a.skinResources;
    }
    std::string skinName;
    // An unknown name still succeeds but falls back to the first skin: with Day and Night on
    // offer, "Dusk" selects Day and "Night" selects Night. When a.skin is false the previous
    // skinName stays.
    bool SelectSkin(const std::string& name) override {
        Note("SelectSkin " + name);
        if (!a.skin) return false;
        skinName = a.skinNames.front();
        for (auto& n : a.skinNames) {
            if (n == name) skinName = n;
        }
        return true;
    }
    std::string CurrentSkinName() override { return skinName; }
    std::string language;
    // Needs an exact match with one of a.languages. A refused code such as "fr_FR" is logged all
    // the same, and the current language stays.
    bool SetLanguage(const std::string& code) override {
        Note("SetLanguage " + code);
        for (auto& l : a.languages) {
            if (l == code) {
                language = code;
                return true;
            }
        }
        return false;
    }
    std::vector<std::string> GetLanguages() override { return a.languages; }
    std::string CurrentLanguage() override { return language; }
    bool LoadLayouts(int w, int h, bool force) override {
        Note("LoadLayouts " + std::to_string(w) + "x" + std::to_string(h) +
             (force ? " forced" : ""));
        return a.layouts;
    }
    void LoadSkinPacks(int w, int h) override {
        Note("LoadSkinPacks " + std::to_string(w) + "x" + std::to_string(h));
    }
    void FreeLayouts() override { Note("FreeLayouts"); }
    void InitKeyBindings() override { Note("InitKeyBindings"); }
    void HandleKey(uint32_t key, Dialog* top) override {
        Note("HandleKey " + std::to_string(key));
        // The key reaches the dialog after its line is written, so whatever the dialog logs in
        // response follows it. Without a top dialog the key is only logged.
        if (top) top->OnKey(key);
    }
    // A dialog that notes its deletion.
    struct NotedDialog : Dialog {
        NotedDialog(RecordingServices& s, std::string name) : s(s), name(std::move(name)) {}
        // Writes through the services object, so that object and its log must still exist when the
        // dialog is deleted.
        ~NotedDialog() override { s.Note(name + " deleted"); }
        RecordingServices& s;
        std::string name;
    };
    Dialog* CreateSplash() override {
        Note("CreateSplash");
        // No pointer is kept here, so the receiver has to delete the dialog; the line "Splash
        // deleted" shows when that happened.
        return new NotedDialog(*this, "Splash");
    }
    void PlaySplashAnimation(Dialog*) override { Note("PlaySplashAnimation"); }
    void SetSplashText(int id) override { Note("SetSplashText " + std::to_string(id)); }
    int RunMapChooser() override {
        Note("RunMapChooser");
        return a.chooserCode;
    }
    int RunMainView() override {
        Note("RunMainView");
        // The call is noted before mainView runs, so lines written inside the loop come after
        // RunMainView. The function must not be empty, or calling it throws.
        return a.mainView();
    }
    Dialog* CreateStorageWaitDialog() override {
        Note("CreateStorageWaitDialog");
        return new NotedDialog(*this, "StorageWaitDialog");
    }
    // Returns 0 at once without waiting for anybody. The numbers are logged in parameter order:
    // text 5, buttons 1 and 2, caption 7, option 0 with an icon give "ShowMessage 5 1 2 7 0 icon".
    int ShowMessage(int text, int b1, int b2, int caption, int option, bool icon) override {
        Note("ShowMessage " + std::to_string(text) + " " + std::to_string(b1) + " " +
             std::to_string(b2) + " " + std::to_string(caption) + " " + std::to_string(option) +
             (icon ? " icon" : ""));
        return 0;
    }
    void ShowStartupError(const std::string& text, const std::string& caption) override {
        // The caption comes first in the line, the reverse of the parameter order.
        Note("ShowStartupError " + caption + ": " + text);
    }
    void CreateSettingsStore(const std::string& user, const std::string& def) override {
        // Marked live by hand and not through Make, because the line also has to carry both paths.
        // The settings map is left alone, so values a test put there beforehand survive.
        live.insert(Service::SettingsStore);
        Note("Create SettingsStore " + user + " over " + def);
    }
    std::string GetSetting(const std::string& key) override {
        // Looks up with find, since operator[] would add an empty entry for a missing key. A
        // missing key and an empty value give the same answer.
        auto it = settings.find(key);
        return it == settings.end() ? "" : it->second;
    }
    void SetSetting(const std::string& key, const std::string& value) override {
        settings[key] = value;
        Note("Set " + key + "=" + value);
    }
    void NotifyKeyChanged(const std::string& key) override { Note("NotifyKeyChanged " + key); }
    void NotifySectionChanged(int section) override {
        Note("NotifySectionChanged " + std::to_string(section));
    }
    void SaveSettings() override { Note("SaveSettings"); }
    void AddSettingsObserver(Service s) override {
        Note(std::string("AddSettingsObserver ") + ServiceName(s));
    }
    void CreateDeviceProfiles() override { Make(Service::DeviceProfiles); }
    void CreateVoiceGuide() override { Make(Service::VoiceGuide); }
    int FindVoices(const std::string& lang) override {
        Note("FindVoices " + lang);
        return a.voices;
    }
    bool SelectVoice(const std::string& name) override {
        Note("SelectVoice " + name);
        return true;
    }
    void PlayEventPrompt(int e) override { Note("PlayEventPrompt " + std::to_string(e)); }
    void CreateGpsReceiver() override { Make(Service::GpsReceiver); }
    // Finds no port in any test; there is no field in Answers to change that.
    bool FindGpsPort() override {
        Note("FindGpsPort");
        return false;
    }
    void OpenGps() override { Note("OpenGps"); }
    void SetGpsNotifyEnabled(bool on) override {
        Note(std::string("SetGpsNotifyEnabled ") + (on ? "1" : "0"));
    }
    bool TakeDayNightChanged() override {
        Note("TakeDayNightChanged");
        bool c = a.dayNightChanged;
        a.dayNightChanged = false;
        return c;
    }
    void AddPositionListener(Service s) override {
        Note(std::string("AddPositionListener ") + ServiceName(s));
    }
    void CreateGpsLogger(const std::string& folder) override {
        live.insert(Service::GpsLogger);
        Note("Create GpsLogger " + folder);
    }
    void ConfigureGpsLogger(int mode, int count) override {
        Note("ConfigureGpsLogger " + std::to_string(mode) + "," + std::to_string(count));
    }
    void SetNmeaLogger(bool attach) override {
        Note(std::string("SetNmeaLogger ") + (attach ? "1" : "0"));
    }
    // The quotes make an empty name visible, as StartGpsLog ''.
    void StartGpsLog(const std::string& name) override { Note("StartGpsLog '" + name + "'"); }
    void StopGpsLog() override { Note("StopGpsLog"); }
    void CreateMapManager() override { Make(Service::MapManager); }
    int MapSetCount() override { return int(a.mapSets.size()); }
    // at throws for an index outside the list; a negative one turns into a huge size_t and throws
    // as well.
    std::string MapSetNameAt(int i) override { return a.mapSets.at(size_t(i)); }
    std::string selectedMapSet;
    // Accepts any name without looking it up in a.mapSets, and MapSetName returns it from then on,
    // even before a load.
    bool SelectMapSetByName(const std::string& name) override {
        Note("SelectMapSetByName " + name);
        selectedMapSet = name;
        return true;
    }
    int SupportedMapFormatVersion() override { return 3; }
    int MapFormatVersion() override { return a.mapVersion; }
    void SetLargeScreen(bool large) override {
        Note(std::string("SetLargeScreen ") + (large ? "1" : "0"));
    }
    bool opened = false;
    bool LoadMapSet() override {
        Note("LoadMapSet");
        // Follows the latest attempt, so a failed load after a successful one makes
        // HasOpenedMapSet false again.
        opened = a.loadMapSet;
        return a.loadMapSet;
    }
    std::string MapSetName() override { return selectedMapSet; }
    std::string MapSetFolder() override { return a.mapSetFolder; }
    bool HasOpenedMapSet() override { return opened; }
    int MapDayNightState() override { return a.dayNight; }
    // The map's day/night state after the next SetDayNightMode.
    int nextDayNight = 0;
    void SetDayNightMode(int mode) override {
        Note("SetDayNightMode " + std::to_string(mode));
        // The mode is only logged and does not decide the state. With a.dayNight at 1 and
        // nextDayNight left at 0, a call with any mode turns the state to 0.
        a.dayNight = nextDayNight;
    }
    void SuspendMaps() override { Note("SuspendMaps"); }
    void ResumeMaps() override { Note("ResumeMaps"); }
    void SetTrafficInfo() override { Note("SetTrafficInfo"); }
    void BroadcastPoiVisibility() override { Note("BroadcastPoiVisibility"); }
    void CreatePoiWarner() override { Make(Service::PoiWarner); }
    void CreateUserPoiManager() override { Make(Service::UserPoiManager); }
    void ApplyPoiShowType() override { Note("ApplyPoiShowType"); }
    void RebuildPoiProviders() override { Note("RebuildPoiProviders"); }
    void AttachTrafficToWarner() override { Note("AttachTrafficToWarner"); }
    bool OpenUserPoiDatabase() override {
        Note("OpenUserPoiDatabase");
        return true;
    }
    void LoadCsvLayers(Dialog*) override { Note("LoadCsvLayers"); }
    void SuspendUserPois() override { Note("SuspendUserPois"); }
    void ResumeUserPois() override { Note("ResumeUserPois"); }
    void MergeCsvFile(const std::string& name) override { Note("MergeCsvFile " + name); }
    void CreatePoiCategories(const std::string& viz, const std::string& poi, const std::string& tex,
                             const std::string& rn) override {
        live.insert(Service::PoiCategories);
        Note("Create PoiCategories " + viz + " " + poi + " " + tex + " " + rn);
    }
    int PoiCategoryCount() override { return a.categories; }
    bool PrepareAddinsDir() override {
        Note("PrepareAddinsDir");
        return true;
    }
    void CreateLocationHistory() override { Make(Service::LocationHistory); }
    void LoadLocationHistory() override { Note("LoadLocationHistory"); }
    void SaveLocationHistory() override { Note("SaveLocationHistory"); }
    void SavePlacePools() override { Note("SavePlacePools"); }
    void CreateFavourites() override { Make(Service::Favourites); }
    void DataUpdaterInit(const std::string& ts) override { Note("DataUpdaterInit " + ts); }
    void DataUpdaterStartCheck() override { Note("DataUpdaterStartCheck"); }
    void DataUpdaterShutdown() override { Note("DataUpdaterShutdown"); }
    // Points into this object, so the caller must not delete it or use it after the services are
    // gone.
    TimerClient* DataUpdaterTimer() override { return &updaterTimer; }
    void CreateTripComputer() override { Make(Service::TripComputer); }
    void CreatePromoSplash() override { Make(Service::PromoSplash); }
    void CreateRemoteServer() override { Make(Service::RemoteServer); }
    void StartRemoteServer() override { Note("StartRemoteServer"); }
    void PollRemoteServer() override { ++polls; }
    bool RemoteServerBusy() override { return a.remoteBusy; }
    void CreateStorageVolumes(const std::string& testPath) override {
        live.insert(Service::StorageVolumes);
        Note("Create StorageVolumes " + testPath);
    }
    void CreateNavigation() override { Make(Service::NavigationController); }
    void AddNavigatorListener(Service s) override {
        Note(std::string("AddNavigatorListener ") + ServiceName(s));
    }
    int NavigationState() override { return a.navigationState; }
    void MarkGraphDirty() override { Note("MarkGraphDirty"); }
    void ReloadGraph() override { Note("ReloadGraph"); }
    void CreateRoadLookAhead() override { Make(Service::RoadLookAhead); }
    void SuspendRoadLookAhead() override { Note("SuspendRoadLookAhead"); }
    void ResumeRoadLookAhead() override { Note("ResumeRoadLookAhead"); }
    void CreateTrafficManager() override { Make(Service::TrafficInfoManager); }
    void RefreshTraffic() override { Note("RefreshTraffic"); }
    void SuspendTraffic() override { Note("SuspendTraffic"); }
};
