// Fuzz target of the numbering of the day's track logs from the names in the
// logs folder: each line of the input is the part after "YYYYMMDD_" (today)
// and before ".glog" of a file laid out in an empty logs folder (characters
// a file name cannot hold are dropped). The name the recorder then chooses
// for the next log must be today's "YYYYMMDD_NNNN.glog" with NNNN digits
// only, must not be the name of a file already there (a new log would
// overwrite an old one), and must come after every plain number of today's
// logs (so that they sort in the order they were recorded).
// fuzz-max-len: 1024
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "base/Path.h"
#include "gps/GpsLogger.h"
#include "tools/fuzz/FuzzDeviceFile.h"
#include "tools/fuzz/FuzzTarget.h"

namespace {

constexpr char kFolder[] = "\\numbered";

bool AllDigits(const std::string& s) {
    if (s.empty()) return false;
    for (const char c : s) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string host = FuzzDeviceRoot() + "/numbered";
    std::error_code ec;
    std::filesystem::remove_all(host, ec);
    GpsLogger logger(nullptr);
    logger.SetLogsFolder(kFolder);
    // Today's prefix as the recorder names logs, from an empty folder.
    const std::string first = logger.MakeDailyLogName();
    if (first.size() != 18 || first.compare(8, 10, "_0001.glog") != 0) std::abort();
    const std::string prefix = first.substr(0, 9);

    std::vector<std::string> parts;
    std::string part;
    for (size_t i = 0; i <= size; ++i) {
        if (i == size || data[i] == '\n') {
            if (!part.empty()) parts.push_back(part);
            part.clear();
            continue;
        }
        const char c = char(data[i]);
        if (c == '\0' || c == '/' || c == '\\' || c == '\r') continue;
        part += c;
    }
    long largest = 0;
    for (const std::string& p : parts) {
        const std::string name = prefix + p + ".glog";
        if (name.size() > 200) continue;
        WriteFuzzFile(name.c_str(), nullptr, 0, kFolder + 1);
        if (AllDigits(p) && p.size() <= 8) largest = std::max(largest, std::stol(p));
    }

    const std::string chosen = logger.MakeDailyLogName();
    // The day may have turned meanwhile: nothing to compare then.
    if (chosen.compare(0, 9, prefix) != 0) return 0;
    const size_t dot = chosen.rfind('.');
    const std::string number = chosen.substr(9, dot - 9);
    if (chosen.substr(dot) != ".glog" || !AllDigits(number) || number.size() < 4) std::abort();
    if (IsFile(JoinPath(kFolder, chosen))) std::abort();
    if (number.size() <= 9 && std::stol(number) <= largest) std::abort();
    return 0;
}

std::vector<std::string> FuzzSeeds() {
    return {
        "",
        "0001\n0002\n0007",
        "0003\n12\nx9\n0004.old\n-5\n 8\n+9",
        "99999998\n0000001\n00000009",
    };
}
