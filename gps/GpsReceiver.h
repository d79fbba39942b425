// The program's one source of the vehicle's position. It owns the GPS byte
// path (the source manager with its reading threads) and, on the UI thread,
// driven by a periodic timer, takes the latest fix, tracks the fix state,
// snaps the position to a road, keeps the satellite table (50 slots, each
// held by one satellite of any system while the receiver reports it; when
// all are taken, further satellites are not shown), the GPS time and
// the day/night state, sets the program's clock once from the GPS date, and
// tells four kinds of listeners. The satellite views read its table and
// course as their satellite source. It reopens a closed port by itself while
// GPS use is on, runs the route simulation, and runs the port search.
//
// The clock is set only through the program-wide offset of platform/clock.h:
// the host's clock is never touched, whatever a receiver sends.
//
// Threads: QueueEvent is the one entry for other threads (the reading
// threads and the port probers); it touches only the event queue under its
// lock. Everything else belongs to the UI thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/CriticalSection.h"
#include "base/DateTime.h"
#include "base/TimerQueue.h"
#include "gps/MapMatcher.h"
#include "gps/NaviListener.h"
#include "mapscreen/GpsFix.h"
#include "mapscreen/GpsListeners.h"
#include "mapscreen/SatelliteSource.h"
#include "platform/clock.h"

class AddressDatabase;
class DeviceProfileManager;
class GpsDetectionFactory;
class GpsPortDetector;
class GpsPortSearch;
class GpsReceiverFactory;
class GpsSourceManager;
class LabelDatabase;
class MapManager;
class NmeaSentenceLogger;
class PositionExtrapolator;
class SettingsStore;
class StandstillDetector;

// The road under the matched position, for the panels of the map screen.
struct CurrentRoadInfo {
    bool valid = false;
    int32_t speedLimitKmh = 0;
    std::string streetName;
    std::string secondStreetName;
    std::string areaName;
    int32_t roadIdLow = 0;
    int32_t roadIdHigh = 0;
    // +1 along the road's stored direction, -1 against it.
    int32_t direction = 0;
    int32_t distanceAlongM = 0;
    int32_t mescalId = 0;
    int32_t kilometrePost = 0;

    void Clear() { *this = CurrentRoadInfo(); }
};

// The kilometre-post value of a place on a road; the map rendering's
// kilometre-post layer answers it when the map has one.
class KilometrePostLookup {
public:
    virtual ~KilometrePostLookup() = default;
    // False when there is no post for the road.
    virtual bool Lookup(int64_t roadId, int32_t distanceAlongM, int32_t& value) = 0;
};

// Where the current-road display reads a road's attributes, its street
// names and its area's name; each may be null (not known).
class CurrentRoadMaps {
public:
    virtual ~CurrentRoadMaps() = default;
    virtual MapLayerSet* RoadMap() = 0;
    virtual LabelDatabase* RoadLabels() = 0;
    virtual AddressDatabase* RoadAreas() = 0;
};

// Fix states.
inline constexpr int32_t kGpsNoFix = 0;
inline constexpr int32_t kGpsFix = 1;
inline constexpr int32_t kGpsDifferentialFix = 2;
inline constexpr int32_t kGpsReconnecting = 3;

// Day/night states.
inline constexpr int32_t kGpsDay = 0;
inline constexpr int32_t kGpsNight = 1;
inline constexpr int32_t kGpsDayNightUnknown = 2;

class GpsReceiver : public NaviListener, public SatelliteSource {
public:
    static constexpr int32_t kSatelliteSlots = 50;
    static constexpr int32_t kDefaultIntervalMs = 300;
    static constexpr uint32_t kFixLossMs = 4000;
    static constexpr uint32_t kAnnounceGapMs = 4000;
    static constexpr int32_t kReopenAfterMs = 8000;
    static constexpr uint32_t kDayNightCheckMs = 10000;
    // With the receiver switched off and nothing simulated there is nothing
    // to read: the update timer then only looks this often whether it was
    // switched on behind the receiver's back (a settings reset), and may do
    // so up to half as late again to share a wake-up with another timer.
    static constexpr int32_t kUnusedCheckMs = 8000;
    static constexpr int32_t kReadTimeoutMs = 8000;
    static constexpr int32_t kJumpThreshold = 80000;
    // A fix lost on the route is carried along it for at most this long.
    static constexpr uint32_t kCarryMaxMs = 60000;
    // How far past the last fix the extrapolator is asked whether the
    // movement may be carried on: one fix period.
    static constexpr int32_t kCarryCheckMs = 1000;
    // Fix sentences closer together than this belong to one fix (a
    // receiver sends its GGA and RMC of a second in one burst).
    static constexpr uint32_t kFixBurstMs = 50;

