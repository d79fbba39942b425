/*
 * Converts rectangles of 0xAABBGGRR pixels into 16, 24 or 32-bit screen memory, optionally scaled
 * and dimmed. Each public function combines a format struct, which knows the byte layout, with a
 * tone functor, which alters the colour, and passes both to Convert or ConvertScaled. Tone is
 * applied to the source pixel before the format packs it. Nothing is clipped, so callers must keep
 * the rectangles inside both buffers. MirrorRows stands apart and reverses rows of 32-bit pixels
 * in place.
 */
#include "graphics/ScreenConverters.h"

#include <bit>
#include <cstddef>
#include <utility>

static_assert(std::endian::native == std::endian::little,
              "pixels are read as little-endian 0xAABBGGRR values");

namespace {

// Each format knows its row length in bytes and how to store one pixel.
struct Format16 {
    // Strides and x positions come in as pixels, and each format turns them into bytes.
    static ptrdiff_t RowBytes(int stride) { return ptrdiff_t{stride} * 2; }
    static ptrdiff_t PixelBytes(int x) { return ptrdiff_t{x} * 2; }
    // The top five bits of red, six of green and five of blue, red highest.
    static uint16_t Pack(uint32_t p) {
        // For 0x00FF8040 red 0x40 gives 0x4000, green 0x80 gives 0x0400 and blue 0xFF gives
        // 0x001F, together 0x441F. The low bits are cut off, not rounded.
        return static_cast<uint16_t>(((p & 0xF8) << 8) | ((p >> 5) & 0x7E0) | ((p >> 19) & 0x1F));
    }
    static void Put(uint8_t* row, int x, uint32_t p) {
        // The cast needs a row address that is a multiple of two, so the destination buffer must
        // be aligned for 16-bit values.
        reinterpret_cast<uint16_t*>(row)[x] = Pack(p);
    }
    // Whole rows through typed, non-aliasing pointers so that the compiler
    // can vectorise them.
    template <typename Tone>
    static void Row(uint8_t* __restrict row, const uint32_t* __restrict s, int width, Tone tone) {
        uint16_t* __restrict d = reinterpret_cast<uint16_t*>(row);
        for (int x = 0; x < width; ++x) d[x] = Pack(tone(s[x]));
    }
};

// Each pixel's three bytes lie at 3x .. 3x + 2 of its row, so the first pixel
// of a buffer starts at the buffer's first byte.
struct Format24 {
    // The row length is left to ScreenRowBytes24, while pixels within a row are three bytes apart.
    static ptrdiff_t RowBytes(int stride) { return ScreenRowBytes24(stride); }
    static ptrdiff_t PixelBytes(int x) { return ptrdiff_t{x} * 3; }
    static void Put(uint8_t* row, int x, uint32_t p) {
        uint8_t* d = row + ptrdiff_t{x} * 3;
        // Blue goes first and red last, and alpha is dropped: 0x00FF8040 is stored as FF 80 40.
        d[0] = static_cast<uint8_t>(p >> 16);
        d[1] = static_cast<uint8_t>(p >> 8);
        d[2] = static_cast<uint8_t>(p);
    }
    template <typename Tone>
    static void Row(uint8_t* __restrict row, const uint32_t* __restrict s, int width, Tone tone) {
        for (int x = 0; x < width; ++x) Put(row, x, tone(s[x]));
    }
};

struct Format32 {
    static ptrdiff_t RowBytes(int stride) { return ptrdiff_t{stride} * 4; }
    static ptrdiff_t PixelBytes(int x) { return ptrdiff_t{x} * 4; }
    // Red and blue trade places; green and alpha stay.
    static uint32_t Pack(uint32_t p) {
        // For example 0x80FF4020 becomes 0x802040FF.
        return (p & 0xFF00FF00u) | ((p & 0xFFu) << 16) | ((p >> 16) & 0xFFu);
    }
    static void Put(uint8_t* row, int x, uint32_t p) {
        reinterpret_cast<uint32_t*>(row)[x] = Pack(p);
    }
    template <typename Tone>
    static void Row(uint8_t* __restrict row, const uint32_t* __restrict s, int width, Tone tone) {
        uint32_t* __restrict d = reinterpret_cast<uint32_t*>(row);
        for (int x = 0; x < width; ++x) d[x] = Pack(tone(s[x]));
    }
};

// v - (v >> s) on the red, green and blue bytes at once: the mask keeps of
// each shifted byte only its own bits, and the difference never borrows.
struct Dim {
    // Must be 1 to 7, which Dims checks before a Dim is built.
    int shift;
    uint32_t mask;
    explicit Dim(int s) : shift(s), mask((0xFFu >> s) * 0x010101u) {}
    // With shift 1 the mask is 0x7F7F7F. 0xFF804020 shifted is 0x7FC02010, masked 0x00402010, and
    // the difference is 0xFF402010. The mask removes the alpha bit that slid into blue, and its
    // zero top byte leaves alpha unchanged.
    uint32_t operator()(uint32_t p) const { return p - ((p >> shift) & mask); }
};

// Stands in for Dim where no dimming is wanted, so that the same templates serve both cases.
struct NoDim {
    uint32_t operator()(uint32_t p) const { return p; }
};

// Shifts outside 1..7 leave every byte as it is (v >> s is 0 from 8 on, and 0
// means "no dimming"), so they take the undimmed path.
bool Dims(int dimShift) { return dimShift >= 1 && dimShift <= 7; }

// Copies at one source pixel per destination pixel. Positions, strides and sizes are all in
// pixels; an empty size or a null buffer does nothing.
template <typename F, typename Tone>
void Convert(void* dst, int dstX, int dstY, int dstStride, const uint32_t* src, int srcX, int srcY,
             int srcStride, int width, int height, Tone tone) {
    if (dst == nullptr || src == nullptr || width <= 0 || height <= 0) return;
    const ptrdiff_t rowBytes = F::RowBytes(dstStride);
    // Addressed in bytes because the pixel size differs between formats, and widened to ptrdiff_t
    // before multiplying so that large offsets do not overflow an int.
    uint8_t* row = static_cast<uint8_t*>(dst) + ptrdiff_t{dstY} * rowBytes + F::PixelBytes(dstX);
    const uint32_t* s = src + ptrdiff_t{srcY} * srcStride + srcX;
    for (int y = 0; y < height; ++y) {
        // Row declares its pointers __restrict, so source and destination must not overlap.
        F::Row(row, s, width, tone);
        row += rowBytes;
        s += srcStride;
    }
}

// width and height count destination pixels. stepX and stepY are 16.16 source distances per
// destination pixel: 0x10000 keeps the size, 0x8000 doubles it and 0x20000 halves it.
template <typename F, typename Tone>
void ConvertScaled(void* dst, int dstX, int dstY, int dstStride, const uint32_t* src, int srcX,
                   int srcY, int srcStride, int width, int height, int stepX, int stepY,
                   Tone tone) {
    if (dst == nullptr || src == nullptr || width <= 0 || height <= 0) return;
    const ptrdiff_t rowBytes = F::RowBytes(dstStride);
    uint8_t* row = static_cast<uint8_t*>(dst) + ptrdiff_t{dstY} * rowBytes + F::PixelBytes(dstX);
    const uint32_t* s = src + ptrdiff_t{srcY} * srcStride + srcX;
    // The accumulators are 64-bit because at a step of 0x10000 a 32-bit one would overflow after
    // 32768 pixels.
    int64_t accY = 0;
    for (int y = 0; y < height; ++y) {
        int64_t accX = 0;
        for (int x = 0; x < width; ++x) {
            // Takes the source pixel at the truncated position, without blending: a step of
            // 0x18000 reads columns 0, 1, 3, 4. The source column is looked up for each pixel, so
            // Put is used instead of Row.
            F::Put(row, x, tone(s[accX >> 16]));
            accX += stepX;
        }
        // The source pointer moves by the whole rows passed in this step, while the fraction stays
        // in accY and does not get lost. A stepY of 0x8000 advances by 0, 1, 0, 1 rows, so each
        // source row is shown twice.
        const int64_t before = accY >> 16;
        accY += stepY;
        s += ptrdiff_t{srcStride} * ((accY >> 16) - before);
        row += rowBytes;
    }
}

}  // namespace

