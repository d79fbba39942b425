#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

#include "graphics/Bitmap.h"
#include "support/CountingAllocator.h"
#include "support/Pixels.h"

namespace {

void Fill(Bitmap& b, uint32_t value) {
    for (int32_t i = 0; i < b.width * b.height; ++i)
        static_cast<uint32_t*>(b.pixels.data)[i] = value;
}

// Source pixels that name their own position: red = x, green = y.
void FillWithPositions(Bitmap& b, uint32_t alpha = 255) {
    auto* p = static_cast<uint32_t*>(b.pixels.data);
    for (int32_t y = 0; y < b.height; ++y)
        for (int32_t x = 0; x < b.width; ++x) p[y * b.width + x] = Rgba(x, y, 0, alpha);
}

uint32_t At(const Bitmap& b, int x, int y) { return b.Pixels()[y * b.width + x]; }

}  // namespace

TEST(BitmapTest, PixelsAddressTheCurrentFrame) {
    Bitmap b(10, 40, 4, kBitmapOrdinary);
    ASSERT_NE(b.Pixels(), nullptr);
    const auto* base = static_cast<uint32_t*>(b.pixels.data);
    EXPECT_EQ(b.FrameHeight(), 10);
    b.currentFrame = 2;
    EXPECT_EQ(b.Pixels(), base + 200);
    b.currentFrame = 4;  // no such frame
    EXPECT_EQ(b.Pixels(), nullptr);
    Bitmap single(10, 40, 0, kBitmapOrdinary);
    single.currentFrame = 3;  // ignored for a single frame
    EXPECT_EQ(single.Pixels(), static_cast<uint32_t*>(single.pixels.data));
}

TEST(BitmapTest, SizesThatDoNotFitAreRefused) {
    // 65536 x 16384 x 4 is 2^32 bytes: 0 when formed in 32 bits.
    const struct {
        int32_t w, h;
    } cases[] = {{65536, 16384}, {46341, 46341}, {-4, 4}, {70000, 70000}};
    for (const auto& c : cases) {
        Bitmap b(c.w, c.h, 0, kBitmapOrdinary);
        EXPECT_EQ(b.Pixels(), nullptr) << c.w << "x" << c.h;
        EXPECT_EQ(b.pixels.size, 0);
        // Operations on it do nothing.
        Bitmap src(2, 2, 0, kBitmapOrdinary);
        Fill(src, 0xFFFFFFFF);
        UiRect r{0, 0, 2, 2};
        UiPoint p{0, 0};
        b.Blit(kBlitCopy, &src, r, p);
    }
}

TEST(BitmapTest, BorrowedPixelsAreNotFreedAndAdoptedOnesAre) {
    CountingAllocator counting;
    {
        MemBlock block;
        ASSERT_TRUE(block.Allocate(&counting, 4 * 4 * 4));
        { Bitmap borrowed(4, 4, block, 0, kBitmapOrdinary, false); }
        EXPECT_EQ(counting.frees, 0);
        ASSERT_NE(block.data, nullptr);
        {
            Bitmap adopted(4, 4, block, 0, kBitmapOrdinary, true);
            EXPECT_EQ(block.data, nullptr);
            EXPECT_EQ(block.size, 0);
            EXPECT_NE(adopted.Pixels(), nullptr);
        }
        EXPECT_EQ(counting.frees, 1);
    }
    EXPECT_EQ(counting.frees, 1);
}

