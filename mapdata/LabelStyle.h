#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// Face names of the text styles live in fixed buffers of this size, so that
// the records stay plain values.
inline constexpr size_t kFontFaceBytes = 64;

// Copies the face into the buffer, cut to kFontFaceBytes - 1 bytes, and fills
// the rest with NULs.
void CopyFontFace(char (&out)[kFontFaceBytes], std::string_view face);

// How an object's name is drawn. Copied by value; the face is a fixed,
// NUL-terminated buffer so that the record stays a plain value.
struct LabelStyle {
    enum Effect : int32_t { kNoEffect = 0, kHalo = 1, kRectangle = 2 };

    int32_t labelField = -1;
    char fontFace[kFontFaceBytes] = {};
    int32_t fontSize = 0;
    int32_t spacing = -64;  // 1/64 units
    bool bold = false;
    bool italic = false;
    bool aliased = false;
    bool rotated = false;
    int32_t effect = kNoEffect;
    int32_t fontColour = 0;  // 0x00BBGGRR
    int32_t haloColour = 0;
    int32_t rectangleColour = 0;
    // 0 puts the text right of the label position, 2 left of it, 1 centres it.
    int32_t horizontalAnchor = 1;
    // 0 puts the text above the position, 2 below, 1 centres it.
    int32_t verticalAnchor = 1;
    int32_t horizontalOffset = 0;
    int32_t verticalOffset = 0;  // pixels, positive up

    // Copies the face, cut to 63 bytes.
    void SetFontFace(std::string_view face);

    // The style-file words: "Halo" 1, "Rectangle" 2, anything else 0.
    static int32_t EffectFromText(std::string_view word);
    // "Left" 0, "Right" 2, anything else 1.
    static int32_t HorizontalAnchorFromText(std::string_view word);
    // "Top" 0, "Bottom" 2, anything else 1.
    static int32_t VerticalAnchorFromText(std::string_view word);
};

bool operator==(const LabelStyle& a, const LabelStyle& b);
