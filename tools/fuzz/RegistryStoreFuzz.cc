// Fuzz target of the registry store ("\registry.ini"): the input is the
// store file; every key below the roots is walked, its values read, and the
// store written back as a flush does.
// fuzz-max-len: 65536
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/registry.h"
#include "tools/fuzz/FuzzDeviceFile.h"
#include "tools/fuzz/FuzzTarget.h"

namespace {

// Puts the input in place as the store file, restarts the registry on it and walks the keys
// depth-first from three roots, reading four value names at each key, before it sets one value and
// flushes. Walk takes its budget by reference, so the three roots share one allowance, and a child
// stays open until its subtree is done. The seeds go the other way: values are set through the
// registry and the flushed file is read back.
void Walk(platform::RegHandle key, int depth, int& budget) {
    std::vector<std::string> names;
    if (platform::RegEnumSubKeys(key, names) != 0) return;
    uint32_t type = 0;
    std::vector<uint8_t> value;
    for (const char* name : {"", "Application", "MapStatus", "a"})
        platform::RegQueryValue(key, name, type, value, 4096);
    for (const std::string& name : names) {
        // The budget is charged before the open, so names that fail to open count too. The depth
        // limit bounds the recursion, and with it the stack, for a deeply nested input.
        if (--budget < 0 || depth > 600) return;
        platform::RegHandle child = 0;
        if (platform::RegOpenKey(key, name, child) != 0) continue;
        Walk(child, depth + 1, budget);
        platform::RegCloseKey(child);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    WriteFuzzFile("registry.ini", data, size);
    platform::RestartRegistry();
    int budget = 4096;
    for (platform::RegHandle root :
         {platform::kHkeyClassesRoot, platform::kHkeyCurrentUser, platform::kHkeyLocalMachine})
        Walk(root, 0, budget);
    platform::RegHandle key = 0;
    if (platform::RegCreateKey(platform::kHkeyLocalMachine, "Software\\Velmor\\Trovika", key) == 0) {
        const uint32_t one = 1;
        platform::RegSetValue(key, "MapStatus", platform::kRegDword, &one, sizeof one);
        platform::RegFlushKey(key);
        platform::RegCloseKey(key);
    }
    return 0;
}

std::vector<std::string> FuzzSeeds() {
    // The store writes its own file: the seeds are what it wrote.
    WriteFuzzFile("registry.ini", nullptr, 0);
    // Restarting on the emptied file keeps keys of an earlier run out of the seed.
    platform::RestartRegistry();
    platform::RegHandle key = 0;
    if (platform::RegCreateKey(platform::kHkeyLocalMachine, "Software\\Velmor\\Trovika", key) != 0)
        return {};
    const std::string path = "\\SDMMC\\Trovika\\trovika4";
    std::vector<uint8_t> sz;
    // Each character is followed by a zero byte, which makes UTF-16LE of this ASCII path: a
    // backslash becomes 5C 00. The two zeros added afterwards are the terminator.
    for (char c : path) sz.insert(sz.end(), {uint8_t(c), 0});
    sz.insert(sz.end(), {0, 0});
    platform::RegSetValue(key, "Application", platform::kRegSz, sz.data(), sz.size());
    const uint32_t status = 7;
    platform::RegSetValue(key, "MapStatus", platform::kRegDword, &status, sizeof status);
    const uint8_t blob[] = {1, 2, 0xFF};
    platform::RegSetValue(key, "", platform::kRegBinary, blob, sizeof blob);
    platform::RegHandle empty = 0;
    platform::RegCreateKey(platform::kHkeyCurrentUser, "Empty\\Deeper", empty);
    // The flush has to come before the file is opened below, as the seed is whatever the file
    // holds then.
    platform::RegFlushKey(key);
    FILE* f = std::fopen((FuzzDeviceRoot() + "/registry.ini").c_str(), "rb");
    std::string text;
    if (f != nullptr) {
        char buf[4096];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
        std::fclose(f);
    }
    return {text};
}