    // Reads its settings, starts its update timer on `timers`, and builds
    // the byte path; the port stays closed. `simulation` (may be null: no
    // simulation) is the route the simulated source walks. The settings
    // store and the timer queue must outlive the receiver.
    GpsReceiver(SettingsStore& settings, TimerQueue& timers,
                std::unique_ptr<SimulationRoute> simulation = nullptr);
    // Stops a port search, closes the port, ends a simulation, stops the
    // timer. Listeners are not told.
    ~GpsReceiver() override;
    GpsReceiver(const GpsReceiver&) = delete;
    GpsReceiver& operator=(const GpsReceiver&) = delete;

    // The services met later in start-up; each may be null (absent).
    // The map manager's map, labels and map data for the current road.
    void SetMapManager(MapManager* maps);
    // Or other maps for it (not owned).
    void SetCurrentRoadMaps(CurrentRoadMaps* maps) { roadMaps_ = maps; }
    void SetNavigator(Navigator* navigator) { navigator_ = navigator; }
    void SetKilometrePosts(KilometrePostLookup* posts) { kmPosts_ = posts; }
    // Whose current profile names GPS ports for FindGpsPort.
    void SetDeviceProfiles(DeviceProfileManager* profiles) { profiles_ = profiles; }
    // Run on every change of the fix state (the map-upgrade reminder).
    void SetFixStateHook(std::function<void()> hook) { fixStateHook_ = std::move(hook); }

    // Timer.
    void StartTimer();
    void StopTimer();
    void SetUpdateInterval(int32_t ms);
    // Whether updates run at the slow pace of a switched-off receiver.
    bool UpdatesParked() const { return parked_; }
    void SetFullRateNotify(bool on);
    void SetNotifyEnabled(bool on) { notifyEnabled_ = on; }
    // One update step (the timer calls it).
    void Update();

    // Port and simulation. Open: false without a port name or speed, or
    // when the port cannot be opened (the time is recorded for the retry).
    bool Open();
    // Stores the last position when the port was open. 1.
    int32_t Close();
    bool ResumeGps(bool reopen);
    // False when the simulated source cannot start.
    bool StartSimulation(const MatchRoute& route);
    int32_t StopSimulation(bool quiet);
    void SetPortName(const std::string& name) { portName_ = name; }
    void SetPortSpeed(int32_t speed) { portSpeed_ = speed; }
    const std::string& GetPortName() const { return portName_; }
    int32_t GetPortSpeed() const { return portSpeed_; }
    // The port is closed, or three or more reconnections followed the last fix.
    bool IsUnavailable() const;

    // The ports a person may choose: "COM1:" to "COM9:" and gpsd's NMEA
    // stream "GPD1:".
    std::vector<std::string> PortChoices() const;
    // The rates a port may be set to, slowest first.
    const std::vector<int32_t>& BaudRates() const { return fullSpeeds_; }

    // Port search (gps/GpsPortSearch.cpp).
    void StartPortSearch();
    void CancelPortSearch();
    void OnPortSearchDone(int32_t value);

    // Listeners: added once each, called in order of registration. A
    // listener may remove itself (or another) while it is being called; a
    // removed listener is not called again.
    void AddPositionListener(GpsListener* l) { Add(positionListeners_, l); }
    void RemovePositionListener(GpsListener* l) { Remove(positionListeners_, l); }
    void AddStatusListener(GpsStatusListener* l) { Add(statusListeners_, l); }
    void RemoveStatusListener(GpsStatusListener* l) { Remove(statusListeners_, l); }
    void AddSatelliteListener(GpsSatelliteListener* l) override { Add(satelliteListeners_, l); }
    void RemoveSatelliteListener(GpsSatelliteListener* l) override {
        Remove(satelliteListeners_, l);
    }
    void AddPortSearchListener(GpsPortSearchListener* l) { Add(portSearchListeners_, l); }
    void RemovePortSearchListener(GpsPortSearchListener* l) { Remove(portSearchListeners_, l); }
    // Below full rate the position listeners hear every sixth call only.
    void NotifyPosition();
    void NotifyStatus(bool announce);
    void NotifySatellites(int32_t count);
    void NotifyPortSearch(PortSearchCode code);

    // Readers.
    // False outside 0 .. 49.
    bool GetSatellite(GpsSatellite& out, int32_t index) const override;
    // False (out invalid) when the fix fields form no valid date and time.
    bool GetFixDateTime(DateTime& out) const;
    // The program's UTC time moved by the zone setting and, in European
    // summer time, one hour more; stores the summer-time state in the
    // settings when it changed.
    void GetZoneTime(platform::SystemTime& out);
    int32_t GetDayNight() const;
    bool TakeDayNightChanged();
    bool IsStanding() const;
    void CopyLatestFix(GpsFix& out);

