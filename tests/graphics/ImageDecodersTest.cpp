/*
 * Feeds PNG, BMP and JPEG bytes to the decoders and checks the pixels, sizes and frame counts that
 * come out, or that the handle stays empty when the input is cut, altered, unsupported or of
 * another size than expected. Most inputs are built in memory by the fixture encoders, passed
 * through DecodeMemory and read back with PixelsOf. PNG and BMP results are compared exactly,
 * while JPEG results are compared with their source by a mean difference because the format loses
 * detail. The tests of loading by path write their files under a TempDeviceRoot, which has to
 * exist before the first write and until the last load.
 */
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/ByteOrder.h"
#include "base/MemoryStream.h"
#include "graphics/ImageDecoders.h"
#include "support/Pixels.h"
#include "support/TempDeviceRoot.h"
#include "tools/ImageFixtureWriters.h"

namespace {

// Copies the pixels out, so the result outlives the handle. An empty handle gives an empty vector,
// which makes a comparison with a real picture fail instead of reading through null. The copy
// takes width * height values in one run and so relies on rows that follow each other without
// padding.
std::vector<uint32_t> PixelsOf(const BitmapHandle& handle) {
    const Bitmap* b = handle.Get();
    if (b == nullptr) return {};
    const auto* p = static_cast<const uint32_t*>(b->pixels.data);
    return std::vector<uint32_t>(p, p + size_t(b->width) * size_t(b->height));
}

// The three decoders share one signature, so a test can pass any of them here. The stream is gone
// when the handle is returned, and the bytes are often a temporary, so the tests also rely on the
// bitmap keeping its own pixels. A null expected size means that any size is accepted.
BitmapHandle DecodeMemory(void (*decode)(BitmapHandle&, Stream&, const ImageSize*),
                          const std::vector<uint8_t>& bytes, const ImageSize* expected = nullptr) {
    MemoryStream stream(bytes.data(), static_cast<int32_t>(bytes.size()));
    BitmapHandle out;
    decode(out, stream, expected);
    return out;
}

// The mean difference of the channels of two pictures of one size.
double MeanChannelDifference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    // 255 is the largest mean two pictures can have, so a wrong size or an empty result fails any
    // tolerance, and the division below never sees zero pixels.
    if (a.size() != b.size() || a.empty()) return 255;
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        for (int shift = 0; shift < 32; shift += 8) {
            // The shift binds tighter than the mask, so this takes one byte at a time. The casts
            // to int matter: 10 - 20 in unsigned arithmetic would wrap to a huge number instead of
            // giving -10.
            sum += std::abs(int(a[i] >> shift & 0xFF) - int(b[i] >> shift & 0xFF));
        }
    }
    // Four channels count per pixel, alpha included. One pixel whose red is off by 8 and whose
    // other channels agree gives 8 / 4 = 2.
    return sum / double(a.size() * 4);
}

// The alphas cover opaque, half and fully transparent. The last pixel keeps a colour under alpha
// 0, so an exact comparison also shows that decoding neither clears nor premultiplies hidden
// colours.
const std::vector<uint32_t> kFour = {Rgba(255, 0, 0), Rgba(0, 255, 0), Rgba(0, 0, 255, 128),
                                     Rgba(10, 20, 30, 0)};

