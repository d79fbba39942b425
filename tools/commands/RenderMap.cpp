// trovika_render_map ROOT OUT.png [--set NAME] [--centre LON,LAT] [--scale N]
//                    [--rotation DEGREES] [--tilt DEGREES] [--night] [--traffic-demo]
//                    [--route LON,LAT,LON,LAT] [--marker LON,LAT]... [--track DEVICE_PATH]
// Opens a map set on the device root ROOT (host folder) as the program does
// and draws one 640 x 480 frame of it into OUT.png; the view's centre is the
// middle of the map set unless given; --tilt draws the perspective map with
// its 3D buildings and landmark models. --traffic-demo shows made-up traffic
// on the roads (scales up to 1000). Over the map: a route calculated between
// two points with its end markers and the guidance arrows of its first two
// turns, markers, and a recorded track (".glog", its index built beside it
// when missing). Prints the centre, the scale, the renderer's answer, the
// labels drawn and what was laid over the map.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "maprender/TrafficJamLayer.h"
#include "tools/DemoTraffic.h"
#include "tools/MapOverlayScene.h"
#include "tools/MapSetRendering.h"

int main(int argc, char** argv) {
    MapSetRenderOptions options;
    std::unique_ptr<TrafficJamLayer> traffic;
    MapOverlaySceneOptions overlays;
    bool withOverlays = false;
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
        } else if (std::strcmp(argv[i], "--tilt") == 0 && hasValue) {
            options.tilt = std::atoi(argv[++i]);
            ok = options.tilt >= 1 && options.tilt <= 89;
        } else if (std::strcmp(argv[i], "--centre") == 0 && hasValue) {
            ok = std::sscanf(argv[++i], "%lf,%lf", &options.lon, &options.lat) == 2;
            options.hasCentre = true;
        } else if (std::strcmp(argv[i], "--route") == 0 && hasValue) {
            ok = std::sscanf(argv[++i], "%lf,%lf,%lf,%lf", &overlays.fromLon, &overlays.fromLat,
                             &overlays.toLon, &overlays.toLat) == 4;
            overlays.hasRoute = withOverlays = true;
        } else if (std::strcmp(argv[i], "--marker") == 0 && hasValue) {
            double lon = 0.0, lat = 0.0;
            ok = std::sscanf(argv[++i], "%lf,%lf", &lon, &lat) == 2;
            overlays.markers.emplace_back(lon, lat);
            withOverlays = true;
        } else if (std::strcmp(argv[i], "--track") == 0 && hasValue) {
            overlays.trackFile = argv[++i];
            withOverlays = true;
        } else {
            ok = false;
        }
    }
    if (!ok) {
        std::fprintf(stderr,
                     "usage: %s ROOT OUT.png [--set NAME] [--centre LON,LAT] [--scale N] "
                     "[--rotation DEGREES] [--tilt DEGREES] [--night] [--traffic-demo] "
                     "[--route LON,LAT,LON,LAT] "
                     "[--marker LON,LAT]... [--track DEVICE_PATH]\n",
                     argv[0]);
        return 2;
    }
    MapOverlayScene scene;
    if (withOverlays) {
        options.overlays = scene.Layers();
        options.prepare = [&](MapSetFrame& frame, std::string& error) {
            return scene.Build(overlays, frame, error);
        };
    }
    MapSetRenderResult result;
    std::string error;
    if (!RenderMapSetToPng(options, &result, error)) {
        std::fprintf(stderr, "%s: %s\n", argv[0], error.c_str());
        return 1;
    }
    std::printf("centre %.5f,%.5f scale %d: answer %d after %d frames, %d labels\n", result.lon,
                result.lat, options.scale, result.drawResult, result.frames, result.labels);
    if (withOverlays) std::printf("overlays: %s\n", scene.Summary().c_str());
    return 0;
}
