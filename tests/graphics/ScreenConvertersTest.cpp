/*
 * Checks the routines that copy a rectangle of 32-bit pixels to 16-, 24- and 32-bit screen memory,
 * plain, dimmed, scaled or both, and the helper that mirrors rows in place. The tests reach the
 * copy routines through Convert, which picks a function pointer from the depth, the scaled flag
 * and the dim level. Single pixels are compared with listed bytes, a guarded buffer shows writes
 * outside the rectangle, and scaled output is compared with source positions computed from the
 * step. Strides count pixels, not bytes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "graphics/ScreenConverters.h"
#include "support/Pixels.h"

namespace {

// Calls one of the twelve routines; scaled ones with a 1:1 step so that every
// variant must give the same bytes as its unscaled twin.
void Convert(int depth, bool scaled, int dim, void* dst, int dstX, int dstY, int dstStride,
             const uint32_t* src, int srcX, int srcY, int srcStride, int w, int h,
             int step = 0x10000) {
    using Plain = void (*)(void*, int, int, int, const uint32_t*, int, int, int, int, int);
    using Dimmed = void (*)(void*, int, int, int, const uint32_t*, int, int, int, int, int, int);
    using Scaled =
        void (*)(void*, int, int, int, const uint32_t*, int, int, int, int, int, int, int);
    using ScaledDimmed =
        void (*)(void*, int, int, int, const uint32_t*, int, int, int, int, int, int, int, int);
    // Maps 16, 24 and 32 to 0, 1 and 2, for example 24 / 8 - 2 = 1. Another depth would index
    // outside the tables below: 8 gives -1.
    const int i = depth / 8 - 2;
    const Plain plain[] = {BlitToScreen16, BlitToScreen24, BlitToScreen32};
    const Dimmed dimmed[] = {BlitToScreen16Dimmed, BlitToScreen24Dimmed, BlitToScreen32Dimmed};
    const Scaled scaledR[] = {BlitToScreen16Scaled, BlitToScreen24Scaled, BlitToScreen32Scaled};
    const ScaledDimmed scaledDimmed[] = {BlitToScreen16ScaledDimmed, BlitToScreen24ScaledDimmed,
                                         BlitToScreen32ScaledDimmed};
    if (scaled && dim) {
        scaledDimmed[i](dst, dstX, dstY, dstStride, src, srcX, srcY, srcStride, w, h, dim, step,
                        step);
    } else if (scaled) {
        scaledR[i](dst, dstX, dstY, dstStride, src, srcX, srcY, srcStride, w, h, step, step);
    } else if (dim) {
        dimmed[i](dst, dstX, dstY, dstStride, src, srcX, srcY, srcStride, w, h, dim);
    } else {
        plain[i](dst, dstX, dstY, dstStride, src, srcX, srcY, srcStride, w, h);
    }
}

}  // namespace

TEST(ScreenConvertersTest, OnePixelInEveryFormatAndDimLevel) {
    struct Case {
        uint32_t pixel;
        int dim;
        // Five bits of red on top, six of green, five of blue, with the low bits cut off and not
        // rounded: 0x12, 0x34, 0x56 become 2, 13 and 10, so 0x1000 + 0x1A0 + 0xA = 0x11AA. Dimming
        // comes before packing: at level 1 the channels are 9, 0x1A and 0x2B, which pack to 1, 6
        // and 5, giving 0x08C5.
        uint16_t word16;
        std::vector<uint8_t> bytes24;
        std::vector<uint8_t> bytes32;
    };
    const Case cases[] = {
        {Rgba(255, 255, 255, 255), 0, 0xFFFF, {0xFF, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF, 0xFF}},
        {Rgba(255, 0, 0, 255), 0, 0xF800, {0x00, 0x00, 0xFF}, {0x00, 0x00, 0xFF, 0xFF}},
        {Rgba(0x12, 0x34, 0x56, 0x78), 0, 0x11AA, {0x56, 0x34, 0x12}, {0x56, 0x34, 0x12, 0x78}},
        // Dimming: each channel 255 - (255 >> s); alpha is kept.
        {Rgba(255, 255, 255, 255), 1, 0x8410, {0x80, 0x80, 0x80}, {0x80, 0x80, 0x80, 0xFF}},
        {Rgba(255, 255, 255, 255), 2, 0xC618, {0xC0, 0xC0, 0xC0}, {0xC0, 0xC0, 0xC0, 0xFF}},
        {Rgba(255, 255, 255, 255), 3, 0xE71C, {0xE0, 0xE0, 0xE0}, {0xE0, 0xE0, 0xE0, 0xFF}},
        {Rgba(0x12, 0x34, 0x56, 0x78), 1, 0x08C5, {0x2B, 0x1A, 0x09}, {0x2B, 0x1A, 0x09, 0x78}},
        {Rgba(1, 1, 1, 0), 1, 0x0000, {0x01, 0x01, 0x01}, {0x01, 0x01, 0x01, 0x00}},
    };
    for (const Case& c : cases) {
        for (bool scaled : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << std::hex << c.pixel << " dim " << c.dim << (scaled ? " scaled" : ""));
            // The start value is one that no case expects; with 0, the case whose result is 0x0000
            // would pass even if nothing were written.
            uint16_t w16 = 0x5A5A;
            Convert(16, scaled, c.dim, &w16, 0, 0, 1, &c.pixel, 0, 0, 1, 1, 1);
            EXPECT_EQ(w16, c.word16);

            std::vector<uint8_t> b24(4, 0xEE);  // a 1-pixel row is padded to 4 bytes
            Convert(24, scaled, c.dim, b24.data(), 0, 0, 1, &c.pixel, 0, 0, 1, 1, 1);
            EXPECT_EQ(std::vector<uint8_t>(b24.begin(), b24.begin() + 3), c.bytes24);
            EXPECT_EQ(b24[3], 0xEE);

            std::vector<uint8_t> b32(4, 0xEE);
            Convert(32, scaled, c.dim, b32.data(), 0, 0, 1, &c.pixel, 0, 0, 1, 1, 1);
            EXPECT_EQ(b32, c.bytes32);
        }
    }
}

TEST(ScreenConvertersTest, RectangleLandsAtItsPlaceAndNothingElseIsWritten) {
    // A 3 x 2 source rectangle taken from (1, 1) of a 5 x 4 image, written to
    // (2, 1) of a target of stride 5 (odd: 24-bit rows of 16 bytes). The 24-bit
    // target starts at the very first byte of a guarded buffer.
    std::vector<uint32_t> src(5 * 4);
    // Red, green and blue cover 0..19, 100..119 and 181..200, so a swapped channel or a
    // neighbouring pixel shows up, and none equals the 0xEE that marks an untouched byte.
    for (int i = 0; i < 20; ++i) src[i] = Rgba(i, 100 + i, 200 - i, 255);
    for (int depth : {16, 24, 32}) {
        SCOPED_TRACE(depth);
        const int rowBytes = depth == 16 ? 10 : depth == 24 ? 16 : 20;
        const int pixelBytes = depth / 8;
        const int guard = 8;
        std::vector<uint8_t> buffer(guard + rowBytes * 4 + guard, 0xEE);
        uint8_t* target = buffer.data() + guard;
        Convert(depth, false, 0, target, 2, 1, 5, src.data(), 1, 1, 5, 3, 2);

        for (size_t i = 0; i < buffer.size(); ++i) {
            // The index is cast before the subtraction, because unsigned arithmetic would turn the
            // leading guard bytes into huge offsets. They get row and column -1, and the trailing
            // guard starts at row 4, so both count as outside.
            const long offset = static_cast<long>(i) - guard;
            const long row = offset >= 0 ? offset / rowBytes : -1;
            const long col = offset >= 0 ? (offset % rowBytes) / pixelBytes : -1;
            const bool inside =
                row >= 1 && row <= 2 && col >= 2 && col <= 4 && offset % rowBytes < 5 * pixelBytes;
            if (!inside) {
                ASSERT_EQ(buffer[i], 0xEE) << "byte " << offset << " written";
                continue;
            }
            // In 16-bit pixels the channels share bytes, so only the surroundings are checked
            // there. Otherwise the target origin is taken off and the source origin added: row 1,
            // column 2 comes from src[1 * 5 + 1], Rgba(6, 106, 194, 255), stored as 194, 106, 6.
            if (depth == 16) continue;
            // Blue first in both byte formats.
            const uint32_t p = src[(row - 1 + 1) * 5 + (col - 2 + 1)];
            const int channel = (offset % rowBytes) % pixelBytes;
            const uint8_t want = channel == 0   ? uint8_t(p >> 16)
                                 : channel == 1 ? uint8_t(p >> 8)
                                 : channel == 2 ? uint8_t(p)
                                                : uint8_t(p >> 24);
            ASSERT_EQ(buffer[i], want) << "row " << row << " col " << col << " ch " << channel;
        }
    }
    EXPECT_EQ(ScreenRowBytes24(5), 16);
    EXPECT_EQ(ScreenRowBytes24(4), 12);
}

TEST(ScreenConvertersTest, ScaledRoutinesSampleByTheirSteps) {
    // Each source pixel carries its column in red and its row in green.
    const int sw = 12, sh = 10;
    std::vector<uint32_t> src(sw * sh);
    for (int y = 0; y < sh; ++y)
        for (int x = 0; x < sw; ++x) src[y * sw + x] = Rgba(x, y, 0, 255);

    struct Case {
        // The step is 16.16 fixed point and serves both axes. A case must keep its last sample
        // inside the 12 x 10 source: the second one ends at column 2 + 7 = 9 and row 1 + 6 = 7.
        int srcX, srcY, step, w, h;
    };
    const Case cases[] = {
        {0, 0, 0x20000, 5, 4},  // every second pixel of every second row
        {2, 1, 0x18000, 6, 5},  // 1.5 source pixels per target pixel, from an offset
        {1, 2, 0x08000, 8, 6},  // enlarged: each source pixel twice
    };
    for (const Case& c : cases) {
        for (int dim : {0, 1}) {
            std::vector<uint32_t> out(c.w * c.h, 0);
            Convert(32, true, dim, out.data(), 0, 0, c.w, src.data(), c.srcX, c.srcY, sw, c.w, c.h,
                    c.step);
            for (int i = 0; i < c.h; ++i) {
                for (int j = 0; j < c.w; ++j) {
                    const uint32_t p = out[i * c.w + j];  // bytes blue, green, red, alpha
                    // The position is floored after the multiplication: with step 0x18000 and srcX
                    // 2, j = 3 gives 0x48000 >> 16 = 4, so column 6.
                    const int col = c.srcX + static_cast<int>((int64_t{j} * c.step) >> 16);
                    const int row = c.srcY + static_cast<int>((int64_t{i} * c.step) >> 16);
                    const int red = dim ? col - (col >> 1) : col;
                    const int green = dim ? row - (row >> 1) : row;
                    ASSERT_EQ((p >> 16) & 0xFF, uint32_t(red)) << i << "," << j;
                    ASSERT_EQ((p >> 8) & 0xFF, uint32_t(green)) << i << "," << j;
                }
            }
        }
    }
}

// The second row's values stay in the second row. With an odd width the middle pixel keeps its
// place, as 3 and 8 do; an even width has no middle, so the two centre pixels must swap.
TEST(ScreenConvertersTest, MirrorRowsReversesEachRow) {
    std::vector<uint32_t> odd = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    MirrorRows(odd.data(), 5, 2);
    EXPECT_EQ(odd, (std::vector<uint32_t>{5, 4, 3, 2, 1, 10, 9, 8, 7, 6}));
    std::vector<uint32_t> even = {1, 2, 3, 4};
    MirrorRows(even.data(), 4, 1);
    EXPECT_EQ(even, (std::vector<uint32_t>{4, 3, 2, 1}));
}