// Each PngImage describes raw samples as they lie in the file, and the table below pairs the
// encoded file with the pixels worked out by hand. Fields left unset keep the defaults of
// PngImage; the RGB image and the 8-bit ones depend on them.
TEST(PngDecoder, EveryLayoutArrivesAsEightBitRgba) {
    PngImage palette;  // 2 x 2, 8-bit indices, entry 1 half and entry 2 fully transparent
    palette.width = 2;
    palette.height = 2;
    palette.colourType = PNG_COLOR_TYPE_PALETTE;
    palette.palette = {255, 0, 0, 0, 255, 0, 0, 0, 255};
    palette.transparency = {255, 128, 0};
    palette.samples = {0, 1, 2, 0};

    PngImage grey16;  // big-endian samples: only the high byte survives
    grey16.width = 2;
    grey16.height = 1;
    grey16.colourType = PNG_COLOR_TYPE_GRAY;
    grey16.bitDepth = 16;
    grey16.samples = {0x12, 0x34, 0xFE, 0xFF};

    PngImage grey1;  // 1-bit grey: 0 black, 1 white
    grey1.width = 3;
    grey1.height = 1;
    grey1.colourType = PNG_COLOR_TYPE_GRAY;
    grey1.bitDepth = 1;
    // Pixels fill a byte from the high bit down: 1, 0, 1 gives white, black, white. The five low
    // bits only pad the row to a whole byte.
    grey1.samples = {0b10100000};

    PngImage greyAlpha;
    greyAlpha.width = 1;
    greyAlpha.height = 1;
    greyAlpha.colourType = PNG_COLOR_TYPE_GRAY_ALPHA;
    greyAlpha.samples = {77, 9};

    PngImage rgbInterlaced;  // 9 x 9 covers every pass of the interlacing
    rgbInterlaced.width = 9;
    rgbInterlaced.height = 9;
    rgbInterlaced.interlaced = true;
    std::vector<uint32_t> rgbExpected;
    // Red equals the pixel index, so all 81 pixels differ and one put in the wrong place by an
    // interlacing pass shows up. Nothing wraps: the largest green is 80 * 3 = 240.
    for (int i = 0; i < 81; ++i) {
        rgbInterlaced.samples.insert(rgbInterlaced.samples.end(),
                                     {uint8_t(i), uint8_t(i * 3), uint8_t(255 - i)});
        rgbExpected.push_back(Rgba(i, (i * 3) & 0xFF, 255 - i));
    }

    // No tRNS, and index 3 past the three entries: opaque black, as libpng
    // expands it. Interlaced, so the bytes arrive pass by pass.
    PngImage paletteOpaque;
    paletteOpaque.width = 3;
    paletteOpaque.height = 3;
    paletteOpaque.colourType = PNG_COLOR_TYPE_PALETTE;
    paletteOpaque.interlaced = true;
    paletteOpaque.palette = {10, 20, 30, 40, 50, 60, 70, 80, 90};
    paletteOpaque.samples = {0, 1, 2, 2, 1, 0, 3, 0, 1};

    PngImage palette4;  // 4-bit indices, tRNS shorter than the palette
    palette4.width = 3;
    palette4.height = 1;
    palette4.colourType = PNG_COLOR_TYPE_PALETTE;
    palette4.bitDepth = 4;
    palette4.palette = {1, 2, 3, 4, 5, 6};
    // Covers entry 0 alone, which gets alpha 7. Entry 1 has no alpha of its own and is expected to
    // stay opaque.
    palette4.transparency = {7};
    palette4.samples = {0x01, 0x00};  // indices 0, 1, 0 from the high nibble down

    PngImage grey8;  // 8-bit grey, 0x40 the transparent value
    grey8.width = 3;
    grey8.height = 1;
    grey8.colourType = PNG_COLOR_TYPE_GRAY;
    grey8.samples = {0x00, 0x40, 0xFF};
    // Same samples as grey8, so the two cases may differ only in the alpha of the middle pixel:
    // 0x40 matches the transparent value and becomes Rgba(64, 64, 64, 0).
    PngImage grey8Key = grey8;
    grey8Key.transparency = {0x00, 0x40};  // tRNS of a grey image: one 16-bit value

    PngImage rgba16;
    rgba16.width = 1;
    rgba16.height = 1;
    rgba16.colourType = PNG_COLOR_TYPE_RGB_ALPHA;
    rgba16.bitDepth = 16;
    // Four samples of two bytes, high byte first. Keeping the high bytes gives 0xAB, 0x12, 0x56
    // and alpha 0x9A.
    rgba16.samples = {0xAB, 0xCD, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC};

    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        int32_t width, height;
        std::vector<uint32_t> pixels;
    } cases[] = {
        {"rgba", EncodeRgbaPng(kFour, 2, 2), 2, 2, kFour},
        {"palette with tRNS",
         EncodePng(palette),
         2,
         2,
         {Rgba(255, 0, 0), Rgba(0, 255, 0, 128), Rgba(0, 0, 255, 0), Rgba(255, 0, 0)}},
        {"interlaced palette without tRNS",
         EncodePng(paletteOpaque),
         3,
         3,
         {Rgba(10, 20, 30), Rgba(40, 50, 60), Rgba(70, 80, 90), Rgba(70, 80, 90), Rgba(40, 50, 60),
          Rgba(10, 20, 30), Rgba(0, 0, 0), Rgba(10, 20, 30), Rgba(40, 50, 60)}},
        {"4-bit palette, short tRNS",
         EncodePng(palette4),
         3,
         1,
         {Rgba(1, 2, 3, 7), Rgba(4, 5, 6), Rgba(1, 2, 3, 7)}},
        {"8-bit grey",
         EncodePng(grey8),
         3,
         1,
         {Rgba(0, 0, 0), Rgba(64, 64, 64), Rgba(255, 255, 255)}},
        {"8-bit grey with tRNS",
         EncodePng(grey8Key),
         3,
         1,
         {Rgba(0, 0, 0), Rgba(64, 64, 64, 0), Rgba(255, 255, 255)}},
        {"16-bit rgba", EncodePng(rgba16), 1, 1, {Rgba(0xAB, 0x12, 0x56, 0x9A)}},
        {"16-bit grey", EncodePng(grey16), 2, 1, {Rgba(0x12, 0x12, 0x12), Rgba(0xFE, 0xFE, 0xFE)}},
        {"1-bit grey",
         EncodePng(grey1),
         3,
         1,
         {Rgba(255, 255, 255), Rgba(0, 0, 0), Rgba(255, 255, 255)}},
        {"grey with alpha", EncodePng(greyAlpha), 1, 1, {Rgba(77, 77, 77, 9)}},
        {"interlaced rgb", EncodePng(rgbInterlaced), 9, 9, rgbExpected},
    };
    for (const Case& c : cases) {
        // Adds the case name to failure messages, which would otherwise show the same line for
        // every layout. The assertion after it leaves the whole test on an empty handle, because
        // the checks that follow dereference Get().
        SCOPED_TRACE(c.name);
        BitmapHandle out = DecodeMemory(DecodePng, c.file);
        ASSERT_FALSE(out.IsEmpty());
        EXPECT_TRUE(out.IsOwned());
        EXPECT_EQ(out.Get()->width, c.width);
        EXPECT_EQ(out.Get()->height, c.height);
        EXPECT_EQ(out.Get()->kind, kBitmapOrdinary);
        EXPECT_EQ(PixelsOf(out), c.pixels);
    }
}

