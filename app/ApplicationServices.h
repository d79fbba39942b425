// The services the application offers the rest of the program besides
// starting and stopping it: the folders that depend on the selected map set
// (add-ins, logs), the place pools and the location history with the
// searches over them, the date and time from a GPS fix, the version texts and
// the map-upgrade reminder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/PlacePools.h"
#include "app/PlaceStores.h"
#include "base/DateTime.h"

// What these services ask of the settings, the map manager, the GPS receiver
// and the dialogs.
class ApplicationServicesHost {
public:
    virtual ~ApplicationServicesHost() = default;

    // A setting's value by its name; SetSetting stores a changed value the
    // way every settings change is stored.
    virtual std::string GetSetting(const std::string& key) = 0;
    virtual void SetSetting(const std::string& key, const std::string& value) = 0;

    // The selected map set: its name, its folder (device path; empty when
    // none), whether the opened one has map data for address search, and
    // the date texts of its map products.
    virtual std::string MapSetName() = 0;
    virtual std::string MapSetFolder() = 0;
    virtual bool HasMapData() = 0;
    virtual std::vector<std::string> MapProductDates() = 0;

    // The GPS receiver's state (1 or 2 while fixes arrive; 0 without a
    // receiver) and the date and time of its last fix (false when the fix
    // carries none).
    virtual int GpsState() = 0;
    virtual bool GetFixDateTime(DateTime& out) = 0;
    // Gives the map matcher the opened map.
    virtual void SetMatchingMap(bool carMode) = 0;

    // Whether a dialog is open to show a message over.
    virtual bool IsDialogOpen() = 0;
    // A message dialog (ids of UI texts, -1 for none); its answer.
    virtual int ShowMessage(int text, int button1, int button2, int caption, int option,
                            bool icon) = 0;
};

// Settings read and written here, by name.
namespace appsetting {
constexpr const char* kAddInsPath = "AddInsPath";
constexpr const char* kCountryIdx = "CountryIdx";
constexpr const char* kRouteVehicle = "RouteVehicle";
constexpr const char* kUpdateAvailMsg = "UpdateAvailMsg";
constexpr const char* kUpdateAvailMsgWaiting = "UpdateAvailMsgWaiting";
constexpr const char* kMapUpgradeMsgNextDate = "MapUpgradeMsgNextDate";
}  // namespace appsetting

class ApplicationServices {
public:
    static constexpr const char* kAddinsFolder = "TrovikaAddins";
    static constexpr const char* kLogsFolder = "LOGS";

    // UI texts of the add-ins folder messages.
    static constexpr int kTextAddinsCreated = 1100;
    static constexpr int kTextAddinsNotCreated = 1376;
    static constexpr int kCaptionAddinsCreated = 7;
    static constexpr int kCaptionAddinsNotCreated = 1095;
    static constexpr int kButtonOk = 24;
    static constexpr int kMessageOption = 24;

    // The pools and the history live in `programDir`. Nothing is owned.
    ApplicationServices(std::string programDir, ApplicationServicesHost& host,
                        PlaceSearchServices& search, PlacePoolStore& historyPool,
                        PlacePoolStore& personalPool, LocationHistoryStore& locationHistory);

    // After every opened map set: saves the previous pools, takes the map
    // set's name, gives the map matcher the map, rebuilds the resolver and
    // the searches and reloads both pools, then the POI warner's choice.
    void ReloadPlacePools();
    // The history pool with the place search over it and the map data, and
    // the map search.
    void LoadHistoryPool();
    // The personal history with its search.
    void LoadPersonalPool();
    void SavePlacePools() { pools_.SavePlacePools(); }
    void LoadLocationHistory() { pools_.LoadLocationHistory(host_.HasMapData()); }
    void SaveLocationHistory() { pools_.SaveLocationHistory(); }

    // Makes sure the add-ins folder exists: AddInsPath, or "TrovikaAddins"
    // beside the map set folder when that setting names nothing (written
    // back then). A created folder is announced, one that cannot be created
    // reported (over an open dialog); false then.
    bool PrepareAddinsDir();
    // "LOGS" beside the selected map set's folder.
    std::string GetLogsDir();
    // The selected map set's name now, and as taken at the last reload.
    std::string GetMapSetName() { return host_.MapSetName(); }
    const std::string& LoadedMapSetName() const { return mapSetName_; }

    // The current UTC time, or the last fix's date and time while fixes
    // arrive and carry one.
    void GetDateTime(DateTime& out);

    // The map-upgrade reminder over the host (see below).
    void CheckMapUpgradeReminder(uint8_t* onceFlag);

    static std::string GetBuildNumber() { return "8952"; }
    static std::string GetVersionText() { return "7.4.1.8952"; }

    PlacePools& Pools() { return pools_; }

private:
    ApplicationServicesHost& host_;
    PlaceSearchServices& search_;
    PlacePools pools_;
    std::string mapSetName_;
};

// Reminds of a map upgrade once per flag (once per run): on the first fix
// with a date, when UpdateAvailMsg is on and the reminder date
// (MapUpgradeMsgNextDate, set 45 days ahead when it has none) has come, sets
// UpdateAvailMsgWaiting when a map product of the opened map set is older
// than four months or carries no readable date. A null flag does nothing.
void CheckMapUpgradeReminder(uint8_t* onceFlag, ApplicationServicesHost& host);