TEST(BitmapTest, BlitClipsAndWritesTheClippedValuesBack) {
    struct Case {
        UiRect src;
        UiPoint dst;
        UiRect srcAfter;
        UiPoint dstAfter;
        // Destination pixel (x, y) that must show source pixel (sx, sy).
        int x, y, sx, sy;
    };
    const Case cases[] = {
        // A negative destination moves the image to the edge, unshifted.
        {{0, 0, 4, 4}, {-5, -5}, {0, 0, 4, 4}, {0, 0}, 0, 0, 0, 0},
        // A source rectangle partly outside the source is reduced.
        {{2, 3, 10, 10}, {1, 1}, {2, 3, 2, 1}, {1, 1}, 2, 1, 3, 3},
        {{-2, -1, 3, 3}, {0, 0}, {0, 0, 1, 2}, {0, 0}, 0, 1, 0, 1},
        // Clipped at the destination's far edges.
        {{0, 0, 4, 4}, {4, 2}, {0, 0, 4, 4}, {4, 2}, 5, 3, 1, 1},
    };
    for (const Case& c : cases) {
        Bitmap src(4, 4, 0, kBitmapOrdinary);
        FillWithPositions(src);
        Bitmap dst(6, 4, 0, kBitmapOrdinary);
        Fill(dst, Rgba(99, 99, 99, 7));
        UiRect r = c.src;
        UiPoint p = c.dst;
        dst.Blit(kBlitCopy, &src, r, p);
        EXPECT_EQ(r.x, c.srcAfter.x);
        EXPECT_EQ(r.y, c.srcAfter.y);
        EXPECT_EQ(r.width, c.srcAfter.width);
        EXPECT_EQ(r.height, c.srcAfter.height);
        EXPECT_EQ(p.x, c.dstAfter.x);
        EXPECT_EQ(p.y, c.dstAfter.y);
        // Copy keeps the destination's alpha.
        EXPECT_EQ(At(dst, c.x, c.y), Rgba(c.sx, c.sy, 0, 7)) << c.x << "," << c.y;
    }
}

TEST(BitmapTest, BlitDrawsNothingForEmptyRectanglesOrUnknownModes) {
    Bitmap src(4, 4, 0, kBitmapOrdinary);
    FillWithPositions(src);
    const struct {
        int mode;
        UiRect r;
    } cases[] = {{kBlitCopy, {0, 0, 0, 4}},
                 {kBlitCopy, {0, 0, 4, -1}},
                 {kBlitCopy, {5, 5, 2, 2}},
                 {1, {0, 0, 4, 4}},
                 {2, {0, 0, 4, 4}}};
    for (const auto& c : cases) {
        Bitmap dst(4, 4, 0, kBitmapOrdinary);
        Fill(dst, 0x12345678);
        UiRect r = c.r;
        UiPoint p{0, 0};
        dst.Blit(c.mode, &src, r, p);
        for (int i = 0; i < 16; ++i) ASSERT_EQ(dst.Pixels()[i], 0x12345678u);
    }
}

TEST(BitmapTest, AlphaBlendPerChannel) {
    struct Case {
        uint32_t d, s, a, want;
    };
    const Case cases[] = {
        {0, 255, 255, 255},    // opaque source: exactly the source
        {200, 17, 255, 17},    //
        {200, 17, 0, 200},     // transparent source: the destination
        {0, 255, 128, 128},    // rounded half way up
        {255, 0, 128, 127},    // and down
        {100, 200, 64, 125},   // 100 + 100 * 64 / 255 = 125.1
        {200, 100, 191, 125},  // 200 - 100 * 191 / 255 = 125.1
    };
    for (const Case& c : cases) {
        Bitmap src(1, 1, 0, kBitmapOrdinary);
        Fill(src, Rgba(c.s, c.s, c.s, c.a));
        Bitmap dst(1, 1, 0, kBitmapOrdinary);
        Fill(dst, Rgba(c.d, c.d, c.d, 42));
        UiRect r{0, 0, 1, 1};
        UiPoint p{0, 0};
        dst.Blit(kBlitBlend, &src, r, p);
        EXPECT_EQ(At(dst, 0, 0), Rgba(c.want, c.want, c.want, 42))
            << c.d << " " << c.s << " " << c.a;
    }
}

