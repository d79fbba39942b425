#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/CompositeLabelRenderer.h"
#include "graphics/FontEngine.h"
#include "graphics/Surface.h"
#include "mapdata/PartStyleTable.h"
#include "support/FontFiles.h"
#include "support/TempDeviceRoot.h"

namespace {

constexpr char kFonts[] = "\\fonts\\";
constexpr int32_t kSize = 12;

// Colours as the style file gives them (0x00BBGGRR) and as pixels.
constexpr int32_t kYellow = 0x0000D0F0, kBlack = 0x00000000, kBlue = 0x00A04010,
                  kWhite = 0x00FFFFFF, kGreen = 0x00208020, kRed = 0x002020E0;
constexpr uint32_t Px(int32_t colour) { return static_cast<uint32_t>(colour) | 0xFF000000u; }

PartStyle Style(int32_t kind, int32_t box, int32_t border, int32_t font, int32_t cut = 0) {
    PartStyle s;
    s.SetFont("Bitstream Vera Sans");
    s.kind = kind;
    s.boxColour = box;
    s.boxBorderColour = border;
    s.fontColour = font;
    s.cutFirstChars = cut;
    return s;
}

// A column range [x0, x1] of boxes as found along a row: runs of pixels that
// are not 0.
struct Span {
    int32_t x0, x1;
    bool operator==(const Span&) const = default;
};

// The Vera faces in a device folder, an engine in pixel sizes and part
// styles: 1 yellow on black (plates of motorways), 2 blue with white text,
// 3 a diamond kind in green, 4 with kind 0 (falls back to style 0, red),
// 5 yellow cutting the first character; group 1 code 1 is white on blue.
class CompositeLabelRendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        LinkHostFile(root_, std::string(kFonts) + "Vera.ttf", VeraFile("Vera.ttf"));
        ASSERT_EQ(fonts_.ScanFonts(kFonts), 1);
        fonts_.SetPixelSizeMode(true);
        table_.Add(0, Style(PartStyle::kRectangle, kRed, kBlack, kWhite));
        table_.Add(1, Style(PartStyle::kRectangle, kYellow, kBlack, kBlack));
        table_.Add(2, Style(PartStyle::kRectangle, kBlue, kWhite, kWhite));
        table_.Add(3, Style(PartStyle::kDiamond, kGreen, kBlack, kWhite));
        table_.Add(4, Style(PartStyle::kNone, kBlue, kBlue, kBlue));
        table_.Add(5, Style(PartStyle::kRectangle, kYellow, kBlack, kBlack, 1));
        table_.Add(101, Style(PartStyle::kRectangle, kBlue, kWhite, kWhite));
    }

    // The pixels of the label drawn at x into a cleared w x h surface; the
    // answer of Draw in `end`.
    std::vector<uint32_t> Render(const std::string& text, int32_t x, int32_t w, int32_t h,
                                 int32_t& end, int32_t group = 0) {
        Surface surface(w, h);
        std::fill(surface.Pixels(), surface.Pixels() + w * h, 0u);
        CompositeLabelRenderer renderer(fonts_);
        EXPECT_TRUE(renderer.SetTarget(surface));
        end = renderer.Draw(x, text, group, kSize, table_);
        return std::vector<uint32_t>(surface.Pixels(), surface.Pixels() + w * h);
    }

    int32_t TextWidth(const std::string& text, int32_t* ascent = nullptr) {
        fonts_.SelectFont(fonts_.GetFont("Bitstream Vera Sans", kSize, kSize, false));
        int32_t w = 0, a = 0;
        fonts_.MeasureText(text, w, a);
        if (ascent) *ascent = a;
        return w;
    }

    static std::vector<Span> Runs(const std::vector<uint32_t>& px, int32_t w, int32_t row) {
        std::vector<Span> runs;
        for (int32_t x = 0; x < w; ++x) {
            if (px[row * w + x] == 0) continue;
            if (!runs.empty() && runs.back().x1 == x - 1) {
                runs.back().x1 = x;
            } else {
                runs.push_back({x, x});
            }
        }
        return runs;
    }

    TempDeviceRoot root_;
    FontEngine fonts_{true};
    PartStyleTable table_;
};

