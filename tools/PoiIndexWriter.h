// Writes a map's POI index "i.idf" (SQLite) from the caller's records:
// table p (ro, x, y, c, sc, sn), its rows grouped by (category,
// subcategory) in ascending order, and table pc with the first and last
// rowid of each group, all in one transaction, at a device path. Any file
// there is replaced. Throws std::invalid_argument when the database cannot be
// written.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct PoiIndexRecord {
    uint32_t record = 0;  // record number inside the map file
    int32_t x = 0;        // map units, 100000 per degree
    int32_t y = 0;
    int32_t category = 0;
    int32_t subcategory = 0;
    std::string searchName;
};

void WritePoiIndex(const std::string& devicePath, const std::vector<PoiIndexRecord>& records);
