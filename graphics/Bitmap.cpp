#include "graphics/Bitmap.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/NullAllocator.h"
#include "graphics/PixelMemory.h"

static_assert(std::endian::native == std::endian::little,
              "pixels are read as little-endian 0xAABBGGRR values");

namespace {

// d + (s - d) * a / 255, rounded, with arithmetic shifts: a = 255 gives s
// exactly and a = 0 leaves d.
inline uint32_t BlendChannel(int d, int s, int a) {
    const int t = (s - d) * a;
    return static_cast<uint32_t>(d + ((t + (t >> 8) + 128) >> 8)) & 0xFF;
}

// Blends the colour channels of s into d by weight a; d's alpha is kept.
inline uint32_t BlendPixel(uint32_t d, uint32_t s, int a) {
    return (d & 0xFF000000u) | BlendChannel(d & 0xFF, s & 0xFF, a) |
           (BlendChannel((d >> 8) & 0xFF, (s >> 8) & 0xFF, a) << 8) |
           (BlendChannel((d >> 16) & 0xFF, (s >> 16) & 0xFF, a) << 16);
}

inline uint32_t CopyPixel(uint32_t d, uint32_t s) { return (d & 0xFF000000u) | (s & 0x00FFFFFFu); }

// BlendPixel by the source's own alpha; the weights 0 and 255 give d and s
// exactly, so opaque and clear pixels skip the arithmetic.
inline uint32_t BlendBySourceAlpha(uint32_t d, uint32_t s) {
    const uint32_t a = s >> 24;
    if (a == 255) return CopyPixel(d, s);
    if (a == 0) return d;
    return BlendPixel(d, s, int(a));
}

#if defined(__SSE2__)
// BlendChannel for the colour channels of two pixels whose channels are
// 16-bit lanes, by each pixel's own alpha (lanes 3 and 7): the products are
// widened to 32 bits for the rounding, and the sums masked to 8 bits.
inline __m128i BlendTwo(__m128i d, __m128i s) {
    const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, 0xFF), 0xFF);
    const __m128i diff = _mm_sub_epi16(s, d);
    const __m128i lo = _mm_mullo_epi16(diff, a), hi = _mm_mulhi_epi16(diff, a);
    const __m128i half = _mm_set1_epi32(128);
    auto round = [half](__m128i t) {
        return _mm_srai_epi32(_mm_add_epi32(_mm_add_epi32(t, _mm_srai_epi32(t, 8)), half), 8);
    };
    const __m128i r = _mm_packs_epi32(round(_mm_unpacklo_epi16(lo, hi)), round(_mm_unpackhi_epi16(lo, hi)));
    return _mm_and_si128(_mm_add_epi16(d, r), _mm_set1_epi16(0xFF));
}

// BlendBySourceAlpha for the four pixels of d by those of s (every weight,
// 0 and 255 too, gives what BlendPixel gives), d's alpha kept.
inline __m128i BlendFour(__m128i d, __m128i s) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i blended =
        _mm_packus_epi16(BlendTwo(_mm_unpacklo_epi8(d, zero), _mm_unpacklo_epi8(s, zero)),
                         BlendTwo(_mm_unpackhi_epi8(d, zero), _mm_unpackhi_epi8(s, zero)));
    const __m128i alpha = _mm_set1_epi32(static_cast<int32_t>(0xFF000000u));
    return _mm_or_si128(_mm_and_si128(d, alpha), _mm_andnot_si128(alpha, blended));
}

