// Enciphers text files (style sets, geosets) in the form the map data readers
// decipher: the mark 0xEF, the Crc16 of the plain text as a 32-bit
// little-endian check, then the text under RC4.
#pragma once

#include <string>
#include <string_view>

// With the program's text file key (DataKeyProvider).
std::string EncipherText(std::string_view plain);
// With the given key.
std::string EncipherText(std::string_view plain, std::string_view key);