    // Matching.
    void SetMatchingMap(MapLayerSet* map, int32_t ignored, bool respectOneWay);
    bool GetMatchingMap(MapLayerSet*& map, bool& respectOneWay) const;
    void ApplyMatcherSettings();
    // Above 4095 (taken unsigned) stores 4095.
    void SetDisplayDelay(int32_t ms);

    void SetNmeaLogger(NmeaSentenceLogger* logger);
    void EnableSatelliteReports(bool on);
    void LoadLastPosition();

    void OnNaviEvent(Navigator& controller, int32_t event) override;

    // The event callback of the source manager and the port detector; any
    // thread. `context` is the receiver.
    static void QueueEvent(GpsEventType type, int32_t value, void* context);

    // Published state (UI thread).
    int32_t Longitude() const { return longitude_; }
    int32_t Latitude() const { return latitude_; }
    int32_t Course() const override { return course_; }
    int32_t SpeedKmh() const { return speedKmh_; }
    int32_t AltitudeM() const { return altitudeM_; }
    int32_t Dilution() const { return dilution_; }
    int32_t SatellitesInUse() const { return satellitesInUse_; }
    int32_t UtcHour() const { return utcHour_; }
    int32_t LocalHour() const { return localHour_; }
    int32_t Minute() const { return minute_; }
    int32_t Second() const { return second_; }
    int32_t FixState() const { return fixState_; }
    bool IsPortOpen() const { return portOpen_; }
    bool IsSimulating() const { return simulating_; }
    bool ClockSet() const { return clockSet_; }
    // Whether GetZoneTime tells the time of the drive: a receiver set the
    // clock, or a simulated drive runs on the device's own clock.
    bool DriveTimeKnown() const { return clockSet_ || simulating_; }
    int32_t DayNightState() const { return dayNightState_; }
    int32_t ReconnectionCount() const { return reconnectionCount_; }
    bool QuickSearchNext() const { return quickSearchNext_; }
    int32_t UpdateIntervalMs() const { return intervalMs_; }
    int32_t DisplayDelayMs() const { return displayDelayMs_; }
    const CurrentRoadInfo& CurrentRoad() const { return currentRoad_; }
    const MapMatcher& Matcher() const { return matcher_; }
    // The byte path (the owner and tests).
    GpsSourceManager* SourceManager() const { return manager_.get(); }
    GpsPortDetector* PortDetector() const { return detector_; }

private:
    class UpdateTimer : public TimerClient {
    public:
        explicit UpdateTimer(GpsReceiver& owner) : owner_(owner) {}
        void OnTimer() override { owner_.Update(); }

    private:
        GpsReceiver& owner_;
    };

    template <typename L>
    static void Add(std::vector<L*>& list, L* l) {
        for (L* present : list)
            if (present == l) return;
        list.push_back(l);
    }
    // While a list is being notified a removed listener leaves an empty
    // slot, which the notification skips and clears when it is done.
    template <typename L>
    void Remove(std::vector<L*>& list, L* l) {
        for (auto it = list.begin(); it != list.end(); ++it) {
            if (*it != l) continue;
            if (notifying_ > 0) {
                *it = nullptr;
            } else {
                list.erase(it);
            }
            return;
        }
    }
    template <typename L, typename Call>
    void Notify(std::vector<L*>& list, Call call);

    void OnSourceEvent(GpsEventType type, int32_t value);
    void UpdateSatellites(int32_t count);
    void UpdateCurrentRoad();
    void UpdateTime(const GpsFix& fix, int32_t state);
    // While the fix is lost on a followed route: moves the position along
    // the route by the last speed (the navigator places it), keeps that
    // speed and the route's course. False, the position left alone, when
    // the last fixes do not allow carrying on (slow, braking hard, turning
    // sharply), after kCarryMaxMs, or when no route is followed; then not
    // again until the next fix.
    bool CarryAlongRoute(uint32_t now);
    // A fix sentence came at `tick`: notes a new fix and the time between
    // fixes.
    void NoteFixTick(uint32_t tick);
    // Fixes come at least every second update and the last one is recent:
    // an update without a new fix then has nothing to add but a guess.
    bool FixesKeepPace(uint32_t now) const;
    void DeletePortSearch();
    void FillCandidateLists();
    friend bool FindGpsPort(GpsReceiver& receiver);

    // Moves the updates to the slow timer of a switched-off receiver, and
    // back to the update interval.
    void ParkTimer();
    void UnparkTimer();

