#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "graphics/FontEngine.h"
#include "graphics/TextBlock.h"
#include "support/FontFiles.h"
#include "support/TempDeviceRoot.h"

namespace {

constexpr char kVera[] = "Bitstream Vera Sans";
constexpr int32_t kSize = 16;

class TextBlockTest : public ::testing::Test {
protected:
    void SetUp() override {
        LinkHostFile(root_, "\\f\\Vera.ttf", VeraFile("Vera.ttf"));
        ASSERT_EQ(engine_.ScanFonts("\\f\\"), 1);
        engine_.SetPixelSizeMode(true);
        engine_.SelectFont(engine_.GetFont(kVera, kSize, kSize, false));
    }

    int32_t Width(const std::string& text) {
        int32_t w = 0, a = 0;
        engine_.MeasureText(text, w, a);
        return w;
    }

    // The rows of the mask that hold coverage, as first..last ranges.
    static std::vector<std::pair<int, int>> InkedRowRuns(const std::vector<uint8_t>& mask, int w) {
        std::vector<std::pair<int, int>> runs;
        const int h = static_cast<int>(mask.size()) / w;
        for (int r = 0; r < h; ++r) {
            const bool inked = std::any_of(mask.begin() + r * w, mask.begin() + (r + 1) * w,
                                           [](uint8_t c) { return c != 0; });
            if (!inked) continue;
            if (!runs.empty() && runs.back().second == r - 1) {
                runs.back().second = r;
            } else {
                runs.push_back({r, r});
            }
        }
        return runs;
    }

    TempDeviceRoot root_;
    FontEngine engine_{true};
    const FontReference font_{kVera, kSize};
};

TEST_F(TextBlockTest, MeasuresLinesAndWrappedWords) {
    int32_t w = 0, ascent = 0, descent = 0;
    engine_.MeasureText("Wg", w, ascent, &descent);
    const int32_t line = -descent + std::max(ascent, kSize);
    TextLayout lines;
    lines.width = 400;
    TextBlockSize got = MeasureTextBlock(engine_, "", font_, lines);
    EXPECT_EQ(got.width, 3);
    EXPECT_EQ(got.height, kSize);  // nothing above the size, nothing below the baseline

    // Lines: a run of CR and LF is one break, a run at the end an empty line.
    engine_.MeasureText("Wg\r\nWg\n", w, ascent, &descent);
    got = MeasureTextBlock(engine_, "Wg\r\nWg\n", font_, lines);
    EXPECT_EQ(got.width, w + 2);
    EXPECT_EQ(got.height, 3 * line);
    lines.width = 10;  // the whole text is wider than the box
    EXPECT_EQ(MeasureTextBlock(engine_, "Wg Wg", font_, lines).width, 12);

    // Wrap: two words that do not fit side by side make two lines; the
    // first line's trailing space is counted.
    const int32_t word = Width("Wgxyz");
    const int32_t space = Width(" ");
    TextLayout wrap;
    wrap.mode = kTextWordWrap;
    wrap.width = 2 * word;  // one space short of both words
    got = MeasureTextBlock(engine_, "Wgxyz Wgxyz", font_, wrap);
    EXPECT_EQ(got.height, line + kSize);
    EXPECT_EQ(got.width, word + space + 2);
    wrap.width = 2 * word + space;  // now they fit
    got = MeasureTextBlock(engine_, "Wgxyz Wgxyz", font_, wrap);
    EXPECT_EQ(got.height, line);
    EXPECT_EQ(got.width, 2 * word + space + 2);
    // A line break starts a new line whatever room is left.
    got = MeasureTextBlock(engine_, "Wgxyz\nWgxyz", font_, wrap);
    EXPECT_EQ(got.height, line + kSize);
    EXPECT_EQ(got.width, word + 2);
    // So does a line break after a word that wrapped.
    wrap.width = word + space;
    got = MeasureTextBlock(engine_, "Wgxyz Wgxyz\nl", font_, wrap);
    EXPECT_EQ(got.height, line + 2 * kSize);
    EXPECT_EQ(got.width, word + space + 2);
}

TEST_F(TextBlockTest, DrawsLinesWrapsWordsAndCutsLongOnes) {
    const int w = 60, h = 80;
    std::vector<uint8_t> mask(w * h, 7);
    TextLayout layout;
    layout.width = w;
    layout.height = h;
    // Lines go one size apart, from a baseline at the size.
    ASSERT_EQ(DrawTextBlockToMask(engine_, "HH\n\nHH\rHH", font_, layout, mask.data()), 0);
    std::vector<std::pair<int, int>> rows = InkedRowRuns(mask, w);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].second, kSize - 1);
    EXPECT_EQ(rows[1].second, 2 * kSize - 1);
    EXPECT_EQ(rows[2].second, 3 * kSize - 1);

    // Wrapping: "HHHH" does not fit after "HH H", a word wider than the box
    // gets a line of its own, cut at the right edge.
    layout.mode = kTextWordWrap;
    ASSERT_GT(Width("HH H HHHH"), w);
    ASSERT_GT(Width("MMMMMMMM"), w);
    ASSERT_EQ(DrawTextBlockToMask(engine_, "HH H HHHH MMMMMMMM", font_, layout, mask.data()), 0);
    rows = InkedRowRuns(mask, w);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1].second, 2 * kSize - 1);
    EXPECT_EQ(rows[2].second, 3 * kSize - 1);
    // A line break after a wrapped word ends its line too.
    ASSERT_EQ(DrawTextBlockToMask(engine_, "HH H HHHH\nl", font_, layout, mask.data()), 0);
    rows = InkedRowRuns(mask, w);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[2].second, 3 * kSize - 1);
    ASSERT_EQ(DrawTextBlockToMask(engine_, "HH H HHHH MMMMMMMM", font_, layout, mask.data()), 0);
    // The long word reaches the last column; nothing spills to the next row.
    std::vector<uint8_t> alone(w * h, 0);
    engine_.DrawTextToMask("MMMMMMMM", 0, 3 * kSize, alone.data(), w, h);
    for (int r = 2 * kSize; r < 3 * kSize; ++r) {
        for (int c = 0; c < w; ++c) ASSERT_EQ(mask[r * w + c], alone[r * w + c]) << r << "," << c;
    }
    int lastColumn = 0;
    for (int r = 2 * kSize; r < 3 * kSize; ++r)
        lastColumn = std::max<int>(lastColumn, mask[r * w + w - 1]);
    EXPECT_GT(lastColumn, 0);
}

TEST_F(TextBlockTest, AFontThatCannotBeLoadedLeavesAClearedMask) {
    FontEngine empty(true);
    TextLayout layout;
    layout.width = 8;
    layout.height = 4;
    std::vector<uint8_t> mask(32, 9);
    EXPECT_EQ(DrawTextBlockToMask(empty, "text", font_, layout, mask.data()), -1);
    EXPECT_EQ(*std::max_element(mask.begin(), mask.end()), 0);
    EXPECT_EQ(MeasureTextBlock(empty, "text", font_, layout).width, 3);
}

}  // namespace