TEST_F(CompositeLabelRendererTest, OneBoxHasTheMeasuredSizeItsColoursAndTheTextInside) {
    constexpr int32_t w = 60, h = 24, x = 5;
    int32_t ascent = 0;
    const int32_t textWidth = TextWidth("A4", &ascent);
    ASSERT_GT(textWidth, 8);
    ASSERT_GT(ascent, 6);
    int32_t end = 0;
    const std::vector<uint32_t> px = Render("~1_A4", x, w, h, end);

    const int32_t left = x + 2, right = left + textWidth + 4;
    const int32_t top = (h - ascent - 4) / 2, bottom = top + ascent + 4;
    EXPECT_EQ(end, left + textWidth + 5 + 2);
    int32_t textPixels = 0;
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t c = 0; c < w; ++c) {
            SCOPED_TRACE(testing::Message() << "pixel " << c << "," << y);
            const uint32_t p = px[y * w + c];
            const bool inside = c >= left && c <= right && y >= top && y <= bottom;
            const bool edge = inside && (c == left || c == right || y == top || y == bottom);
            if (!inside) {
                ASSERT_EQ(p, 0u);
            } else if (edge) {
                ASSERT_EQ(p, Px(kBlack));
            } else if (c < left + 2 || c > right - 2 || y < top + 2 || y > bottom - 2) {
                // The one-pixel margin inside the border holds no glyph.
                ASSERT_EQ(p, Px(kYellow));
            } else if (p != Px(kYellow)) {
                ++textPixels;
                // Black text over yellow: darker in every channel.
                ASSERT_LE(p & 0xFF, 0xF0u);
            }
        }
    }
    EXPECT_GT(textPixels, 20);
}

