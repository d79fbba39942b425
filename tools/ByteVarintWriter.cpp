#include "tools/ByteVarintWriter.h"

void AppendByteVarint(std::vector<uint8_t>& out, uint32_t value) {
    // With k following bytes the value has 7 + 7k bits.
    unsigned extra = 0;
    while (extra < 4 && (static_cast<uint64_t>(value) >> (7 + 7 * extra)) != 0) ++extra;
    const unsigned prefix = (0xFF00u >> extra) & 0xFFu;
    const uint32_t top = extra == 4 ? 0 : value >> (8 * extra);
    out.push_back(static_cast<uint8_t>(prefix | top));
    for (int i = static_cast<int>(extra) - 1; i >= 0; --i) {
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}
