// Division of 64-bit integers by a divisor fixed in advance, with the result
// of the "/" operator (truncated toward zero) for every dividend, computed by
// one multiplication (the high half of a 64 x 64-bit product) where that is
// exact. For loops that divide many values by one divisor: the divisor is
// prepared once. Any thread may call Divide on a divisor nobody changes.
//
// For 2 <= |d| < 2^32, with l = ceil(log2 |d|) and m = ceil(2^64 / |d|):
// floor(|n| * m / 2^64) = floor(|n| / |d|) whenever |n| < 2^(64 - l),
// because m * |d| - 2^64 < |d| <= 2^l keeps the error |n| * (m * |d| - 2^64)
// below 2^64. Other divisors and dividends take the "/" operator.
#pragma once

#include <cstdint>

class InvariantDivisor {
public:
    explicit InvariantDivisor(int64_t divisor = 1) { Set(divisor); }

    void Set(int64_t divisor) {
        divisor_ = divisor;
        const uint64_t magnitude =
            divisor < 0 ? uint64_t{0} - static_cast<uint64_t>(divisor) : uint64_t(divisor);
        sign_ = divisor < 0 ? ~uint64_t{0} : 0;
        limit_ = 0;  // no dividend takes the multiplication
        if (magnitude < 2 || magnitude >= (uint64_t{1} << 32)) return;
        int l = 1;
        while ((uint64_t{1} << l) < magnitude) ++l;
        limit_ = uint64_t{1} << (64 - l);
        // ceil(2^64 / magnitude), from floor((2^64 - 1) / magnitude): the two
        // differ by one unless magnitude is a power of two.
        magic_ = ~uint64_t{0} / magnitude + 1;
    }

    int64_t Divisor() const { return divisor_; }

    // n / divisor, as the "/" operator gives it (the divisor must not be 0).
    int64_t Divide(int64_t n) const {
        const uint64_t nSign = static_cast<uint64_t>(n >> 63);  // all ones when negative
        const uint64_t magnitude = (static_cast<uint64_t>(n) ^ nSign) - nSign;
        if (magnitude >= limit_) return n / divisor_;
        const uint64_t q =
            static_cast<uint64_t>((static_cast<unsigned __int128>(magnitude) * magic_) >> 64);
        const uint64_t sign = nSign ^ sign_;
        return static_cast<int64_t>((q ^ sign) - sign);
    }

private:
    int64_t divisor_ = 1;
    uint64_t magic_ = 0;
    uint64_t limit_ = 0;
    uint64_t sign_ = 0;
};
