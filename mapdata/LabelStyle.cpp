/*
 * Turns style-file words into the numbers a label style stores, with a default for unknown words,
 * and compares styles, relying on the NUL-terminated face that CopyFontFace leaves.
 */
#include "mapdata/LabelStyle.h"

#include <algorithm>
#include <cstring>

void CopyFontFace(char (&out)[kFontFaceBytes], std::string_view face) {
    // One byte stays free for the closing NUL: a 70-byte face keeps 63 bytes, "Arial" keeps 5 and
    // gets 59 NULs.
    const size_t n = std::min(face.size(), kFontFaceBytes - 1);
    std::memcpy(out, face.data(), n);
    std::memset(out + n, 0, kFontFaceBytes - n);
}

void LabelStyle::SetFontFace(std::string_view face) { CopyFontFace(fontFace, face); }

int32_t LabelStyle::EffectFromText(std::string_view word) {
    if (word == "Halo") return kHalo;
    if (word == "Rectangle") return kRectangle;
    // The match is exact, so "halo" also ends here.
    return kNoEffect;
}

int32_t LabelStyle::HorizontalAnchorFromText(std::string_view word) {
    if (word == "Left") return 0;
    if (word == "Right") return 2;
    return 1;
}

int32_t LabelStyle::VerticalAnchorFromText(std::string_view word) {
    if (word == "Top") return 0;
    if (word == "Bottom") return 2;
    return 1;
}

bool operator==(const LabelStyle& a, const LabelStyle& b) {
    // A field added to LabelStyle must be added here too, or styles differing only in it compare
    // equal.
    return a.labelField == b.labelField && std::strcmp(a.fontFace, b.fontFace) == 0 &&
           a.fontSize == b.fontSize && a.spacing == b.spacing && a.bold == b.bold &&
           a.italic == b.italic && a.aliased == b.aliased && a.rotated == b.rotated &&
           a.effect == b.effect && a.fontColour == b.fontColour && a.haloColour == b.haloColour &&
           a.rectangleColour == b.rectangleColour && a.horizontalAnchor == b.horizontalAnchor &&
           a.verticalAnchor == b.verticalAnchor && a.horizontalOffset == b.horizontalOffset &&
           a.verticalOffset == b.verticalOffset;
}
