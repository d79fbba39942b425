// Reads bit fields from a byte buffer, least significant bit of each byte
// first; a field is assembled least significant bit first and may cross byte
// boundaries.
#pragma once

#include <cstddef>
#include <cstdint>

// The reader never reads outside its buffer: bits past the end read as zero
// and mark the reader failed, so that decoders of damaged data terminate and
// their callers can tell.
class BitReader {
public:
    BitReader() = default;
    BitReader(const uint8_t* bytes, size_t size) { Init(bytes, size); }

    void Init(const uint8_t* bytes, size_t size);

    // The next n bits (n <= 64); n = 0 returns 0 without moving.
    uint64_t ReadBits(unsigned n);
    // The same for n <= 32, truncated to 32 bits.
    uint32_t ReadBits32(unsigned n) { return static_cast<uint32_t>(ReadBits(n)); }
    unsigned ReadBit();
    // Counts one-bits up to the next zero-bit, which is consumed. Stops,
    // failed, after more than `limit` one-bits or at the end of the buffer.
    uint64_t ReadOnes(uint64_t limit = UINT64_MAX);

    void SkipBits(uint64_t n);
    // Steps back n bits, never before the start.
    void Rewind(uint64_t n);

    // Bits consumed since the start.
    uint64_t Position() const { return static_cast<uint64_t>(cur_ - start_) * 8 + bitPos_; }
    uint64_t SizeBits() const { return static_cast<uint64_t>(end_ - start_) * 8; }
    const uint8_t* Current() const { return cur_; }

    // Set once a read went past the end or a code was malformed.
    bool Failed() const { return failed_; }
    void Fail() { failed_ = true; }

private:
    void SeekBit(uint64_t position);
    void Reload() { curBits_ = cur_ < end_ ? static_cast<uint32_t>(*cur_ >> bitPos_) : 0; }

    const uint8_t* start_ = nullptr;
    const uint8_t* cur_ = nullptr;
    const uint8_t* end_ = nullptr;
    unsigned bitPos_ = 0;   // bits of *cur_ already consumed
    uint32_t curBits_ = 0;  // *cur_ shifted right by bitPos_
    bool failed_ = false;
};