TEST(BitmapTest, BlendsEveryPixelOfLongRowsByItsOwnAlpha) {
    // White over black leaves each channel at the source's alpha, so every
    // pixel shows whether it was copied, skipped or blended. Runs of eight
    // alike, runs broken by one pixel that is almost opaque or almost clear,
    // and a ragged end, through the plain and the repeating blit.
    std::vector<uint32_t> alphas;
    for (uint32_t a : {255u, 0u, 128u}) alphas.insert(alphas.end(), 8, a);
    for (uint32_t odd : {254u, 1u}) {
        for (uint32_t a : {255u, 0u}) {
            for (int i = 0; i < 8; ++i) alphas.push_back(i == 5 ? odd : a);
        }
    }
    for (uint32_t a : {0u, 255u, 7u, 255u, 255u, 0u, 200u, 0u, 255u, 0u, 255u}) alphas.push_back(a);
    const int32_t n = static_cast<int32_t>(alphas.size());
    Bitmap src(n, 2, 0, kBitmapOrdinary);
    for (int32_t y = 0; y < 2; ++y) {
        for (int32_t x = 0; x < n; ++x) src.Pixels()[y * n + x] = Rgba(255, 255, 255, alphas[x]);
    }
    for (const bool wrapped : {false, true}) {
        // Twice the source's width and one pixel more, starting 3 pixels
        // into it when repeated.
        Bitmap dst(2 * n + 1, 2, 0, kBitmapOrdinary);
        Fill(dst, Rgba(0, 0, 0, 42));
        const int32_t shift = wrapped ? 3 : 0;
        if (wrapped) {
            UiPoint o{shift, 0};
            UiRect r{0, 0, dst.width, 2};
            dst.BlitWrapped(kBlitBlend, &src, o, r);
        } else {
            UiRect r{0, 0, n, 2};
            UiPoint p{1, 0};
            dst.Blit(kBlitBlend, &src, r, p);
        }
        for (int32_t y = 0; y < 2; ++y) {
            for (int32_t x = 0; x < dst.width; ++x) {
                uint32_t a = 0;
                if (wrapped) {
                    a = alphas[(x + shift) % n];
                } else if (x >= 1 && x <= n) {
                    a = alphas[x - 1];
                }
                ASSERT_EQ(At(dst, x, y), Rgba(a, a, a, 42))
                    << (wrapped ? "wrapped " : "plain ") << x << "," << y;
            }
        }
    }
}

