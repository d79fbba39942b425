// Writes the sentences the GPS logger receives into a track log or an NMEA
// text log. Sentences are queued on the GPS reading thread (Queue, under a
// lock held only for the queue) and processed on the UI thread every
// 5000 ms by the timer, or by Close. A track log that reaches its size
// limit is closed and recording goes on in the log that nextPath names.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/CriticalSection.h"
#include "base/TimerQueue.h"
#include "gps/TrackLogFilter.h"
#include "mapdata/GpsLogRecord.h"

class GpsLogFile;
class NmeaLogFile;

// Reads the fields of a $GPGGA (rmc false) or $GPRMC sentence into the
// record: time, position, GGA altitude, RMC speed, course and date. Stops
// at the first field that fails and leaves the rest of the record as it
// was; true when the last field was reached.
bool ParseLogSentence(std::string_view sentence, bool rmc, GpsLogRecord& record);

class TrackLogWriter : public TimerClient {
public:
    static constexpr int kPeriodMs = 5000;
    static constexpr int kTrackLog = 1;
    static constexpr int kNmeaLog = 2;

    // timers may be null (the owner then calls OnTimer itself). nextPath
    // names the log that follows a full one ("" ends recording into logs).
    TrackLogWriter(TimerQueue* timers, std::function<std::string()> nextPath);
    ~TrackLogWriter() override;
    TrackLogWriter(const TrackLogWriter&) = delete;
    TrackLogWriter& operator=(const TrackLogWriter&) = delete;

    // Opens the log at path: an NMEA text log for type 2, a track log
    // otherwise; resets the filter and the current record and starts the
    // timer. False when the file cannot be opened or created.
    bool Open(const std::string& path, int type, int filterFlags);
    // Reading thread: queues the sentence with the current tick.
    void Queue(std::string_view sentence);
    // Processes the queued sentences.
    void OnTimer() override;
    // Stops the timer, processes what is queued and finishes the log.
    void Close();
    // The paths of the logs written since Open, in order (more than one
    // after a full track log).
    const std::vector<std::string>& Paths() const { return paths_; }

private:
    struct Pending {
        std::string text;
        uint32_t tick;
    };
    void Process(const Pending& sentence);
    void Store();

    TimerQueue* timers_;
    std::function<std::string()> nextPath_;
    CriticalSection lock_;
    std::vector<Pending> queue_;
    std::unique_ptr<GpsLogFile> track_;
    std::unique_ptr<NmeaLogFile> nmea_;
    TrackLogFilter filter_;
    GpsLogRecord current_;
    std::vector<std::string> paths_;
};
