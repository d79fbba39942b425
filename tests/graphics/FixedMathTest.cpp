#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdlib>

#include "graphics/FixedMath.h"

TEST(FixedMathTest, IntSqrt32IsFloorAroundEverySquare) {
    EXPECT_EQ(IntSqrt32(0), 0u);
    EXPECT_EQ(IntSqrt32(15), 3u);
    EXPECT_EQ(IntSqrt32(16), 4u);
    EXPECT_EQ(IntSqrt32(0xFFFFFFFFu), 65535u);
    // The restoring method goes wrong, if at all, right at the squares.
    for (uint32_t k = 1; k < 65536; ++k) {
        const uint32_t sq = k * k;
        ASSERT_EQ(IntSqrt32(sq), k) << sq;
        ASSERT_EQ(IntSqrt32(sq - 1), k - 1) << sq - 1;
    }
}

TEST(FixedMathTest, IntSqrt64IsFloorUpTo2To60) {
    EXPECT_EQ(IntSqrt64(0), 0u);
    EXPECT_EQ(IntSqrt64(uint64_t{1} << 40), 1u << 20);
    EXPECT_EQ(IntSqrt64((uint64_t{1} << 60) - 1), (1u << 30) - 1);
    for (uint64_t k = 3; k < (uint64_t{1} << 30); k = k * 7 / 3) {
        ASSERT_EQ(IntSqrt64(k * k), k);
        ASSERT_EQ(IntSqrt64(k * k - 1), k - 1);
        ASSERT_EQ(IntSqrt64(k * k + 2 * k), k);
    }
}

TEST(FixedMathTest, FixedSqrtValues) {
    struct Case {
        int32_t a;
        int32_t root;
    };
    const Case cases[] = {
        {1 << 16, 1 << 16},  // 1.0
        {4 << 16, 2 << 16},  // 4.0
        {9 << 16, 3 << 16},  // 9.0
        {0, 128},            // the rounded square of 1/512 is 0
        {-5, 0},
    };
    for (const Case& c : cases) {
        int32_t r = -1;
        FixedSqrt(&c.a, &r);
        EXPECT_EQ(r, c.root) << c.a;
    }
    // The rounded square cannot tell apart roots closer than 32768 / root
    // units, and the search stops at the first that matches; from 0.25 on
    // that band is below one unit.
    for (int32_t a = 1; a < 0x40000000; a += a / 5 + 1) {
        int32_t r = 0;
        FixedSqrt(&a, &r);
        const double exact = 256.0 * std::sqrt(static_cast<double>(a));
        const double band = a >= 0x4000 ? 1.0 : 32768.0 / exact + 1.0;
        EXPECT_NEAR(r, exact, band) << a;
    }
}

TEST(FixedMathTest, SqrtMantissaTableAndFastSqrtFloat) {
    EXPECT_EQ(SqrtMantissaTable[0], 0x1FB55F5Fu);
    EXPECT_EQ(SqrtMantissaTable[127], 0x1FFFBFF8u);
    EXPECT_EQ(SqrtMantissaTable[128], 0x20003FF0u);
    EXPECT_EQ(SqrtMantissaTable[255], 0x2034D7ACu);

    const auto root = [](float x) {
        return std::bit_cast<float>(FastSqrtFloat(std::bit_cast<uint32_t>(x)));
    };
    EXPECT_NEAR(root(1.0f), 1.00195f, 1e-5f);
    EXPECT_NEAR(root(4.0f), 2.0039f, 1e-4f);
    EXPECT_NEAR(root(100.0f), 10.0125f, 1e-4f);
    for (float x = 1e-30f; x < 1e30f; x *= 1.37f) {
        ASSERT_NEAR(root(x) / std::sqrt(x), 1.0f, 0.002f) << x;
    }
}

TEST(FixedMathTest, TableEntries) {
    EXPECT_EQ(CosTable[0], 65536);
    EXPECT_EQ(SinTable[0], 0);
    EXPECT_EQ(CosTable[1023], CosTable[0]);
    EXPECT_EQ(SinTable[1023], SinTable[0]);
    EXPECT_EQ(CosTable[512], -65535);
    EXPECT_EQ(SinTable[256], 65535);
    EXPECT_EQ(CosTable[256], -100);  // a 1023rd step puts entry 256 just past a quarter turn
}

TEST(FixedMathTest, FixedCosAndSinKnownAngles) {
    struct Case {
        int32_t angle;
        int32_t cos;
        int32_t sin;
    };
    const Case cases[] = {
        {0, 65536, 0},
        {FixedPi, -65535, SinTable[512]},
        {FixedPi / 2, -100, 65535},
        {FixedTwoPi, 65536, 0},  // the turn fraction wraps to 0
    };
    for (const Case& c : cases) {
        int32_t cosv = 0, sinv = 0;
        FixedCos(&c.angle, &cosv);
        FixedSin(&c.angle, &sinv);
        EXPECT_EQ(cosv, c.cos) << c.angle;
        EXPECT_EQ(sinv, c.sin) << c.angle;
    }
}

TEST(FixedMathTest, FixedCosAndSinFollowTheCurveAndItsSymmetries) {
    // Half a table step, plus truncation and the drift of the truncated 2*pi.
    const double tolerance = 65536.0 * 3.14159265 / 1023.0 + 4.0;
    const int32_t maxStep = 65536 * 2 * 3.14159265 / 1023 + 1;
    for (int32_t x = -4 * FixedTwoPi; x <= 4 * FixedTwoPi; x += 997) {
        const int32_t neg = -x;
        int32_t c = 0, cn = 0, s = 0, sn = 0;
        FixedCos(&x, &c);
        FixedCos(&neg, &cn);
        FixedSin(&x, &s);
        FixedSin(&neg, &sn);
        const double rad = x / 65536.0;
        ASSERT_NEAR(c, 65536.0 * std::cos(rad), tolerance) << x;
        ASSERT_NEAR(s, 65536.0 * std::sin(rad), tolerance) << x;
        ASSERT_EQ(cn, c) << x;
        ASSERT_LE(std::abs(sn + s), maxStep) << x;
    }
}