// Rows of seeded colours at every weight over seeded destinations, blended
// by one row blit (groups of eight, mixed alphas) and one pixel at a time:
// the same pixels, the destination's alpha kept.
TEST(BitmapTest, RowBlendsMatchPixelByPixelBlendsAtEveryWeight) {
    constexpr int32_t n = 4 * 256 + 5;
    std::mt19937 rng(125);
    Bitmap src(n, 1, 0, kBitmapOrdinary), rows(n, 1, 0, kBitmapOrdinary),
        pixels(n, 1, 0, kBitmapOrdinary);
    for (int32_t x = 0; x < n; ++x) {
        // Every weight four times, the extremes of the channels among them.
        const uint32_t colour = x % 7 == 0 ? 0x00FFFFFFu : x % 11 == 0 ? 0u : rng() & 0x00FFFFFFu;
        src.Pixels()[x] = colour | uint32_t((x * 37) % 256) << 24;
        const uint32_t under = x % 13 == 0 ? 0xFF000000u : x % 17 == 0 ? 0x00FFFFFFu : rng();
        rows.Pixels()[x] = under;
        pixels.Pixels()[x] = under;
    }
    UiRect r{0, 0, n, 1};
    UiPoint p{0, 0};
    rows.Blit(kBlitBlend, &src, r, p);
    for (int32_t x = 0; x < n; ++x) {
        UiRect one{x, 0, 1, 1};
        UiPoint at{x, 0};
        pixels.Blit(kBlitBlend, &src, one, at);
    }
    int mismatches = 0;
    for (int32_t x = 0; x < n; ++x) {
        if (At(rows, x, 0) != At(pixels, x, 0) && mismatches++ < 5) {
            ADD_FAILURE() << "pixel " << x << ": " << std::hex << At(rows, x, 0) << " against "
                          << At(pixels, x, 0) << " for source " << src.Pixels()[x];
        }
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(BitmapTest, ColourKeyedSourceSkipsTheKey) {
    Bitmap src(2, 1, 0, kBitmapColourKeyed);
    src.colourKey = Rgba(255, 0, 255, 0);
    src.Pixels()[0] = Rgba(255, 0, 255, 0);
    src.Pixels()[1] = Rgba(1, 2, 3, 0);  // alpha 0, yet copied
    Bitmap dst(2, 1, 0, kBitmapOrdinary);
    Fill(dst, Rgba(9, 9, 9, 200));
    UiRect r{0, 0, 2, 1};
    UiPoint p{0, 0};
    dst.Blit(kBlitBlend, &src, r, p);
    EXPECT_EQ(At(dst, 0, 0), Rgba(9, 9, 9, 200));
    EXPECT_EQ(At(dst, 1, 0), Rgba(1, 2, 3, 200));
}

TEST(BitmapTest, BlitFromAFrameStaysInsideTheBlock) {
    Bitmap src(2, 6, 3, kBitmapOrdinary);  // three frames of 2 x 2
    FillWithPositions(src);
    src.currentFrame = 2;
    Bitmap dst(2, 6, 0, kBitmapOrdinary);
    Fill(dst, 0);
    UiRect r{0, 0, 2, 6};  // taller than what is left below frame 2
    UiPoint p{0, 0};
    dst.Blit(kBlitCopy, &src, r, p);
    EXPECT_EQ(r.height, 2);
    EXPECT_EQ(At(dst, 1, 1), Rgba(1, 5, 0, 0));
    EXPECT_EQ(At(dst, 0, 2), 0u);
}

TEST(BitmapTest, BlitWrappedRepeatsFromTheReducedOffset) {
    Bitmap src(10, 3, 0, kBitmapOrdinary);
    FillWithPositions(src);
    struct Case {
        UiPoint offset;
        UiPoint offsetAfter;
        UiRect rect;
        UiRect rectAfter;
    };
    const Case cases[] = {
        {{-1, 0}, {9, 0}, {0, 0, 12, 4}, {0, 0, 12, 4}},
        {{23, -4}, {3, 2}, {0, 0, 12, 4}, {0, 0, 12, 4}},
        // Clipped on the left: the pattern keeps its offset at the clipped edge.
        {{0, 0}, {0, 0}, {-3, 1, 20, 10}, {0, 1, 12, 3}},
    };
    for (const Case& c : cases) {
        Bitmap dst(12, 4, 0, kBitmapOrdinary);
        Fill(dst, Rgba(0, 0, 0, 77));
        UiPoint o = c.offset;
        UiRect r = c.rect;
        dst.BlitWrapped(kBlitCopy, &src, o, r);
        EXPECT_EQ(o.x, c.offsetAfter.x);
        EXPECT_EQ(o.y, c.offsetAfter.y);
        EXPECT_EQ(r.x, c.rectAfter.x);
        EXPECT_EQ(r.y, c.rectAfter.y);
        EXPECT_EQ(r.width, c.rectAfter.width);
        EXPECT_EQ(r.height, c.rectAfter.height);
        for (int y = 0; y < r.height; ++y) {
            for (int x = 0; x < r.width; ++x) {
                const uint32_t want = Rgba((o.x + x) % 10, (o.y + y) % 3, 0, 77);
                ASSERT_EQ(At(dst, r.x + x, r.y + y), want) << x << "," << y;
            }
        }
    }
}

TEST(BitmapTest, BlitWrappedBlendsAndRepeatsWithinTheCurrentFrame) {
    Bitmap src(1, 4, 2, kBitmapOrdinary);  // two frames of 1 x 2
    FillWithPositions(src, 255);
    src.currentFrame = 1;
    Bitmap dst(1, 5, 0, kBitmapOrdinary);
    Fill(dst, Rgba(50, 50, 50, 1));
    UiPoint o{0, 3};
    UiRect r{0, 0, 1, 5};
    dst.BlitWrapped(kBlitBlend, &src, o, r);
    EXPECT_EQ(o.y, 1);
    const uint32_t rows[] = {3, 2, 3, 2, 3};
    for (int y = 0; y < 5; ++y) EXPECT_EQ(At(dst, 0, y), Rgba(0, rows[y], 0, 1)) << y;
}

TEST(BitmapTest, BlendMaskPaintsTheColourByCoverage) {
    const uint8_t mask[] = {0, 128, 255, 255, 64, 0};  // 3 x 2
    Bitmap dst(3, 2, 0, kBitmapOrdinary);
    Fill(dst, Rgba(0, 0, 255, 9));
    UiRect r{1, 0, 5, 5};
    UiPoint p{-1, 0};
    dst.BlendMask(kBlitBlend, mask, 3, 2, r, p, 0x0000FF);  // red
    EXPECT_EQ(r.width, 2);
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(At(dst, 0, 0), Rgba(128, 0, 127, 9));
    EXPECT_EQ(At(dst, 1, 0), Rgba(255, 0, 0, 9));
    EXPECT_EQ(At(dst, 0, 1), Rgba(64, 0, 191, 9));
    EXPECT_EQ(At(dst, 1, 1), Rgba(0, 0, 255, 9));
    EXPECT_EQ(At(dst, 2, 0), Rgba(0, 0, 255, 9));

    // Copy mode and a missing mask draw nothing.
    Bitmap untouched(3, 2, 0, kBitmapOrdinary);
    Fill(untouched, 5);
    UiRect r2{0, 0, 3, 2};
    UiPoint p2{0, 0};
    untouched.BlendMask(kBlitCopy, mask, 3, 2, r2, p2, 0xFFFFFF);
    untouched.BlendMask(kBlitBlend, nullptr, 3, 2, r2, p2, 0xFFFFFF);
    untouched.BlendMask(kBlitBlend, mask, 0, 2, r2, p2, 0xFFFFFF);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(untouched.Pixels()[i], 5u);
}

TEST(BitmapTest, BlendColourPercent) {
    struct Case {
        uint32_t from, to;
        int32_t percent;
        uint32_t want;
    };
    const Case cases[] = {
        {0x00000000, 0xFFFFFFFF, 100, 0xFEFEFEFE},  // 655 per percent, not 655.36
        {0x00000000, 0xFFFFFFFF, 50, 0x7F7F7F7F},
        {0x00000000, 0xFFFFFFFF, 250, 0xFEFEFEFE},  // above 100 counts as 100
        {0x00000000, 0xFFFFFFFF, -1, 0xFEFEFEFE},   // and so does a negative percent
        {0x00000000, 0xFFFFFFFF, 0, 0x00000000},
        {0xFFFFFFFF, 0x00000000, 100, 0x00000000},  // downwards the shifts floor to 0
        {0x10203040, 0x10203040, 37, 0x10203040},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BlendColourPercent(c.from, c.to, c.percent), c.want) << c.percent;
    }
}

// The per-pixel form the splash fade used before BlendOpaquePercent, kept as
// the reference: its result must not move by a bit.
uint32_t ReferenceBlendPercent(uint32_t from, uint32_t to, int32_t percent) {
    const int64_t p = static_cast<uint32_t>(percent) <= 100 ? percent : 100;
    const int64_t t = p * 655;
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const int64_t f = int64_t{(from >> shift) & 0xFF} << 16;
        const int64_t g = int64_t{(to >> shift) & 0xFF} << 16;
        const int64_t v = (f + (((g - f) * t) >> 16)) >> 16;
        out |= (static_cast<uint32_t>(v) & 0xFF) << shift;
    }
    return out;
}

