// Fuzz target of the ini-style configuration reader ("layer_config.ini",
// "countries.txt" and kin): the input is the file, read case-insensitively
// and case-sensitively, and its entries looked up.
// fuzz-max-len: 16384
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/IniFile.h"
#include "tools/SettingsFileWriter.h"
#include "tools/fuzz/FuzzDeviceFile.h"
#include "tools/fuzz/FuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = WriteFuzzFile("layer_config.ini", data, size);
    for (bool caseSensitive : {false, true}) {
        IniFile ini(caseSensitive);
        if (ini.Load(path.c_str()) != IniFile::kOk) continue;
        for (const auto& [key, entry] : ini.Entries()) ini.GetValue(key, entry.section);
        ini.Find("LayerCount");
    }
    return 0;
}

std::vector<std::string> FuzzSeeds() {
    SettingsFileWriter writer;
    writer.Section("Layers").Key("LayerCount", "2").Key("Layer1", "roads.ldf");
    writer.Section("roads").Key("Visible", "1").Key("Style", "day.sty").Line("; a comment");
    writer.Section("POL").Key("pol", "Polska");
    return {writer.Bytes(SettingsFileEncoding::kUtf8),
            writer.Bytes(SettingsFileEncoding::kUtf16LeWithMark),
            writer.Bytes(SettingsFileEncoding::kUtf32LeWithMark)};
}
