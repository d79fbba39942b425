/*
 * Checks Crc16 against the published CRC-16/CCITT-FALSE result for "123456789" and against single
 * letters. Empty input, even a null pointer, gives the starting value 0xFFFF.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "mapdata/Crc16.h"

namespace {

TEST(Crc16Test, KnownCheckValues) {
    const char* digits = "123456789";
    EXPECT_EQ(Crc16(reinterpret_cast<const uint8_t*>(digits), std::strlen(digits)), 0x29B1);
    EXPECT_EQ(Crc16(nullptr, 0), 0xFFFF);
    const uint8_t a[] = {'A'};
    EXPECT_EQ(Crc16(a, 1), 0xB915);
    // One changed byte changes the check.
    const uint8_t b[] = {'B'};
    EXPECT_NE(Crc16(b, 1), Crc16(a, 1));
}

}  // namespace
