// The writers' town laid out on a benchmark's device root as the program
// finds a map: the map set "Town" of one area in the program folder, the
// panel styles, and the Vera fonts (regular and bold) linked in from the
// system's font folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "tools/CompleteMapSet.h"

inline constexpr char kTownFontFolder[] = "/usr/share/fonts/truetype/ttf-bitstream-vera/";

// False when a file cannot be written; the root is the device root in force.
inline bool WriteTownDevice(const std::string& hostRoot, int32_t blocks) {
    std::filesystem::create_directories(hostRoot + "/SDMMC/Trovika");
    for (const char* font : {"Vera.ttf", "VeraBd.ttf"}) {
        std::filesystem::create_symlink(std::string(kTownFontFolder) + font,
                                        hostRoot + "/SDMMC/Trovika/" + font);
    }
    CompleteMapSetOptions map;
    map.folder = "\\SDMMC\\Trovika\\Town";
    map.areas = {"eu"};
    map.town = true;
    map.townBlocks = blocks;
    return WriteCompleteMapSet(map) && WritePanelStyleFile("\\SDMMC\\Trovika");
}
