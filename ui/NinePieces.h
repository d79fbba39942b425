#pragma once
// Nine-piece frames: nine images numbered row by row (0 top-left, 1 top, 2
// top-right, 3 left, 4 centre, 5 right, 6 bottom-left, 7 bottom, 8
// bottom-right) laid out over a rectangle. Corners are drawn unscaled; edges
// and centre are filled with their image repeated. Shared by the label
// buttons and the frames. UI thread only.

#include <array>
#include <cstdint>

#include "graphics/BitmapHandle.h"
#include "graphics/UiRect.h"
#include "ui/UiElement.h"

class Bitmap;

using NinePieceImages = std::array<BitmapHandle, 9>;
using NinePieceRects = std::array<UiRect, 9>;

struct FrameBorders {
    int32_t left = 0;
    int32_t right = 0;
    int32_t top = 0;
    int32_t bottom = 0;
};

// Width of piece 3 and 5, frame height of piece 1 and 7; a missing piece
// counts 0.
FrameBorders BordersOf(const NinePieceImages& pieces);
// Whether the four edge pieces (1, 3, 5, 7) are all set.
bool HasAllEdges(const NinePieceImages& pieces);
// The nine rectangles over width x height with those borders, in the
// frame's own coordinates; rectangle 4 is the inside.
NinePieceRects LayOutPieces(const FrameBorders& b, int32_t width, int32_t height);
// Paints the pieces at their rectangles moved to origin (screen
// coordinates), inside clip: corners copied unscaled and cut at the clip;
// edges and centre first cut to the frame (size), then filled with the piece
// repeated from the matching offset. Alpha-blended; missing pieces skipped.
void PaintNinePieces(Bitmap& target, const NinePieceImages& pieces, const NinePieceRects& rects,
                     UiPoint origin, UiSize size, const UiRect& clip);
// Replaces each piece by the skin image firstId + index (an empty handle
// where the skin has none).
void LoadNinePieces(NinePieceImages& pieces, int32_t firstId);
// Blends frame 0 of image with its top left at origin, cut at clip.
void BlendFrameZero(Bitmap& target, const Bitmap* image, UiPoint origin, const UiRect& clip);
// Greys the box (screen coordinates) inside clip: the look of a disabled
// button whose skin gives its disabled state no pictures of its own.
void VeilDisabled(Bitmap& target, const UiRect& box, const UiRect& clip);
// Greys, inside clip, the pixels that frame 0 of the image covers laid with
// its top left at `at`: a disabled control's picture that the skin gives
// no disabled look of its own.
void VeilDisabledImage(Bitmap& target, const Bitmap& image, UiPoint at, const UiRect& clip);
// Greys, inside clip, the pixels that the pieces laid out as PaintNinePieces
// lays them cover, so that a rounded frame stays rounded and the ground at
// its clear corners stays as it was. Without all nine pieces, the whole box
// (origin, size) is greyed as VeilDisabled does.
void VeilDisabledFrame(Bitmap& target, const NinePieceImages& pieces, const NinePieceRects& rects,
                       UiPoint origin, UiSize size, const UiRect& clip);
