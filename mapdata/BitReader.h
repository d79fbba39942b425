// Reads bit fields from a byte buffer, least significant bit of each byte
// first; a field is assembled least significant bit first and may cross byte
// boundaries.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

// The reader never reads outside its buffer: bits past the end read as zero
// and mark the reader failed, so that decoders of damaged data terminate and
// their callers can tell.
//
// The unread bits of up to eight bytes from the current one are held in one
// word, so that most fields come out of it with a mask and a shift; the
// position follows from where the word was loaded and what is left of it.
// The word only holds bytes at or after Current(): a decoder may write its
// output into the same buffer below Current() while it reads.
class BitReader {
public:
    BitReader() = default;
    BitReader(const uint8_t* bytes, size_t size) { Init(bytes, size); }

    void Init(const uint8_t* bytes, size_t size);

    // The next n bits (n <= 64); n = 0 returns 0 without moving.
    uint64_t ReadBits(unsigned n) {
        if (n > have_) return ReadBitsRefilled(n);
        const uint64_t value = n == 64 ? curBits_ : curBits_ & ((uint64_t{1} << n) - 1);
        Consume(n);
        return value;
    }
    // The same for n <= 32, truncated to 32 bits.
    uint32_t ReadBits32(unsigned n) { return static_cast<uint32_t>(ReadBits(n)); }
    unsigned ReadBit() {
        if (have_ == 0) Reload();
        if (have_ == 0) {
            failed_ = true;
            return 0;
        }
        const auto bit = static_cast<unsigned>(curBits_ & 1u);
        Consume(1);
        return bit;
    }
    // Counts one-bits up to the next zero-bit, which is consumed. Stops,
    // failed, after more than `limit` one-bits or at the end of the buffer.
    uint64_t ReadOnes(uint64_t limit = UINT64_MAX) {
        const auto ones = static_cast<unsigned>(std::countr_one(curBits_));
        if (ones >= have_ || ones > limit) return ReadLongOnes(limit);
        Consume(ones + 1);
        return ones;
    }

    void SkipBits(uint64_t n);
    // Steps back n bits, never before the start.
    void Rewind(uint64_t n);

    // Bits consumed since the start.
    uint64_t Position() const { return static_cast<uint64_t>(next_ - start_) * 8 - have_; }
    uint64_t SizeBits() const { return static_cast<uint64_t>(end_ - start_) * 8; }
    // The byte that holds the next unread bit (the end once all are read).
    const uint8_t* Current() const { return next_ - (have_ + 7) / 8; }

    // Set once a read went past the end or a code was malformed.
    bool Failed() const { return failed_; }
    void Fail() { failed_ = true; }

private:
    uint64_t ReadBitsRefilled(unsigned n);
    uint64_t ReadLongOnes(uint64_t limit);
    uint64_t ReadOnesBytewise(uint64_t n, uint64_t limit);
    void SeekBit(uint64_t position);
    // Loads curBits_ afresh from up to eight bytes at Current().
    void Reload() { SeekBit(Position()); }
    // Moves on by n <= have_ bits held in curBits_.
    void Consume(unsigned n) {
        curBits_ = n == 64 ? 0 : curBits_ >> n;
        have_ -= n;
    }

    const uint8_t* start_ = nullptr;
    const uint8_t* end_ = nullptr;
    const uint8_t* next_ = nullptr;  // the byte after those curBits_ was loaded from
    unsigned have_ = 0;              // unread bits held in curBits_
    uint64_t curBits_ = 0;           // the next have_ bits, zeros above them
    bool failed_ = false;
};