// BlendBySourceAlpha over a row of n pixels, eight at a time, then four:
// skin pictures are mostly opaque or clear, so a group whose pixels are all
// opaque is copied and one all clear is left alone, each without the
// arithmetic; a mixed group is blended four pixels at a time. Same pixels as
// the plain loop.
void BlendRowBySourceAlpha(uint32_t* __restrict dst, const uint32_t* __restrict src, int32_t n) {
    const __m128i alpha = _mm_set1_epi32(static_cast<int32_t>(0xFF000000u));
    const __m128i zero = _mm_setzero_si128();
    auto load = [](const uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
    auto store = [](uint32_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); };
    // Whether every lane's alpha byte of v is 255 (of all) or none is 0 (of any).
    auto opaque = [&](__m128i all) {
        return _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(all, alpha), alpha)) == 0xFFFF;
    };
    auto clear = [&](__m128i any) {
        return _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(any, alpha), zero)) == 0xFFFF;
    };
    auto copy = [&](__m128i d, __m128i s) {
        return _mm_or_si128(_mm_and_si128(d, alpha), _mm_andnot_si128(alpha, s));
    };
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m128i s0 = load(src + i), s1 = load(src + i + 4);
        if (opaque(_mm_and_si128(s0, s1))) {
            store(dst + i, copy(load(dst + i), s0));
            store(dst + i + 4, copy(load(dst + i + 4), s1));
        } else if (!clear(_mm_or_si128(s0, s1))) {
            store(dst + i, BlendFour(load(dst + i), s0));
            store(dst + i + 4, BlendFour(load(dst + i + 4), s1));
        }
    }
    if (i + 4 <= n) {
        const __m128i s = load(src + i);
        if (opaque(s)) {
            store(dst + i, copy(load(dst + i), s));
        } else if (!clear(s)) {
            store(dst + i, BlendFour(load(dst + i), s));
        }
        i += 4;
    }
    for (; i < n; ++i) dst[i] = BlendBySourceAlpha(dst[i], src[i]);
}
#else
// BlendBySourceAlpha over a row of n pixels, eight at a time: skin pictures
// are mostly opaque or clear, so a group whose pixels are all opaque is
// copied and one all clear is left alone, each without the arithmetic; a
// mixed group is blended pixel by pixel. Same pixels as the plain loop.
void BlendRowBySourceAlpha(uint32_t* __restrict dst, const uint32_t* __restrict src, int32_t n) {
    constexpr int32_t kGroup = 8;
    int32_t i = 0;
    for (; i + kGroup <= n; i += kGroup) {
        uint32_t all = ~0u, any = 0;
        for (int32_t k = 0; k < kGroup; ++k) {
            all &= src[i + k];
            any |= src[i + k];
        }
        if (all >> 24 == 255) {
            for (int32_t k = 0; k < kGroup; ++k) dst[i + k] = CopyPixel(dst[i + k], src[i + k]);
        } else if (any >> 24 != 0) {
            for (int32_t k = 0; k < kGroup; ++k) {
                dst[i + k] = BlendBySourceAlpha(dst[i + k], src[i + k]);
            }
        }
    }
    for (; i < n; ++i) dst[i] = BlendBySourceAlpha(dst[i], src[i]);
}
#endif

void CopyRow(uint32_t* dst, const uint32_t* src, int32_t n) {
    for (int32_t i = 0; i < n; ++i) dst[i] = CopyPixel(dst[i], src[i]);
}

// Runs row (destination row, source row, width) over the rows of a w x h
// rectangle.
template <typename Row>
void ForRows(uint32_t* dst, int32_t dstStride, const uint32_t* src, int32_t srcStride, int32_t w,
             int32_t h, Row row) {
    for (int32_t y = 0; y < h; ++y) {
        row(dst, src, w);
        dst += dstStride;
        src += srcStride;
    }
}

// Runs op (destination pixel, source element) over a w x h rectangle.
template <typename Src, typename Op>
void ForRect(uint32_t* dst, int32_t dstStride, const Src* src, int32_t srcStride, int32_t w,
             int32_t h, Op op) {
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) dst[x] = op(dst[x], src[x]);
        dst += dstStride;
        src += srcStride;
    }
}

