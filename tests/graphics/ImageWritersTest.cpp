/*
 * Checks the bytes that the PNG and BMP writers and SaveScreenshot produce. The writers send their
 * output to a ByteSink held in memory; BMP bytes are compared with a hand-made file, and PNG bytes
 * are read back by ReadPng, which uses libpng directly and so does not depend on the project's own
 * decoder. ChunkTypes looks at the raw chunk order, which the decoded result does not show.
 * Screenshots go through real files under a TempDeviceRoot.
 */
#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/Stream.h"
#include "graphics/Bitmap.h"
#include "graphics/ImageWriters.h"
#include "support/Pixels.h"
#include "support/TempDeviceRoot.h"

namespace {

// Collects what is written.
class ByteSink : public Stream {
public:
    ByteSink() : Stream(true) {}
    int32_t Read(void*, int32_t) override { return 0; }
    // Accepts everything and reports the full count, so a writer never sees a short write.
    int32_t Write(const void* buffer, int32_t count) override {
        ++writes;
        const auto* p = static_cast<const uint8_t*>(buffer);
        bytes.insert(bytes.end(), p, p + count);
        return count;
    }
    int Close() override { return 1; }
    int Seek(int32_t, int) override { return 0; }
    int32_t Tell() override { return static_cast<int32_t>(bytes.size()); }
    bool IsOpen() override { return true; }
    int ReadLine(char*, int32_t, bool) override { return 0; }

    std::vector<uint8_t> bytes;
    int writes = 0;
};

// The top byte is widened to unsigned before its shift, since a value of 128 or more shifted by 24
// does not fit in an int. The caller must make sure that four bytes are there.
uint32_t Be32(const std::vector<uint8_t>& b, size_t at) {
    return (uint32_t{b[at]} << 24) | (b[at + 1] << 16) | (b[at + 2] << 8) | b[at + 3];
}

// Owns copies of the strings, because libpng's text array goes away with the info structure at the
// end of ReadPng.
struct PngText {
    std::string key, text;
    int compression;
};

// Decodes with libpng directly: RGBA pixels (alpha added as 255 by libpng for
// an RGB image) and the text chunks in file order.
struct Decoded {
    bool ok = false;
    png_uint_32 width = 0, height = 0;
    int colourType = -1;
    std::vector<uint32_t> pixels;
    std::vector<PngText> texts;
};

// Any libpng error ends in a default Decoded with ok false, so callers assert ok before they look
// at the pixels or texts.
Decoded ReadPng(const std::vector<uint8_t>& file) {
    struct Source {
        const std::vector<uint8_t>* bytes;
        size_t at;
    } source{&file, 0};
    Decoded d;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by jumping back here, so this has to stand before the first call that
    // reads the file.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return Decoded{};
    }
    // libpng takes a plain function pointer, so the lambda captures nothing and gets its position
    // through the io pointer. png_error does not return, which keeps the copy below within the
    // file.
    png_set_read_fn(png, &source, [](png_structp p, png_bytep out, png_size_t n) {
        auto* s = static_cast<Source*>(png_get_io_ptr(p));
        if (s->at + n > s->bytes->size()) png_error(p, "short");
        std::memcpy(out, s->bytes->data() + s->at, n);
        s->at += n;
    });
    png_read_info(png, info);
    d.width = png_get_image_width(png, info);
    d.height = png_get_image_height(png, info);
    d.colourType = png_get_color_type(png, info);
    // Has to be set before the rows are read: it widens RGB rows to four bytes per pixel, the size
    // of the elements of d.pixels. One pass over the rows is enough because the files read here
    // are not interlaced.
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    d.pixels.resize(d.width * d.height);
    for (png_uint_32 y = 0; y < d.height; ++y) {
        png_read_row(png, reinterpret_cast<png_bytep>(d.pixels.data() + y * d.width), nullptr);
    }
    // Reads on to the end chunk, so texts placed after the image data are collected too.
    png_read_end(png, info);
    png_textp texts = nullptr;
    const int n = png_get_text(png, info, &texts, nullptr);
    for (int i = 0; i < n; ++i) {
        d.texts.push_back({texts[i].key, texts[i].text, texts[i].compression});
    }
    png_destroy_read_struct(&png, &info, nullptr);
    d.ok = true;
    return d;
}

