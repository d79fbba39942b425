// Fuzz target of the track-log converters: the input is a recorded track log
// (".glog"), converted to GPX and to KML as the track export and the
// trovika_track_gpx command do. Converting only reads: the log must keep
// every byte and must not be deleted, and a conversion that fails leaves no
// output file behind.
// fuzz-max-len: 16384
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/File.h"
#include "base/Path.h"
#include "gps/TrackConvert.h"
#include "platform/files.h"
#include "tools/GpsLogWriter.h"
#include "tools/fuzz/FuzzDeviceFile.h"
#include "tools/fuzz/FuzzTarget.h"

namespace {

constexpr char kFolder[] = "convert";

void Check(bool promise) {
    if (!promise) std::abort();
}

GpsLogRecord Record(int i) {
    GpsLogRecord r;
    r.x = 7420000 + i * 41;
    r.y = 43730000 - i * 13;
    r.course = uint16_t(i * 7 % 360);
    r.speed = uint16_t(i % 90);
    r.altitude = int16_t(i % 50 - 10);
    r.year = i % 5 == 0 ? 1 : 2026;
    r.month = 12;
    r.day = 13;
    r.hours = 22;
    r.minutes = uint8_t(i / 60 % 60);
    r.seconds = uint8_t(i % 60);
    return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string log = WriteFuzzFile("track.glog", data, size, kFolder);
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string gpx = std::string("\\") + kFolder + "\\track.gpx";
    const std::string kml = std::string("\\") + kFolder + "\\track.kml";
    platform::DeleteFile(gpx);
    platform::DeleteFile(kml);
    if (!ConvertLogToGpx(log, gpx, "track", "Trovika")) Check(!PathExists(gpx));
    Check(IsFile(log) && ReadFuzzFile(log) == bytes);
    if (!ConvertLogToKml(log, kml, "track")) Check(!PathExists(kml));
    Check(IsFile(log) && ReadFuzzFile(log) == bytes);
    return 0;
}

std::vector<std::string> FuzzSeeds() {
    std::vector<GpsLogRecord> records;
    for (int i = 0; i < 75; ++i) records.push_back(Record(i));
    std::vector<std::string> seeds;
    seeds.push_back(FuzzBytes(BuildGpsLog(records)));
    seeds.push_back(FuzzBytes(BuildGpsLog({records.begin(), records.begin() + 3})));
    // Cut off between two header updates: 50 records counted, 25 more and a
    // torn one written.
    std::vector<uint8_t> cut = BuildGpsLog({records.begin(), records.begin() + 50}, 50, false);
    for (int i = 50; i < 75; ++i) {
        const std::vector<uint8_t> r = EncodeGpsLogRecord(records[size_t(i)]);
        cut.insert(cut.end(), r.begin(), r.end());
    }
    cut.insert(cut.end(), 9, 0x5A);
    seeds.push_back(FuzzBytes(cut));
    seeds.push_back(FuzzBytes(BuildGpsLog({})));
    return seeds;
}
