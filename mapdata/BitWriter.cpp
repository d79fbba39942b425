/*
 * Packs bit fields into bytes, with bitCount_ marking the next free bit. A byte is appended as
 * zero when its first bit is written, so later writes only need to OR into it.
 */
#include "mapdata/BitWriter.h"

#include <algorithm>

namespace {

// Shifting a 64-bit one by 64 is undefined, hence the separate case for full width.
uint64_t LowBits(uint64_t value, unsigned n) { return n >= 64 ? value : value & ((1ull << n) - 1); }

}  // namespace

void BitWriter::WriteBit(unsigned bit) {
    if (bitCount_ % 8 == 0) bytes_.push_back(0);
    if (bit & 1u) bytes_.back() |= static_cast<uint8_t>(1u << (bitCount_ % 8));
    ++bitCount_;
}

void BitWriter::WriteBits(unsigned n, uint64_t value) {
    n = std::min(n, 64u);
    value = LowBits(value, n);
    while (n > 0) {
        const unsigned offset = static_cast<unsigned>(bitCount_ % 8);
        if (offset == 0) bytes_.push_back(0);
        // Each round fills at most the rest of the current byte: 5 bits at offset 6 go in as 2,
        // then 3 in the next byte.
        const unsigned take = std::min(8u - offset, n);
        bytes_.back() |= static_cast<uint8_t>(LowBits(value, take) << offset);
        value = take >= 64 ? 0 : value >> take;
        n -= take;
        bitCount_ += take;
    }
}

bool BitWriter::WriteBitsAt(unsigned n, uint64_t bitPosition, uint64_t value) {
    // Subtracting after the position check avoids a wrap that bitPosition + n could suffer.
    if (n > 64 || bitPosition > bitCount_ || n > bitCount_ - bitPosition) return false;
    value = LowBits(value, n);
    while (n > 0) {
        const unsigned offset = static_cast<unsigned>(bitPosition % 8);
        const unsigned take = std::min(8u - offset, n);
        bytes_[bitPosition / 8] |= static_cast<uint8_t>(LowBits(value, take) << offset);
        value >>= take;
        n -= take;
        bitPosition += take;
    }
    return true;
}

void BitWriter::PadToBytes(unsigned k) {
    const uint64_t unit = 8ull * std::max(k, 1u);
    const uint64_t rest = bitCount_ % unit;
    if (rest == 0) return;
    // For k = 4 and 37 bits, the unit is 32 and the rest 5, so the target is 64 bits.
    const uint64_t target = bitCount_ + (unit - rest);
    bytes_.resize(target / 8, 0);
    bitCount_ = target;
}

void BitWriter::Assign(const uint8_t* bytes, size_t n) {
    bytes_.assign(bytes, bytes + n);
    bitCount_ = 8ull * n;
}

void BitWriter::Clear() {
    bytes_.clear();
    bitCount_ = 0;
}
