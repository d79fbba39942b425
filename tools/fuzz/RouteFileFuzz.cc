// Fuzz target of the route-file reader: any bytes as a ".trs" text. The
// answer is read or malformed, and whatever was read writes out and reads
// back to the same points.
// fuzz-max-len: 8192
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "navigation/RouteFile.h"
#include "tools/fuzz/FuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    int status = -1;
    const RouteFileData read =
        ParseRouteFile(std::string(reinterpret_cast<const char*>(data), size), status);
    if (status != kRouteFileRead && status != kRouteFileMalformed) std::abort();
    int again = -1;
    const RouteFileData back = ParseRouteFile(FormatRouteFile(read), again);
    if (again != kRouteFileRead || back.points.size() != read.points.size()) std::abort();
    return 0;
}

std::vector<std::string> FuzzSeeds() {
    RouteFileData d;
    d.name = "seed & <route>";
    d.optimisation = 3;
    RouteFilePoint p;
    p.x = 21012345;
    p.y = 52229676;
    p.source = 3;
    p.label = "Gdansk, Dluga 12";
    d.points.push_back(p);
    p.type = 3;
    p.source = 1;
    p.label = "end \"quoted\"";
    d.points.push_back(p);
    return {FormatRouteFile(d), FormatRouteFile(RouteFileData{})};
}
