// trovika_demo_device [--osm EXTRACT] ROOT PROGRAM [FONT_FOLDER]: lays out a
// demo device in the host folder ROOT that starts the built program PROGRAM,
// its map set compiled from the OpenStreetMap extract EXTRACT when given, with
// the demo voice when espeak-ng and oggenc are there.
#include "tools/DemoDevice.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "tools/DemoVoice.h"

int main(int argc, char** argv) {
    DemoDeviceOptions options;
    int first = 1;
    if (argc > 2 && std::strcmp(argv[1], "--osm") == 0) {
        options.osmExtract = argv[2];
        first = 3;
    }
    const int rest = argc - first;
    if (rest < 2 || rest > 3) {
        std::fprintf(stderr, "usage: %s [--osm EXTRACT] ROOT PROGRAM [FONT_FOLDER]\n", argv[0]);
        return 2;
    }
    options.root = argv[first];
    options.program = argv[first + 1];
    if (rest == 3) options.fontFolder = argv[first + 2];
    std::string error;
    if (!LayOutDemoDevice(options, error)) {
        std::fprintf(stderr, "%s: %s\n", argv[0], error.c_str());
        return 1;
    }
    // Without espeak-ng or oggenc the device is complete but silent.
    const std::string programFolder = options.root + "/SDMMC/Trovika";
    if (!LayOutDemoVoice(programFolder, error))
        std::fprintf(stderr, "%s: %s\n", argv[0], error.c_str());
    return 0;
}