// Intersects r with {0, 0, width, height}; an empty result becomes all zeros.
// Answers whether anything is left.
bool ClipTo(UiRect& r, int32_t width, int32_t height) {
    r = UiRect::Intersect(r, UiRect{0, 0, width, height});
    if (r.IsEmpty()) {
        r = UiRect{};
        return false;
    }
    return true;
}

// Clips sourceRect to a sourceWidth x sourceHeight source and moves a
// negative destPoint to 0, both in place, so the caller sees what was used;
// destRect becomes the area at destPoint that the copy covers, clipped to a
// width x height destination. Answers whether anything is left to copy.
bool ClipCopy(UiRect& sourceRect, int32_t sourceWidth, int32_t sourceHeight, UiPoint& destPoint,
              int32_t width, int32_t height, UiRect& destRect) {
    if (!ClipTo(sourceRect, sourceWidth, sourceHeight)) return false;
    destPoint.x = std::max(destPoint.x, 0);
    destPoint.y = std::max(destPoint.y, 0);
    destRect = UiRect{destPoint.x, destPoint.y, sourceRect.width, sourceRect.height};
    return ClipTo(destRect, width, height);
}

// Averages each of the four bytes of two pixels, rounding down, without
// carries between bytes.
inline uint32_t Avg(uint32_t x, uint32_t y) { return (((x ^ y) >> 1) & 0x7F7F7F7Fu) + (x & y); }

// Red, green and blue halved, alpha kept.
inline uint32_t Half(uint32_t x) { return Avg(x, x & 0xFF000000u); }

inline int32_t TruncToInt(float v) {
    // Out-of-range float conversions are undefined; no sane box gets there.
    if (!(v > -2147483520.0f)) return std::numeric_limits<int32_t>::min();
    if (!(v < 2147483520.0f)) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(v);
}

}  // namespace

bool AllocatePixels(MemBlock& block, int32_t width, int32_t height) {
    block.Release();
    // width x height is compared before the x 4: two sides near 2^31 would
    // wrap the byte count round to a small one.
    if (width < 0 || height < 0 ||
        int64_t{width} * height > std::numeric_limits<int32_t>::max() / 4) {
        return false;
    }
    const int64_t bytes = int64_t{width} * height * 4;
    return block.Allocate(AllocatorForPixels(static_cast<size_t>(bytes)),
                          static_cast<int32_t>(bytes));
}

void UsePixels(MemBlock& pixels, MemBlock& block, bool adopt) {
    if (adopt) {
        pixels.TakeFrom(block);
    } else {
        pixels.Borrow(block.data, block.size);
    }
}

Bitmap::Bitmap(int32_t width, int32_t height, int32_t frameCount, int32_t kind)
    : width(width), height(height), kind(kind), frameCount(frameCount) {
    AllocatePixels(pixels, width, height);
}

Bitmap::Bitmap(int32_t width, int32_t height, MemBlock& block, int32_t frameCount, int32_t kind,
               bool adopt)
    : width(width), height(height), kind(kind), frameCount(frameCount) {
    UsePixels(pixels, block, adopt);
}

int32_t Bitmap::FrameHeight() const { return frameCount >= 1 ? height / frameCount : height; }

uint32_t* Bitmap::Pixels() const {
    auto* data = static_cast<uint32_t*>(pixels.data);
    if (data == nullptr || width <= 0 || height <= 0) return nullptr;
    if (frameCount < 1) return data;
    if (currentFrame < 0 || currentFrame >= frameCount) return nullptr;
    return data + static_cast<ptrdiff_t>(currentFrame) * width * FrameHeight();
}

int32_t Bitmap::RowsFromCurrentFrame() const {
    if (frameCount < 1) return height;
    return height - currentFrame * FrameHeight();
}

