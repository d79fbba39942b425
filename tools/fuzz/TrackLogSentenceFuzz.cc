// Fuzz target of the track logger's sentence reader: the input's first byte
// chooses a GGA (even) or an RMC (odd) sentence, the rest is the sentence as
// the receiver sent it. Whatever is read must survive the log record's 21
// bytes unchanged, and a sentence that is read fills only the fields it
// carries (a GGA sentence never touches speed, course or date).
// fuzz-max-len: 512
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "gps/TrackLogWriter.h"
#include "mapdata/GpsLogRecord.h"
#include "tools/fuzz/FuzzTarget.h"
#include "tools/fuzz/NmeaSeeds.h"

namespace {

void Check(bool promise) {
    if (!promise) std::abort();
}

bool Same(const GpsLogRecord& a, const GpsLogRecord& b) {
    return a.x == b.x && a.y == b.y && a.course == b.course && a.speed == b.speed &&
           a.altitude == b.altitude && a.year == b.year && a.day == b.day && a.month == b.month &&
           a.hours == b.hours && a.minutes == b.minutes && a.seconds == b.seconds;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const bool rmc = (data[0] & 1) != 0;
    const std::string_view sentence(reinterpret_cast<const char*>(data + 1), size - 1);
    GpsLogRecord record;
    record.speed = 7;
    record.course = 8;
    record.year = 1999;
    const bool read = ParseLogSentence(sentence, rmc, record);
    if (read && !rmc) Check(record.speed == 7 && record.course == 8 && record.year == 1999);
    if (read && rmc) Check(record.year >= 2000 && record.year <= 2099);
    uint8_t bytes[21];
    record.Encode(bytes);
    Check(Same(GpsLogRecord::Decode(bytes), record));
    return 0;
}

std::vector<std::string> FuzzSeeds() {
    std::vector<std::string> seeds;
    for (const std::string& text : NmeaSeeds()) {
        for (char kind : {'\0', '\1'}) seeds.push_back(kind + text.substr(0, text.find("\r\n")));
    }
    seeds.push_back(std::string(1, '\0') + Sentence(kGgaBody));
    seeds.push_back(std::string(1, '\1') + Sentence(kRmcBody));
    return seeds;
}
