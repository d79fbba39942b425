// trovika_track_gpx LOG OUT [NAME]
//
// Converts the track log LOG (".glog", a host path) into the GPX file OUT,
// the track named NAME (default: LOG's file name), as the program's logger
// does when a recording ends. Exits 1, with no OUT left and the reason on
// standard error, when the log cannot be read or OUT cannot be written.
#include <cstdio>
#include <filesystem>
#include <string>

#include "gps/GpsLogFile.h"
#include "gps/TrackConvert.h"
#include "platform/files.h"

namespace {

// A host path as the device path that names it under the root "/".
std::string DevicePath(std::string path) {
    for (char& c : path) {
        if (c == '/') c = '\\';
    }
    return path;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: %s LOG OUT [NAME]\n", argv[0]);
        return 2;
    }
    const std::string log = argv[1];
    const size_t slash = log.find_last_of('/');
    const std::string name =
        argc == 4 ? argv[3] : log.substr(slash == std::string::npos ? 0 : slash + 1);
    if (log.empty() || log[0] != '/' || argv[2][0] != '/') {
        std::fprintf(stderr, "%s: LOG and OUT must be absolute paths\n", argv[0]);
        return 2;
    }
    platform::SetDeviceRoot("/");
    std::string why;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(log, ec)) {
        why = std::filesystem::exists(log, ec) ? "not a file" : "no such file";
    } else {
        GpsLogFile file;
        if (!file.OpenReadOnly(DevicePath(log))) {
            why = "not a track log";
        } else if (file.BlockCount() == 0) {
            why = "the track log holds no positions";
        }
    }
    if (!why.empty()) {
        std::fprintf(stderr, "%s: %s: %s\n", argv[0], argv[1], why.c_str());
        return 1;
    }
    if (!ConvertLogToGpx(DevicePath(log), DevicePath(argv[2]), name, "Trovika")) {
        std::fprintf(stderr, "%s: %s: cannot be written\n", argv[0], argv[2]);
        return 1;
    }
    return 0;
}
