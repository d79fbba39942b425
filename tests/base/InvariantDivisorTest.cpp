/*
 * Compares a divisor object, built once per divisor, with the built-in division over a large set
 * of dividends. For each divisor the set joins fixed edge values, neighbours of multiples and
 * random numbers of every size up to 62 bits, and each is tried with both signs.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "base/InvariantDivisor.h"

namespace {

// Every divisor against dividends at the edges of each rounding case (around
// multiples of the divisor, around the 2^50 limit of the fast path, the ends
// of the range) and spread over all magnitudes: the same as "/".
TEST(InvariantDivisorTest, DividesLikeTheOperatorForEveryDividend) {
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    constexpr int64_t kLimit = int64_t{1} << 50;
    const int64_t divisors[] = {1,
                                -1,
                                2,
                                3,
                                7,
                                49,
                                80,
                                -80,
                                479,
                                1000003,
                                -65537,
                                (int64_t{1} << 31) - 1,
                                int64_t{1} << 31,
                                (int64_t{1} << 32) - 1,
                                -((int64_t{1} << 32) - 1),
                                int64_t{1} << 32,
                                kMax,
                                std::numeric_limits<int64_t>::min()};
    // The fixed seed repeats the same numbers in each run. The generator is shared by all
    // divisors, so adding one to the list changes the random dividends of those after it.
    std::mt19937_64 rng(121);
    for (const int64_t d : divisors) {
        SCOPED_TRACE(d);
        const InvariantDivisor divisor(d);
        std::vector<int64_t> dividends = {0, 1, kLimit - 1, kLimit, kLimit + 1, kMax, -kMax};
        // These two divisors are left out because the products below would overflow, and the
        // minimum has no positive counterpart.
        if (d != std::numeric_limits<int64_t>::min() && d != kMax) {
            for (int64_t k :
                 {int64_t{1}, int64_t{2}, int64_t{1000}, (kLimit - 1) / (d < 0 ? -d : d)}) {
                // For divisor 7 and k = 2 this adds 13, 14 and 15, where the quotient steps from 1
                // to 2.
                for (int64_t delta : {-1, 0, 1}) dividends.push_back(k * d + delta);
            }
        }
        for (int bits = 1; bits < 63; ++bits) {
            // The shift leaves a value below 2^bits, never negative, so it can be negated safely.
            for (int i = 0; i < 40; ++i) dividends.push_back(int64_t(rng() >> (64 - bits)));
        }
        int mismatches = 0;
        for (const int64_t n : dividends) {
            for (const int64_t signedN : {n, -n}) {
                if (d == -1 && signedN == std::numeric_limits<int64_t>::min()) continue;
                mismatches += divisor.Divide(signedN) != signedN / d;
            }
        }
        // One check per divisor; the trace tells which one failed.
        EXPECT_EQ(mismatches, 0);
    }
}

}  // namespace
