// Writes the byte-aligned varints that ReadByteVarint reads.
#pragma once

#include <cstdint>
#include <vector>

// Appends value in the fewest bytes: k leading one-bits in the first byte for
// k following bytes, the value's top bits below them, then the rest of the
// value most significant byte first.
void AppendByteVarint(std::vector<uint8_t>& out, uint32_t value);
