// trovika_demo_device [--osm EXTRACT [--named]] ROOT PROGRAM [FONT_FOLDER]:
// lays out a demo device in the host folder ROOT that starts the built
// program PROGRAM, its map set compiled from the OpenStreetMap extract
// EXTRACT (".osm.pbf" or ".osm") when given, its product named after the
// extract's file, with the demo voice when espeak-ng and oggenc are there.
// The map set's folder is "Demo", or with --named the product's name, so
// that the sets of several extracts stay side by side on one device. An
// extract that cannot be read or has no roads is refused with exit 1 and
// leaves an earlier device as it was, and a new ROOT not made at all; bad
// arguments exit 2.
#include "tools/DemoDevice.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "tools/CommandArguments.h"
#include "tools/DemoVoice.h"

namespace {

int Usage(const char* self, const std::string& why) {
    return RefuseArguments(self, why,
                           "usage: trovika_demo_device [--osm EXTRACT [--named]] ROOT PROGRAM "
                           "[FONT_FOLDER]\n");
}

}  // namespace

int main(int argc, char** argv) {
    DemoDeviceOptions options;
    int first = 1;
    if (argc > 1 && std::strcmp(argv[1], "--osm") == 0) {
        if (argc < 3 || argv[2][0] == '\0') return Usage(argv[0], "--osm needs an extract's path");
        options.osmExtract = argv[2];
        options.osmProductName = OsmExtractProductName(options.osmExtract);
        first = 3;
        if (argc > first && std::strcmp(argv[first], "--named") == 0) {
            options.mapSetName = options.osmProductName;
            ++first;
        }
    }
    if (argc > first && argv[first][0] == '-' && argv[first][1] != '\0')
        return Usage(argv[0], std::string("unknown option ") + argv[first]);
    const int rest = argc - first;
    if (rest < 2)
        return Usage(argv[0], rest == 0 ? "ROOT and PROGRAM are missing" : "PROGRAM is missing");
    if (rest > 3) return Usage(argv[0], std::string("too many arguments from ") + argv[first + 3]);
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
