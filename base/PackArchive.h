// Reader of "PACK" archives: a directory of named members (skin images,
// layout texts, splash screens). The file stays open and members are read on
// demand. Every offset and length in the file is checked against the file's
// size when it is opened; an archive that points outside itself is refused.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/File.h"

class PackArchive {
public:
    static constexpr uint32_t kHeaderSize = 22;
    static constexpr uint32_t kEntrySize = 128;
    // A member name takes at most 119 bytes and a terminating zero.
    static constexpr uint32_t kNameSize = 120;

    struct Entry {
        std::string name;
        uint32_t offset = 0;
        uint32_t size = 0;
    };

    PackArchive() = default;
    ~PackArchive();
    PackArchive(const PackArchive&) = delete;
    PackArchive& operator=(const PackArchive&) = delete;

    // Opens the archive at the UTF-8 device path and loads its directory.
    // The 22-byte header block, which the caller owns and hands back to
    // Close and to every lookup; null when the file cannot be opened, is
    // not an archive or points outside itself.
    uint8_t* Open(const char* path);
    // Closes the file and frees the header block; 0.
    int Close(uint8_t* header);

    // A new buffer with the member's bytes, released by the caller with
    // std::free, and its size; null when the header block is null, the name
    // (compared byte for byte) is not in the directory or the read fails.
    uint8_t* ReadMember(const char* name, const uint8_t* header, uint32_t& size);
    // Remembers the member for ReadSelected: 1 when found, 0 otherwise (the
    // earlier selection is cleared in every case).
    int SelectMember(const char* name, const uint8_t* header, uint32_t& size);
    // Reads the selected member into a buffer of at least its size: 1 when
    // all of its bytes were read, 0 when nothing (or an empty member) is
    // selected or the read came up short.
    int ReadSelected(void* buffer);

    // Header bytes 4 and 5; 0 for a null block.
    static int MajorVersion(const uint8_t* header);
    static int MinorVersion(const uint8_t* header);

    const std::vector<Entry>& Directory() const { return directory_; }

private:
    const Entry* FindEntry(const char* name, const uint8_t* header) const;
    void Reset();
    // 0, -1 (not an archive) or -2 (bad directory fields or a directory or
    // member outside the file).
    int LoadDirectory(const uint8_t* header);

    File file_;
    std::vector<Entry> directory_;
    std::map<std::string, size_t> names_;
    uint32_t selectedOffset_ = 0;
    uint32_t selectedSize_ = 0;
};
