#pragma once

#include <string>

#include "mapdata/StyleFileReader.h"

class PartStyleTable;

// Reads the panel styles of "mm.rn": "StylesCount", then that many panels,
// each stored under its "ID" (the first panel of an id stays).
class PanelStyleReader : public StyleFileReader {
public:
    // 1, or 0 when the file cannot be read, the count is missing or a panel
    // breaks off. The table is emptied first.
    int Load(const std::string& path, PartStyleTable& destination);
};
