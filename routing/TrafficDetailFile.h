// One area's detail file "ti.1" open for payload reads: its checked header,
// its class list and the key index of the class and level last asked for.
// Finding a payload and reading its bytes are two steps, so that the caller
// can charge the length to a budget in between.
//
// A payload is found only when its offset lies between the key index table
// and the end of the file, its length is not 0 and its bytes end inside the
// file; its bytes are handed out only when their directory parses. Both
// steps copy from the file's read-only mapping, which the key index holds
// anyway (so the file must not be cut while it is open), and read the file
// only where it could not be mapped.
//
// Threads: one thread at a time (the traffic worker's).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/File.h"
#include "mapdata/KeyIndex.h"
#include "routing/TrafficFiles.h"

class TrafficDetailFile {
public:
    TrafficDetailFile() = default;
    TrafficDetailFile(const TrafficDetailFile&) = delete;
    TrafficDetailFile& operator=(const TrafficDetailFile&) = delete;

    // Closes what is open, checks the file (CheckDetailHeader) and reads its
    // class list: 0, the check's code, or -603 when the class list cannot be
    // read. Closed again on failure.
    int Open(const std::string& path, uint32_t graphMapId);
    void Close();
    bool IsOpen() const { return file_.IsOpen(); }

    // Finds the payload of a pattern element (class and level and key of the
    // id): true with its offset and length, false when not found.
    bool Find(const TrafficObjectId& id, uint32_t& offset, uint16_t& length);
    // Reads the `length` bytes after the length field at `offset`; false
    // (and `out` empty) when they cannot be read whole or do not parse.
    bool Read(uint32_t offset, uint16_t length, std::vector<uint8_t>& out);

    const DetailHeader& Header() const { return header_; }
    const std::vector<uint8_t>& Classes() const { return classes_; }

private:
    // n bytes at offset, from the file's mapping where it has one.
    bool ReadBytes(uint64_t offset, void* out, size_t n);

    File file_;
    DetailHeader header_;
    std::vector<uint8_t> classes_;
    KeyIndex keys_;
    uint32_t keysAt_ = 0;
    std::vector<uint8_t> inflate_;
    std::vector<uint8_t> chunk_;
};
