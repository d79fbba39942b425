// A tiny pixel font for the kit's drawings and previews: glyphs 5 pixels
// high and 3 wide (digits, letters without case, "_", "-", ".", "/", "?",
// "+" and "!"; M and W 5 wide, N 4), one pixel apart, each pixel drawn as a
// scale x scale square. The narrow face draws M, W and N 3 wide too, for
// two letters where five pixels across are all there is. Characters without
// a glyph are drawn as a blank 3 wide. Pure functions; any thread.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

// Pixels of text's width and height at the scale.
int32_t PixelTextWidth(std::string_view text, int32_t scale, bool narrow = false);
inline int32_t PixelTextHeight(int32_t scale) { return 5 * scale; }

// Draws text with its top-left corner at (x, y) into the width x height
// pixels (0xAABBGGRR); whatever falls outside is clipped.
void DrawPixelText(std::vector<uint32_t>& pixels, int32_t width, int32_t height, int32_t x,
                   int32_t y, std::string_view text, int32_t scale, uint32_t colour);
// The same with glyph pixels scaleX wide and scaleY high (narrow, tall
// figures where the width is short); its width is PixelTextWidth(text,
// scaleX, narrow).
void DrawPixelText(std::vector<uint32_t>& pixels, int32_t width, int32_t height, int32_t x,
                   int32_t y, std::string_view text, int32_t scaleX, int32_t scaleY,
                   uint32_t colour, bool narrow = false);