TEST(BitmapTest, BlendOpaquePercentMatchesThePerPixelBlendBitForBit) {
    // Every pair of byte values, in each channel at once (rotated so that
    // the channels differ), towards opaque targets; then as many again
    // towards targets that are not opaque, which stay; plus a few pixels
    // past a whole number of blocks.
    std::vector<uint32_t> from, to;
    for (uint32_t a = 0; a < 256; ++a) {
        for (uint32_t b = 0; b < 256; ++b) {
            const uint32_t rgbFrom = a | ((255 - a) << 8) | (((a * 7) & 0xFF) << 16);
            const uint32_t rgbTo = b | (((b * 3) & 0xFF) << 8) | ((255 - b) << 16);
            from.push_back(rgbFrom | (b << 24));
            to.push_back(rgbTo | 0xFF000000u);
            from.push_back(rgbFrom | (a << 24));
            to.push_back(rgbTo | ((b == 255 ? 254 : b) << 24));
        }
    }
    for (uint32_t extra : {0x12345678u, 0xFF00FF00u, 0x00FFFFFFu}) {
        from.push_back(extra);
        to.push_back(~extra | 0xFF000000u);
    }
    for (int32_t percent : {0, 1, 13, 37, 50, 64, 99, 100, 101, 250, -1, -100}) {
        std::vector<uint32_t> got = from;
        BlendOpaquePercent(got.data(), to.data(), got.size(), percent);
        size_t wrong = 0;
        for (size_t i = 0; i < got.size(); ++i) {
            const uint32_t want =
                (to[i] >> 24) == 0xFF ? ReferenceBlendPercent(from[i], to[i], percent) : from[i];
            if (got[i] != want && wrong++ < 3) {
                ADD_FAILURE() << "percent " << percent << " pixel " << i << std::hex << ": "
                              << got[i] << " not " << want;
            }
            if ((to[i] >> 24) == 0xFF) {
                EXPECT_EQ(BlendColourPercent(from[i], to[i], percent), want);
            }
        }
        EXPECT_EQ(wrong, 0u) << "percent " << percent;
    }
}