TEST_F(CompositeLabelRendererTest, AnswersAndBoxesOfLabels) {
    constexpr int32_t w = 200, h = 20, x = 10;
    const int32_t a4 = TextWidth("A4"), e40 = TextWidth("E40"), b1 = TextWidth("B1"),
                  x9 = TextWidth("X9");
    struct Case {
        const char* name;
        std::string text;
        int32_t end;
        std::vector<Span> boxes;  // along the middle row
    };
    const int32_t b0 = x + 2;  // first box's left edge
    const std::vector<Case> cases = {
        {"not composite", "A4", x, {}},
        {"empty", "", x, {}},
        {"composite without parts", "~", x + 4, {}},
        {"first part without code", "~A4*2_E40", x + 4, {}},
        {"one part", "~1_A4", b0 + a4 + 5 + 2, {{b0, b0 + a4 + 4}}},
        {"two parts one pixel apart",
         "~1_A4*2_E40",
         b0 + a4 + 5 + e40 + 5 + 2,
         {{b0, b0 + a4 + 4 + 1 + e40 + 4}}},
        {"a part without code ends the parts",
         "~1_A4*E40*3_B1",
         b0 + a4 + 5 + 2,
         {{b0, b0 + a4 + 4}}},
        {"four parts give three boxes",
         "~1_A4*2_E40*3_B1*1_X9",
         b0 + a4 + 5 + e40 + 5 + b1 + 5 + 2,
         {{b0, b0 + a4 + 5 + e40 + 5 + b1 + 4}}},
        {"trailing star", "~1_A4*", b0 + a4 + 5 + 2, {{b0, b0 + a4 + 4}}},
        {"unknown code draws style 0", "~77_X9", b0 + x9 + 5 + 2, {{b0, b0 + x9 + 4}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t end = -1;
        const std::vector<uint32_t> px = Render(c.text, x, w, h, end);
        EXPECT_EQ(end, c.end);
        EXPECT_EQ(Runs(px, w, h / 2), c.boxes);
    }
}

// Each part's box in its own style: the pixel just inside each box's left
// border is the style's fill. Kind 0 takes style 0; a diamond kind is still
// drawn as a box; the group selects group x 100 + code.
TEST_F(CompositeLabelRendererTest, PartsTakeTheirStylesByGroupAndCode) {
    constexpr int32_t w = 200, h = 20, x = 0;
    struct Case {
        const char* name;
        std::string text;
        int32_t group;
        std::vector<uint32_t> fills;
    };
    const std::vector<Case> cases = {
        {"codes 1 2 3", "~1_A*2_B*3_C", 0, {Px(kYellow), Px(kBlue), Px(kGreen)}},
        {"kind 0 falls back to style 0", "~4_A*1_B", 0, {Px(kRed), Px(kYellow)}},
        {"group 1", "~1_A*2_B", 1, {Px(kBlue), Px(kRed)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t end = 0;
        const std::vector<uint32_t> px = Render(c.text, x, w, h, end, c.group);
        int32_t left = x + 2;
        const std::string names = "ABC";
        for (size_t i = 0; i < c.fills.size(); ++i) {
            EXPECT_EQ(px[(h / 2 - 4) * w + left + 1], c.fills[i]) << "part " << i;
            EXPECT_EQ(px[(h / 2) * w + left + 1], c.fills[i]) << "part " << i;
            left += TextWidth(names.substr(i, 1)) + 5;
        }
        EXPECT_EQ(end, left + 2);
    }
}

TEST_F(CompositeLabelRendererTest, CutFirstCharsDrawsTheShortenedName) {
    constexpr int32_t w = 80, h = 20;
    int32_t cutEnd = 0, plainEnd = 0;
    const std::vector<uint32_t> cut = Render("~5_A4", 3, w, h, cutEnd);
    const std::vector<uint32_t> plain = Render("~1_4", 3, w, h, plainEnd);
    EXPECT_EQ(cutEnd, plainEnd);
    EXPECT_EQ(cut, plain);
    EXPECT_LT(cutEnd, 3 + 2 + TextWidth("A4") + 5 + 2);
}

// A row running past the right edge, or a surface lower than the text: what
// lies inside the surface is what a larger surface shows there, and the
// answer does not change.
TEST_F(CompositeLabelRendererTest, BoxesCutByTheSurfaceEdge) {
    const std::string label = "~1_A4*2_E40*3_B1";
    int32_t wideEnd = 0;
    const std::vector<uint32_t> wide = Render(label, 4, 120, 20, wideEnd);
    for (int32_t narrow : {10, 25, 40}) {
        SCOPED_TRACE(narrow);
        int32_t end = 0;
        const std::vector<uint32_t> px = Render(label, 4, narrow, 20, end);
        EXPECT_EQ(end, wideEnd);
        for (int32_t y = 0; y < 20; ++y) {
            for (int32_t c = 0; c < narrow; ++c) {
                ASSERT_EQ(px[y * narrow + c], wide[y * 120 + c]) << c << "," << y;
            }
        }
    }
    // 6 rows: the boxes start above the surface and end below it.
    int32_t lowEnd = 0;
    const std::vector<uint32_t> low = Render(label, 4, 120, 6, lowEnd);
    EXPECT_EQ(lowEnd, wideEnd);
    EXPECT_EQ(low[3 * 120 + 7], Px(kYellow));
    EXPECT_EQ(low[3 * 120 + 6], Px(kBlack));  // the left border crosses every row
    // Far outside the surface, left or right: nothing drawn, same advance.
    for (int32_t far : {-100000, 100000}) {
        int32_t end = 0;
        const std::vector<uint32_t> px = Render(label, far, 40, 20, end);
        EXPECT_EQ(end, far + wideEnd - 4);
        EXPECT_EQ(px, std::vector<uint32_t>(40 * 20, 0u));
    }
}

TEST_F(CompositeLabelRendererTest, NoFontAnswersZeroAndNoTargetDrawsNothing) {
    FontEngine empty(true);
    CompositeLabelRenderer withoutFonts(empty);
    Surface surface(40, 20);
    std::fill(surface.Pixels(), surface.Pixels() + 40 * 20, 0u);
    withoutFonts.SetTarget(surface);
    EXPECT_EQ(withoutFonts.Draw(5, "~1_A4", 0, kSize, table_), 0);
    EXPECT_EQ(withoutFonts.Draw(5, "A4", 0, kSize, table_), 5);

    CompositeLabelRenderer unattached(fonts_);
    int32_t end = 0;
    Render("~1_A4*2_E40", 5, 100, 20, end);
    EXPECT_EQ(unattached.Draw(5, "~1_A4*2_E40", 0, kSize, table_), end);
}

}  // namespace
