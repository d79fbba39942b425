/*
 * Does the track dialogs' slow work and wraps it for a background thread. The plain functions
 * index a log or turn a GPX or KML file into log records; the Make functions bind such work and
 * its arguments into a TraceTask. Invoke runs the work on the thread and sets result and ended
 * flag together under the lock, which the UI thread polls through Ended before it calls Join.
 */
#include "dialogs/TraceTasks.h"

#include <cstdint>
#include <utility>
#include <vector>

#include "base/Path.h"
#include "gps/GpsLogFile.h"
#include "gps/GpsLogger.h"
#include "gps/TrackImport.h"
#include "mapdata/GpsLogFileReader.h"
#include "mapdata/GpsLogIndex.h"

namespace {

std::string LowerAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    }
    return text;
}

}  // namespace

int BuildTraceIndex(const std::string& logPath) {
    GpsLogFileReader log;
    if (!log.Open(logPath) || log.BlockCount() == 0) return kTraceIndexNoLog;
    GpsLogIndex index(log);
    return index.Build() == 1 ? kTraceIndexBuilt : kTraceIndexFailed;
}

bool ImportTraceFile(const std::string& sourcePath) {
    const size_t dot = sourcePath.rfind('.');
    const size_t slash = sourcePath.find_last_of("\\/");
    // A dot before the last slash belongs to a folder: "my.logs/track" has no extension and is
    // refused.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
    const std::string extension = LowerAscii(sourcePath.substr(dot + 1));
    TrackFormat format;
    if (extension == "gpx") {
        format = TrackFormat::Gpx;
    } else if (extension == "kml") {
        format = TrackFormat::Kml;
    } else {
        return false;
    }
    std::vector<int32_t> points;
    if (ImportTrackFile(sourcePath, format, points) != 0 || points.size() < 2) return false;
    GpsLogFile log;
    if (!log.Open(sourcePath.substr(0, dot) + ".glog")) return false;
    const bool complete = AppendTrackPoints(log, points, format);
    // Closed after a refused record too; the records appended before it stay in the file.
    log.Close();
    return complete;
}

bool AppendTrackPoints(GpsLogFile& log, const std::vector<int32_t>& points, TrackFormat format) {
    const bool gpx = format == TrackFormat::Gpx;
    // Takes whole pairs only: of five values, 0 to 3 make two records and value 4 is left.
    for (size_t i = 0; i + 1 < points.size(); i += 2) {
        GpsLogRecord r;
        r.x = gpx ? points[i + 1] : points[i];
        r.y = gpx ? points[i] : points[i + 1];
        r.course = r.speed = r.year = 1;
        r.altitude = 1;
        r.day = r.month = r.hours = r.minutes = r.seconds = 1;
        if (log.Append(r) != 1) return false;
    }
    return true;
}

TraceTask::TraceTask(std::function<int()> work, int startFailure)
    : work_(std::move(work)), result_(startFailure) {}

// The thread uses this object's members, so it has to end before they are destroyed.
TraceTask::~TraceTask() { thread_.Join(); }

bool TraceTask::Start() {
    lock_.Enter();
    // Cleared before the thread starts; clearing it afterwards could wipe out the true set by a
    // quick Invoke, and the poller would wait forever.
    ended_ = false;
    lock_.Leave();
    if (thread_.Start(this, false)) return true;
    lock_.Enter();
    // Lets a poller go on to Join, which then answers the start failure given to the constructor.
    ended_ = true;
    lock_.Leave();
    return false;
}

bool TraceTask::Ended() {
    lock_.Enter();
    const bool ended = ended_;
    lock_.Leave();
    return ended;
}

int TraceTask::Join() {
    thread_.Join();
    return result_;
}

int TraceTask::Invoke() {
    // Runs outside the lock, so Ended on the UI thread is not held up by the work.
    const int result = work_ ? work_() : result_;
    lock_.Enter();
    result_ = result;
    ended_ = true;
    lock_.Leave();
    return 0;
}

std::unique_ptr<TraceTask> MakeTraceExportTask(GpsLogger& logger, const std::string& logName,
                                               int format) {
    // The logger is captured by pointer and must outlive the task; the name is copied.
    GpsLogger* l = &logger;
    return std::make_unique<TraceTask>(
        [l, logName, format] {
            return int(format == 0 ? l->ConvertToKml(logName) : l->ConvertToGpx(logName));
        },
        0);
}

std::unique_ptr<TraceTask> MakeTraceIndexTask(const std::string& logPath) {
    return std::make_unique<TraceTask>([logPath] { return BuildTraceIndex(logPath); },
                                       kTraceIndexFailed);
}

std::unique_ptr<TraceTask> MakeTraceImportTask(const std::string& sourcePath) {
    return std::make_unique<TraceTask>([sourcePath] { return int(ImportTraceFile(sourcePath)); },
                                       0);
}
