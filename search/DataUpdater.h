// Keeps the speed-camera data "gddkia.csv" of the add-ins folder up to date
// from the data service: every timer tick (seven minutes in the program) it
// asks the service's "/getDataVersion.php" for the data version and, when it
// differs from the one it knows, fetches "/getData.php". On the tick after
// a successful download the host announces the new data and stores the
// version. Merging the file into the user POIs is the user POI manager's.
//
// The replies go to temporary files and replace "timestamp.txt" and
// "gddkia.csv" only when both are valid: a version reply whose first line is
// a decimal integer, a data reply that begins with a 6.x.x POI interchange
// header. The version is taken only after the data arrived. The service
// address comes from the caller's settings; without one the updater stays
// idle. One download thread at a time; Shutdown stops and joins it.
//
// Construction, Start, OnTimer and Shutdown on the UI thread; the download
// thread shares only atomic flags and the version with it.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <thread>

#include "base/TimerQueue.h"

// What the updater asks of the rest of the program on the UI thread.
class DataUpdaterHost {
public:
    virtual ~DataUpdaterHost() = default;
    // Plays the voice guide's event prompt 3 ("poi_available").
    virtual void AnnounceNewPoiData() = 0;
    // Stores the version as `POITimestamp` (section `Automate`).
    virtual void StoreDataVersion(int32_t version) = 0;
};

// The version in a version reply: its first line (CR and blanks around
// ignored) as a decimal int32. False for anything else.
bool ParseDataVersionReply(std::string_view reply, int32_t& version);

struct DataUpdaterConfig {
    // The service address without the paths, e.g. "https://data.example";
    // empty: idle.
    std::string serviceUrl;
    // Trusted certificates (PEM) instead of the system's; empty: the system's.
    std::string caFile;
    std::string addinsFolder;  // device path
    int connectTimeoutMs = 15000;
    int timeoutMs = 120000;
};

class DataUpdater : public TimerClient {
public:
    static constexpr const char* kVersionPath = "/getDataVersion.php";
    static constexpr const char* kDataPath = "/getData.php";
    static constexpr const char* kVersionFile = "timestamp.txt";
    static constexpr const char* kDataFile = "gddkia.csv";
    static constexpr const char* kUserAgent = "Trovika/4 (speed-camera data updater)";
    static constexpr uint32_t kPeriodMs = 420000;

    explicit DataUpdater(DataUpdaterHost& host);
    // Shutdown.
    ~DataUpdater() override;
    DataUpdater(const DataUpdater&) = delete;
    DataUpdater& operator=(const DataUpdater&) = delete;

    // Takes the configuration and the last announced version.
    void Init(const DataUpdaterConfig& config, int32_t version);
    // Starts a download cycle unless one is running or there is no service
    // address; the new-data flag is cleared first. Whether a cycle started.
    bool Start();
    // While busy nothing; without new data a new cycle; with new data the
    // announcement and the stored version.
    void OnTimer() override;
    // Asks a running cycle to stop and waits for it (at most about the
    // time-outs); afterwards idle until Init.
    void Shutdown();

    bool IsBusy() const { return busy_.load(); }
    bool HasNewData() const { return newData_.load(); }
    int32_t Version() const { return version_.load(); }

private:
    void Run();
    // One cycle: true when new data was stored.
    bool Cycle();

    DataUpdaterHost& host_;
    DataUpdaterConfig config_;
    std::atomic<int32_t> version_{0};
    std::atomic<bool> busy_{false};
    std::atomic<bool> newData_{false};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};
