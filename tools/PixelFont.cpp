#include "tools/PixelFont.h"

#include <array>

namespace {

// Five rows of `width` bits, the left pixel in the high bit. Most glyphs
// are three pixels wide; M and W take five and N four, so that their
// strokes do not close up into an H at the small screen's size.
struct Glyph {
    char c;
    std::array<uint8_t, 5> rows;
    int32_t width = 3;
};

constexpr Glyph kGlyphs[] = {
    {'0', {7, 5, 5, 5, 7}}, {'1', {2, 6, 2, 2, 7}}, {'2', {7, 1, 7, 4, 7}}, {'3', {7, 1, 7, 1, 7}},
    {'4', {5, 5, 7, 1, 1}}, {'5', {7, 4, 7, 1, 7}}, {'6', {7, 4, 7, 5, 7}}, {'7', {7, 1, 1, 2, 2}},
    {'8', {7, 5, 7, 5, 7}}, {'9', {7, 5, 7, 1, 7}}, {'A', {2, 5, 7, 5, 5}}, {'B', {6, 5, 6, 5, 6}},
    {'C', {3, 4, 4, 4, 3}}, {'D', {6, 5, 5, 5, 6}}, {'E', {7, 4, 6, 4, 7}}, {'F', {7, 4, 6, 4, 4}},
    {'G', {3, 4, 5, 5, 3}}, {'H', {5, 5, 7, 5, 5}}, {'I', {7, 2, 2, 2, 7}}, {'J', {1, 1, 1, 5, 2}},
    {'K', {5, 6, 4, 6, 5}}, {'L', {4, 4, 4, 4, 7}}, {'M', {17, 27, 21, 17, 17}, 5}, {'N', {9, 13, 11, 9, 9}, 4},
    {'O', {2, 5, 5, 5, 2}}, {'P', {6, 5, 6, 4, 4}}, {'Q', {2, 5, 5, 6, 3}}, {'R', {6, 5, 6, 5, 5}},
    {'S', {3, 4, 2, 1, 6}}, {'T', {7, 2, 2, 2, 2}}, {'U', {5, 5, 5, 5, 7}}, {'V', {5, 5, 5, 5, 2}},
    {'W', {17, 17, 21, 21, 10}, 5}, {'X', {5, 5, 2, 5, 5}}, {'Y', {5, 5, 2, 2, 2}}, {'Z', {7, 1, 2, 4, 7}},
    {'_', {0, 0, 0, 0, 7}}, {'-', {0, 0, 7, 0, 0}}, {'.', {0, 0, 0, 0, 2}}, {'/', {1, 1, 2, 4, 4}},
    {'?', {6, 1, 2, 0, 2}}, {'+', {0, 2, 7, 2, 0}}, {'!', {2, 2, 2, 0, 2}},
};

// The narrow face's own forms: M, W and N three wide.
constexpr Glyph kNarrowGlyphs[] = {
    {'M', {5, 7, 7, 5, 5}}, {'W', {5, 5, 7, 7, 5}}, {'N', {6, 5, 5, 5, 5}},
};

const Glyph* FindGlyph(char c, bool narrow) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (narrow) {
        for (const Glyph& glyph : kNarrowGlyphs) {
            if (glyph.c == c) return &glyph;
        }
    }
    for (const Glyph& glyph : kGlyphs) {
        if (glyph.c == c) return &glyph;
    }
    return nullptr;
}

}  // namespace

namespace {

// The pixels a character advances: its glyph's width and a pixel apart.
int32_t Advance(char c, bool narrow) {
    const Glyph* glyph = FindGlyph(c, narrow);
    return (glyph != nullptr ? glyph->width : 3) + 1;
}

}  // namespace

int32_t PixelTextWidth(std::string_view text, int32_t scale, bool narrow) {
    if (text.empty()) return 0;
    int32_t width = -1;
    for (char c : text) width += Advance(c, narrow);
    return width * scale;
}

void DrawPixelText(std::vector<uint32_t>& pixels, int32_t width, int32_t height, int32_t x,
                   int32_t y, std::string_view text, int32_t scale, uint32_t colour) {
    DrawPixelText(pixels, width, height, x, y, text, scale, scale, colour);
}

void DrawPixelText(std::vector<uint32_t>& pixels, int32_t width, int32_t height, int32_t x,
                   int32_t y, std::string_view text, int32_t scaleX, int32_t scaleY,
                   uint32_t colour, bool narrow) {
    for (char c : text) {
        if (const Glyph* glyph = FindGlyph(c, narrow)) {
            for (int32_t row = 0; row < 5 * scaleY; ++row) {
                const int32_t py = y + row;
                if (py < 0 || py >= height) continue;
                for (int32_t column = 0; column < glyph->width * scaleX; ++column) {
                    const int32_t px = x + column;
                    if (px < 0 || px >= width) continue;
                    if ((glyph->rows[row / scaleY] >> (glyph->width - 1 - column / scaleX)) & 1) {
                        pixels[static_cast<size_t>(py) * width + px] = colour;
                    }
                }
            }
        }
        x += Advance(c, narrow) * scaleX;
    }
}