TEST(BitmapTest, FitSize) {
    struct Case {
        int32_t w, h, bw, bh;
        bool cover;
        int32_t ow, oh;
    };
    const Case cases[] = {
        {400, 300, 200, 200, false, 200, 150}, {400, 300, 200, 200, true, 266, 200},
        {300, 400, 200, 200, false, 150, 200}, {300, 400, 200, 200, true, 200, 266},
        {100, 100, 320, 240, false, 240, 240}, {100, 100, 320, 240, true, 320, 320},
        {0, 300, 200, 200, false, 0, 0},       {400, 300, 0, 200, true, 0, 0},
        {400, 0, 200, 200, false, 0, 0},       {400, 300, 200, 0, false, 0, 0},
    };
    for (const Case& c : cases) {
        ImageSize out{-1, -1};
        FitSize(out, c.w, c.h, c.bw, c.bh, c.cover);
        EXPECT_EQ(out.width, c.ow) << c.w << "x" << c.h << " in " << c.bw << "x" << c.bh;
        EXPECT_EQ(out.height, c.oh) << c.w << "x" << c.h << " in " << c.bw << "x" << c.bh;
    }
}

TEST(BitmapTest, HalveImageEvenSize) {
    // Byte means, rounded down: (0 + 255) / 2 = 127, then (127 + 255) / 2 = 191.
    const std::vector<uint32_t> src = {0x00000000, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF,
                                       0x10101010, 0x30303030, 0x50505050, 0x70707070};
    std::vector<uint32_t> dst(2, 0xDEADBEEF);
    HalveImage(4, 2, src.data(), dst.data());
    EXPECT_EQ(dst[0], 0x4F4F4F4Fu);  // avg(7F, avg(10, 30) = 20) = 4F
    EXPECT_EQ(dst[1], 0xAFAFAFAFu);  // avg(FF, 60) = AF
}

TEST(BitmapTest, HalveImageFoldsOddEdgesIn) {
    // With one bright pixel anywhere in a 3 x 3 image, the single output
    // pixel must show it: all nine pixels take part.
    for (int i = 0; i < 9; ++i) {
        std::vector<uint32_t> src(9, 0);
        src[i] = 0xFFFFFFFF;
        uint32_t out = 0;
        HalveImage(3, 3, src.data(), &out);
        EXPECT_NE(out, 0u) << "pixel " << i;
    }
    // Odd width only (5 x 2): the last output pixel also averages columns 3, 4.
    const std::vector<uint32_t> wide = {0, 0, 0x40, 0x40, 0xC0, 0, 0, 0x40, 0x40, 0xC0};
    std::vector<uint32_t> out(2, 0);
    HalveImage(5, 2, wide.data(), out.data());
    EXPECT_EQ(out[0], 0u);
    EXPECT_EQ(out[1], 0x60u);  // avg(0x40, avg(0x40, 0xC0) = 0x80)

    // Too small: nothing written.
    uint32_t untouched = 7;
    HalveImage(1, 4, wide.data(), &untouched);
    HalveImage(4, 1, wide.data(), &untouched);
    EXPECT_EQ(untouched, 7u);
}

