#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "base/MemoryStream.h"
#include "graphics/Bitmap.h"
#include "graphics/ImageDecoders.h"
#include "support/Pixels.h"
#include "tools/ImageFixtureWriters.h"

namespace {

// The length of the file's tRNS chunk, -1 without one.
int32_t TransparencyLength(const std::vector<uint8_t>& png) {
    const std::string bytes(png.begin(), png.end());
    const size_t at = bytes.find("tRNS");
    if (at == std::string::npos || at < 4) return -1;
    return int32_t(png[at - 4]) << 24 | int32_t(png[at - 3]) << 16 | int32_t(png[at - 2]) << 8 |
           int32_t(png[at - 1]);
}

// 300 colours, more than a palette holds, of the alpha (greys: the alpha and
// one less, as there are only 256 grey levels).
std::vector<uint32_t> ManyColours(bool grey, uint32_t alpha) {
    std::vector<uint32_t> pixels;
    for (uint32_t i = 0; i < 300; ++i) {
        const uint32_t level = i % 256;
        pixels.push_back(grey ? Rgba(level, level, level, alpha - i / 256)
                              : Rgba(level, i / 256, 7, alpha));
    }
    return pixels;
}

// The compact writer picks the smallest layout that keeps every pixel, and
// the program's decoder gives back exactly the pixels written.
TEST(EncodeCompactPng, ChoosesTheSmallestExactLayoutAndDecodesToTheSamePixels) {
    std::vector<uint32_t> twoTranslucent = MakeTestPicture(16, 16);  // 256 colours
    twoTranslucent[5] = Rgba(1, 2, 3, 0);
    twoTranslucent[9] = Rgba(4, 5, 6, 128);
    std::vector<uint32_t> greys;
    for (uint32_t i = 0; i < 64; ++i) greys.push_back(Rgba(i * 4, i * 4, i * 4));

    struct Case {
        const char* name;
        std::vector<uint32_t> pixels;
        int32_t width;
        int colourType;
        int32_t transparencyLength;  // -1: no tRNS
    } cases[] = {
        {"opaque grey", greys, 8, PNG_COLOR_TYPE_GRAY, -1},
        {"256 opaque colours", MakeTestPicture(16, 16), 16, PNG_COLOR_TYPE_PALETTE, -1},
        {"two translucent of 256", twoTranslucent, 16, PNG_COLOR_TYPE_PALETTE, 2},
        {"one colour", std::vector<uint32_t>(6, Rgba(9, 8, 7, 0)), 3, PNG_COLOR_TYPE_PALETTE, 1},
        {"300 opaque colours", ManyColours(false, 255), 30, PNG_COLOR_TYPE_RGB, -1},
        {"300 translucent greys", ManyColours(true, 200), 30, PNG_COLOR_TYPE_GRAY_ALPHA, -1},
        {"300 translucent colours", ManyColours(false, 200), 30, PNG_COLOR_TYPE_RGB_ALPHA, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t height = int32_t(c.pixels.size()) / c.width;
        const std::vector<uint8_t> png = EncodeCompactPng(c.pixels, c.width, height, "cn1");
        ASSERT_GT(png.size(), 26u);
        EXPECT_EQ(png[24], 8) << "bit depth";
        EXPECT_EQ(png[25], c.colourType);
        EXPECT_EQ(TransparencyLength(png), c.transparencyLength);

        MemoryStream stream(png.data(), int32_t(png.size()));
        BitmapHandle out;
        DecodePng(out, stream, nullptr);
        ASSERT_FALSE(out.IsEmpty());
        const auto* p = static_cast<const uint32_t*>(out.Get()->pixels.data);
        EXPECT_EQ(std::vector<uint32_t>(p, p + c.pixels.size()), c.pixels);
        EXPECT_EQ(out.Get()->frameCount, 1) << "the text is kept";
    }
}

}  // namespace
