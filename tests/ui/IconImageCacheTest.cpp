// The numbered icons over three small folders of PNGs written by the PNG
// writer: which file a number finds, sizes on small and large screens,
// decoding once, failures retried, and bitmaps that keep their pixels.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/AllocatorForSize.h"
#include "graphics/Bitmap.h"
#include "graphics/Surface.h"
#include "support/TempDeviceRoot.h"
#include "tools/ImageFixtureWriters.h"
#include "ui/IconImageCache.h"

namespace {

// Pixels are packed with alpha in the top byte and red in the lowest, so 0xFF0000FF is opaque red.
constexpr uint32_t kIconImageCacheRed = 0xFF0000FFu;
constexpr uint32_t kIconImageCacheBlue = 0xFFFF0000u;
constexpr uint32_t kIconImageCacheGreen = 0xFF00FF00u;

// Returns the encoded file as a string because that is the form the fixture writes to disk. One
// plain colour per file lets a test tell from a single pixel which file was loaded.
std::string Png(uint32_t colour, int32_t size = 4) {
    const auto bytes =
        EncodeRgbaPng(std::vector<uint32_t>(size_t(size * size), colour), size, size);
    return std::string(bytes.begin(), bytes.end());
}

// Columns alternately black and white: halving must average them to grey.
std::string StripedPng(int32_t size) {
    std::vector<uint32_t> pixels(size_t(size * size));
    // The index runs across rows, so its parity marks a column only when the size is even. An odd
    // size would give a checkerboard instead.
    for (int32_t i = 0; i < size * size; ++i) pixels[size_t(i)] = i % 2 ? 0xFFFFFFFFu : 0xFF000000u;
    const auto bytes = EncodeRgbaPng(pixels, size, size);
    return std::string(bytes.begin(), bytes.end());
}

// The fixture writes one file for each lookup rule, and writes them before a cache is created.
class IconImageCacheTest : public ::testing::Test {
protected:
    IconImageCacheTest() {
        root.WriteFile("\\icons\\poi\\cafe_5.png", Png(kIconImageCacheRed));
        root.WriteFile("\\icons\\textures\\bar_5.png", Png(kIconImageCacheBlue));  // "poi" wins
        root.WriteFile("\\icons\\poi\\a_7.png", Png(kIconImageCacheGreen));        // first in name order
        root.WriteFile("\\icons\\poi\\b_7.png", Png(kIconImageCacheBlue));
        root.WriteFile("\\icons\\rn\\road_-5.png", Png(kIconImageCacheGreen));
        // The space before the digits is part of the case: it must still be read as 12.
        root.WriteFile("\\icons\\rn\\exit_ 12.png", Png(kIconImageCacheGreen));
        root.WriteFile("\\icons\\textures\\shop.png", Png(kIconImageCacheRed));  // no number
        root.WriteFile("\\icons\\textures\\lake_9x.png", Png(kIconImageCacheRed));
        root.WriteFile("\\icons\\textures\\big_48.png", StripedPng(48));
        // The name is valid and the content is not, so the number is found by FindPath but fails
        // when it is decoded.
        root.WriteFile("\\icons\\poi\\broken_8.png", "not a picture");
        root.WriteFile("\\icons\\poi\\notes_6.txt", "6");
    }

    // A new cache for each call, so its decode count starts at 0. The folders are passed in order
    // of priority, which is why the red file for 5 hides the blue one.
    std::unique_ptr<IconImageCache> Cache(bool largeScreen) {
        return std::make_unique<IconImageCache>("\\icons\\poi", "\\icons\\textures", "\\icons\\rn",
                                                largeScreen);
    }

