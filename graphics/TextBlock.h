// Multi-line and word-wrapped text blocks of the user-interface text
// controls, measured and rendered through the font engine.
//
// Word separators are CR, LF and space; line separators are CR and LF; a
// run of separators counts as one. Lines and wrapped lines advance by the
// font's pixel size.
//
// User-interface thread only (the font engine's thread).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class FontEngine;

inline constexpr int32_t kTextLinesOnly = 1;  // lines break only at CR/LF
inline constexpr int32_t kTextWordWrap = 2;   // words wrap at the box width

struct TextLayout {
    int32_t mode = kTextLinesOnly;
    int32_t x = 0;  // left offset of lines that are not wrapped
    int32_t reserved = 0;
    int32_t width = 0;   // box width in pixels
    int32_t height = 0;  // box height in pixels
};

// The user-interface font cache's font record, as far as blocks need it.
struct FontReference {
    std::string faceName;
    int32_t size = 0;  // pixels
};

struct TextBlockSize {
    int32_t width = 0;
    int32_t height = 0;
};

// The size of the block, 2 pixels wider than its text. A font that cannot
// be loaded leaves the engine's current font to measure with.
TextBlockSize MeasureTextBlock(FontEngine& engine, std::string_view text, const FontReference& font,
                               const TextLayout& layout);

// Clears the mask (layout width x height bytes) and renders the block's
// coverage into it with an unrotated transform, cut at the box. 0, or -1
// (mask cleared) when the font cannot be loaded.
int DrawTextBlockToMask(FontEngine& engine, std::string_view text, const FontReference& font,
                        const TextLayout& layout, uint8_t* mask);
