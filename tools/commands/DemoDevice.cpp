// trovika_demo_device ROOT PROGRAM [FONT_FOLDER]: lays out a demo device in
// the host folder ROOT that starts the built program PROGRAM, with the demo
// voice when espeak-ng and oggenc are there.
#include "tools/DemoDevice.h"

#include <cstdio>
#include <string>

#include "tools/DemoVoice.h"

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: %s ROOT PROGRAM [FONT_FOLDER]\n", argv[0]);
        return 2;
    }
    DemoDeviceOptions options;
    options.root = argv[1];
    options.program = argv[2];
    if (argc == 4) options.fontFolder = argv[3];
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
