// Appends bit fields to a growing byte buffer in the order BitReader reads
// them: least significant bit of each byte first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class BitWriter {
public:
    void WriteBit(unsigned bit);
    // The low n bits of value (n <= 64), least significant first.
    void WriteBits(unsigned n, uint64_t value);
    // ORs the low n bits of value into bits already written, starting at
    // bitPosition (fills a field reserved earlier with zero bits). Returns
    // false, changing nothing, when the field does not lie inside them.
    bool WriteBitsAt(unsigned n, uint64_t bitPosition, uint64_t value);
    // Appends zero bits until the bit count is a multiple of 8·k.
    void PadToBytes(unsigned k);
    // Replaces the contents with n bytes.
    void Assign(const uint8_t* bytes, size_t n);
    void Clear();

    const std::vector<uint8_t>& Bytes() const { return bytes_; }
    uint64_t BitCount() const { return bitCount_; }

private:
    std::vector<uint8_t> bytes_;
    uint64_t bitCount_ = 0;
};
