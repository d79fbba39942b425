/*
 * Sets line pattern flags by number and tells whether a style would draw anything, with the area
 * test shared by both emptiness checks.
 */
#include "mapdata/GeometryStyle.h"

void LineStyle::SetPattern(int32_t n) {
    switch (n) {
        case 1:
            dots = 1;
            break;
        case 2:
            squares = 1;
            break;
        case 3:
            dashes = 1;
            break;
        case 4:
            arrowheads = 1;
            break;
        case 5:
            stripes = 1;
            break;
        default:
            break;
    }
}

bool GeometryStyle::IsRegionEmpty() const {
    return regionColour == 0 && regionBitmapId == -1 && border.penWidth < 1;
}

// A default-constructed style is not empty, because its line starts with a pen width of 1.
bool GeometryStyle::IsEmpty() const {
    return pointBitmapId == -1 && pointTransparencyColour == 0 && line.penWidth < 1 &&
           IsRegionEmpty();
}
