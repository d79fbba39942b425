/*
 * Decodes one varint whose first byte tells its length.
 */
#include "mapdata/ByteVarint.h"

#include <bit>

uint32_t ReadByteVarint(const uint8_t* bytes, size_t available, size_t& length) {
    length = 0;
    if (available == 0) return 0;
    const unsigned extra = static_cast<unsigned>(std::countl_one(bytes[0]));
    if (available < extra + 1) return 0;
    uint32_t value = extra >= 8 ? 0 : bytes[0] & (0xFFu >> extra);
    // Bytes 0x81 0x05 give extra = 1, then (1 << 8) | 5 = 261.
    for (unsigned i = 1; i <= extra; ++i) value = (value << 8) | bytes[i];
    length = extra + 1;
    return value;
}