// The picture has 8 rows, so 8 is the largest count accepted and 9 the first one refused. An
// unusable text is no decoding error: the count becomes 0 and the picture must still arrive
// unchanged.
TEST(PngDecoder, FrameCountComesFromTheFirstTextAndNeverExceedsTheRows) {
    const std::vector<uint32_t> picture = MakeTestPicture(2, 8);
    // The text goes into the file through the last argument of EncodeRgbaPng. The longest number,
    // 99999999999, is beyond 32 bits and has to end as 0 just like 9 does.
    struct Case {
        const char* text;
        int32_t frames;
    } cases[] = {
        {"", 0},            // no text chunk
        {"cn4", 4},         //
        {"anim cn: 8", 8},  // the first digit after "cn", as many frames as rows
        {"cn", 0},          // no digit after it
        {"cnx", 0},         //
        {"4 frames", 0},    // no "cn"
        {"cn9", 0},         // more frames than rows
        {"cn99999999999", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        BitmapHandle out = DecodeMemory(DecodePng, EncodeRgbaPng(picture, 2, 8, c.text));
        ASSERT_FALSE(out.IsEmpty());
        EXPECT_EQ(out.Get()->frameCount, c.frames);
        EXPECT_EQ(PixelsOf(out), picture);
    }
}

TEST(PngDecoder, DamagedOrUnexpectedImagesGiveAnEmptyHandle) {
    const std::vector<uint8_t> good = EncodeRgbaPng(MakeTestPicture(16, 16), 16, 16);
    ASSERT_FALSE(DecodeMemory(DecodePng, good).IsEmpty());

    // Every truncation, from the signature to the end chunk's checksum, of
    // the RGBA file and of the same pixels as a palette (256 colours).
    const std::vector<uint8_t> indexed = EncodeCompactPng(MakeTestPicture(16, 16), 16, 16);
    // Byte 25 is the colour type in the header chunk: 8 signature bytes, 4 of length, 4 of type, 4
    // of width, 4 of height and 1 of bit depth come before it. Without this check the second file
    // might not exercise the palette path at all.
    ASSERT_EQ(indexed[25], PNG_COLOR_TYPE_PALETTE);
    for (const std::vector<uint8_t>* file : {&good, &indexed}) {
        // The whole file has to decode first; otherwise the refusals below could come from a bad
        // fixture and not from the cut.
        ASSERT_EQ(PixelsOf(DecodeMemory(DecodePng, *file)), MakeTestPicture(16, 16));
        // Runs from an empty file to one byte short of the whole, so even a file whose pixels are
        // complete is refused when its end chunk is damaged.
        for (size_t length = 0; length < file->size(); ++length) {
            const std::vector<uint8_t> cut(file->begin(), file->begin() + length);
            EXPECT_TRUE(DecodeMemory(DecodePng, cut).IsEmpty()) << "cut to " << length;
        }
    }
    std::vector<uint8_t> signature = good;
    signature[1] = 'Q';
    EXPECT_TRUE(DecodeMemory(DecodePng, signature).IsEmpty());
    std::vector<uint8_t> data = good;
    // The end chunk takes the last 12 bytes and the checksum before it 4, so the byte 20 from the
    // end is the fourth from last of the image data.
    data[data.size() - 20] ^= 0x55;  // inside the image data: its checksum fails
    EXPECT_TRUE(DecodeMemory(DecodePng, data).IsEmpty());

    // A text chunk after the header that claims almost 2 GB in a file of a
    // few hundred bytes: refused without allocating what it claims.
    std::vector<uint8_t> claim(good.begin(), good.begin() + 33);
    // Goes in after byte 33, which is the 8-byte signature plus the 25-byte header chunk. The
    // length 0x7F000000 is 2130706432, still within the 31 bits PNG allows, so the length field
    // alone is no reason for refusal. The data begins with the keyword "a", its terminating zero
    // and compression method 0.
    const uint8_t header[] = {0x7F, 0, 0, 0, 'z', 'T', 'X', 't', 'a', 0, 0, 'x'};
    claim.insert(claim.end(), std::begin(header), std::end(header));
    claim.insert(claim.end(), good.begin() + 33, good.end());
    EXPECT_TRUE(DecodeMemory(DecodePng, claim).IsEmpty());

    // The second size has the right width and is one row short, so a check of the width alone
    // would let it through.
    const ImageSize same{16, 16}, swapped{16, 15};
    EXPECT_FALSE(DecodeMemory(DecodePng, good, &same).IsEmpty());
    EXPECT_TRUE(DecodeMemory(DecodePng, good, &swapped).IsEmpty());

    MemoryStream closed(nullptr, 0);
    BitmapHandle out;
    DecodePng(out, closed, nullptr);
    EXPECT_TRUE(out.IsEmpty());
}

// PNG data can sit in the middle of a stream, here after five other bytes. Both entry points must
// read from the current position; going back to position 0 would meet "model" where the signature
// belongs.
TEST(PngDecoder, ImageInsideALargerStreamDecodesFromItsOwnStart) {
    std::vector<uint8_t> bytes = {'m', 'o', 'd', 'e', 'l'};
    const std::vector<uint8_t> png = EncodeRgbaPng(kFour, 2, 2);
    bytes.insert(bytes.end(), png.begin(), png.end());
    MemoryStream stream(bytes.data(), static_cast<int32_t>(bytes.size()));
    ASSERT_EQ(stream.Seek(5, 0), 1);
    BitmapHandle out;
    DecodePng(out, stream, nullptr);
    EXPECT_EQ(PixelsOf(out), kFour);

    // The first decode has moved the stream, so it must be put back on the signature before the
    // second one.
    ASSERT_EQ(stream.Seek(5, 0), 1);
    uint32_t* pixels = nullptr;
    int32_t width = 0, height = 0, depth = 0;
    ASSERT_EQ(DecodePngPixels(stream, pixels, width, height, depth), 1);
    EXPECT_EQ(std::vector<uint32_t>(pixels, pixels + 4), kFour);
    // DecodePngPixels hands over a plain array that no handle owns, so the caller has to release
    // it with delete[].
    delete[] pixels;
}

// The depth describes the file and not the result: it is 16 here, although the pixels handed back
// have 8 bits per channel.
TEST(PngDecoder, PixelArrayReportsTheFileBitDepthAndLeavesOutputsAloneOnFailure) {
    PngImage grey16;
    grey16.width = 1;
    grey16.height = 2;
    grey16.colourType = PNG_COLOR_TYPE_GRAY;
    grey16.bitDepth = 16;
    // The second sample, 0x00FF, tells cutting from rounding: its high byte is 0, while scaling
    // 255 / 65535 to 8 bits and rounding would give 1.
    grey16.samples = {0xAB, 0x01, 0x00, 0xFF};
    const std::vector<uint8_t> file = EncodePng(grey16);
    MemoryStream stream(file.data(), static_cast<int32_t>(file.size()));
    uint32_t* pixels = nullptr;
    int32_t width = 0, height = 0, depth = 0;
    ASSERT_EQ(DecodePngPixels(stream, pixels, width, height, depth), 1);
    EXPECT_EQ(width, 1);
    EXPECT_EQ(height, 2);
    EXPECT_EQ(depth, 16);
    EXPECT_EQ(std::vector<uint32_t>(pixels, pixels + 2),
              (std::vector<uint32_t>{Rgba(0xAB, 0xAB, 0xAB), Rgba(0, 0, 0)}));
    delete[] pixels;

    const std::vector<uint8_t> cut(file.begin(), file.end() - 13);  // no end chunk
    MemoryStream cutStream(cut.data(), static_cast<int32_t>(cut.size()));
    // The address of width only serves as a recognisable non-null value. It is compared and never
    // read through or deleted; a null pointer could not be told from one the decoder had reset.
    uint32_t* untouched = reinterpret_cast<uint32_t*>(&width);
    width = height = depth = -7;
    EXPECT_EQ(DecodePngPixels(cutStream, untouched, width, height, depth), 0);
    EXPECT_EQ(untouched, reinterpret_cast<uint32_t*>(&width));
    EXPECT_EQ(width, -7);
    EXPECT_EQ(depth, -7);
}

// A 3 x 2 bottom-up BMP worked out by hand: each 9-byte row is padded with 3
// zero bytes to 12; the first stored row is the bottom one.
// clang-format off
const std::vector<uint8_t> kBmp3x2 = {
    'B', 'M', 78, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,   // file size 54 + 24, data at 54
    40, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0, // width 3, height 2, 1 plane, 24 bits
    0, 0, 0, 0, 24, 0, 0, 0,                          // no compression, 24 bytes of pixels
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,   // resolution, palette counts
    0xFF, 0xFF, 0xFF, 0, 0, 0, 0x30, 0x20, 0x10, 0, 0, 0,  // bottom: white, black, (16,32,48)
    0, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0, 0, 0, 0,           // top: red, green, blue
};
// clang-format on
const std::vector<uint32_t> kBmp3x2Pixels = {Rgba(255, 0, 0), Rgba(0, 255, 0), Rgba(0, 0, 255), 0,
                                             Rgba(0, 0, 0),   Rgba(16, 32, 48)};

// Three things are tied together here: the rows come out top first, pure white turns into 0 while
// black stays opaque, and EncodeBmp24 reproduces the hand-made bytes. The last point lets the
// other tests use that encoder without checking its layout again.
TEST(BmpDecoder, HandMadeFileDecodesUprightWithWhiteTransparentAndTheWriterMatchesIt) {
    BitmapHandle out = DecodeMemory(DecodeBmp, kBmp3x2);
    ASSERT_FALSE(out.IsEmpty());
    EXPECT_EQ(out.Get()->width, 3);
    EXPECT_EQ(out.Get()->height, 2);
    EXPECT_EQ(out.Get()->frameCount, 1);
    EXPECT_EQ(PixelsOf(out), kBmp3x2Pixels);

    // Differs from kBmp3x2Pixels only in the fourth pixel, which is opaque white here because the
    // transparency is made by the decoder and is not stored in the 24-bit file.
    const std::vector<uint32_t> source = {Rgba(255, 0, 0),     Rgba(0, 255, 0), Rgba(0, 0, 255),
                                          Rgba(255, 255, 255), Rgba(0, 0, 0),   Rgba(16, 32, 48)};
    EXPECT_EQ(EncodeBmp24(source, 3, 2), kBmp3x2);

    // The same rows stored top-down under a negative height.
    const std::vector<uint8_t> topDown = EncodeBmp24(source, 3, 2, true);
    // The height lies at byte 22: the 14-byte file header, 4 bytes of header size and 4 of width
    // come first.
    EXPECT_EQ(static_cast<int32_t>(ReadLe32(topDown.data() + 22)), -2);
    BitmapHandle upright = DecodeMemory(DecodeBmp, topDown);
    EXPECT_EQ(PixelsOf(upright), kBmp3x2Pixels);
    EXPECT_EQ(upright.Get()->height, 2);

    const ImageSize right{3, 2}, wrong{2, 3};
    EXPECT_FALSE(DecodeMemory(DecodeBmp, kBmp3x2, &right).IsEmpty());
    EXPECT_TRUE(DecodeMemory(DecodeBmp, kBmp3x2, &wrong).IsEmpty());
    // The expected height is compared with the height as stored.
    EXPECT_TRUE(DecodeMemory(DecodeBmp, topDown, &right).IsEmpty());
}

// The stored last row needs only its 9 colour bytes, so 12 + 9 = 21 bytes of pixel data are
// enough. One byte less is the "pixel data cut" case of the next test.
TEST(BmpDecoder, LastRowWithoutItsPaddingStillDecodes) {
    const std::vector<uint8_t> file(kBmp3x2.begin(), kBmp3x2.end() - 3);
    EXPECT_EQ(PixelsOf(DecodeMemory(DecodeBmp, file)), kBmp3x2Pixels);
}

TEST(BmpDecoder, DamagedOrUnsupportedHeadersGiveAnEmptyHandle) {
    // Works on a copy, so the cases do not affect each other. The offsets used below are 10 for
    // the start of the pixel data, 18 for the width, 22 for the height and 30 for the compression.
    const auto patched = [](size_t at, uint32_t value) {
        std::vector<uint8_t> file = kBmp3x2;
        StoreLe32(file.data() + at, value);
        return file;
    };
    // The bits per pixel at offset 28 take two bytes; a four-byte store there would run into the
    // compression field at 30.
    const auto patched16 = [](size_t at, uint16_t value) {
        std::vector<uint8_t> file = kBmp3x2;
        StoreLe16(file.data() + at, value);
        return file;
    };
    // Each case changes the valid file in one respect, so the refusal can be traced to it.
    // INT32_MIN is there because a negative height is turned positive for the row count, and its
    // negation does not fit in 32 bits.
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
    } cases[] = {
        {"header cut short", std::vector<uint8_t>(kBmp3x2.begin(), kBmp3x2.begin() + 53)},
        {"file header only", std::vector<uint8_t>(kBmp3x2.begin(), kBmp3x2.begin() + 14)},
        {"width 0", patched(18, 0)},
        {"negative width", patched(18, uint32_t(-3))},
        {"height 0", patched(22, 0)},
        {"height INT32_MIN", patched(22, uint32_t(INT32_MIN))},
        {"size overflows 32 bits",
         [&] {
             // 65536 * 65536 is 2^32, which becomes 0 in 32-bit arithmetic, so a size check done
             // in 32 bits would take this for an image without pixels.
             std::vector<uint8_t> f = patched(18, 65536);
             StoreLe32(f.data() + 22, 65536);
             return f;
         }()},
        {"sides of 2^31 - 1",
         [&] {
             // The product of the sides, about 4.6e18, still fits in a signed 64-bit number, but
             // three bytes per pixel bring it to about 1.4e19, which does not.
             std::vector<uint8_t> f = patched(18, INT32_MAX);
             StoreLe32(f.data() + 22, INT32_MAX);
             return f;
         }()},
        {"more rows than the file holds", patched(22, 3)},
        {"huge image in a small file",
         [&] {
             // Nothing overflows here: 20000 rows of 60000 bytes are 1.2e9 bytes, below 2^31. Only
             // a comparison with the bytes really present can refuse it.
             std::vector<uint8_t> f = patched(18, 20000);
             StoreLe32(f.data() + 22, 20000);
             return f;
         }()},
        {"pixel data offset past the end", patched(10, 1000)},
        {"pixel data offset above 2^31", patched(10, 0x80000000u)},
        {"32 bits per pixel", patched16(28, 32)},
        {"8 bits per pixel", patched16(28, 8)},
        {"RLE compression", patched(30, 1)},
        {"bit fields", patched(30, 3)},
        {"pixel data cut", std::vector<uint8_t>(kBmp3x2.begin(), kBmp3x2.end() - 4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(DecodeMemory(DecodeBmp, c.file).IsEmpty());
    }
    // The signature is not looked at.
    std::vector<uint8_t> unsigned_ = kBmp3x2;
    unsigned_[0] = 'X';
    EXPECT_FALSE(DecodeMemory(DecodeBmp, unsigned_).IsEmpty());
}

TEST(JpegDecoder, ColourImageDecodesCloseToItsSource) {
    const std::vector<uint32_t> picture = MakeTestPicture(40, 24);
    BitmapHandle out = DecodeMemory(DecodeJpeg, EncodeJpeg(picture, 40, 24, false, 100));
    ASSERT_FALSE(out.IsEmpty());
    EXPECT_EQ(out.Get()->width, 40);
    EXPECT_EQ(out.Get()->height, 24);
    EXPECT_EQ(out.Get()->frameCount, 1);
    // Close on average (chroma subsampling blurs the sharp edges), which
    // also rules out red and blue swapped.
    EXPECT_LE(MeanChannelDifference(PixelsOf(out), picture), 4.0);
    // JPEG stores no alpha, so the decoder has to fill the top byte with 255 itself.
    for (uint32_t p : PixelsOf(out)) ASSERT_EQ(p >> 24, 0xFFu);
}

// Draws the line between the two kinds of incomplete JPEG: once the header is whole, missing image
// data still gives a full-sized bitmap, but a cut within the first 100 bytes gives none.
TEST(JpegDecoder, TruncatedDataIsCompletedButGreyEmptyAndHeaderlessDataAreRefused) {
    const std::vector<uint8_t> file = EncodeJpeg(MakeTestPicture(128, 128), 128, 128);
    const std::vector<uint8_t> cut(file.begin(), file.begin() + file.size() * 6 / 10);
    BitmapHandle partial = DecodeMemory(DecodeJpeg, cut);
    ASSERT_FALSE(partial.IsEmpty());
    EXPECT_EQ(partial.Get()->width, 128);
    EXPECT_EQ(partial.Get()->height, 128);
    // The rows whose data came are there; the rest differ.
    const std::vector<uint32_t> partialPixels = PixelsOf(partial);
    const std::vector<uint32_t> wholePixels = PixelsOf(DecodeMemory(DecodeJpeg, file));
    // Only the first 16 of 128 rows are compared, well inside what 60% of the data covers, so the
    // exact row where the data ends does not matter. The inequality after it proves that the cut
    // did reach the picture.
    EXPECT_TRUE(
        std::equal(partialPixels.begin(), partialPixels.begin() + 128 * 16, wholePixels.begin()));
    EXPECT_NE(partialPixels, wholePixels);

    const ImageSize right{128, 128}, wrong{128, 127};
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        const ImageSize* expected;
    } refused[] = {
        {"greyscale", EncodeJpeg(MakeTestPicture(8, 8), 8, 8, true), nullptr},
        {"empty", {}, nullptr},
        {"cut inside the header", std::vector<uint8_t>(file.begin(), file.begin() + 100), nullptr},
        {"not a JPEG", EncodeBmp24(MakeTestPicture(8, 8), 8, 8), nullptr},
        {"other size expected", file, &wrong},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(DecodeMemory(DecodeJpeg, c.file, c.expected).IsEmpty());
    }
    EXPECT_FALSE(DecodeMemory(DecodeJpeg, file, &right).IsEmpty());
}

TEST(JpegDecoder, ProgressiveImagesDecodeButOversizedOnesAreRefusedBeforeDecompressing) {
    const std::vector<uint32_t> picture = MakeTestPicture(32, 16);
    // The last argument asks for a progressive file, which is what makes the marker FF C2 searched
    // for below appear.
    std::vector<uint8_t> file = EncodeJpeg(picture, 32, 16, false, 100, true);
    BitmapHandle out = DecodeMemory(DecodeJpeg, file);
    ASSERT_FALSE(out.IsEmpty());
    EXPECT_LE(MeanChannelDifference(PixelsOf(out), picture), 4.0);

    // 60000 x 60000 in the frame header: a progressive image is kept whole
    // in the library while it decodes (21 GB here), so it must be refused by
    // its header, not by the bitmap allocation that would come afterwards.
    const uint8_t sof2[] = {0xFF, 0xC2};
    auto at = std::search(file.begin(), file.end(), std::begin(sof2), std::end(sof2));
    ASSERT_NE(at, file.end());
    const size_t sof = size_t(at - file.begin());
    // After the marker come two bytes of length and one of precision, so the height starts at
    // offset 5 and the width at 7, two bytes each. The image data stays that of a 32 x 16 picture.
    for (size_t i : {sof + 5, sof + 7}) {
        file[i] = 0xEA;  // 60000 = 0xEA60, big-endian
        file[i + 1] = 0x60;
    }
    EXPECT_TRUE(DecodeMemory(DecodeJpeg, file).IsEmpty());
}

// The last extension decides, whatever its case: "f.png.jpg" holds a JPEG and decodes, while
// ".jpeg" and a missing extension select no decoder. The content is not used as a fallback, so PNG
// data named ".jpg" is refused.
TEST(LoadBitmapFile, ExtensionChoosesTheDecoderInLowerCase) {
    TempDeviceRoot root;
    const std::vector<uint32_t> picture = MakeTestPicture(8, 4);
    const auto put = [&](const char* path, const std::vector<uint8_t>& bytes) {
        // Building the string from iterators keeps the zero bytes that image files contain; a
        // conversion from a C string would stop at the first.
        root.WriteFile(path, std::string(bytes.begin(), bytes.end()));
    };
    const std::vector<uint8_t> jpeg = EncodeJpeg(picture, 8, 4);
    put("\\a.png", EncodeRgbaPng(picture, 8, 4));
    put("\\b.BMP", EncodeBmp24(picture, 8, 4));
    put("\\c.JPG", jpeg);
    put("\\d.jpeg", jpeg);
    put("\\e", jpeg);
    put("\\f.png.jpg", jpeg);
    put("\\g.jpg", EncodeRgbaPng(picture, 8, 4));  // content that does not match the name
    struct Case {
        const char* path;
        bool decodes;
    } cases[] = {
        {"\\a.png", true}, {"\\b.BMP", true},     {"\\c.JPG", true},  {"\\d.jpeg", false},
        {"\\e", false},    {"\\f.png.jpg", true}, {"\\g.jpg", false}, {"\\missing.png", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        BitmapHandle out;
        LoadBitmapFile(out, c.path, nullptr);
        ASSERT_EQ(!out.IsEmpty(), c.decodes);
        if (c.decodes) {
            EXPECT_EQ(out.Get()->width, 8);
        }
    }
}

TEST(LoadBitmapFile, ScreenSizedBackgroundOfTheOtherOrientationIsRefused) {
    TempDeviceRoot root;
    const std::vector<uint8_t> png = EncodeRgbaPng(MakeTestPicture(480, 272), 480, 272);
    root.WriteFile("\\backgroundH.png", std::string(png.begin(), png.end()));
    // Both sizes have the same number of pixels, so the refusal must come from comparing the sides
    // one by one. The second load, into the same handle, shows that the file itself is good.
    const ImageSize portrait{272, 480}, landscape{480, 272};
    BitmapHandle out;
    LoadBitmapFile(out, "\\backgroundH.png", &portrait);
    EXPECT_TRUE(out.IsEmpty());
    LoadBitmapFile(out, "\\backgroundH.png", &landscape);
    EXPECT_FALSE(out.IsEmpty());
}

// The BMP case works only if the second decoder sees the bytes from their start and not from where
// the PNG check stopped. The garbage is 9 bytes long, enough to fill the 8-byte PNG signature, so
// it fails by content and not by length.
TEST(LoadBitmapFromMemory, PngFirstThenBmpButNeverJpeg) {
    const std::vector<uint32_t> picture = MakeTestPicture(5, 3);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool decodes;
    } cases[] = {
        {"png", EncodeRgbaPng(picture, 5, 3), true},
        {"bmp after the png check fails", EncodeBmp24(picture, 5, 3), true},
        {"jpeg", EncodeJpeg(picture, 5, 3), false},
        {"garbage", {1, 2, 3, 4, 5, 6, 7, 8, 9}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BitmapHandle out;
        LoadBitmapFromMemory(out, c.bytes.data(), static_cast<int32_t>(c.bytes.size()));
        ASSERT_EQ(!out.IsEmpty(), c.decodes);
        if (c.decodes) {
            // Holds for the BMP only while the test picture is opaque and free of pure white,
            // since the BMP decoder turns white into 0.
            EXPECT_EQ(PixelsOf(out), picture);
        }
    }
    BitmapHandle out;
    LoadBitmapFromMemory(out, nullptr, 0);
    EXPECT_TRUE(out.IsEmpty());
}

}  // namespace