void BlitToScreen16(void* dst, int dstX, int dstY, int dstStride, const uint32_t* src, int srcX,
                    int srcY, int srcStride, int width, int height) {
    Convert<Format16>(dst, dstX, dstY, dstStride, src, srcX, srcY, srcStride, width, height,
                      NoDim{});
}

void BlitToScreen24(void* dst, int dstX, int dstY, int dstStride, const uint32_t* src, int srcX,
                    int srcY, int srcStride, int width, int height) {
    Convert<Format24>(dst, dstX, dstY, dstStride, src, srcX, srcY, srcStride, width, height,
                      NoDim{});
}

void BlitToScreen32(void* dst, int dstX, int dstY, int dstStride, const uint32_t* src, int srcX,
                    int srcY, int srcStride, int width, int height) {
    Convert<Format32>(dst, dstX, dstY, dstStride, src, srcX, srcY, srcStride, width, height,
                      NoDim{});
}

// A colour byte v becomes v - (v >> dimShift): 1 leaves about half the brightness, 2 about three
// quarters, and larger shifts dim less.
void BlitToScreen16Dimmed(void* dst, int dstX, int dstY, int dstStride, const uint32_t* src,
                          int srcX, int srcY, int srcStride, int width, int height, int dimShift) {
    if (!Dims(dimShift)) {
        return BlitToScreen16(dst, dstX, dstY, dstStride, src, srcX, srcY, srcStride, width,
                              height);
    }
    // Dimming works on the full eight bits before packing. At shift 1 red 0x0C becomes 6 and packs
    // to 0, whereas dimming the packed value 1 would leave it at 1.
    Convert<Format16>(dst, dstX, dstY, dstStride, src, srcX, srcY, srcStride, width, height,
                      Dim(dimShift));
}

