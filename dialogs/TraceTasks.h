// The track dialogs' work on threads of their own: exporting a track log
// to KML or GPX, building the spatial index of the log the map is to show,
// and turning a GPX or KML file into a track log beside it. Each task runs
// one piece of work once; the UI thread starts it, asks whether it has
// ended (under the task's lock) from its timer, then joins it and reads the
// result. Nothing but the ended flag is shared while the work runs. The
// plain functions do the same work on the calling thread.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/Callback.h"
#include "base/CriticalSection.h"
#include "base/Thread.h"
#include "gps/TrackImport.h"

class GpsLogFile;
class GpsLogger;

// Results of BuildTraceIndex.
inline constexpr int kTraceIndexBuilt = 0;
inline constexpr int kTraceIndexNoLog = 1;
inline constexpr int kTraceIndexFailed = 2;

// Opens the track log read-only (no file is made): kTraceIndexNoLog when
// it cannot be read or holds no block, else builds its index:
// kTraceIndexBuilt, or kTraceIndexFailed when the index cannot be written.
int BuildTraceIndex(const std::string& logPath);

// Reads the points of the GPX or KML file (chosen by the extension after
// the last ".", in any letter case) and appends them as records to the
// track log of the same path with ".glog" in place of the extension,
// which is created when missing and kept when it exists. GPX pairs are
// latitude then longitude, KML pairs longitude then latitude; an odd last
// value is ignored; every field but the position is 1. False for another
// extension, a source that cannot be read, holds no point or is not
// well-formed, or a log that cannot be opened or takes not every record.
bool ImportTraceFile(const std::string& sourcePath);
// The pairs of points (in the order of the format) as records appended to
// the open log; an odd last value is ignored. False when the log refused a
// record (the ones before it stay).
bool AppendTrackPoints(GpsLogFile& log, const std::vector<int32_t>& points, TrackFormat format);

class TraceTask : private Callback {
public:
    // work runs once on the task's thread; its answer is the result. A
    // task that could not start answers startFailure.
    TraceTask(std::function<int()> work, int startFailure);
    // Joins a run that has not ended.
    ~TraceTask() override;
    TraceTask(const TraceTask&) = delete;
    TraceTask& operator=(const TraceTask&) = delete;

    // Starts the thread; false when none could be made (the task then
    // counts as ended with result failure).
    bool Start();
    // Whether the work has ended (or never started).
    bool Ended();
    // Waits for the work to end and answers its result.
    int Join();

private:
    int Invoke() override;

    std::function<int()> work_;
    int result_;
    bool ended_ = true;
    CriticalSection lock_;
    Thread thread_;
};

// Converts the logs folder's log logName with the logger: KML for format
// 0, GPX for 1; result 1 written, 0 failed.
std::unique_ptr<TraceTask> MakeTraceExportTask(GpsLogger& logger, const std::string& logName,
                                               int format);
// BuildTraceIndex of the path as a task.
std::unique_ptr<TraceTask> MakeTraceIndexTask(const std::string& logPath);
// ImportTraceFile of the path as a task; result 1 imported, 0 failed.
std::unique_ptr<TraceTask> MakeTraceImportTask(const std::string& sourcePath);