    SettingsStore& settings_;
    TimerQueue& timers_;
    UpdateTimer timer_{*this};
    // The update timer's stand-in while the receiver is switched off.
    UpdateTimer unusedTimer_{*this};
    class ManagerRoadMaps : public CurrentRoadMaps {
    public:
        MapLayerSet* RoadMap() override;
        LabelDatabase* RoadLabels() override;
        AddressDatabase* RoadAreas() override;
        MapManager* maps = nullptr;
    };
    ManagerRoadMaps managerMaps_;
    CurrentRoadMaps* roadMaps_ = nullptr;
    Navigator* navigator_ = nullptr;
    KilometrePostLookup* kmPosts_ = nullptr;
    DeviceProfileManager* profiles_ = nullptr;
    std::function<void()> fixStateHook_;

    int32_t intervalMs_ = kDefaultIntervalMs;
    std::unique_ptr<StandstillDetector> standstill_;
    std::unique_ptr<PositionExtrapolator> extrapolator_;
    bool carrying_ = false;
    bool carryRefused_ = false;
    int32_t carrySpeedKmh_ = 0;
    uint32_t carryStart_ = 0;
    uint32_t lastFixedAt_ = 0;
    bool simulatedRoute_ = false;
    std::unique_ptr<GpsSourceManager> manager_;
    // Owned by the search.
    GpsPortDetector* detector_ = nullptr;
    std::unique_ptr<GpsPortSearch> search_;
    std::unique_ptr<GpsDetectionFactory> detectionFactory_;
    std::unique_ptr<SimulationRoute> simulation_;
    std::unique_ptr<GpsReceiverFactory> factory_;
    bool clockSet_ = false;
    std::string portName_;
    int32_t portSpeed_ = 0;
    bool portOpen_ = false;
    bool simulating_ = false;
    int32_t longitude_ = kGpsUnknown;
    int32_t latitude_ = kGpsUnknown;
    int32_t course_ = 0;
    int32_t speedKmh_ = 0;
    int32_t altitudeM_ = 0;
    int32_t dilution_ = 0;
    int32_t satellitesInUse_ = 0;
    int32_t utcHour_ = -1;
    int32_t localHour_ = -1;
    int32_t minute_ = -1;
    int32_t second_ = -1;
    int32_t zoneBiasHours_ = 0;
    int32_t systemYear_ = -1;
    int32_t systemMonth_ = -1;
    int32_t systemDay_ = -1;
    int32_t systemDayOfWeek_ = -1;
    int32_t fixHour_ = -1;
    int32_t fixMinute_ = -1;
    int32_t fixSecond_ = -1;
    int32_t fixYear_ = -1;
    int32_t fixMonth_ = -1;
    int32_t fixDay_ = -1;
    int32_t fixState_ = kGpsNoFix;
    bool notifyEnabled_ = true;
    int32_t notifying_ = 0;
    GpsSatellite satellites_[kSatelliteSlots];
    MapMatcher matcher_;
    int32_t lastFixTick_ = 0;
    // The first sentence of the latest fix, the smoothed time between
    // fixes (0: not known yet), and whether a fix came since the last
    // update.
    uint32_t fixBurstTick_ = 0;
    uint32_t fixPeriodMs_ = 0;
    bool fixBurstSeen_ = false;
    bool newFix_ = false;
    uint32_t lossTimer_ = 0;
    uint32_t lastAnnouncement_ = 0;
    uint32_t lastDayNightCheck_ = 0;
    int32_t dayNightState_ = kGpsDayNightUnknown;
    int32_t displayDelayMs_ = 0;
    CurrentRoadInfo currentRoad_;
    std::vector<GpsPortSearchListener*> portSearchListeners_;
    std::vector<GpsListener*> positionListeners_;
    std::vector<GpsStatusListener*> statusListeners_;
    std::vector<GpsSatelliteListener*> satelliteListeners_;
    bool quickSearchNext_ = true;
    bool timerRunning_ = false;
    // The update runs on unusedTimer_ (the receiver is off).
    bool parked_ = false;
    int32_t updateCounter_ = 0;
    bool fullRate_ = true;
    int32_t reconnectionCount_ = 0;
    uint32_t lastFailedOpen_ = 0;
    bool reconnecting_ = false;
    bool dayNightChanged_ = false;
    std::vector<GpsEvent> events_;
    CriticalSection eventLock_;
    std::vector<std::string> fullPorts_;
    std::vector<int32_t> fullSpeeds_;
    std::vector<std::string> quickPorts_;
    std::vector<int32_t> quickSpeeds_;
};

// Whether European summer time holds at the UTC time: from 01:00 UTC on the
// last Sunday of March to 01:00 UTC on the last Sunday of October.
bool IsEuropeanSummerTime(const platform::SystemTime& utc);
// The host zone's bias in whole hours, daylight time included when in force:
// UTC minus local time, truncated towards zero, so a zone an hour east of
// Greenwich gives -1.
int32_t GetTimeZoneBiasHours();
