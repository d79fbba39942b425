// Fuzz target of the recorded track logs (".glog") and their R-tree index
// ("index.log1"): the input is the length of the log (2 bytes, little-endian),
// the log, then the index. The log is opened by the recorder's GpsLogFile and
// every block read (a refused log must be left as it was, an empty one must
// be gone after closing); then by the read-only reader, and the index is
// opened (or built over the log when there is none or it is refused), then
// asked for the speed and altitude series and the track summary.
// fuzz-max-len: 32768
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <cstdlib>
#include <cstring>

#include "base/File.h"
#include "base/Path.h"
#include "gps/GpsLogFile.h"
#include "mapdata/GpsLogFileReader.h"
#include "mapdata/GpsLogIndex.h"
#include "platform/files.h"
#include "tools/GpsLogWriter.h"
#include "tools/fuzz/FuzzDeviceFile.h"
#include "tools/fuzz/FuzzTarget.h"

namespace {

constexpr char kFolder[] = "logs";
constexpr char kIndexFile[] = "index.log1";

std::string LogAndIndex(const std::vector<uint8_t>& log, const std::string& index) {
    return std::string{char(log.size() & 0xFF), char(log.size() >> 8)} + FuzzBytes(log) + index;
}

// The recorder's view of the log: opened read-write, every block read,
// closed.
void RecorderReads(const uint8_t* data, size_t size) {
    const std::string path = WriteFuzzFile("recorded.glog", data, size, kFolder);
    GpsLogFile log;
    const bool opened = log.Open(path);
    std::vector<uint8_t> block(size_t(log.RecordsPerBlock()) * 21);
    for (uint32_t b = 0; opened && b <= log.BlockCount() && b < 64; ++b) {
        const int bytes = log.ReadBlock(b, block.data());
        if (bytes < 0 || size_t(bytes) > block.size()) std::abort();
    }
    log.Close();
    const bool remains = IsFile(path);
    if (!opened &&
        (!remains || ReadFuzzFile(path) != std::string(reinterpret_cast<const char*>(data), size)))
        std::abort();  // a refused log must stay as it was
    if (size == 0 && remains) std::abort();  // a log without records is removed
    platform::DeleteFile(path);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    size_t logSize = size_t(data[0]) | size_t(data[1]) << 8;
    if (logSize > size - 2) logSize = size - 2;
    const std::string path = WriteFuzzFile("track.glog", data + 2, logSize, kFolder);
    const std::string indexPath =
        WriteFuzzFile(kIndexFile, data + 2 + logSize, size - 2 - logSize, kFolder);
    if (size - 2 - logSize == 0) platform::DeleteFile(indexPath);
    RecorderReads(data + 2, logSize);
    GpsLogFileReader log;
    if (!log.Open(path)) return 0;
    std::vector<uint8_t> block(size_t(log.RecordsPerBlock()) * 21 + 64);
    for (uint32_t b = 0; b < log.BlockCount() && b < 64; ++b) {
        if (block.size() < size_t(log.RecordsPerBlock()) * 21) break;
        log.ReadBlock(b, block.data());
    }
    GpsLogIndex index(log);
    if (index.Open() != 1 && index.Build() != 1) return 0;
    std::vector<int32_t> series;
    ReadSpeedSeries(index, series);
    ReadAltitudeSeries(index, series);
    std::vector<std::string> texts;
    SummarizeTrack(index, texts);
    return 0;
}

std::vector<std::string> FuzzSeeds() {
    std::vector<GpsLogRecord> records;
    for (int i = 0; i < 120; ++i) {
        GpsLogRecord r;
        r.x = 7420000 + i * 37;
        r.y = 43730000 + i * 11;
        r.course = uint16_t(i * 3 % 360);
        r.speed = uint16_t(30 + i % 20);
        r.altitude = int16_t(40 + i % 7);
        r.year = 2026;
        r.month = 12;
        r.day = 12;
        r.hours = 20;
        r.minutes = uint8_t(i / 60);
        r.seconds = uint8_t(i % 60);
        records.push_back(r);
    }
    std::vector<std::string> seeds;
    for (const std::vector<uint8_t>& log :
         {BuildGpsLog(records), BuildGpsLog(records, 7, false),
          BuildGpsLog({records.begin(), records.begin() + 3})}) {
        // Without an index, and with the index built over the log.
        seeds.push_back(LogAndIndex(log, ""));
        const std::string path = WriteFuzzFile("track.glog", log.data(), log.size(), kFolder);
        platform::DeleteFile(WriteFuzzFile(kIndexFile, nullptr, 0, kFolder));
        GpsLogFileReader reader;
        if (!reader.Open(path)) continue;
        {
            GpsLogIndex index(reader);
            if (index.Build() != 1) continue;
        }
        std::string index;
        File file;
        const std::string indexPath = std::string("\\") + kFolder + "\\" + kIndexFile;
        if (file.Open(indexPath, File::kModeRead) == File::kOk) {
            index.resize(file.GetSize());
            if (file.Read(index.data(), int(index.size())) == int(index.size()))
                seeds.push_back(LogAndIndex(log, index));
        }
    }
    return seeds;
}