    TempDeviceRoot root;
};

TEST_F(IconImageCacheTest, NumbersFindTheFirstFolderAndTheFirstFile) {
    auto cache = Cache(true);
    const struct {
        int32_t number;
        const char* path;
    } cases[] = {
        {5, "\\icons\\poi\\cafe_5.png"},
        {7, "\\icons\\poi\\a_7.png"},
        {-5, "\\icons\\rn\\road_-5.png"},
        {12, "\\icons\\rn\\exit_ 12.png"},
        {48, "\\icons\\textures\\big_48.png"},
        {8, "\\icons\\poi\\broken_8.png"},
        {6, ""},  // not a PNG
        {9, ""},  // "9x" is no number
        {0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        // Starts with text so that a number without a file must be seen to clear the path, not
        // merely to leave it alone.
        std::string path = "stale";
        cache->FindPath(path, c.number);
        EXPECT_EQ(path, c.path);
    }
    EXPECT_EQ(cache->DecodeCount(), 0);  // listing opens no file
    ASSERT_NE(cache->Load(5), nullptr);
    // Red proves the file came from the first folder, and green on the next line proves that a_7
    // was taken before b_7.
    EXPECT_EQ(cache->Load(5)->Pixels()[0], kIconImageCacheRed);
    EXPECT_EQ(cache->Load(7)->Pixels()[0], kIconImageCacheGreen);
}

// In "a_1.b_2.png" the last underscore and the last dot enclose 2. In "a.b_3" the last dot comes
// before the underscore, so nothing is enclosed and the name is refused, as it is with no dot, no
// digits or trailing letters.
TEST_F(IconImageCacheTest, FileNamesGiveTheirNumberBetweenTheLastUnderscoreAndTheLastDot) {
    const struct {
        const char* name;
        bool ok;
        int32_t number;
    } cases[] = {
        {"cafe_123.png", true, 123}, {"sign_-5.png", true, -5}, {"a_b_7.png", true, 7},
        {"a_1.b_2.png", true, 2},    {"x_ 4.png", true, 4},     {"shop.png", false, 0},
        {"a_.png", false, 0},        {"a_1x.png", false, 0},    {"a.b_3", false, 0},
        {"a_3", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t number = 0;
        EXPECT_EQ(IconFileNumber(c.name, number), c.ok);
        // The number is compared only on success; nothing is required of it when the name is
        // refused.
        if (c.ok) {
            EXPECT_EQ(number, c.number);
        }
    }
}

TEST_F(IconImageCacheTest, PicturesAreHalvedOnASmallScreenAndDecodedOnce) {
    const struct {
        const char* name;
        bool large;
        int32_t size;
    } cases[] = {{"large screen", true, 48}, {"small screen", false, 24}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto cache = Cache(c.large);
        const Surface* icon = cache->Load(48);
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(icon->width, c.size);
        EXPECT_EQ(icon->height, c.size);
        const uint32_t first = icon->Pixels()[0];
        if (c.large) {
            // Column 0 is black, so an unscaled picture starts with a pure black pixel.
            EXPECT_EQ(first, 0xFF000000u);
        } else {
            // Each halved pixel mixes equal parts of 0 and 255, which is 127.5; the tolerance
            // accepts rounding to 127 or to 128.
            EXPECT_NEAR(double(first & 0xFF), 127.5, 0.5);  // black and white averaged
        }
        // The same pointer must come back from both calls, and the count of 1 covers all three
        // requests.
        EXPECT_EQ(cache->Load(48), icon);
        EXPECT_EQ(cache->IconFor(48), icon);
        EXPECT_EQ(cache->DecodeCount(), 1);
    }
}

TEST_F(IconImageCacheTest, AFileThatDoesNotDecodeIsTriedAgainAtEveryRequest) {
    auto cache = Cache(true);
    BitmapHandle bitmap;
    EXPECT_EQ(cache->Load(8), nullptr);
    cache->GetBitmap(bitmap, 8);
    EXPECT_TRUE(bitmap.IsEmpty());
    EXPECT_EQ(cache->Load(8), nullptr);
    // Two calls of Load and one of GetBitmap make three attempts, since a failure is not
    // remembered. Number 404 has no file at all, so asking for it adds no attempt.
    EXPECT_EQ(cache->DecodeCount(), 3);
    cache->GetBitmap(bitmap, 404);
    EXPECT_TRUE(bitmap.IsEmpty());
    EXPECT_EQ(cache->DecodeCount(), 3);
}

TEST_F(IconImageCacheTest, BitmapsShareThePixelsAndKeepThemAfterTheCacheIsGone) {
    auto cache = Cache(true);
    BitmapHandle one;
    BitmapHandle two;
    cache->GetBitmap(one, 48);
    cache->GetBitmap(two, 48);
    ASSERT_FALSE(one.IsEmpty());
    ASSERT_FALSE(two.IsEmpty());
    EXPECT_TRUE(one.IsOwned());
    // Each handle owns a Bitmap object of its own, but both objects point at the one pixel block
    // that the cached surface uses.
    EXPECT_NE(one.Get(), two.Get());
    const uint32_t* pixels = cache->Load(48)->Pixels();
    EXPECT_EQ(one.Get()->Pixels(), pixels);
    EXPECT_EQ(two.Get()->Pixels(), pixels);
    EXPECT_EQ(two.Get()->width, 48);
    EXPECT_EQ(two.Get()->height, 48);

    // Giving up one sharer must neither free the block nor make the cache decode the file again.
    one.Release();
    EXPECT_EQ(cache->Load(48)->Pixels(), pixels);
    EXPECT_EQ(cache->DecodeCount(), 1);

    // The first handle is already released, so from here on the second one alone keeps the pixels
    // alive.
    cache.reset();
    // Blocks of the same size taken and overwritten now would land on the
    // pixels had they been freed with the cache.
    const size_t bytes = 48 * 48 * 4;
    Allocator* allocator = AllocatorForSize(bytes);
    std::vector<void*> probes;
    // The four blocks are held together until the check is done, so each is a different piece of
    // memory.
    for (int i = 0; i < 4; ++i) {
        void* p = allocator->Allocate(bytes);
        ASSERT_NE(p, nullptr);
        // The fill value is neither of the two stripe colours, so a single overwritten pixel would
        // show in the comparison.
        std::fill_n(static_cast<uint32_t*>(p), 48 * 48, 0xDEADBEEFu);
        probes.push_back(p);
    }
    for (int32_t i = 0; i < 48 * 48; ++i) {
        // Every pixel is compared with the stripe pattern that was written, and the first mismatch
        // ends the test instead of reporting up to 2304 of them.
        ASSERT_EQ(two.Get()->Pixels()[i], i % 2 ? 0xFFFFFFFFu : 0xFF000000u) << i;
    }
    for (void* p : probes) allocator->Free(p);
}

}  // namespace