// The chunk types of a PNG file in order.
std::vector<std::string> ChunkTypes(const std::vector<uint8_t>& file) {
    std::vector<std::string> types;
    // Starts behind the 8-byte signature. A chunk takes 12 bytes for length, type and checksum
    // plus its data, so the header chunk with 13 bytes of data leads from 8 to 33.
    for (size_t at = 8; at + 8 <= file.size();) {
        const uint32_t length = Be32(file, at);
        types.emplace_back(reinterpret_cast<const char*>(file.data() + at + 4), 4);
        at += 12 + length;
    }
    return types;
}

}  // namespace

TEST(ImageWritersTest, TwoByTwoBmp) {
    // The high digit of each byte numbers the pixel and the low one the channel, so 0x23 is the
    // blue of the second pixel and any swap is visible in the output. Rows of two 32-bit pixels
    // take 8 bytes and need no padding.
    Bitmap b(2, 2, 0, kBitmapOrdinary);
    b.Pixels()[0] = Rgba(0x11, 0x12, 0x13, 0x14);  // top left
    b.Pixels()[1] = Rgba(0x21, 0x22, 0x23, 0x24);
    b.Pixels()[2] = Rgba(0x31, 0x32, 0x33, 0x34);  // bottom left
    b.Pixels()[3] = Rgba(0x41, 0x42, 0x43, 0x44);
    ByteSink sink;
    WriteBmp(b, sink);
    const std::vector<uint8_t> want = {
        'B',  'M',  70,   0,    0,    0,    0,    0,    0, 0, 54, 0, 0, 0,  // file header
        40,   0,    0,    0,    2,    0,    0,    0,    2, 0, 0,  0, 1, 0,
        32,   0,                                      // size, width, height, planes, bits
        0,    0,    0,    0,    16,   0,    0,    0,  // no compression, 16 bytes of pixels
        0,    0,    0,    0,    0,    0,    0,    0,    0, 0, 0,  0, 0, 0,
        0,    0,                                         // resolutions, colours
        0x33, 0x32, 0x31, 0x34, 0x43, 0x42, 0x41, 0x44,  // bottom row first, blue green red alpha
        0x13, 0x12, 0x11, 0x14, 0x23, 0x22, 0x21, 0x24,
    };
    EXPECT_EQ(sink.bytes, want);
}

TEST(ImageWritersTest, PngReadsBackWithTheSamePixels) {
    const int w = 5, h = 3;
    Bitmap b(w, h, 0, kBitmapOrdinary);
    for (int i = 0; i < w * h; ++i) b.Pixels()[i] = Rgba(i * 17, 255 - i * 9, i * i, i * 13);
    ByteSink sink;
    WritePng(b, sink, "Monaco, zoom 5");

    const Decoded d = ReadPng(sink.bytes);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.width, png_uint_32(w));
    EXPECT_EQ(d.height, png_uint_32(h));
    EXPECT_EQ(d.colourType, PNG_COLOR_TYPE_RGB);
    for (int i = 0; i < w * h; ++i) {
        // The file is RGB, so the varying source alphas are lost and ReadPng supplies 255 in their
        // place.
        EXPECT_EQ(d.pixels[i], (b.Pixels()[i] & 0x00FFFFFF) | 0xFF000000) << i;
    }
}

