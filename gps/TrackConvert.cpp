#include "gps/TrackConvert.h"

#include <vector>

#include "gps/GpsLogFile.h"
#include "gps/TrackWriter.h"

namespace {

constexpr int kGpxRed = 9;
constexpr int kKmlWidth = 4;
constexpr uint32_t kKmlOpaqueRed = 0xff0000ff;

// Calls point(record) for every record of the open log.
template <typename PointFn>
void ForEachRecord(GpsLogFile& log, PointFn point) {
    std::vector<uint8_t> block(size_t(log.RecordsPerBlock()) * GpsLogSource::kRecordBytes);
    for (uint32_t b = 0; b < log.BlockCount(); ++b) {
        const int bytes = log.ReadBlock(b, block.data());
        for (int i = 0; i + GpsLogSource::kRecordBytes <= bytes; i += GpsLogSource::kRecordBytes)
            point(GpsLogRecord::Decode(block.data() + i));
    }
}

}  // namespace

double LogDegrees(int32_t millionths) { return double(float(millionths) * 0.000001f); }

bool RecordTime(const GpsLogRecord& r, platform::SystemTime* time) {
    platform::SystemTime t;
    t.year = r.year;
    t.month = r.month;
    t.day = r.day;
    t.hour = r.hours;
    t.minute = r.minutes;
    t.second = r.seconds;
    int64_t ms = 0;
    if (r.year < 1980 || r.year > 9999 || !platform::SystemTimeToUnixMs(t, ms)) return false;
    if (time) *time = t;
    return true;
}

bool ConvertLogToGpx(const std::string& logPath, const std::string& outPath,
                     std::string_view trackName, std::string_view creator) {
    GpsLogFile log;
    if (!log.OpenReadOnly(logPath) || log.BlockCount() == 0) return false;
    TrackWriter writer(outPath, creator);
    if (!writer.IsOpen()) return false;
    writer.StartTrack(trackName, kGpxRed);
    ForEachRecord(log, [&](const GpsLogRecord& r) {
        platform::SystemTime t;
        const bool dated = RecordTime(r, &t);
        writer.AddPoint(LogDegrees(r.x), LogDegrees(r.y), r.altitude, dated ? &t : nullptr);
    });
    return writer.Close();
}

bool ConvertLogToKml(const std::string& logPath, const std::string& outPath,
                     std::string_view trackName) {
    GpsLogFile log;
    if (!log.OpenReadOnly(logPath) || log.BlockCount() == 0) return false;
    KmlTrackWriter writer(outPath);
    if (!writer.IsOpen()) return false;
    writer.StartTrack(trackName, kKmlWidth, kKmlOpaqueRed);
    ForEachRecord(log, [&](const GpsLogRecord& r) {
        writer.AddPoint(LogDegrees(r.x), LogDegrees(r.y), r.altitude);
    });
    return writer.Close();
}
