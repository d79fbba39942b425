#include "tools/ViewArguments.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "tools/CommandArguments.h"
#include "tools/MapOverlayScene.h"
#include "tools/MapSetRendering.h"

ViewArgument ReadViewArgument(int argc, char** argv, int& i, MapSetRenderOptions& options,
                              int& tilt, MapOverlaySceneOptions& overlays, std::string& error) {
    const char* name = argv[i];
    const char* const names[] = {"--centre", "--scale", "--rotation", "--tilt", "--route",
                                 "--marker"};
    bool known = false;
    for (const char* n : names) known = known || std::strcmp(name, n) == 0;
    if (!known) return ViewArgument::kNotOne;
    if (i + 1 >= argc) {
        error = std::string(name) + " needs a value";
        return ViewArgument::kRefused;
    }
    const char* value = argv[++i];
    int64_t whole = 0;
    std::vector<double> degrees;
    bool ok = true;
    if (std::strcmp(name, "--scale") == 0) {
        ok = ReadWholeArgument(name, value, 1, kMaxCommandScale, whole, error);
        options.scale = static_cast<int32_t>(whole);
    } else if (std::strcmp(name, "--rotation") == 0) {
        ok = ReadWholeArgument(name, value, -360, 360, whole, error);
        options.rotation = static_cast<int32_t>(whole);
    } else if (std::strcmp(name, "--tilt") == 0) {
        ok = ReadWholeArgument(name, value, 1, 89, whole, error);
        tilt = static_cast<int>(whole);
    } else if (std::strcmp(name, "--centre") == 0) {
        ok = ReadDegreesList(name, value, 2, "LON,LAT", degrees, error);
        if (ok) {
            options.lon = degrees[0];
            options.lat = degrees[1];
            options.hasCentre = true;
        }
    } else if (std::strcmp(name, "--route") == 0) {
        ok = ReadDegreesList(name, value, 4, "LON,LAT,LON,LAT", degrees, error);
        if (ok) {
            overlays.fromLon = degrees[0];
            overlays.fromLat = degrees[1];
            overlays.toLon = degrees[2];
            overlays.toLat = degrees[3];
            overlays.hasRoute = true;
        }
    } else {
        ok = ReadDegreesList(name, value, 2, "LON,LAT", degrees, error);
        if (ok) overlays.markers.emplace_back(degrees[0], degrees[1]);
    }
    return ok ? ViewArgument::kRead : ViewArgument::kRefused;
}