// An empty description is still written, but as an uncompressed chunk; any other one here is
// compressed. The smallest valid order is the header, three texts, one data chunk and the end,
// hence at least 6 types before indexing.
TEST(ImageWritersTest, PngTextChunks) {
    struct Case {
        std::string description;
        const char* descriptionChunk;
        int compression;
    };
    const Case cases[] = {
        {"Monaco, zoom 5", "zTXt", PNG_TEXT_COMPRESSION_zTXt},
        {"", "tEXt", PNG_TEXT_COMPRESSION_NONE},
    };
    for (const Case& c : cases) {
        Bitmap b(1, 1, 0, kBitmapOrdinary);
        b.Pixels()[0] = 0;
        ByteSink sink;
        WritePng(b, sink, c.description);
        const std::vector<std::string> types = ChunkTypes(sink.bytes);
        ASSERT_GE(types.size(), 6u);
        EXPECT_EQ(types[0], "IHDR");
        EXPECT_EQ(types[1], "tEXt");
        EXPECT_EQ(types[2], "tEXt");
        EXPECT_EQ(types[3], c.descriptionChunk);
        EXPECT_EQ(types.back(), "IEND");

        const Decoded d = ReadPng(sink.bytes);
        ASSERT_TRUE(d.ok);
        ASSERT_EQ(d.texts.size(), 3u);
        EXPECT_EQ(d.texts[0].key, "Title");
        EXPECT_EQ(d.texts[0].text, "Trovika screen");
        EXPECT_EQ(d.texts[1].key, "Author");
        EXPECT_EQ(d.texts[1].text, "Velmor");
        EXPECT_EQ(d.texts[2].key, "Description");
        EXPECT_EQ(d.texts[2].text, c.description);
        EXPECT_EQ(d.texts[2].compression, c.compression);
    }
}

TEST(ImageWritersTest, BitmapsWithoutWholePixelsWriteNothing) {
    Bitmap empty(0, 4, 0, kBitmapOrdinary);
    Bitmap framed(2, 4, 2, kBitmapOrdinary);
    framed.currentFrame = 1;  // the full height from here would run past the block
    // Both writers use one sink, so it stays empty only if neither of them writes even a header.
    for (const Bitmap* b : {&empty, &framed}) {
        ByteSink sink;
        WritePng(*b, sink, "x");
        WriteBmp(*b, sink);
        EXPECT_TRUE(sink.bytes.empty());
    }
}

TEST(ImageWritersTest, SaveScreenshotPicksTheFormatFromThePath) {
    TempDeviceRoot root;
    Bitmap b(2, 2, 0, kBitmapOrdinary);
    for (int i = 0; i < 4; ++i) b.Pixels()[i] = Rgba(i, i, i, 255);
    struct Case {
        const char* path;
        const char* starts;  // empty: an empty file remains
    };
    const Case cases[] = {
        {"\\shot.png", "\x89PNG"}, {"\\shot.bmp", "BM"},
        {"\\shot.png.bmp", "BM"},                       // ".bmp" anywhere wins
        {"\\shot.bmp.png", "BM"},  {"\\shot.PNG", ""},  // case-sensitive
        {"\\shot.jpg", ""},
    };
    for (const Case& c : cases) {
        // The old content tells an emptied file from one never opened: with an unknown extension
        // the file must end up empty, not still hold "stale".
        root.WriteFile(c.path, "stale");
        SaveScreenshot(b, c.path, "d");
        const std::string file = root.ReadFile(c.path);
        const std::string starts = c.starts;
        EXPECT_EQ(file.substr(0, starts.size()), starts) << c.path;
        if (starts.empty()) {
            EXPECT_TRUE(file.empty()) << c.path;
        } else if (starts == "BM") {
            // 54 bytes of headers and 2 * 2 pixels of 4 bytes make 70, so the old content left
            // nothing behind the picture.
            EXPECT_EQ(file.size(), 70u) << c.path;
        }
    }
    std::vector<uint8_t> png;
    const std::string written = root.ReadFile("\\shot.png");
    png.assign(written.begin(), written.end());
    const Decoded d = ReadPng(png);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.pixels[3], Rgba(3, 3, 3, 255));
}
