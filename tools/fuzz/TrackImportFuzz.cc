// Fuzz target of the track import: the first byte chooses GPX (even) or KML
// (odd), the rest is the file, read through ImportTrackFile. Every answer
// must be 0 or -1 and the points come in pairs.
// fuzz-max-len: 16384
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/File.h"
#include "gps/TrackConvert.h"
#include "gps/TrackImport.h"
#include "tools/GpsLogWriter.h"
#include "tools/fuzz/FuzzDeviceFile.h"
#include "tools/fuzz/FuzzTarget.h"

namespace {

// A file that can't be opened or is read short gives an empty string, so a seed built from it
// holds only its selector byte.
std::string ReadAll(const std::string& path) {
    File file;
    if (file.Open(path, File::kModeRead) != File::kOk) return {};
    std::string bytes(file.GetSize(), '\0');
    if (file.Read(bytes.data(), int(bytes.size())) != int(bytes.size())) return {};
    return bytes;
}

}  // namespace

// The even count is demanded after a refusal too, so an import that answers -1 must not leave half
// a pair in points.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const TrackFormat format = data[0] % 2 == 0 ? TrackFormat::Gpx : TrackFormat::Kml;
    const std::string path = WriteFuzzFile("track.xml", data + 1, size - 1);
    std::vector<int32_t> points;
    const int answer = ImportTrackFile(path, format, points);
    if (answer != 0 && answer != -1) std::abort();
    if (points.size() % 2 != 0) std::abort();
    return 0;
}

std::vector<std::string> FuzzSeeds() {
    std::vector<GpsLogRecord> records;
    for (int i = 0; i < 40; ++i) {
        GpsLogRecord r;
        // Every third record flips its offset to the other side of the start, so the track
        // zigzags: i = 1 gives -173, i = 2 gives +346, i = 4 gives -692.
        r.x = 16927982 + i * 173 * (i % 3 == 1 ? -1 : 1);
        r.y = 52402056 - i * 91;
        r.altitude = int16_t(60 + i % 9);
        // Record 5 alone carries year 1, which puts one out-of-line date in the middle of the log
        // the converters read.
        r.year = uint16_t(i == 5 ? 1 : 2026);
        r.month = 12;
        r.day = 12;
        r.hours = 23;
        r.minutes = uint8_t(i / 60);
        r.seconds = uint8_t(i % 60);
        records.push_back(r);
    }
    const std::vector<uint8_t> log = BuildGpsLog(records);
    const std::string logPath = WriteFuzzFile("seed.glog", log.data(), log.size());
    // The two empty files are made for the device paths WriteFuzzFile returns; the converters then
    // write their output there.
    const std::string gpxPath = WriteFuzzFile("seed.gpx", nullptr, 0);
    const std::string kmlPath = WriteFuzzFile("seed.kml", nullptr, 0);
    std::vector<std::string> seeds;
    // The name holds &, < and >, characters that XML text has to escape, so this seed exercises
    // entities on import. A conversion that fails just leaves its seed out.
    if (ConvertLogToGpx(logPath, gpxPath, "seed & <track>", "Trovika"))
        seeds.push_back(std::string(1, '\0') + ReadAll(gpxPath));
    if (ConvertLogToKml(logPath, kmlPath, "seed"))
        seeds.push_back(std::string(1, '\1') + ReadAll(kmlPath));
    return seeds;
}
