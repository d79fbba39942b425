/*
 * Places the nine pieces of a frame, blends them onto a target and greys what is disabled.
 * LoadNinePieces fills the handles, BordersOf measures the edge pieces, and LayOutPieces turns
 * those borders into nine rectangles in the frame's own coordinates. Painting and greying take
 * these rectangles, add the origin on the screen and cut the result to the clip. PaintNinePieces
 * and VeilDisabledFrame must agree on where each piece lies, or the grey would not match the
 * picture. Nothing is remembered between calls.
 */
#include "ui/NinePieces.h"

#include <algorithm>

#include "graphics/Bitmap.h"
#include "ui/Button.h"

namespace {

bool IsCorner(size_t i) { return i == 0 || i == 2 || i == 6 || i == 8; }

}  // namespace

// The result is filled by position, so pieces 3, 5, 1, 7 must stay in the field order of
// FrameBorders: left, right, top, bottom.
FrameBorders BordersOf(const NinePieceImages& p) {
    auto width = [](const BitmapHandle& h) { return h.Get() ? h.Get()->width : 0; };
    auto height = [](const BitmapHandle& h) { return h.Get() ? h.Get()->FrameHeight() : 0; };
    return {width(p[3]), width(p[5]), height(p[1]), height(p[7])};
}

bool HasAllEdges(const NinePieceImages& p) {
    return !p[1].IsEmpty() && !p[3].IsEmpty() && !p[5].IsEmpty() && !p[7].IsEmpty();
}

// Borders of 10 left and right and 8 top and bottom over 100 x 40 leave a middle of 80 x 24, and
// the right edge lands at {90, 8, 10, 24}. Nothing is clamped: a width of 15 with the same borders
// gives midW -5.
NinePieceRects LayOutPieces(const FrameBorders& b, int32_t w, int32_t h) {
    const int32_t l = b.left, r = b.right, t = b.top, bo = b.bottom;
    const int32_t midW = w - r - l;
    const int32_t midH = h - bo - t;
    return {{{0, 0, l, t},
             {l, 0, midW, t},
             {w - r, 0, r, t},
             {0, t, l, midH},
             {l, t, midW, midH},
             {w - r, t, r, midH},
             {0, h - bo, l, bo},
             {l, h - bo, midW, bo},
             {w - r, h - bo, r, bo}}};
}

void BlendFrameZero(Bitmap& target, const Bitmap* image, UiPoint origin, const UiRect& clip) {
    if (!image) return;
    // Frame 0 only: the rows below it belong to the other frames.
    const UiRect frame =
        UiRect::Intersect({origin.x, origin.y, image->width, image->FrameHeight()}, clip);
    if (frame.IsEmpty()) return;
    // The visible part, moved back into image coordinates: with origin.x 10 and a clip starting at
    // 14, the copy starts at image column 4 and screen column 14.
    UiRect source{frame.x - origin.x, frame.y - origin.y, frame.width, frame.height};
    UiPoint dest{frame.x, frame.y};
    target.Blit(kBlitBlend, image, source, dest);
}

void PaintNinePieces(Bitmap& target, const NinePieceImages& pieces, const NinePieceRects& rects,
                     UiPoint origin, UiSize size, const UiRect& clip) {
    for (size_t i = 0; i < 9; ++i) {
        const Bitmap* piece = pieces[i].Get();
        if (!piece) continue;
        UiRect r = rects[i];
        // A corner image is cut to its border rectangle, whose size comes from the edge pieces: a
        // top-left corner 12 wide beside a left edge 10 wide loses its last two columns.
        if (IsCorner(i)) {
            const UiRect placed =
                UiRect::Intersect({origin.x + r.x, origin.y + r.y, r.width, r.height}, clip);
            BlendFrameZero(target, piece, {origin.x + r.x, origin.y + r.y}, placed);
            continue;
        }
        // This cut happens in frame coordinates, before the origin is added.
        r = UiRect::Intersect(r, {0, 0, size.width, size.height});
        if (r.IsEmpty()) continue;
        UiRect dest = UiRect::Intersect({origin.x + r.x, origin.y + r.y, r.width, r.height}, clip);
        if (dest.IsEmpty()) continue;
        // Measured from the uncut rectangle, so the pattern stays in place under a partial
        // repaint: a clip that starts 7 pixels into the top edge starts 7 pixels into its pattern.
        UiPoint offset{dest.x - (origin.x + rects[i].x), dest.y - (origin.y + rects[i].y)};
        target.BlitWrapped(kBlitBlend, piece, offset, dest);
    }
}

