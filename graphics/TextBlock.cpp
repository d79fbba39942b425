/*
 * Splits text at spaces and line breaks, then either measures the block or draws it into a byte
 * mask. Both entry points select the font first, because the engine measures with its current
 * font. In word-wrap mode they place the words one by one against layout.width and start a new
 * line when a word no longer fits; in other modes each line is taken whole.
 */
#include "graphics/TextBlock.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "graphics/FontEngine.h"

namespace {

bool IsLineBreak(char c) { return c == '\r' || c == '\n'; }
bool IsWordBreak(char c) { return c == ' ' || IsLineBreak(c); }

// A piece of text and the first separator after it (0 at the end).
struct Piece {
    // A view into the caller's text, valid only as long as that text.
    std::string_view text;
    char separator = 0;
};

// Words: the runs of non-separators.
std::vector<Piece> SplitWords(std::string_view text) {
    std::vector<Piece> words;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && IsWordBreak(text[i])) ++i;
        const size_t start = i;
        while (i < text.size() && !IsWordBreak(text[i])) ++i;
        // Only the first separator is kept: for "a \nb" that of "a" is the space, not the line
        // break.
        if (i > start)
            words.push_back({text.substr(start, i - start), i < text.size() ? text[i] : '\0'});
    }
    return words;
}

// Lines: the text between runs of CR and LF; a run at the start or the end
// gives an empty first or last line.
std::vector<std::string_view> SplitLines(std::string_view text) {
    // "a\n\nb" gives two lines, so blank lines in the middle vanish; empty text gives one empty
    // line.
    std::vector<std::string_view> lines;
    size_t start = 0;
    size_t i = 0;
    while (i < text.size()) {
        if (!IsLineBreak(text[i])) {
            ++i;
            continue;
        }
        lines.push_back(text.substr(start, i - start));
        while (i < text.size() && IsLineBreak(text[i])) ++i;
        start = i;
    }
    lines.push_back(text.substr(start));
    return lines;
}

int32_t WidthOf(FontEngine& engine, std::string_view text) {
    int32_t width = 0;
    int32_t ascent = 0;
    engine.MeasureText(text, width, ascent);
    return width;
}

}  // namespace

TextBlockSize MeasureTextBlock(FontEngine& engine, std::string_view text, const FontReference& font,
                               const TextLayout& layout) {
    engine.SelectFont(engine.GetFont(font.faceName, font.size, font.size, false));
    int32_t w = 0;
    int32_t ascent = 0;
    int32_t descent = 0;
    engine.MeasureText(text, w, ascent, &descent);
    if (w <= 0) w = 1;
    if (layout.width > 1 && layout.width < w) w = layout.width;
    // abs accepts a descent of either sign: ascent 9, size 12 and descent -3 give 15.
    const int32_t lineHeight = std::abs(descent) + std::max(ascent, font.size);

    if (layout.mode != kTextWordWrap) {
        // The width is that of the whole text as one line.
        const int32_t lines = static_cast<int32_t>(SplitLines(text).size());
        return {w + 2, lines * lineHeight};
    }

    const int32_t space = WidthOf(engine, " ");
    const std::vector<Piece> words = SplitWords(text);
    int32_t line = 0;
    int32_t widest = 0;
    int32_t height = lineHeight;
    // Box 100, font size 10, space 5, words 60 and 50 wide: the first leaves line at 65, and 50 +
    // 65 exceeds 100, so the second wraps. widest stays 65, the space counted, and the result is
    // 67 wide and lineHeight + 10 high.
    for (size_t i = 0; i < words.size(); ++i) {
        const int32_t ww = WidthOf(engine, words[i].text);
        const bool last = i + 1 == words.size();
        if (ww + line > layout.width) {
            height += font.size;
            widest = std::max(widest, line);
            if (!last && IsLineBreak(words[i].separator)) {
                // A line break after a wrapped word still ends its line.
                widest = std::max(widest, ww);
                line = 0;
                height += font.size;
            } else {
                // The space is counted unless the next word ends the text.
                line = ww + (i + 2 >= words.size() ? 0 : space);
                widest = std::max(widest, line);
            }
        } else if (last) {
            line += ww;
            widest = std::max(widest, line);
        } else if (words[i].separator == ' ') {
            line += ww;
            widest = std::max(widest, line);
            line += space;
        } else {
            widest = std::max(widest, line + ww);
            line = 0;
            height += font.size;
        }
    }
    return {std::min(widest, layout.width) + 2, height};
}

int DrawTextBlockToMask(FontEngine& engine, std::string_view text, const FontReference& font,
                        const TextLayout& layout, uint8_t* mask) {
    engine.ResetTransform();
    // Cleared before the font lookup, so a return of -1 leaves an empty mask.
    if (mask && layout.width > 0 && layout.height > 0) {
        std::memset(mask, 0,
                    static_cast<size_t>(layout.width) * static_cast<size_t>(layout.height));
    }
    const int32_t handle = engine.GetFont(font.faceName, font.size, font.size, false);
    if (handle == -1) return -1;
    engine.SelectFont(handle);

    int32_t y = font.size;
    auto draw = [&](std::string_view piece, int32_t x) {
        engine.DrawTextToMask(piece, x, y, mask, layout.width, layout.height);
    };
    // Text without separators, the empty text included, is drawn at layout.x even in word-wrap
    // mode, where other text starts at column 0.
    if (std::none_of(text.begin(), text.end(), IsWordBreak)) {
        draw(text, layout.x);
        return 0;
    }
    if (layout.mode != kTextWordWrap) {
        bool first = true;
        for (std::string_view line : SplitLines(text)) {
            if (!first) y += font.size;
            first = false;
            draw(line, layout.x);
        }
        return 0;
    }

    const int32_t space = WidthOf(engine, " ");
    const std::vector<Piece> words = SplitWords(text);
    int32_t x = 0;
    for (size_t i = 0; i < words.size(); ++i) {
        const int32_t ww = WidthOf(engine, words[i].text);
        const bool last = i + 1 == words.size();
        // This test comes first because such a word fits no line. x above 0 means the current line
        // already holds a word; at 0 the line is still free and no row is skipped.
        if (ww > layout.width) {
            // A word longer than a line gets a line of its own, cut at the
            // box edge.
            if (x > 0) y += font.size;
            draw(words[i].text, 0);
            y += font.size;
            x = 0;
        } else if (ww + x > layout.width) {
            y += font.size;
            draw(words[i].text, 0);
            // x is where the next word would go: in a box of 100 with space 5, a 60 wide word
            // leaves 65, then a 50 wide one moves down and leaves 55.
            x = ww + space;
            if (!last && IsLineBreak(words[i].separator)) {
                y += font.size;
                x = 0;
            }
        } else {
            draw(words[i].text, x);
            if (last || words[i].separator == ' ') {
                x += ww + space;
            } else {
                y += font.size;
                x = 0;
            }
        }
    }
    return 0;
}
