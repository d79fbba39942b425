// Bytes of no format, the same for a seed on every run: what a file holds
// after a crash wrote over it, for the tests of readers that must set such
// a file aside.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

inline std::string RandomBytes(size_t count, uint32_t seed) {
    std::string bytes(count, '\0');
    for (char& c : bytes) {
        seed = seed * 1103515245u + 12345u;
        c = char(seed >> 24);
    }
    return bytes;
}
