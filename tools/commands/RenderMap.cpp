// trovika_render_map ROOT OUT.png [--set NAME] [--centre LON,LAT] [--scale N]
//                    [--rotation DEGREES] [--night] [--traffic-demo]
// Opens a map set on the device root ROOT (host folder) as the program does
// and draws one 640 x 480 frame of it into OUT.png; the view's centre is the
// middle of the map set unless given. Prints the centre, the scale, the
// renderer's answer and the labels drawn. --traffic-demo shows made-up
// traffic on the roads (scales up to 1000).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "maprender/TrafficJamLayer.h"
#include "tools/DemoTraffic.h"
#include "tools/MapSetRendering.h"

int main(int argc, char** argv) {
    MapSetRenderOptions options;
    std::unique_ptr<TrafficJamLayer> traffic;
    bool ok = argc >= 3;
    if (ok) {
        options.root = argv[1];
        options.output = argv[2];
    }
    for (int i = 3; ok && i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--night") == 0) {
            options.night = true;
        } else if (std::strcmp(argv[i], "--traffic-demo") == 0) {
            traffic = MakeDemoTrafficLayer();
            options.traffic = traffic.get();
        } else if (std::strcmp(argv[i], "--set") == 0 && hasValue) {
            options.mapSet = argv[++i];
        } else if (std::strcmp(argv[i], "--scale") == 0 && hasValue) {
            options.scale = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--rotation") == 0 && hasValue) {
            options.rotation = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--centre") == 0 && hasValue) {
            ok = std::sscanf(argv[++i], "%lf,%lf", &options.lon, &options.lat) == 2;
            options.hasCentre = true;
        } else {
            ok = false;
        }
    }
    if (!ok) {
        std::fprintf(stderr,
                     "usage: %s ROOT OUT.png [--set NAME] [--centre LON,LAT] [--scale N] "
                     "[--rotation DEGREES] [--night] [--traffic-demo]\n",
                     argv[0]);
        return 2;
    }
    MapSetRenderResult result;
    std::string error;
    if (!RenderMapSetToPng(options, &result, error)) {
        std::fprintf(stderr, "%s: %s\n", argv[0], error.c_str());
        return 1;
    }
    std::printf("centre %.5f,%.5f scale %d: answer %d after %d frames, %d labels\n", result.lon,
                result.lat, options.scale, result.drawResult, result.frames, result.labels);
    return 0;
}
