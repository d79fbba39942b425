// trovika_track_gpx LOG OUT [NAME]
//
// Converts the track log LOG (".glog", a host path) into the GPX file OUT,
// the track named NAME (default: LOG's file name), as the program's logger
// does when a recording ends. Exits 1, with no OUT left, when the log cannot
// be read or OUT cannot be written.
#include <cstdio>
#include <string>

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
    if (!ConvertLogToGpx(DevicePath(log), DevicePath(argv[2]), name, "Trovika")) {
        std::fprintf(stderr, "%s: cannot convert %s into %s\n", argv[0], argv[1], argv[2]);
        return 1;
    }
    return 0;
}