TEST(BitmapTest, DoubleImageAndFaded) {
    const uint32_t A = 0x00000000, B = 0xFFFFFFFF;
    const std::vector<uint32_t> row = {A, B};  // 2 x 1
    std::vector<uint32_t> out(8, 0xDEADBEEF);
    DoubleImage(2, 1, row.data(), out.data());
    EXPECT_EQ(out, (std::vector<uint32_t>{A, 0x3F3F3F3F, 0xBFBFBFBF, B,  //
                                          A, 0x3F3F3F3F, 0xBFBFBFBF, B}));
    DoubleImageFaded(2, 1, row.data(), out.data());
    EXPECT_EQ(out, (std::vector<uint32_t>{A, 0x7F7F7F7F, B, 0xFF7F7F7F,  //
                                          A, 0x7F3F3F3F, 0xFF7F7F7F, 0xFF3F3F3F}));
    DoubleImageLinear(2, 1, row.data(), out.data());
    EXPECT_EQ(out, (std::vector<uint32_t>{A, 0x7F7F7F7F, B, B,  //
                                          A, 0x7F7F7F7F, B, B}));

    const std::vector<uint32_t> column = {A, B};  // 1 x 2: the odd row between is an average
    DoubleImage(1, 2, column.data(), out.data());
    EXPECT_EQ(out, (std::vector<uint32_t>{A, A, 0x7F7F7F7F, 0x7F7F7F7F, B, B, B, B}));
    DoubleImageLinear(1, 2, column.data(), out.data());
    EXPECT_EQ(out, (std::vector<uint32_t>{A, A, 0x7F7F7F7F, 0x7F7F7F7F, B, B, B, B}));
}

TEST(BitmapTest, ScaleBilinear) {
    // Two columns 0 and 255 (red) stretched to three: the last position lies
    // past the last source column and folds back to interpolate before it.
    const std::vector<uint32_t> src = {0, 255, 0, 255};
    std::vector<uint32_t> dst(9, 0xDEADBEEF);
    ScaleBilinear(2, 2, src.data(), 3, 3, dst.data());
    for (int y = 0; y < 3; ++y) {
        EXPECT_EQ(dst[y * 3 + 0], 0u);
        EXPECT_EQ(dst[y * 3 + 1], 169u);  // 255 * 43690 / 65536
        EXPECT_EQ(dst[y * 3 + 2], 84u);   // 255 * 21845 / 65536
    }

    // Same size: every pixel copied, except that the last column and row
    // sample the ones before them.
    std::vector<uint32_t> grid(16);
    for (int i = 0; i < 16; ++i) grid[i] = Rgba(i % 4 * 10, i / 4 * 10, 0, 255);
    std::vector<uint32_t> same(16, 0);
    ScaleBilinear(4, 4, grid.data(), 4, 4, same.data());
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            EXPECT_EQ(same[y * 4 + x], Rgba(std::min(x, 2) * 10, std::min(y, 2) * 10, 0, 255));
        }
    }

    // A 1-pixel-wide source does nothing.
    std::vector<uint32_t> untouched(4, 7);
    ScaleBilinear(1, 4, grid.data(), 2, 2, untouched.data());
    EXPECT_EQ(untouched, std::vector<uint32_t>(4, 7));
}