void Bitmap::Blit(int mode, const Bitmap* source, UiRect& sourceRect, UiPoint& destPoint) {
    if (mode != kBlitCopy && mode != kBlitBlend) return;
    uint32_t* dst = Pixels();
    const uint32_t* src = source != nullptr ? source->Pixels() : nullptr;
    if (dst == nullptr || src == nullptr || sourceRect.IsEmpty()) return;
    // The source bounds are the whole image; the rows from a later frame to
    // the end of the block are all that can be read from it.
    UiRect destRect;
    if (!ClipCopy(sourceRect, source->width, source->RowsFromCurrentFrame(), destPoint, width,
                  RowsFromCurrentFrame(), destRect)) {
        return;
    }

    dst += static_cast<ptrdiff_t>(destRect.y) * width + destRect.x;
    src += static_cast<ptrdiff_t>(sourceRect.y) * source->width + sourceRect.x;
    if (mode == kBlitCopy) {
        ForRows(dst, width, src, source->width, destRect.width, destRect.height, CopyRow);
    } else if (source->kind == kBitmapColourKeyed) {
        const uint32_t key = source->colourKey;
        ForRect(dst, width, src, source->width, destRect.width, destRect.height,
                [key](uint32_t d, uint32_t s) { return s != key ? CopyPixel(d, s) : d; });
    } else {
        ForRows(dst, width, src, source->width, destRect.width, destRect.height,
                BlendRowBySourceAlpha);
    }
}

void Bitmap::BlendMask(int mode, const uint8_t* mask, int32_t maskWidth, int32_t maskHeight,
                       UiRect& sourceRect, UiPoint& destPoint, uint32_t colour) {
    if (mode != kBlitBlend) return;
    uint32_t* dst = Pixels();
    if (dst == nullptr || mask == nullptr || maskWidth <= 0 || maskHeight <= 0 ||
        sourceRect.IsEmpty()) {
        return;
    }
    UiRect destRect;
    if (!ClipCopy(sourceRect, maskWidth, maskHeight, destPoint, width, RowsFromCurrentFrame(),
                  destRect)) {
        return;
    }

    dst += static_cast<ptrdiff_t>(destRect.y) * width + destRect.x;
    mask += static_cast<ptrdiff_t>(sourceRect.y) * maskWidth + sourceRect.x;
    ForRect(dst, width, mask, maskWidth, destRect.width, destRect.height,
            // Text masks are mostly empty or full: those weights need no arithmetic.
            [colour](uint32_t d, uint8_t a) {
                if (a == 0) return d;
                return a == 255 ? CopyPixel(d, colour) : BlendPixel(d, colour, a);
            });
}

void Bitmap::BlitWrapped(int mode, const Bitmap* source, UiPoint& sourceOffset, UiRect& destRect) {
    if (mode != kBlitCopy && mode != kBlitBlend) return;
    uint32_t* dst = Pixels();
    const uint32_t* src = source != nullptr ? source->Pixels() : nullptr;
    if (dst == nullptr || src == nullptr || destRect.IsEmpty()) return;
    // The pattern repeats within the current frame, so the vertical offset is
    // reduced by the frame height (the whole height for a single frame).
    const int32_t sw = source->width;
    const int32_t sh = source->FrameHeight();
    if (sh <= 0) return;
    sourceOffset.x %= sw;
    if (sourceOffset.x < 0) sourceOffset.x += sw;
    sourceOffset.y %= sh;
    if (sourceOffset.y < 0) sourceOffset.y += sh;
    if (!ClipTo(destRect, width, RowsFromCurrentFrame())) return;

    dst += static_cast<ptrdiff_t>(destRect.y) * width + destRect.x;
    // Each row goes in runs that end where the source row wraps.
    auto fill = [&](auto row) {
        int32_t sy = sourceOffset.y;
        for (int32_t y = 0; y < destRect.height; ++y) {
            const uint32_t* srow = src + static_cast<ptrdiff_t>(sy) * sw;
            int32_t sx = sourceOffset.x;
            for (int32_t x = 0; x < destRect.width;) {
                const int32_t n = std::min(destRect.width - x, sw - sx);
                row(dst + x, srow + sx, n);
                x += n;
                sx = 0;
            }
            if (++sy == sh) sy = 0;
            dst += width;
        }
    };
    if (mode == kBlitCopy) {
        fill(CopyRow);
    } else {
        fill(BlendRowBySourceAlpha);
    }
}

