// Fuzz target of the demo drive feeder's reading of an NMEA log: the input
// is the log file. Besides crashes and sanitizer reports it checks what the
// feeder relies on: the seconds hold exactly the text from the first '$'
// on, in order, and each begins with a sentence.
// fuzz-max-len: 16384
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/DriveLog.h"
#include "tools/NmeaDriveWriter.h"
#include "tools/NmeaFeeder.h"
#include "tools/fuzz/FuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string log(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> seconds = SplitNmeaSeconds(log);
    const size_t first = log.find('$');
    std::string joined;
    for (const std::string& s : seconds) {
        if (s.empty() || s[0] != '$') std::abort();
        joined += s;
    }
    if (joined != (first == std::string::npos ? std::string() : log.substr(first))) std::abort();
    return 0;
}

std::vector<std::string> FuzzSeeds() {
    DrivePath path;
    path.stretches.push_back({{{7.4200, 43.7300}, {7.4210, 43.7300}}, 50, 3, false});
    path.stretches.push_back({{{7.4210, 43.7300}, {7.4210, 43.7305}}, 50, 3, true});
    DriveMotion motion;
    motion.standingStartS = 1;
    motion.standingEndS = 1;
    return {DriveNmea(SimulateDrive(path, motion), {}), NmeaDrive(2), "noise$GPRMC,1*00\r\n$"};
}
