// Finding the port a GPS receiver speaks on. FindGpsPort tries a few likely
// places one after the other on the calling thread: the configured port, the
// port of the system's GPS intermediate driver, the GPS ports of the device
// profile and "COM7:" at 57600. The parallel search splits candidate ports
// into groups of three; for each group a GpsPortDetector runs one prober per
// port on its own thread, and the rounds follow each other. Results reach
// the receiver through its event queue as (PortSearch, 1) after the last
// prober of a round and (PortSearch, 0) after the others.
//
// Threads: FindGpsPort, ProbePort and the search's and detector's control
// calls are for the UI thread and block it while they probe (opening waits
// 1000 ms, an attempt reads up to its time-out). The probers run on their
// own threads and touch the detector's lists, results and callback only
// under its locks.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/CriticalSection.h"
#include "mapscreen/GpsFix.h"

class GpsComponentFactory;
class GpsPortProber;
class GpsReceiver;
class Thread;

struct PortProbeResult {
    std::string portName;
    // In the order found.
    std::vector<int32_t> foundSpeeds;
    int32_t resultCode = -3;
    // The prober's errors joined with "\n".
    std::string errors;
    int32_t systemError = 0;
};

using PortProbeResults = std::map<std::string, PortProbeResult>;
using PortDetectorCallback = void (*)(GpsEventType type, int32_t value, void* context);

class GpsPortDetector {
public:
    static constexpr int32_t kTimeoutMs = 4000;

    // The factory makes the threads and probers (deleted with the detector
    // when owned).
    GpsPortDetector(GpsComponentFactory* factory, bool ownsFactory,
                    int32_t readTimeoutMs = kTimeoutMs, int32_t attemptTimeoutMs = kTimeoutMs);
    // Stops and waits for the probers.
    virtual ~GpsPortDetector();
    GpsPortDetector(const GpsPortDetector&) = delete;
    GpsPortDetector& operator=(const GpsPortDetector&) = delete;

    virtual bool IsStopping() const { return stopping_.load(); }
    // A prober's end (on its thread): records its result and raises the
    // event.
    virtual void OnProbeDone(GpsPortProber* prober, int32_t code, const std::string& portName,
                             const std::vector<int32_t>& foundSpeeds);

    void SetCallback(PortDetectorCallback callback, void* context);
    // Probers still run.
    bool IsBusy();
    // One prober per port, all at once; false while probers still run.
    bool Start(const std::set<std::string>& ports, const std::vector<int32_t>& speeds,
               int32_t sleepMs);
    // StopAll. 1.
    int32_t Stop();
    // Tells the probers to stop, waits for their threads and forgets them
    // and the results.
    void StopAll();
    PortProbeResults GetResults();

private:
    GpsComponentFactory* factory_;
    bool ownsFactory_;
    std::atomic<bool> stopping_{false};
    std::vector<Thread*> threads_;
    std::vector<GpsPortProber*> probers_;  // results lock
    PortProbeResults results_;             // results lock
    CriticalSection resultsLock_;
    PortDetectorCallback callback_ = nullptr;  // callback lock
    void* context_ = nullptr;
    CriticalSection callbackLock_;
    int32_t readTimeoutMs_;
    int32_t attemptTimeoutMs_;
};

class GpsPortSearch {
public:
    GpsPortSearch() = default;
    ~GpsPortSearch();
    GpsPortSearch(const GpsPortSearch&) = delete;
    GpsPortSearch& operator=(const GpsPortSearch&) = delete;

    void SetDetector(GpsPortDetector* detector, bool owned);
    // Splits the ports into groups of three (in name order) and starts the
    // first round; false while the detector is busy.
    bool Start(const std::set<std::string>& ports, const std::vector<int32_t>& speeds,
               int32_t sleepMs);
    // Starts the next group; true when none is left.
    bool StartNextRound();
    // Adds the round's results (a later entry for a port replaces the
    // earlier) and starts the next round; true when all rounds are done.
    bool OnRoundDone(const PortProbeResults& round);
    const PortProbeResults& GetResults() const { return results_; }
    const std::vector<std::set<std::string>>& Groups() const { return groups_; }

private:
    GpsPortDetector* detector_ = nullptr;
    bool ownsDetector_ = false;
    std::set<std::string> ports_;
    std::vector<int32_t> speeds_;
    std::vector<std::set<std::string>> groups_;
    size_t next_ = 0;
    PortProbeResults results_;
    int32_t sleepMs_ = 0;
};

// The speed at which the port delivers NMEA, or -1; five attempts of up to
// 4000 ms, each after `sleepMs`.
int32_t ProbePort(const std::string& portName, int32_t speed, int32_t sleepMs = 0);
// Tries the likely places one after the other; a port found at the driver,
// profile or "COM7:" step becomes the receiver's port and is stored in the
// settings. False when none delivers NMEA (nothing then changes).
bool FindGpsPort(GpsReceiver& receiver);