namespace {

// The source position of output pixel i at an inverse 16.16 scale: its whole
// part, kept below last (16.16) so that the next pixel exists, and its 16-bit
// fraction, the weight of that next pixel.
struct Sample {
    int64_t index;
    int64_t weight;
};

Sample SampleAt(int32_t i, int64_t inverseScale, int64_t last) {
    int64_t f = (int64_t{i} << 32) / inverseScale;
    if (f >= last) f = std::min(f - 65536, last - 1);
    const int64_t index = f >> 16;
    return Sample{index, f - (index << 16)};
}

}  // namespace

void ScaleBilinear(int32_t srcWidth, int32_t srcHeight, const uint32_t* src, int32_t dstWidth,
                   int32_t dstHeight, uint32_t* dst) {
    if (srcWidth <= 1 || srcHeight <= 1 || src == nullptr || dst == nullptr || dstWidth <= 0 ||
        dstHeight <= 0) {
        return;
    }
    // Inverse scales in 16.16; a shrink by more than 65536 would make them 0.
    const int64_t sx = (int64_t{dstWidth} << 32) / (int64_t{srcWidth} << 16);
    const int64_t sy = (int64_t{dstHeight} << 32) / (int64_t{srcHeight} << 16);
    if (sx == 0 || sy == 0) return;
    const int64_t lastRow = int64_t{srcHeight - 1} << 16;
    const int64_t lastCol = int64_t{srcWidth - 1} << 16;
    for (int32_t y = 0; y < dstHeight; ++y) {
        const auto [row, wy] = SampleAt(y, sy, lastRow);
        const uint32_t* r0 = src + row * srcWidth;
        const uint32_t* r1 = r0 + srcWidth;
        for (int32_t x = 0; x < dstWidth; ++x) {
            const auto [col, wx] = SampleAt(x, sx, lastCol);
            const uint32_t a = r0[col], b = r0[col + 1], c = r1[col], e = r1[col + 1];
            uint32_t out = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                const int64_t ac = (a >> shift) & 0xFF, bc = (b >> shift) & 0xFF;
                const int64_t cc = (c >> shift) & 0xFF, ec = (e >> shift) & 0xFF;
                const int64_t left = (ac << 16) + (cc - ac) * wy;
                const int64_t right = (bc << 16) + (ec - bc) * wy;
                const int64_t value = (left + (((right - left) * wx) >> 16)) >> 16;
                out |= (static_cast<uint32_t>(value) & 0xFF) << shift;
            }
            dst[x] = out;
        }
        dst += dstWidth;
    }
}

void ScaleNearest(int32_t srcWidth, int32_t srcHeight, int32_t srcRowPad, const uint32_t* src,
                  int32_t dstWidth, int32_t dstHeight, int32_t dstRowPad, uint32_t* dst) {
    if (srcWidth <= 1 || srcHeight <= 1 || src == nullptr || dst == nullptr || dstWidth <= 0 ||
        dstHeight <= 0 || srcRowPad < 0 || dstRowPad < 0) {
        return;
    }
    const int64_t stepX = (int64_t{srcWidth} << 32) / (int64_t{dstWidth} << 16);
    const int64_t stepY = (int64_t{srcHeight} << 32) / (int64_t{dstHeight} << 16);
    const ptrdiff_t srcRow = ptrdiff_t{srcWidth} + srcRowPad;
    const ptrdiff_t dstRow = ptrdiff_t{dstWidth} + dstRowPad;
    int64_t fy = 0;
    for (int32_t i = 0; i < dstHeight; ++i, fy += stepY) {
        const uint32_t* s = src + std::min<int64_t>(fy >> 16, srcHeight - 1) * srcRow;
        uint32_t* d = dst + i * dstRow;
        int64_t fx = 0;
        for (int32_t j = 0; j < dstWidth; ++j, fx += stepX) {
            d[j] = s[std::min<int64_t>(fx >> 16, srcWidth - 1)];
        }
    }
}

