// trovika_route MAPSET FROM TO [distance|foot] [FLAG_SET]
// trovika_route MAPSET LON LAT LON LAT [distance|foot] [FLAG_SET]
// Searches the routing graph of the map set in the host folder MAPSET
// between two node ids (decimal or 0x hexadecimal), or calculates the route
// between two points (degrees) as the program does, by time (by distance
// with "distance", on foot with "foot"), with the arc-flag
// set FLAG_SET when given, and prints the cost, the edges, the labelled
// nodes and the time.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/files.h"
#include "tools/RouteReport.h"

namespace {

bool IsPoint(const char* text) { return std::strchr(text, '.') != nullptr; }

}  // namespace

int main(int argc, char** argv) {
    const bool points = argc >= 6 && IsPoint(argv[2]);
    const int ends = points ? 6 : 4;
    if (argc < ends || argc > ends + 2) {
        std::fprintf(stderr, "usage: %s MAPSET FROM TO [distance|foot] [FLAG_SET]\n", argv[0]);
        std::fprintf(stderr, "       %s MAPSET LON LAT LON LAT [distance|foot] [FLAG_SET]\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder = std::filesystem::absolute(argv[1]).lexically_normal();
    const std::filesystem::path host = folder.has_filename() ? folder : folder.parent_path();
    if (!std::filesystem::is_directory(host)) {
        std::fprintf(stderr, "%s: %s is not a folder\n", argv[0], argv[1]);
        return 1;
    }
    platform::SetDeviceRoot(host.parent_path().string());
    RouteRequest request;
    if (points) {
        request.fromX = static_cast<int32_t>(std::atof(argv[2]) * 100000);
        request.fromY = static_cast<int32_t>(std::atof(argv[3]) * 100000);
        request.toX = static_cast<int32_t>(std::atof(argv[4]) * 100000);
        request.toY = static_cast<int32_t>(std::atof(argv[5]) * 100000);
    } else {
        request.from = static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 0));
        request.to = static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 0));
    }
    for (int i = ends; i < argc; ++i) {
        if (std::strcmp(argv[i], "distance") == 0) {
            request.distance = true;
        } else if (std::strcmp(argv[i], "foot") == 0) {
            request.pedestrian = true;
        } else {
            request.flagSet = std::atoi(argv[i]);
        }
    }
    const std::string report = DescribeRoute("\\" + host.filename().string(), request);
    std::fputs(report.c_str(), stdout);
    return report.find("status 2") != std::string::npos ? 0 : 1;
}
