#include "mapdata/BitReader.h"

#include <algorithm>
#include <bit>
#include <cstring>

void BitReader::Init(const uint8_t* bytes, size_t size) {
    start_ = next_ = bytes;
    end_ = bytes + size;
    have_ = 0;
    failed_ = false;
    SeekBit(0);
}

uint64_t BitReader::ReadBitsRefilled(unsigned n) {
    if (n > 64) {
        failed_ = true;
        return 0;
    }
    Reload();
    if (n <= have_) return ReadBits(n);
    // A field starting late in the current byte may reach into a ninth byte.
    uint64_t value = curBits_;
    unsigned have = have_;
    if (next_ < end_) {
        value |= static_cast<uint64_t>(*next_) << have;
        have += 8;
    }
    if (have < n) {
        // Past the end: the bits that are there, and the reader at its end.
        SeekBit(SizeBits());
        failed_ = true;
        return value;
    }
    SeekBit(Position() + n);
    return n == 64 ? value : value & ((uint64_t{1} << n) - 1);
}

// A run that goes on past the bits held, or one longer than the limit.
uint64_t BitReader::ReadLongOnes(uint64_t limit) {
    uint64_t n = 0;
    for (;;) {
        if (have_ == 0) Reload();
        if (have_ == 0) break;
        // Bits above have_ are zero, so a run that fills the word goes on in
        // the next one.
        const auto ones = static_cast<unsigned>(std::countr_one(curBits_));
        if (ones < have_) {
            if (n + ones > limit) return ReadOnesBytewise(n, limit);
            Consume(ones + 1);
            return n + ones;
        }
        if (n + have_ > limit) return ReadOnesBytewise(n, limit);
        n += have_;
        Consume(have_);
    }
    failed_ = true;
    return n;
}

// A run longer than the limit: counted on byte by byte up to the byte in which
// the limit is passed, where the reader stops.
uint64_t BitReader::ReadOnesBytewise(uint64_t n, uint64_t limit) {
    for (uint64_t at = Position(); at < SizeBits(); at = Position()) {
        const auto bitPos = static_cast<unsigned>(at % 8);
        const unsigned left = 8 - bitPos;
        const auto bits = static_cast<uint8_t>(start_[at / 8] >> bitPos);
        const auto ones = static_cast<unsigned>(std::countr_one(bits));
        if (ones < left) {
            n += ones;
            if (n > limit) break;
            SeekBit(at + ones + 1);
            return n;
        }
        n += left;
        if (n > limit) break;
        SeekBit(at + left);
    }
    failed_ = true;
    return n;
}

void BitReader::SeekBit(uint64_t position) {
    if (position > SizeBits()) {
        failed_ = true;
        position = SizeBits();
    }
    const uint8_t* at = start_ + position / 8;
    const auto bitPos = static_cast<unsigned>(position % 8);
    const size_t bytes = std::min<size_t>(static_cast<size_t>(end_ - at), 8);
    uint64_t word = 0;
    if (bytes == 8) {
        std::memcpy(&word, at, 8);
        if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    } else {
        for (size_t i = 0; i < bytes; ++i) word |= static_cast<uint64_t>(at[i]) << (8 * i);
    }
    curBits_ = word >> bitPos;
    have_ = static_cast<unsigned>(bytes * 8) - bitPos;
    next_ = at + bytes;
}

void BitReader::SkipBits(uint64_t n) {
    const uint64_t left = SizeBits() - Position();
    SeekBit(n > left ? SizeBits() + 1 : Position() + n);
}

void BitReader::Rewind(uint64_t n) { SeekBit(n > Position() ? 0 : Position() - n); }