void HalveImage(int32_t width, int32_t height, const uint32_t* src, uint32_t* dst) {
    if (width <= 1 || height <= 1 || src == nullptr || dst == nullptr) return;
    const int32_t ow = width / 2, oh = height / 2;
    // The average of the 2 x 2 block whose top-left source pixel is (x, y).
    const auto quad = [&](int32_t y, int32_t x) {
        const uint32_t* a = src + ptrdiff_t{y} * width + x;
        return Avg(Avg(a[0], a[1]), Avg(a[width], a[width + 1]));
    };
    for (int32_t i = 0; i < oh; ++i) {
        for (int32_t j = 0; j < ow; ++j) dst[ptrdiff_t{i} * ow + j] = quad(2 * i, 2 * j);
    }
    if (width & 1) {
        for (int32_t i = 0; i < oh; ++i) {
            uint32_t& last = dst[ptrdiff_t{i} * ow + ow - 1];
            last = Avg(last, quad(2 * i, width - 2));
        }
    }
    if (height & 1) {
        uint32_t* lastRow = dst + ptrdiff_t{oh - 1} * ow;
        for (int32_t j = 0; j < ow; ++j) lastRow[j] = Avg(lastRow[j], quad(height - 2, 2 * j));
        if (width & 1) lastRow[ow - 1] = Avg(lastRow[ow - 1], quad(height - 2, width - 2));
    }
}

namespace {

// Odd output rows are the average of the even rows around them; the last
// output row is made by lastRow from the one above it.
template <typename LastRow>
void FillOddRows(int32_t width, int32_t height, uint32_t* dst, LastRow lastRow) {
    const ptrdiff_t ow = ptrdiff_t{width} * 2;
    for (int32_t y = 0; y + 1 < height; ++y) {
        const uint32_t* above = dst + 2 * y * ow;
        const uint32_t* below = above + 2 * ow;
        uint32_t* row = dst + (2 * y + 1) * ow;
        for (ptrdiff_t x = 0; x < ow; ++x) row[x] = Avg(above[x], below[x]);
    }
    const uint32_t* above = dst + (ptrdiff_t{height} * 2 - 2) * ow;
    uint32_t* row = dst + (ptrdiff_t{height} * 2 - 1) * ow;
    for (ptrdiff_t x = 0; x < ow; ++x) row[x] = lastRow(above[x]);
}

}  // namespace

void DoubleImage(int32_t width, int32_t height, const uint32_t* src, uint32_t* dst) {
    if (width < 1 || height < 1 || src == nullptr || dst == nullptr) return;
    const ptrdiff_t ow = ptrdiff_t{width} * 2;
    for (int32_t y = 0; y < height; ++y) {
        const uint32_t* s = src + ptrdiff_t{y} * width;
        uint32_t* out = dst + 2 * y * ow;
        out[0] = s[0];
        for (int32_t x = 0; x + 1 < width; ++x) {
            const uint32_t m = Avg(s[x], s[x + 1]);
            out[2 * x + 1] = Avg(s[x], m);
            out[2 * x + 2] = Avg(s[x + 1], m);
        }
        out[ow - 1] = s[width - 1];
    }
    FillOddRows(width, height, dst, [](uint32_t p) { return p; });
}

