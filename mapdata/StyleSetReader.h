#pragma once

#include <string>

#include "mapdata/StyleFileReader.h"

class StyleTable;

// Reads a ".sty" style set: "StyleName", "StylesCount", the background and
// traffic colours, then StylesCount styles numbered 1 upwards.
class StyleSetReader : public StyleFileReader {
public:
    // 1, or 0 when the file cannot be read, its name or count is missing, or a
    // style breaks off (end of text, a line without "=", a face of 64 bytes
    // or more). The table's styles are dropped first; on failure it keeps the
    // styles read completely and the header values read so far. With traffic
    // set (traffic is shown on the map) the map colours are made paler.
    int Load(const std::string& path, StyleTable& destination, bool traffic);
};