TEST(BitmapTest, ScaleNearestWithRowPads) {
    std::vector<uint32_t> src(4 * 5);  // 4 x 4 pixels in rows of 5
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x) src[y * 5 + x] = Rgba(x, y, 0, 0);
    std::vector<uint32_t> dst(2 * 3, 0xEE);  // 2 x 2 pixels in rows of 3
    ScaleNearest(4, 4, 1, src.data(), 2, 2, 1, dst.data());
    EXPECT_EQ(dst, (std::vector<uint32_t>{Rgba(0, 0, 0, 0), Rgba(2, 0, 0, 0), 0xEE,
                                          Rgba(0, 2, 0, 0), Rgba(2, 2, 0, 0), 0xEE}));

    std::vector<uint32_t> up(3 * 3, 0);  // 2 x 2 -> 3 x 3
    ScaleNearest(2, 2, 3, src.data(), 3, 3, 0, up.data());
    EXPECT_EQ(up, (std::vector<uint32_t>{Rgba(0, 0, 0, 0), Rgba(0, 0, 0, 0), Rgba(1, 0, 0, 0),
                                         Rgba(0, 0, 0, 0), Rgba(0, 0, 0, 0), Rgba(1, 0, 0, 0),
                                         Rgba(0, 1, 0, 0), Rgba(0, 1, 0, 0), Rgba(1, 1, 0, 0)}));
}

TEST(BitmapTest, ClippingKeepsEveryBlitInsideBothImages) {
    // Random rectangles, points and offsets, frames included. The clipped
    // values handed back must lie inside the images (and an address-sanitizer
    // build sees every access).
    uint32_t seed = 12345;
    const auto next = [&seed](int lo, int hi) {
        seed = seed * 1664525u + 1013904223u;
        return lo + static_cast<int>((seed >> 8) % static_cast<uint32_t>(hi - lo + 1));
    };
    std::vector<uint8_t> mask(7 * 5, 200);
    for (int round = 0; round < 3000; ++round) {
        Bitmap src(next(1, 7), next(1, 9), next(0, 3), next(0, 1) * 2);
        src.currentFrame = next(0, std::max(0, src.frameCount - 1));
        Fill(src, 0x80FFFFFF);
        Bitmap dst(next(1, 6), next(1, 6), 0, kBitmapOrdinary);
        Fill(dst, 0);
        const int mode = next(0, 1) * 3;

        UiRect r{next(-10, 10), next(-10, 10), next(-3, 12), next(-3, 12)};
        UiPoint p{next(-10, 10), next(-10, 10)};
        dst.Blit(mode, &src, r, p);
        // A source rectangle left non-empty by clipping lies inside the
        // source, and then the destination point has been moved inside too.
        if (!r.IsEmpty()) {
            EXPECT_GE(r.x, 0);
            EXPECT_GE(r.y, 0);
            EXPECT_LE(r.x + r.width, src.width);
            EXPECT_LE(r.y + r.height, src.RowsFromCurrentFrame());
            EXPECT_GE(p.x, 0);
            EXPECT_GE(p.y, 0);
        }

        UiPoint o{next(-20, 20), next(-20, 20)};
        UiRect d{next(-10, 10), next(-10, 10), next(-3, 12), next(-3, 12)};
        dst.BlitWrapped(mode, &src, o, d);

        UiRect mr{next(-10, 10), next(-10, 10), next(-3, 12), next(-3, 12)};
        UiPoint mp{next(-10, 10), next(-10, 10)};
        dst.BlendMask(kBlitBlend, mask.data(), 7, 5, mr, mp, 0x123456);
        if (!mr.IsEmpty()) {
            EXPECT_LE(mr.x + mr.width, 7);
            EXPECT_LE(mr.y + mr.height, 5);
        }
    }
}

TEST(AllocatePixels, SizesWhoseByteCountWrapsAreRefused) {
    // 2^31 - 1 squared times 4 is 2^64 less a little: it wrapped to 4 bytes.
    struct Case {
        int32_t width, height;
    } cases[] = {{INT32_MAX, INT32_MAX}, {1 << 30, 1 << 30}, {1 << 29, 2}, {-1, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        MemBlock block;
        EXPECT_FALSE(AllocatePixels(block, c.width, c.height));
        EXPECT_TRUE(block.IsEmpty());
    }
    MemBlock small;
    EXPECT_TRUE(AllocatePixels(small, 1, 8));
    EXPECT_EQ(small.size, 32);
}
