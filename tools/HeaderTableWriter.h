// Writing of files that base/HeaderTableFile reads (PACK archives, text
// packages): a fixed header ending in the 32-bit offset and byte length of
// an entry table, the member bodies one after another, then the table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

// `prefix` is the header up to its table fields, which are appended here.
// `appendEntry` appends the `entryBytes` bytes of body i's entry, given the
// file offset of that body.
std::vector<uint8_t> BuildHeaderTableFile(
    std::vector<uint8_t> prefix, const std::vector<std::string_view>& bodies, size_t entryBytes,
    const std::function<void(std::vector<uint8_t>& out, size_t i, uint32_t offset)>& appendEntry);
