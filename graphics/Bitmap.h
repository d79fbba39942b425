// The program's in-memory image: 32-bit pixels, bytes red, green, blue, alpha
// in memory (the little-endian value 0xAABBGGRR; alpha 255 is opaque), rows
// top first without gaps. Several equally tall animation frames may be
// stacked vertically in one bitmap.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/MemBlock.h"
#include "graphics/UiRect.h"

// Blit modes of Bitmap::Blit, Bitmap::BlitWrapped and Bitmap::BlendMask;
// any other mode draws nothing.
inline constexpr int kBlitCopy = 0;   // red, green, blue copied; destination alpha kept
inline constexpr int kBlitBlend = 3;  // blended by source alpha (or colour key, or mask)

// Bitmap kinds.
inline constexpr int32_t kBitmapOrdinary = 0;     // blending uses each pixel's alpha
inline constexpr int32_t kBitmapColourKeyed = 2;  // blending copies pixels other than the key

// Allocates width x height 32-bit pixels into block from the allocator for
// that size. The size is formed in 64 bits; a negative size, one that a
// MemBlock cannot hold, or an allocator without room leaves the block empty
// and answers false.
bool AllocatePixels(MemBlock& block, int32_t width, int32_t height);

// Puts an existing block under an image: adopt takes it over and leaves the
// caller's block empty; otherwise the pixels are borrowed and never freed
// through pixels.
void UsePixels(MemBlock& pixels, MemBlock& block, bool adopt);

class Bitmap {
public:
    // width x height pixels, not initialised; Pixels is null when they could
    // not be allocated.
    Bitmap(int32_t width, int32_t height, int32_t frameCount = 0, int32_t kind = kBitmapOrdinary);
    // Over an existing block of at least width x height pixels. adopt: the
    // bitmap takes the block over and the caller's block is left empty;
    // otherwise the pixels are borrowed and never freed by the bitmap.
    Bitmap(int32_t width, int32_t height, MemBlock& block, int32_t frameCount, int32_t kind,
           bool adopt);
    Bitmap(const Bitmap&) = delete;
    Bitmap& operator=(const Bitmap&) = delete;

    // First pixel of the current frame; null when the bitmap has no pixels or
    // currentFrame is not one of its frames.
    uint32_t* Pixels() const;
    // Rows of one frame (the whole height for a single frame).
    int32_t FrameHeight() const;
    // Rows from the start of the current frame to the end of the image.
    int32_t RowsFromCurrentFrame() const;

    // Copies (kBlitCopy) or blends (kBlitBlend) sourceRect of source to
    // destPoint. sourceRect is clipped to the source and a negative
    // destPoint moved to 0, both in place, so the caller sees what was used.
    void Blit(int mode, const Bitmap* source, UiRect& sourceRect, UiPoint& destPoint);
    // Fills destRect with source repeated in both directions, starting at
    // sourceOffset inside the source. The offset is reduced into the source
    // and the rectangle clipped to this bitmap, both in place.
    void BlitWrapped(int mode, const Bitmap* source, UiPoint& sourceOffset, UiRect& destRect);
    // Blends colour (0x00BBGGRR) through an 8-bit coverage mask of maskWidth
    // bytes per row (kBlitBlend only); clipping as for Blit.
    void BlendMask(int mode, const uint8_t* mask, int32_t maskWidth, int32_t maskHeight,
                   UiRect& sourceRect, UiPoint& destPoint, uint32_t colour);

    int32_t width;
    int32_t height;  // all frames together
    MemBlock pixels;
    int32_t kind;
    uint32_t colourKey = 0;
    int32_t frameCount;  // below 1: a single frame
    int32_t currentFrame = 0;
};

// Bilinear resampling of a srcWidth x srcHeight buffer into dstWidth x
// dstHeight (all four bytes interpolated). Needs a source of at least 2 x 2.
void ScaleBilinear(int32_t srcWidth, int32_t srcHeight, const uint32_t* src, int32_t dstWidth,
                   int32_t dstHeight, uint32_t* dst);
// Nearest-neighbour resampling; rows are width + rowPad pixels apart.
void ScaleNearest(int32_t srcWidth, int32_t srcHeight, int32_t srcRowPad, const uint32_t* src,
                  int32_t dstWidth, int32_t dstHeight, int32_t dstRowPad, uint32_t* dst);
// Averages 2 x 2 blocks into a (width / 2) x (height / 2) image; an odd last
// column or row is folded into the last output column or row.
void HalveImage(int32_t width, int32_t height, const uint32_t* src, uint32_t* dst);
// Interpolates to 2 * width x 2 * height.
void DoubleImage(int32_t width, int32_t height, const uint32_t* src, uint32_t* dst);
// To 2 * width x 2 * height with each in-between pixel the plain average of
// its two neighbours; the last column and row are repeated.
void DoubleImageLinear(int32_t width, int32_t height, const uint32_t* src, uint32_t* dst);
// As DoubleImage, but the last output column and row fade to half brightness.
void DoubleImageFaded(int32_t width, int32_t height, const uint32_t* src, uint32_t* dst);

// Moves each of the four bytes of from towards to by percent (0..100; other
// values count as 100), in steps of 655/65536 per percent.
uint32_t BlendColourPercent(uint32_t from, uint32_t to, int32_t percent);
// BlendColourPercent of each of `count` pixels towards its counterpart in
// `toward`, in place, where that counterpart is opaque (alpha 0xFF); the
// others stay. The two ranges must not overlap.
void BlendOpaquePercent(uint32_t* pixels, const uint32_t* toward, size_t count, int32_t percent);

struct ImageSize {
    int32_t width = 0;
    int32_t height = 0;
};

// The size of a width x height image scaled to fit inside the box (cover
// false) or to cover it (cover true), keeping its aspect ratio; 0 x 0 when
// any size is 0.
void FitSize(ImageSize& out, int32_t width, int32_t height, int32_t boxWidth, int32_t boxHeight,
             bool cover);