void BlitToScreen24Dimmed(void* dst, int dstX, int dstY, int dstStride, const uint32_t* src,
                          int srcX, int srcY, int srcStride, int width, int height, int dimShift) {
    if (!Dims(dimShift)) {
        return BlitToScreen24(dst, dstX, dstY, dstStride, src, srcX, srcY, srcStride, width,
                              height);
    }
    Convert<Format24>(dst, dstX, dstY, dstStride, src, srcX, srcY, srcStride, width, height,
                      Dim(dimShift));
}

void BlitToScreen32Dimmed(void* dst, int dstX, int dstY, int dstStride, const uint32_t* src,
                          int srcX, int srcY, int srcStride, int width, int height, int dimShift) {
    if (!Dims(dimShift)) {
        return BlitToScreen32(dst, dstX, dstY, dstStride, src, srcX, srcY, srcStride, width,
                              height);
    }
    // Alpha passes through at its source value, since neither Dim nor Format32 alters it.
    Convert<Format32>(dst, dstX, dstY, dstStride, src, srcX, srcY, srcStride, width, height,
                      Dim(dimShift));
}

void BlitToScreen16Scaled(void* dst, int dstX, int dstY, int dstStride, const uint32_t* src,
                          int srcX, int srcY, int srcStride, int width, int height, int stepX,
                          int stepY) {
    ConvertScaled<Format16>(dst, dstX, dstY, dstStride, src, srcX, srcY, srcStride, width, height,
                            stepX, stepY, NoDim{});
}

void BlitToScreen24Scaled(void* dst, int dstX, int dstY, int dstStride, const uint32_t* src,
                          int srcX, int srcY, int srcStride, int width, int height, int stepX,
                          int stepY) {
    ConvertScaled<Format24>(dst, dstX, dstY, dstStride, src, srcX, srcY, srcStride, width, height,
                            stepX, stepY, NoDim{});
}

void BlitToScreen32Scaled(void* dst, int dstX, int dstY, int dstStride, const uint32_t* src,
                          int srcX, int srcY, int srcStride, int width, int height, int stepX,
                          int stepY) {
    ConvertScaled<Format32>(dst, dstX, dstY, dstStride, src, srcX, srcY, srcStride, width, height,
                            stepX, stepY, NoDim{});
}

// dimShift comes before the two steps here. All are ints, so swapped arguments would still
// compile.
void BlitToScreen16ScaledDimmed(void* dst, int dstX, int dstY, int dstStride, const uint32_t* src,
                                int srcX, int srcY, int srcStride, int width, int height,
                                int dimShift, int stepX, int stepY) {
    // The fallback must be the scaled function, so that the steps still apply when there is no
    // dimming.
    if (!Dims(dimShift)) {
        return BlitToScreen16Scaled(dst, dstX, dstY, dstStride, src, srcX, srcY, srcStride, width,
                                    height, stepX, stepY);
    }
    ConvertScaled<Format16>(dst, dstX, dstY, dstStride, src, srcX, srcY, srcStride, width, height,
                            stepX, stepY, Dim(dimShift));
}

void BlitToScreen24ScaledDimmed(void* dst, int dstX, int dstY, int dstStride, const uint32_t* src,
                                int srcX, int srcY, int srcStride, int width, int height,
                                int dimShift, int stepX, int stepY) {
    if (!Dims(dimShift)) {
        return BlitToScreen24Scaled(dst, dstX, dstY, dstStride, src, srcX, srcY, srcStride, width,
                                    height, stepX, stepY);
    }
    ConvertScaled<Format24>(dst, dstX, dstY, dstStride, src, srcX, srcY, srcStride, width, height,
                            stepX, stepY, Dim(dimShift));
}

void BlitToScreen32ScaledDimmed(void* dst, int dstX, int dstY, int dstStride, const uint32_t* src,
                                int srcX, int srcY, int srcStride, int width, int height,
                                int dimShift, int stepX, int stepY) {
    if (!Dims(dimShift)) {
        return BlitToScreen32Scaled(dst, dstX, dstY, dstStride, src, srcX, srcY, srcStride, width,
                                    height, stepX, stepY);
    }
    ConvertScaled<Format32>(dst, dstX, dstY, dstStride, src, srcX, srcY, srcStride, width, height,
                            stepX, stepY, Dim(dimShift));
}

void MirrorRows(uint32_t* pixels, int width, int height) {
    // A row of one pixel is its own mirror image.
    if (pixels == nullptr || width <= 1 || height <= 0) return;
    for (int y = 0; y < height; ++y) {
        // Rows are taken as packed at width pixels; there is no separate stride, so a buffer with
        // padded rows does not fit.
        uint32_t* left = pixels + ptrdiff_t{y} * width;
        // The two pointers swap pixels until they meet. Width 5 swaps columns 0 and 4, then 1 and
        // 3, and leaves column 2; width 4 swaps 0 and 3, then 1 and 2.
        uint32_t* right = left + width - 1;
        while (left < right) std::swap(*left++, *right--);
    }
}
