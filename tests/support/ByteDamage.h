// Damaged copies of a good file for the refusal tests of binary readers: one
// 32-bit little-endian field overwritten, or the file cut short.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/ByteOrder.h"

struct ByteDamage {
    static constexpr size_t kCut = SIZE_MAX;

    const char* what;
    size_t at;  // where a 32-bit value is stored; kCut: cut the file
    uint32_t value;

    // The given bytes with this damage done, as text for a file's content.
    std::string AppliedTo(std::vector<uint8_t> bytes) const {
        if (at == kCut) {
            bytes.resize(value);
        } else {
            StoreLe32(bytes.data() + at, value);
        }
        return {bytes.begin(), bytes.end()};
    }
};
