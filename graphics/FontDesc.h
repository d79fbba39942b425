// How the user-interface controls describe their fonts: the colour and
// effect record TextStyle, and FontDesc read from the skin's font texts.
//
// A skin font text holds nine fields separated by ",": face name, text
// colour (hexadecimal 0x00BBGGRR), effect colour (hexadecimal), pixel size
// (decimal, 0x hexadecimal or 0 octal), an unused field, then shadow,
// fontFlag1, fontFlag2 and fontFlag3, each on when exactly "1". A field that
// is missing or does not parse keeps its default.
//
// User-interface thread only, like the skin it reads.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct TextStyle {
    int32_t textColour = 0x00FFFFFF;
    int32_t effectColour = 0;
    // Controls draw the mask once in the effect colour one pixel up and left.
    bool shadow = false;
    // Controls draw the mask in the effect colour at the four diagonal
    // one-pixel offsets.
    bool halo = false;
};

// Where the font texts come from: the skin manager implements it.
class FontSpecSource {
public:
    virtual ~FontSpecSource() = default;
    // The skin's font text of the id; empty when it has none.
    virtual std::string GetFontSpec(int32_t fontId) const = 0;
};

// The skin whose font texts the id-only calls below read: the skin manager
// registers itself while it exists (null: none). Nothing is owned.
void SetFontSpecSource(const FontSpecSource* skin);
const FontSpecSource* CurrentFontSpecSource();

// True when there is a skin (not null) and its font text of the id is not
// empty.
bool SkinHasFont(const FontSpecSource* skin, int32_t fontId);
// The same over the registered skin.
bool SkinHasFont(int32_t fontId);

struct FontDesc {
    std::string faceName = "Tahoma";
    int32_t textColour = 0;
    int32_t effectColour = 0x00FFFFFF;
    bool shadow = false;
    bool halo = false;  // never set from a skin text
    int32_t size = 9;   // pixels
    // Passed on with the face name and the size as the key of the
    // user-interface font cache.
    bool fontFlag1 = false;
    bool fontFlag2 = false;
    bool fontFlag3 = true;

    TextStyle Style() const { return {textColour, effectColour, shadow, halo}; }

    // The descriptor of a skin font text (see above).
    static FontDesc Parse(std::string_view spec);
    // The skin's descriptor of the id when SkinHasFont, else the default.
    static FontDesc LoadFromSkin(const FontSpecSource* skin, int32_t fontId);
    // The same over the registered skin.
    static FontDesc LoadFromSkin(int32_t fontId);
};