namespace {

// Doubling with plain averages in between: each source pixel at even
// positions, the last column's outer pixel and the last row made by edge.
template <typename Edge>
void DoubleAveraged(int32_t width, int32_t height, const uint32_t* src, uint32_t* dst, Edge edge) {
    if (width < 1 || height < 1 || src == nullptr || dst == nullptr) return;
    const ptrdiff_t ow = ptrdiff_t{width} * 2;
    for (int32_t y = 0; y < height; ++y) {
        const uint32_t* s = src + ptrdiff_t{y} * width;
        uint32_t* out = dst + 2 * y * ow;
        for (int32_t x = 0; x + 1 < width; ++x) {
            out[2 * x] = s[x];
            out[2 * x + 1] = Avg(s[x], s[x + 1]);
        }
        out[ow - 2] = s[width - 1];
        out[ow - 1] = edge(s[width - 1]);
    }
    FillOddRows(width, height, dst, edge);
}

}  // namespace

void DoubleImageLinear(int32_t width, int32_t height, const uint32_t* src, uint32_t* dst) {
    DoubleAveraged(width, height, src, dst, [](uint32_t p) { return p; });
}

void DoubleImageFaded(int32_t width, int32_t height, const uint32_t* src, uint32_t* dst) {
    DoubleAveraged(width, height, src, dst, Half);
}

namespace {

// The weight of a percentage in 1/65536: 655 a percent, so 100 stops just
// short of the target; values outside 0..100 (a negative one is a large
// unsigned value) count as 100.
inline int32_t PercentWeight(int32_t percent) {
    return (static_cast<uint32_t>(percent) <= 100 ? percent : 100) * 655;
}

// One byte of `from` moved towards the same byte of `to` by weight/65536,
// rounded down. In 32 bits: a * 65536 + (b - a) * weight lies between
// b * 65536 and a * 65536, so it neither overflows nor goes negative.
inline uint32_t MoveByte(uint32_t from, uint32_t to, int shift, int32_t weight) {
    const int32_t a = static_cast<int32_t>((from >> shift) & 0xFF);
    const int32_t b = static_cast<int32_t>((to >> shift) & 0xFF);
    return static_cast<uint32_t>((a * 65536 + (b - a) * weight) >> 16) << shift;
}

inline uint32_t MovePixel(uint32_t from, uint32_t to, int32_t weight) {
    return MoveByte(from, to, 0, weight) | MoveByte(from, to, 8, weight) |
           MoveByte(from, to, 16, weight) | MoveByte(from, to, 24, weight);
}

inline uint32_t MoveIfOpaque(uint32_t from, uint32_t to, int32_t weight) {
    return (to >> 24) == 0xFF ? MovePixel(from, to, weight) : from;
}

}  // namespace

uint32_t BlendColourPercent(uint32_t from, uint32_t to, int32_t percent) {
    return MovePixel(from, to, PercentWeight(percent));
}

void BlendOpaquePercent(uint32_t* __restrict pixels, const uint32_t* __restrict toward,
                        size_t count, int32_t percent) {
    const int32_t weight = PercentWeight(percent);
    // Blocks of a fixed length, which the compiler turns into vector code
    // without a scalar remainder of its own; the last few pixels go singly.
    constexpr size_t kBlock = 16;
    size_t i = 0;
    for (; i + kBlock <= count; i += kBlock) {
        for (size_t k = 0; k < kBlock; ++k) {
            pixels[i + k] = MoveIfOpaque(pixels[i + k], toward[i + k], weight);
        }
    }
    for (; i < count; ++i) pixels[i] = MoveIfOpaque(pixels[i], toward[i], weight);
}

void FitSize(ImageSize& out, int32_t width, int32_t height, int32_t boxWidth, int32_t boxHeight,
             bool cover) {
    if (width == 0 || height == 0 || boxWidth == 0 || boxHeight == 0) {
        out = ImageSize{};
        return;
    }
    const float box = static_cast<float>(boxWidth) / static_cast<float>(boxHeight);
    const float image = static_cast<float>(width) / static_cast<float>(height);
    const bool fitWidth = cover ? box >= image : image >= box;
    if (fitWidth) {
        out = ImageSize{boxWidth, TruncToInt(static_cast<float>(boxWidth) / image)};
    } else {
        out = ImageSize{TruncToInt(static_cast<float>(boxHeight) * image), boxHeight};
    }
}