void LoadNinePieces(NinePieceImages& pieces, int32_t firstId) {
    for (size_t i = 0; i < 9; ++i) {
        // A new handle each round, so that a picture from the previous skin id cannot stay in a
        // slot.
        BitmapHandle image;
        Button::SkinImage(image, firstId + int32_t(i));
        pieces[i].Release();
        pieces[i] = std::move(image);
    }
}

namespace {

// Only the colour bits come from the blend; the pixel keeps its own alpha byte, so greying does
// not change how opaque the target is.
uint32_t Veiled(uint32_t pixel) {
    constexpr uint32_t kVeil = 0x808080;
    constexpr int32_t kPercent = 60;
    return (BlendColourPercent(pixel, kVeil, kPercent) & 0xFFFFFFu) | (pixel & 0xFF000000u);
}

// Greys the pixels of dest (screen coordinates) under which the piece, laid
// with its top left at `at` and repeated from there, is not clear.
void VeilUnder(Bitmap& target, const Bitmap& piece, UiPoint at, const UiRect& dest) {
    const UiRect r = UiRect::Intersect(dest, {0, 0, target.width, target.height});
    uint32_t* pixels = target.Pixels();
    const uint32_t* source = piece.Pixels();
    const int32_t pw = piece.width, ph = piece.FrameHeight();
    // Tested before the loops because they write pixels directly and take remainders by pw and ph,
    // which must not be zero.
    if (r.IsEmpty() || pixels == nullptr || source == nullptr || pw <= 0 || ph <= 0) return;
    for (int32_t y = r.y; y < r.y + r.height; ++y) {
        // The second addition keeps the row in 0 to ph - 1 even for a negative distance: with ph
        // 8, 19 gives 3 and -3 gives 5.
        const int32_t sy = ((y - at.y) % ph + ph) % ph;
        uint32_t* row = pixels + size_t(y) * size_t(target.width);
        for (int32_t x = r.x; x < r.x + r.width; ++x) {
            const int32_t sx = ((x - at.x) % pw + pw) % pw;
            // Any alpha above zero counts as covered, so a faint edge pixel is greyed as strongly
            // as a solid one.
            if ((source[size_t(sy) * size_t(pw) + size_t(sx)] >> 24) != 0) row[x] = Veiled(row[x]);
        }
    }
}

}  // namespace

// Cut to the target as well as to the clip, since the rows are written directly. Each call blends
// the pixels as it finds them, so an area passed twice is blended twice.
void VeilDisabled(Bitmap& target, const UiRect& box, const UiRect& clip) {
    const UiRect r =
        UiRect::Intersect(UiRect::Intersect(box, clip), {0, 0, target.width, target.height});
    uint32_t* pixels = target.Pixels();
    if (r.IsEmpty() || pixels == nullptr) return;
    for (int32_t y = r.y; y < r.y + r.height; ++y) {
        uint32_t* row = pixels + size_t(y) * size_t(target.width);
        for (int32_t x = r.x; x < r.x + r.width; ++x) row[x] = Veiled(row[x]);
    }
}

// The area is no larger than one image, so the repeat in VeilUnder never begins a second copy.
void VeilDisabledImage(Bitmap& target, const Bitmap& image, UiPoint at, const UiRect& clip) {
    VeilUnder(target, image, at,
              UiRect::Intersect({at.x, at.y, image.width, image.FrameHeight()}, clip));
}

void VeilDisabledFrame(Bitmap& target, const NinePieceImages& pieces, const NinePieceRects& rects,
                       UiPoint origin, UiSize size, const UiRect& clip) {
    // All nine are checked before anything is greyed: the fallback then never covers pieces
    // already done, and the loop below may dereference each handle.
    for (const BitmapHandle& piece : pieces) {
        if (piece.Get() == nullptr) {
            VeilDisabled(target, {origin.x, origin.y, size.width, size.height}, clip);
            return;
        }
    }
    // The same places PaintNinePieces draws at: corners unscaled at their
    // rectangles, edges and centre cut to the frame and repeated.
    for (size_t i = 0; i < 9; ++i) {
        const Bitmap& piece = *pieces[i].Get();
        const UiPoint at{origin.x + rects[i].x, origin.y + rects[i].y};
        UiRect r = rects[i];
        // VeilUnder repeats its piece, but a corner is painted once. With a border 12 wide and a
        // corner image 10 wide, the last two columns must stay as they were.
        if (IsCorner(i)) {
            r.width = std::min(r.width, piece.width);
            r.height = std::min(r.height, piece.FrameHeight());
        } else {
            r = UiRect::Intersect(r, {0, 0, size.width, size.height});
        }
        if (r.IsEmpty()) continue;
        VeilUnder(target, piece, at,
                  UiRect::Intersect({origin.x + r.x, origin.y + r.y, r.width, r.height}, clip));
    }
}
