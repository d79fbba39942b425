// The check of the enciphered text files.
#pragma once

#include <cstddef>
#include <cstdint>

// CRC-16 with polynomial 0x1021, initial value 0xFFFF, most significant bit
// first, no reflection and no final XOR ("123456789" gives 0x29B1).
uint16_t Crc16(const uint8_t* bytes, size_t n);
