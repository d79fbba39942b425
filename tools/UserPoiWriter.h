// Writes user POI databases for tests, fuzz seeds and the demo device:
// BuildUserPoiFile lays out the record file "<name>.usr" byte by byte (the
// layout is in search/UserPoiDatabase.h), and WriteUserPoiDatabase makes
// both files by inserting the records through UserPoiDatabase, so that the
// index ".usr1" is the one the program would write. Points are in degrees and
// become map units (100000 per degree) as the database converts them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct UserPoiFileRecord {
    double longitude = 0.0;
    double latitude = 0.0;
    uint8_t category = 0;
    uint16_t subcategory = 0;
    int32_t brand = 0;
    std::string name;         // text 1
    std::string address;      // text 2: "area;city;street;number" or empty
    std::string information;  // text 3
    bool deleted = false;
};

// Header and records in order: end of data, live and appended counts and the
// longest record (1 without records) from the records; both sums in full.
// A text of 65536 bytes or more throws std::invalid_argument.
std::vector<uint8_t> BuildUserPoiFile(const std::vector<UserPoiFileRecord>& records);

// Creates folder/<name>.usr and .usr1 anew (device paths) and inserts the
// records in order, deleting the deleted ones right after their insert; write
// -through off while inserting when bulk is set. 0, or the first failing
// code of UserPoiDatabase.
int WriteUserPoiDatabase(const std::string& folder, const std::string& name,
                         const std::vector<UserPoiFileRecord>& records, bool bulk = false);
