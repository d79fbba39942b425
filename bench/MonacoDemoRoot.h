// The demo device laid out as the run command lays it out, with the map set
// compiled from the Monaco extract in data/, in a temporary device root; for
// benchmarks that measure the program on the demo's data. The benchmark
// program itself stands in as the device's program.
#pragma once

#include <unistd.h>

#include <string>

#include "bench/BenchDeviceRoot.h"
#include "tests/support/SharedData.h"
#include "tools/DemoDevice.h"

struct MonacoDemoRoot {
    BenchDeviceRoot root;
    std::string error;
    // False with `error` when there is no extract or the device cannot be
    // laid out.
    bool laidOut = [this] {
        if (MonacoExtract().empty()) {
            error = "no data/monaco.osm.pbf in the sources";
            return false;
        }
        DemoDeviceOptions options;
        options.root = root.Host();
        options.osmExtract = MonacoExtract();
        char self[4096] = {};
        if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0) return false;
        options.program = self;
        return LayOutDemoDevice(options, error);
    }();
};
