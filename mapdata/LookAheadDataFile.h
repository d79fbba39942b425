// The lane data file "la.1" of each area folder: records keyed by road
// element, found through a key index and decoded from bit codes. One file is
// open at a time, chosen by the map id its header carries.
//
// Header (44 bytes): the common header "VELMOR_LA_DA" version 3, then
//   24 u32 dataBase   file offset of the record area
//   28 u32 valueBase  the index value that stands for dataBase
//   32 u32 recordSize bytes read for one record (the largest record)
//   36 u32 mapId
//   40 u32 tailSum    over bytes 24..39
// The key index follows at 44 (plain 8-byte entries); a key's value v puts
// its record at v + dataBase - valueBase.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/File.h"
#include "mapdata/KeyIndex.h"

class MapFolderSet;

enum LookAheadCode : int {
    kLookAheadNoFolders = -301,
    kLookAheadOpenFailed = -302,
    kLookAheadBadFile = -303,  // header, read failure, damaged record or no file for the map
    kLookAheadBadVersion = -304,
    kLookAheadBadMagic = -305,
    kLookAheadBadIndex = -306,
    kLookAheadNoKey = -307,
};

struct LookAheadEntry {
    std::vector<uint32_t> refs;  // keys, stored as signed distances from the record's key
    uint32_t ref = 0;
    std::vector<uint8_t> nibbles;  // (u << 4) | w
};

struct LookAheadRecord {
    uint32_t firstCount = 0;
    uint32_t secondCount = 0;
    std::vector<uint16_t> items;  // (a << 4) | (b << 1)
    std::vector<LookAheadEntry> entries;
    uint32_t count = 0;

    void Clear() { *this = LookAheadRecord(); }
};

// Decodes a record read for key; false when the bits run out or contradict
// themselves (the record is then incomplete).
bool DecodeLookAheadRecord(const uint8_t* bytes, size_t size, uint32_t key, LookAheadRecord& out);

class LookAheadDataFile {
public:
    static constexpr size_t kHeaderBytes = 44;

    // The folder set (not owned) names the area folders to look in.
    explicit LookAheadDataFile(const MapFolderSet* folders);
    LookAheadDataFile(const LookAheadDataFile&) = delete;
    LookAheadDataFile& operator=(const LookAheadDataFile&) = delete;

    // Finds every valid "la.1" of the area folders (not in "eu") by its map
    // id and opens the one with the smallest. 0, -301 without folders, or
    // the code of opening that file again.
    int Load();
    bool IsOpen() const {
        return file_.IsOpen() && file_.GetStatus() == File::kOk && index_.IsOpen();
    }
    // 0 and the record of the key in map mapId, or a negative LookAheadCode.
    int ReadRecord(uint32_t key, uint32_t mapId, LookAheadRecord& out);
    void Close();

    uint32_t CurrentMapId() const { return currentMapId_; }
    // Map id -> path of the files Load found.
    const std::map<uint32_t, std::string>& Files() const { return files_; }

private:
    // Opens and checks a file as the current one: 0 or a negative code.
    int OpenChecked(const std::string& path);

    const MapFolderSet* folders_;
    File file_;
    KeyIndex index_;
    uint32_t dataBase_ = 0;
    uint32_t valueBase_ = 0;
    uint32_t recordSize_ = 0;
    uint32_t fileMapId_ = 0;
    uint32_t currentMapId_ = 0;
    std::map<uint32_t, std::string> files_;
};
