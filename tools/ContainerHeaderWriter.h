// Builds the header of one of our binary formats for the writers and tests:
// the common 24 bytes, the format's own fields and the closing tailSum.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "mapdata/ContainerHeader.h"

class ContainerHeaderWriter {
public:
    ContainerHeaderWriter(std::string_view magic, uint32_t versionWord, size_t headerBytes,
                          bool tailSum);
    // The header a reader of `format` accepts (minor 0).
    explicit ContainerHeaderWriter(const HeaderFormat& format);

    // Format fields, little-endian, at offsets 24 and up.
    void PutU8(size_t offset, uint8_t value);
    void PutU16(size_t offset, uint16_t value);
    void PutU32(size_t offset, uint32_t value);
    void PutBytes(size_t offset, const void* data, size_t n);

    // The finished header with headerSum and, when the format has one, tailSum.
    std::vector<uint8_t> Finish() const;

private:
    std::string magic_;
    uint32_t versionWord_;
    bool tailSum_;
    std::vector<uint8_t> bytes_;
};
