// Fuzz target of the panel style file (road-number boxes and signs), plain
// or enciphered.
// fuzz-max-len: 16384
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "mapdata/PanelStyleReader.h"
#include "mapdata/PartStyleTable.h"
#include "tools/EncipheredTextWriter.h"
#include "tools/StyleFileWriter.h"
#include "tools/fuzz/FuzzDeviceFile.h"
#include "tools/fuzz/FuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = WriteFuzzFile("panels.sty", data, size);
    PartStyleTable table;
    PanelStyleReader reader;
    reader.Load(path, table);
    return 0;
}

std::vector<std::string> FuzzSeeds() {
    PartStyle diamond;
    diamond.kind = PartStyle::kDiamond;
    PartStyle plain;
    const std::string text = WritePanelStyleText({{3, diamond}, {7, plain}});
    return {text, EncipherText(text)};
}
