// The traffic feature as the rest of the program sees it: it owns the
// traffic-jam layer (with the worker, the store of downloaded events, the
// user's event store and the closure log behind it), keeps the layer's
// options in step with section Map, tells the layer the local date and time
// of week every minute, starts the online update every 15 minutes while
// MapTrafficOnlineCheck is on and applies finished downloads, and offers the
// event operations of the traffic dialogs and the map screen.
//
// Local time comes from one place whether or not a GPS fix exists: the
// receiver's zone time (the program's clock, which a GPS fix sets, moved by
// the zone settings and summer time); without a receiver, the program's UTC.
// Day index 0 is Sunday.
//
// Threads: the UI thread only (timer queue, dialogs, settings notices); the
// worker thread is reached only through the layer's stores.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/DateTime.h"
#include "base/TimerQueue.h"
#include "mapdata/TrafficJamOptions.h"
#include "routing/TrafficDownload.h"
#include "routing/TrafficFiles.h"

class GpsReceiver;
class MapFolderSet;
class MapObjectSource;
class SettingsStore;
class TrafficEngine;
class TrafficJamLayer;
class TrafficStore;
class UserTrafficStore;

// What the manager is built over; everything borrowed must outlive it.
struct TrafficManagerSetup {
    SettingsStore* settings = nullptr;  // required
    TimerQueue* timers = nullptr;       // null: no minute timer (tests tick by hand)
    GpsReceiver* receiver = nullptr;    // null: the program's UTC is the local time
    const MapFolderSet* folders = nullptr;
    // The all-roads layer user events are re-linked to after a map update.
    MapObjectSource* roads = nullptr;
    // The folder of the user event files.
    std::string addinsFolder;
    // The routing graph's map id.
    uint32_t graphMapId = 0;
    // Null: a client of the service named by the environment
    // (TrafficServiceConfig::FromEnvironment), owned by the manager.
    TrafficDownloader* downloader = nullptr;
};

// A user event as the traffic dialogs enter it. Years may be given in full
// or as two digits; they are stored modulo 100.
struct UserEventFields {
    struct Date {
        int32_t year = 0;
        int32_t month = 0;
        int32_t day = 0;
        int32_t hour = 0;
    };
    // The road element; the low 6 bits of idHi are its area number.
    uint32_t idLo = 0;
    uint32_t idHi = 0;
    int32_t x = 0;
    int32_t y = 0;
    uint32_t roadId = 0;  // the road's "mescal_id"
    Date start;
    Date end;
    uint32_t description = 0;
    uint8_t category = 0;
    uint8_t type = 0;
    uint32_t direction = 0;
    std::array<uint8_t, 6> values{};
    uint8_t flags = 0;  // four flags in bits 0..3
    uint8_t startQuarter = 0;
    uint8_t endQuarter = 0;
    std::array<uint8_t, 3> fives{};
};

class TrafficInfoManager : public TrafficSettingsObserver, public TimerClient {
public:
    static constexpr uint32_t kUserEventCapacity = 200;
    static constexpr int kTickMs = 60000;
    static constexpr int kOnlineEveryTicks = 15;
    static constexpr const char* kDatePattern = "Y-M-D h:m";

    // Builds the layer (which starts its worker and takes its files up),
    // applies the options, passes the time, starts the minute timer and
    // observes the settings store.
    explicit TrafficInfoManager(const TrafficManagerSetup& setup);
    // Leaves the settings store, stops the timer, then deletes the layer
    // (joining the worker).
    ~TrafficInfoManager() override;
    TrafficInfoManager(const TrafficInfoManager&) = delete;
    TrafficInfoManager& operator=(const TrafficInfoManager&) = delete;

    // Takes the files up again (the storage card is back), then the time
    // and the settings refresh.
    void Refresh();
    // Lets every file go and stops the worker (the storage card left); the
    // stores withdraw their closures.
    void Suspend();

    // The minute tick: time, finished downloads, and an online update on
    // the first tick after start-up or a settings change and every 15th
    // after it while MapTrafficOnlineCheck is on.
    void OnTimer() override;
    // Passes the local date and time of week to the layer.
    void UpdateTime();

    bool IsUserEvent(uint32_t lo, uint32_t hi) const;
    void RequestOnlineUpdate();
    void ApplyDownloads();
    // 0..6 (TrafficStore's online states).
    int32_t GetOnlineState() const;
    // The last successful check of this run, written back to
    // MapTrafficOnlineDate; before one, the date that setting holds
    // (invalid when it holds none).
    DateTime GetLastOnlineDate();

    // Each notifies the change listeners afterwards.
    void DeleteUserEvent(uint32_t lo, uint32_t hi);
    // True when the user store took the event.
    bool AddUserEvent(const UserEventFields& fields);
    // User events (class 14) in the user store, others in the store of
    // downloaded events.
    bool SetEventDate(uint32_t lo, uint32_t hi, int32_t year, int32_t month, int32_t day,
                      int32_t hour, bool start);
    // User events only.
    bool SetEventType(uint32_t lo, uint32_t hi, uint8_t type, uint8_t category,
                      uint32_t description);
    // Called after every event change, in the order added.
    void AddChangeListener(std::function<void()> listener);

    TrafficJamLayer* Layer() const { return layer_.get(); }
    // The stores behind the layer.
    TrafficStore* EventStore() const;
    UserTrafficStore* UserStore() const;
    uint32_t GraphMapId() const { return graphMapId_; }

protected:
    // The settings refresh after the options reached the layer.
    void OnTrafficSettingsChanged(SettingsStore& store) override;

private:
    void SettingsRefresh();
    void NotifyChanged();

    SettingsStore& settings_;
    TimerQueue* timers_;
    GpsReceiver* receiver_;
    uint32_t graphMapId_;
    std::unique_ptr<TrafficHttpDownloader> ownDownloader_;
    std::unique_ptr<TrafficEngine> engine_;
    std::unique_ptr<TrafficJamLayer> layer_;
    bool onlineCheck_ = false;
    int onlineCounter_ = kOnlineEveryTicks - 1;
    std::vector<std::function<void()>> listeners_;
};
