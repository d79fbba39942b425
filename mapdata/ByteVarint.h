// Byte-aligned varints of the map object records, read straight from memory.
#pragma once

#include <cstddef>
#include <cstdint>

// The number k of leading one-bits of the first byte (at most 8) is the
// number of bytes that follow; the value is the first byte without those bits
// with each following byte appended below it. The result is 32 bits wide, so
// of more than four following bytes only the last four count.
// `length` := k + 1, or 0 (and the result 0) when fewer than k + 1 bytes are
// available.
uint32_t ReadByteVarint(const uint8_t* bytes, size_t available, size_t& length);
