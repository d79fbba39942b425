// Demo devices for tests, laid out once per test program and kept in the
// build folder: compiling the Monaco extract and writing the skin kit take
// seconds, and every test runs in a process of its own. The kept device
// ("build/test-devices/<program>-<options>") is laid out by LayOutDemoDevice
// itself and never run; a test's root gets a copy of it, over which
// LayOutDemoDevice runs again as on a fresh root: the map set and the kit
// in the copy carry the stamps of what made them, so it keeps them, and
// lays out the rest. A kept device made by another build of the test
// program (another file size or time) is laid out afresh, since the
// compiler and the kit are compiled into the program. A lock file beside
// it lets one process at a time make or copy it. Header-only: only test
// programs that link the writers include it.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "support/KeptInBuild.h"
#include "tools/DemoDevice.h"

// LayOutDemoDevice(options) on a new or empty options.root through the kept
// device of these options: the same result as laying it out there alone.
inline bool LayOutCachedDemoDevice(const DemoDeviceOptions& options, std::string& error) {
    namespace fs = std::filesystem;
    using namespace cached_device;
    std::error_code ec;
    // The extract's contents, and its time, which the map set's stamp holds.
    const std::string made = ProgramIdentity();
    uint64_t key = 14695981039346656037ull;
    if (!options.osmExtract.empty()) {
        key = Fold(key, options.osmExtract);
        key = Fold(key, FileText(options.osmExtract));
        key = Fold(key, std::to_string(fs::last_write_time(options.osmExtract, ec)
                                           .time_since_epoch()
                                           .count()));
    }
    key = Fold(key, options.mapSetName);
    key = Fold(key, options.osmProductName);
    key = Fold(key, options.fontFolder);
    for (const auto& [name, model] : options.landmarks)
        key = Fold(key, name + "=" + std::to_string(model));
    const fs::path kept = KeptFolder(made, "test-devices", key);
    {
        const FileLock lock(kept.string() + ".lock");
        if (!lock.Held()) return LayOutDemoDevice(options, error);
        if (FileText(kept / "made-by.txt") != made) {
            fs::remove_all(kept, ec);
            DemoDeviceOptions first = options;
            first.root = (kept / "root").string();
            if (!LayOutDemoDevice(first, error)) {
                fs::remove_all(kept, ec);
                return false;
            }
            std::ofstream(kept / "made-by.txt", std::ios::binary) << made;
        }
        if (!CopyMissing(kept / "root", options.root, error)) return false;
    }
    return LayOutDemoDevice(options, error);
}
