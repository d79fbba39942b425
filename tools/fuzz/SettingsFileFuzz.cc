// Fuzz target of the settings files ("default.opt", "trovika.opt" in UTF-8 or
// UTF-16): the input is the user file over a good default file; the store
// loads both and writes the user file back.
// fuzz-max-len: 16384
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/SettingsStore.h"
#include "tools/SettingsFileWriter.h"
#include "tools/fuzz/FuzzDeviceFile.h"
#include "tools/fuzz/FuzzTarget.h"

namespace {

SettingsFileWriter Sample() {
    SettingsFileWriter writer;
    writer.Section("Map").Key("StartX", "7423000").Key("StartY", "43737000");
    writer.Section("Navigation").Key("AutoZoomerOn", "1").Key("VoiceFolder", "\\SDMMC\\voice");
    writer.Section("Unknown").Key("Odd", "=value=with=equals").Line("line without a key");
    return writer;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string defaults = [] {
        const std::string bytes = Sample().Bytes(SettingsFileEncoding::kUtf8WithMark);
        return WriteFuzzFile("default.opt", reinterpret_cast<const uint8_t*>(bytes.data()),
                             bytes.size(), "app");
    }();
    const std::string user = WriteFuzzFile("trovika.opt", data, size, "app");
    SettingsStore store(user, defaults);
    store.Save(true);
    return 0;
}

std::vector<std::string> FuzzSeeds() {
    std::vector<std::string> seeds;
    for (SettingsFileEncoding e :
         {SettingsFileEncoding::kUtf8WithMark, SettingsFileEncoding::kUtf8,
          SettingsFileEncoding::kUtf16LeWithMark, SettingsFileEncoding::kUtf16Le,
          SettingsFileEncoding::kUtf16BeWithMark}) {
        seeds.push_back(Sample().Bytes(e));
    }
    seeds.push_back(Sample().Bytes(SettingsFileEncoding::kUtf8, "\n"));
    return seeds;
}
