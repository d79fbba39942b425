/*
 * Exercises LoadScaledImage, which decodes an image file in timed steps and keeps its decoder,
 * bitmap and row count in an ImageEntry between calls. The tests write encoded pictures under a
 * temporary device root, set a target size and call once or until the rows are done. Answers of 0
 * or more are checked as milliseconds used, with the whole budget for an unreduced image, and -1
 * as failure. Replaceable clocks make the number of rows per call exact. A half-finished entry can
 * go on only while it holds its decoder.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "base/FileStream.h"
#include "base/MemoryStream.h"
#include "graphics/Bitmap.h"
#include "graphics/ImageDecoders.h"
#include "graphics/ImageWriters.h"
#include "graphics/ScaledImage.h"
#include "graphics/ScaledRowReader.h"
#include "platform/clock.h"
#include "support/TempDeviceRoot.h"
#include "tools/ImageFixtureWriters.h"

namespace {

// A manual clock that moves on by 1 ms every time it is read, so that every
// output row of a step takes time.
class TickingClock : public platform::ManualClock {
public:
    // The clock advances before it is read, so two readings in a row differ by 1 ms and a budget
    // of 1 is used up after one row.
    uint32_t TickMs() override {
        Advance(1);
        return ManualClock::TickMs();
    }
};

std::vector<uint32_t> PixelsOf(const Bitmap& b) {
    // The pixels are read as width * height 32-bit values in a row, with no padding between the
    // rows.
    const auto* p = static_cast<const uint32_t*>(b.pixels.data);
    return std::vector<uint32_t>(p, p + size_t(b.width) * size_t(b.height));
}

void Put(const TempDeviceRoot& root, const char* path, const std::vector<uint8_t>& bytes) {
    root.WriteFile(path, std::string(bytes.begin(), bytes.end()));
}

// Calls until complete or failed; the answers of all calls.
std::vector<int> DecodeToTheEnd(const std::string& path, ImageEntry& entry, uint32_t budgetMs) {
    std::vector<int> answers;
    // The bound ends the test if a decode never completes. A negative answer stops the loop and is
    // kept as the last entry; an answer of 0 does not stop it, since a finished step may take no
    // measurable time.
    for (int i = 0; i < 10000; ++i) {
        answers.push_back(LoadScaledImage(path, entry, budgetMs));
        if (answers.back() < 0) break;
        const Bitmap* b = entry.result.Get();
        if (b != nullptr && entry.rowsDone >= b->FrameHeight()) break;
    }
    return answers;
}

class ScaledImage : public ::testing::Test {
protected:
    // The photo and its JPEG are made once and shared by the suite, so tests must leave them
    // unchanged. Each test still gets its own root_.
    static void SetUpTestSuite() {
        photo_ = new std::vector<uint32_t>(MakeTestPicture(2048, 1536));
        photoJpeg_ = new std::vector<uint8_t>(EncodeJpeg(*photo_, 2048, 1536));
    }
    static void TearDownTestSuite() {
        delete photo_;
        delete photoJpeg_;
    }
    static std::vector<uint32_t>* photo_;
    static std::vector<uint8_t>* photoJpeg_;
    TempDeviceRoot root_;
};
std::vector<uint32_t>* ScaledImage::photo_ = nullptr;
std::vector<uint8_t>* ScaledImage::photoJpeg_ = nullptr;

TEST_F(ScaledImage, LargePhotoIsAveragedDownByAPowerOfTwo) {
    // 2048 x 1536 into 320 x 240: fit 320 x 240; 1536 > 480 -> 768 > 480
    // -> 384, so 4 source rows and columns per output pixel, 512 x 384.
    Put(root_, "\\photo.JPG", *photoJpeg_);
    ImageEntry entry;
    entry.targetWidth = 320;
    entry.targetHeight = 240;
    // A budget of 0 sets no limit here: the one call makes all 384 rows and answers 0.
    EXPECT_EQ(LoadScaledImage("\\photo.JPG", entry, 0), 0);
    ASSERT_FALSE(entry.result.IsEmpty());
    const Bitmap& out = *entry.result.Get();
    EXPECT_EQ(out.width, 512);
    EXPECT_EQ(out.height, 384);
    // The reduction is 2 to the power of halvings, so these two must agree: 2^2 = 4.
    EXPECT_EQ(entry.reduction, 4);
    EXPECT_EQ(entry.halvings, 2);
    EXPECT_EQ(entry.rowsDone, 384);
    EXPECT_EQ(entry.sourceWidth, 2048);
    EXPECT_EQ(entry.sourceHeight, 1536);
    // A finished entry no longer holds a decoder.
    EXPECT_EQ(entry.decoder, nullptr);

    // Each output pixel is the mean of its 4 x 4 block of the whole decode,
    // up to the rounding of two halvings.
    BitmapHandle whole;
    // The comparison uses a full decode of the same file and not photo_, so JPEG losses are in
    // both sides and only the averaging is measured.
    LoadBitmapFile(whole, "\\photo.JPG", nullptr);
    ASSERT_FALSE(whole.IsEmpty());
    const std::vector<uint32_t> source = PixelsOf(*whole.Get());
    const std::vector<uint32_t> scaled = PixelsOf(out);
    int worst = 0;
    for (int32_t y = 0; y < 384; ++y) {
        for (int32_t x = 0; x < 512; ++x) {
            for (int shift = 0; shift < 32; shift += 8) {
                int sum = 0;
                for (int dy = 0; dy < 4; ++dy) {
                    for (int dx = 0; dx < 4; ++dx) {
                        // The shift binds tighter than the mask, so this takes one byte of the
                        // pixel before adding it. Sixteen bytes sum to at most 4080.
                        sum += source[size_t(y * 4 + dy) * 2048 + x * 4 + dx] >> shift & 0xFF;
                    }
                }
                const int got = scaled[size_t(y) * 512 + x] >> shift & 0xFF;
                worst = std::max(worst, std::abs(got - sum / 16));
            }
        }
    }
    EXPECT_LE(worst, 2);
}

TEST_F(ScaledImage, ImageThatNeedsNoReductionIsDecodedWholeAtOnce) {
    const std::vector<uint32_t> picture = MakeTestPicture(400, 300);
    Put(root_, "\\p.png", EncodeRgbaPng(picture, 400, 300));
    ImageEntry entry;
    entry.targetWidth = 320;
    entry.targetHeight = 240;
    // 300 rows are not more than twice the target's 240, so nothing is halved. The whole decode
    // answers its full budget, 7, whatever time it took.
    EXPECT_EQ(LoadScaledImage("\\p.png", entry, 7), 7);
    ASSERT_FALSE(entry.result.IsEmpty());
    EXPECT_EQ(entry.result.Get()->width, 400);
    EXPECT_EQ(entry.rowsDone, 300);
    EXPECT_EQ(PixelsOf(*entry.result.Get()), picture);
    EXPECT_EQ(entry.decoder, nullptr);
    // Complete: further calls do nothing.
    EXPECT_EQ(LoadScaledImage("\\p.png", entry, 7), 0);
    EXPECT_EQ(entry.rowsDone, 300);
}

TEST_F(ScaledImage, ShortBudgetFinishesOverRepeatedCallsWithTheSamePicture) {
    // 64 x 48 into 8 x 6: 48 > 12 -> 24 -> 12, so 4 rows per output row,
    // 16 x 12. Every row reads the clock once and the clock moves 1 ms per
    // reading, so with a budget of 1 ms each call makes exactly one row.
    const std::vector<uint32_t> picture = MakeTestPicture(64, 48);
    Put(root_, "\\s.jpg", EncodeJpeg(picture, 64, 48));
    Put(root_, "\\s.png", EncodeRgbaPng(picture, 64, 48));
    Put(root_, "\\s.bmp", EncodeBmp24(picture, 64, 48));
    for (const char* path : {"\\s.jpg", "\\s.png", "\\s.bmp"}) {
        SCOPED_TRACE(path);
        ImageEntry all;
        all.targetWidth = 8;
        all.targetHeight = 6;
        ASSERT_EQ(DecodeToTheEnd(path, all, 0), std::vector<int>{0});
        ASSERT_EQ(all.result.Get()->width, 16);
        ASSERT_EQ(all.result.Get()->height, 12);

        TickingClock clock;
        platform::ScopedClock installed(clock);
        ImageEntry stepped;
        stepped.targetWidth = 8;
        stepped.targetHeight = 6;
        // Twelve output rows at one per call give twelve answers of 1. The decoder kept in the
        // entry has to resume at the right source row, or the picture would differ from the one
        // made in a single call.
        EXPECT_EQ(DecodeToTheEnd(path, stepped, 1), std::vector<int>(12, 1));
        EXPECT_EQ(PixelsOf(*stepped.result.Get()), PixelsOf(*all.result.Get()));
        EXPECT_EQ(stepped.decoder, nullptr);

        // A clock that stands still never exhausts the budget: one call.
        platform::ManualClock still;
        platform::ScopedClock stillInstalled(still);
        ImageEntry once;
        once.targetWidth = 8;
        once.targetHeight = 6;
        EXPECT_EQ(DecodeToTheEnd(path, once, 5), std::vector<int>{0});
        EXPECT_EQ(once.rowsDone, 12);
    }
}

TEST_F(ScaledImage, StepWiseBmpKeepsWhiteOpaqueWhileTheWholeDecodeMakesItTransparent) {
    const std::vector<uint32_t> white(64 * 64, 0xFFFFFFFFu);
    Put(root_, "\\w.bmp", EncodeBmp24(white, 64, 64));
    ImageEntry reduced;
    reduced.targetWidth = 8;
    reduced.targetHeight = 8;
    EXPECT_EQ(LoadScaledImage("\\w.bmp", reduced, 0), 0);
    // 64 > 16 -> 32 > 16 -> 16 gives a 16 x 16 result, and averaging equal white pixels leaves
    // them at 0xFFFFFFFF.
    EXPECT_EQ(PixelsOf(*reduced.result.Get()), std::vector<uint32_t>(16 * 16, 0xFFFFFFFFu));

    ImageEntry whole;
    // A target of 64 needs no reduction, which selects the whole decode; there white comes out as
    // 0.
    whole.targetWidth = 64;
    whole.targetHeight = 64;
    EXPECT_EQ(LoadScaledImage("\\w.bmp", whole, 3), 3);
    EXPECT_EQ(PixelsOf(*whole.result.Get()), std::vector<uint32_t>(64 * 64, 0u));
}

TEST_F(ScaledImage, BottomUpRowsLandUprightWhenReduced) {
    // Top half red, bottom half blue: reduced, the first output row is red.
    std::vector<uint32_t> picture(64 * 64, 0xFFFF0000u);
    // The red half is 32 rows, a multiple of the 4 source rows per output row, so no output row
    // mixes the two colours.
    std::fill(picture.begin(), picture.begin() + 64 * 32, 0xFF0000FFu);
    Put(root_, "\\h.bmp", EncodeBmp24(picture, 64, 64));
    ImageEntry entry;
    entry.targetWidth = 8;
    entry.targetHeight = 8;
    EXPECT_EQ(LoadScaledImage("\\h.bmp", entry, 0), 0);
    const std::vector<uint32_t> out = PixelsOf(*entry.result.Get());
    EXPECT_EQ(out.front(), 0xFF0000FFu);
    EXPECT_EQ(out.back(), 0xFFFF0000u);
}

TEST_F(ScaledImage, UnusableFilesFailOrAnswerZero) {
    const std::vector<uint32_t> picture = MakeTestPicture(64, 64);
    Put(root_, "\\grey.jpg", EncodeJpeg(picture, 64, 64, true));
    // The contents do not match the extension. The answer of -1 below shows that the file is not
    // recognised by its contents.
    Put(root_, "\\bmp.png", EncodeBmp24(picture, 64, 64));
    Put(root_, "\\down.bmp", EncodeBmp24(picture, 64, 64, true));
    std::vector<uint8_t> flat = EncodeBmp24(picture, 64, 64);
    flat[22] = flat[23] = flat[24] = flat[25] = 0;  // height 0
    Put(root_, "\\flat.bmp", flat);
    {
        // The inner scope ends the stream's life before the file is read back below.
        Bitmap b32(64, 64);
        std::copy(picture.begin(), picture.end(), static_cast<uint32_t*>(b32.pixels.data));
        FileStream file("\\b32.bmp", true);
        WriteBmp(b32, file);  // the screenshot writer's 32-bit BMP
    }
    Put(root_, "\\p.gif", EncodeRgbaPng(picture, 64, 64));
    struct Case {
        const char* path;
        int32_t width, height;
        // -1 is for a file whose decoding was tried and failed. 0 is for no attempt: no such file,
        // an extension without a step decoder, or a target size that is not positive. grey.jpg
        // appears with both answers, so the size is checked before the contents.
        int answer;
    } cases[] = {
        {"\\grey.jpg", 8, 8, -1}, {"\\bmp.png", 8, 8, -1},
        {"\\b32.bmp", 8, 8, -1},  {"\\down.bmp", 8, 8, -1},
        {"\\flat.bmp", 8, 8, -1}, {"\\missing.jpg", 8, 8, 0},
        {"\\p.gif", 8, 8, 0},     {"", 8, 8, 0},
        {"\\grey.jpg", 0, 8, 0},  {"\\grey.jpg", 8, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        ImageEntry entry;
        entry.targetWidth = c.width;
        entry.targetHeight = c.height;
        EXPECT_EQ(LoadScaledImage(c.path, entry, 0), c.answer);
        // The second call must not turn a failure into a success: -1 stays -1, and 0 stays 0.
        EXPECT_EQ(LoadScaledImage(c.path, entry, 0), c.answer == 0 ? 0 : -1);
        EXPECT_TRUE(entry.result.IsEmpty());
        EXPECT_EQ(entry.decoder, nullptr);
    }
}

TEST_F(ScaledImage, LibraryErrorInALaterStepAbandonsTheDecoderAndKeepsTheRowsSoFar) {
    // Noise does not compress, so the image data spans many chunks and the
    // cut is met only in a later step.
    std::vector<uint32_t> noise(256 * 256);
    uint32_t seed = 12345;
    // The fixed seed gives the same noise in each run; the unsigned arithmetic wraps on overflow,
    // and byte 3 is forced to 255.
    for (uint32_t& p : noise) p = (seed = seed * 1103515245u + 12345u) | 0xFF000000u;
    const std::vector<uint8_t> png = EncodeRgbaPng(noise, 256, 256);
    Put(root_, "\\cut.png", std::vector<uint8_t>(png.begin(), png.begin() + png.size() / 2));
    TickingClock clock;
    platform::ScopedClock installed(clock);
    ImageEntry entry;
    entry.targetWidth = 16;
    entry.targetHeight = 16;
    const std::vector<int> answers = DecodeToTheEnd("\\cut.png", entry, 1);
    // At least two steps must succeed before the failure, which shows that the cut was met in a
    // later call and not on opening.
    ASSERT_GE(answers.size(), 3u);
    EXPECT_EQ(answers.front(), 1);
    EXPECT_EQ(answers.back(), -1);
    EXPECT_EQ(entry.decoder, nullptr);
    ASSERT_FALSE(entry.result.IsEmpty());
    EXPECT_GT(entry.rowsDone, 0);
    // The result is 32 x 32, from 256 > 32 -> 128 -> 64 -> 32. The rows made before the error stay
    // in it.
    EXPECT_LT(entry.rowsDone, entry.result.Get()->height);
    // Calling again does not start over inside the file.
    const int32_t rows = entry.rowsDone;
    EXPECT_EQ(LoadScaledImage("\\cut.png", entry, 0), -1);
    EXPECT_EQ(entry.rowsDone, rows);
    EXPECT_EQ(entry.decoder, nullptr);
}

TEST_F(ScaledImage, AbandonedDecodeReleasesItsDecoder) {
    Put(root_, "\\photo.jpg", *photoJpeg_);
    TickingClock clock;
    platform::ScopedClock installed(clock);
    ImageEntry entry;
    entry.targetWidth = 320;
    entry.targetHeight = 240;
    EXPECT_EQ(LoadScaledImage("\\photo.jpg", entry, 1), 1);
    EXPECT_EQ(entry.rowsDone, 1);
    // Between steps the entry holds the decoder, so a caller that gives up has to release it.
    ASSERT_NE(entry.decoder, nullptr);
    ReleaseImageDecoder("", entry);  // no path: kept
    EXPECT_NE(entry.decoder, nullptr);
    ReleaseImageDecoder("\\photo.jpg", entry);
    EXPECT_EQ(entry.decoder, nullptr);
    // One row is done but there is no decoder to go on with, so the call fails instead of starting
    // again, and the row count stays at 1.
    EXPECT_EQ(LoadScaledImage("\\photo.jpg", entry, 1), -1);
    EXPECT_EQ(entry.rowsDone, 1);
}

}  // namespace
