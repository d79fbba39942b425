// The control rectangles of a layout text's DIALOG blocks in screen pixels,
// for drawing previews of a skin's placements before the widgets exist. It
// reads the blocks the way the program's layout reader does (keywords as
// prefixes, BEGIN in the first column after the DIALOG line, coordinates as
// pixels, percentages or percentage minus pixels of the enclosing control,
// PAGE children relative to the page's own container) but keeps only names
// and rectangles. Unknown keywords, short control lines and unclosed blocks
// are left out, as the program leaves them out. Pure functions; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct SketchControl {
    std::string kind;  // the line's keyword
    std::string name;
    int32_t depth = 0;                            // 0 for the controls of the dialog's body
    int32_t x = 0, y = 0, width = 0, height = 0;  // screen pixels
    int32_t extra = 0;  // field 6: for labels and label buttons the font id
};

struct SketchBlock {
    std::string dialog;
    std::vector<SketchControl> controls;  // in the order of their lines
};

// A coordinate field against the dimension it is relative to: "12", "12.7"
// (12), "50p", "33.33p", "100p-40"; anything else reads as 0.
int32_t SketchCoordinate(std::string_view field, int32_t dimension);

// The closed blocks of the text for a screen of width x height pixels.
std::vector<SketchBlock> SketchLayout(std::string_view text, int32_t width, int32_t height);

// The block drawn over the background pixels (width x height, 0xAABBGGRR):
// each control's outline in a colour of its depth and its name in the pixel
// font at the scale.
void DrawSketch(const SketchBlock& block, std::vector<uint32_t>& pixels, int32_t width,
                int32_t height, int32_t scale);
