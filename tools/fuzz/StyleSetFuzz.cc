// Fuzz target of the style files (".sty": the map's colours, pens and label
// styles), plain or enciphered, as a day or a traffic style set.
// fuzz-max-len: 16384
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "mapdata/StyleSetReader.h"
#include "mapdata/StyleTable.h"
#include "tools/EncipheredTextWriter.h"
#include "tools/StyleFileWriter.h"
#include "tools/fuzz/FuzzDeviceFile.h"
#include "tools/fuzz/FuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const std::string path = WriteFuzzFile("day.sty", data + 1, size - 1);
    StyleTable table;
    StyleSetReader reader;
    reader.Load(path, table, (data[0] & 1) != 0);
    return 0;
}

std::vector<std::string> FuzzSeeds() {
    StyleTable header;
    header.name = "Day";
    std::vector<MapStyle> styles(3);
    styles[1].label.SetFontFace("Bitstream Vera Sans");
    const std::string text = WriteStyleSetText(header, styles);
    return {std::string(1, '\0') + text, std::string(1, '\1') + text,
            std::string(1, '\0') + EncipherText(text)};
}
