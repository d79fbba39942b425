#pragma once

#include <cstdint>

// How a line is drawn: the canvas turns it into its pen. The seven flag bytes
// keep the pen's style bytes of the same names.
struct LineStyle {
    int32_t colour = 0;  // 0x00BBGGRR
    int32_t penWidth = 1;
    int32_t bitmapId = -1;
    int32_t outlineColour = 0;
    // Set only in the renderer's copy of a one-way road's style.
    uint8_t directionArrows = 0;
    // The last segment ends in an arrow head; never set by style files.
    uint8_t arrowEnd = 0;
    // Line patterns; they also pick the decorations of the perspective view.
    uint8_t dots = 0;
    uint8_t squares = 0;
    uint8_t dashes = 0;
    uint8_t arrowheads = 0;
    uint8_t stripes = 0;

    // Pattern n (1 dots, 2 squares, 3 dashes, 4 arrowheads, 5 stripes) sets
    // that byte to 1; any other n sets none.
    void SetPattern(int32_t n);

    friend bool operator==(const LineStyle&, const LineStyle&) = default;
};

// How one map object is drawn: the symbol of a point, the pen of a line, the
// fill and border of an area. Copied by value.
struct GeometryStyle {
    int32_t pointBitmapId = -1;
    int32_t pointTransparencyColour = 0;
    LineStyle line;
    int32_t regionColour = 0;
    int32_t regionBitmapId = -1;
    LineStyle border;

    // Nothing would be drawn: no point symbol, no line, no fill and no border.
    // Objects with an empty style are skipped.
    bool IsEmpty() const;
    // No fill colour, no fill bitmap and no border.
    bool IsRegionEmpty() const;

    friend bool operator==(const GeometryStyle&, const GeometryStyle&) = default;
};
