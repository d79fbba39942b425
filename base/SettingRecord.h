// One setting: a text value addressed by a section id and a key id, the name
// under which the settings files carry it, and whether the user file keeps it.
#pragma once

#include <cstdint>
#include <string>

struct SettingRecord {
    int32_t section = 0;
    int32_t key = 0;
    // The name written to the user file; empty for a record that no table
    // describes.
    std::string name;
    // Every value is text; numbers are parsed on each read.
    std::string value;
    // True: the user file stores the record.
    bool persist = false;
};
