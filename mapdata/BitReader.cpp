#include "mapdata/BitReader.h"

#include <algorithm>
#include <bit>

void BitReader::Init(const uint8_t* bytes, size_t size) {
    start_ = cur_ = bytes;
    end_ = bytes + size;
    bitPos_ = 0;
    failed_ = false;
    Reload();
}

uint64_t BitReader::ReadBits(unsigned n) {
    if (n > 64) {
        failed_ = true;
        return 0;
    }
    uint64_t value = 0;
    unsigned got = 0;
    while (got < n) {
        if (cur_ >= end_) {
            failed_ = true;
            return value;
        }
        const unsigned take = std::min(8u - bitPos_, n - got);
        value |= static_cast<uint64_t>(curBits_ & ((1u << take) - 1)) << got;
        got += take;
        bitPos_ += take;
        if (bitPos_ == 8) {
            ++cur_;
            bitPos_ = 0;
            Reload();
        } else {
            curBits_ >>= take;
        }
    }
    return value;
}

unsigned BitReader::ReadBit() {
    if (cur_ >= end_) {
        failed_ = true;
        return 0;
    }
    const unsigned bit = curBits_ & 1u;
    if (++bitPos_ == 8) {
        ++cur_;
        bitPos_ = 0;
        Reload();
    } else {
        curBits_ >>= 1;
    }
    return bit;
}

uint64_t BitReader::ReadOnes(uint64_t limit) {
    uint64_t n = 0;
    while (cur_ < end_) {
        // curBits_ holds the unread bits of the byte with zeros above them.
        const unsigned left = 8 - bitPos_;
        const auto ones = static_cast<unsigned>(std::countr_one(curBits_));
        if (ones < left) {
            n += ones;
            if (n > limit) break;
            bitPos_ += ones + 1;
            if (bitPos_ == 8) {
                ++cur_;
                bitPos_ = 0;
                Reload();
            } else {
                curBits_ >>= ones + 1;
            }
            return n;
        }
        n += left;
        if (n > limit) break;
        ++cur_;
        bitPos_ = 0;
        Reload();
    }
    failed_ = true;
    return n;
}

void BitReader::SeekBit(uint64_t position) {
    if (position > SizeBits()) {
        failed_ = true;
        position = SizeBits();
    }
    cur_ = start_ + position / 8;
    bitPos_ = static_cast<unsigned>(position % 8);
    Reload();
}

void BitReader::SkipBits(uint64_t n) {
    const uint64_t left = SizeBits() - Position();
    SeekBit(n > left ? SizeBits() + 1 : Position() + n);
}

void BitReader::Rewind(uint64_t n) { SeekBit(n > Position() ? 0 : Position() - n); }
