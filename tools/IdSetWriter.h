// Serialises id sets the way the name indexes and the geocoder store them.
#pragma once

#include <cstdint>
#include <vector>

// The bytes of an IdSet stream holding `ids` sorted ascending and written as
// gaps (`gaps` false: written plain), padded with zero bits to a whole byte.
std::vector<uint8_t> WriteIdSetStream(std::vector<int32_t> ids, bool gaps = true);
