// Reading of files that open with a fixed-size header block pointing, by a
// 32-bit offset and byte length, at a table of fixed-size entries elsewhere
// in the file (PACK archives, text packages). Every range is checked against
// the file's size before anything is read, so a damaged file is refused
// instead of read past its end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/File.h"

// Whether `length` bytes at `offset` lie inside a file of `fileSize` bytes
// and can be read in one go.
bool InsideFile(uint64_t offset, uint64_t length, uint64_t fileSize);

// Opens the UTF-8 device path into `file`, reads its first `headerSize` bytes
// into a new[] block and hands the block to `load`, which returns 0 when it
// accepts the file. The block, owned by the caller; null, with the file
// closed, when the file cannot be opened, is shorter than the header or is
// refused by `load`.
template <typename Load>
uint8_t* OpenWithHeader(File& file, const char* path, uint32_t headerSize, Load&& load) {
    if (path == nullptr || file.Open(path, File::kModeRead) != File::kOk) return nullptr;
    auto* header = new uint8_t[headerSize];
    const bool complete = file.Read(header, headerSize) == static_cast<int>(headerSize);
    if (!complete || load(header) != 0) {
        file.Close();
        delete[] header;
        return nullptr;
    }
    return header;
}

// Checks the header's 4-byte `magic` and reads the whole entries of
// `entrySize` bytes of the table whose offset and byte length are stored
// little-endian at `fieldsAt` and `fieldsAt + 4` into `raw`. 0, -1 (another
// magic) or -2 (an offset of 4 or less, a length of 0, a table outside the
// file or a failed read).
int ReadEntryTable(File& file, const uint8_t* header, const char* magic, size_t fieldsAt,
                   uint32_t entrySize, std::vector<uint8_t>& raw);
