#pragma once
// Reads the skin's layout text for the screen size into trees of layout
// nodes, one per DIALOG block, registered in LoadedLayoutTable by the
// dialog's name. The text is lines (CR, LF or CR LF; at most 1023 characters,
// the rest of a longer line is the next line); keywords are upper-case
// prefixes after blanks (0x20 only); a control line is a keyword, one
// separator character, blanks, then comma-separated fields: name, x, y,
// width, height, alignment, extra value and the values of its kind.
// Coordinates are pixels ("12"), percentages of the enclosing container
// ("33.33p") or a percentage minus pixels ("100p-40"). Nothing is reported:
// malformed lines are ignored, a malformed number reads 0, a block that is
// not closed is dropped. UI thread only.

#include <cstdint>
#include <string_view>

class ByteBuffer;
class SkinManager;

// Reads the layout of the skin manager that fits the screen into the table.
// Not forced and of the same size as the last successful call: answers true
// at once. Else empties the table and reads; false (table empty) without a
// skin manager, a layout for the size or its text.
bool LoadLayouts(const SkinManager* skin, int32_t width, int32_t height, bool force);
// Deletes every loaded dialog tree; the next LoadLayouts reads whatever the
// size.
void FreeLayouts();

// Empties the table and reads the text from the buffer's cursor on, against
// a screen of width x height.
void ReadLayoutText(ByteBuffer& text, int32_t width, int32_t height);

// One coordinate field against the dimension it is relative to: pixels (a
// fraction dropped), a percentage in 16.16 fixed point rounded twice, or a
// percentage minus pixels. Malformed text reads 0; results are clamped to
// +-1048576 pixels.
int32_t ParseLayoutCoordinate(std::string_view field, int32_t dimension);
