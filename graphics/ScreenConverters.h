// Conversion of the program's 32-bit pixels (bytes red, green, blue, alpha)
// into the display's device-bitmap formats:
//   16 bits: one RGB 5-6-5 word per pixel, rows of stride * 2 bytes;
//   24 bits: bytes blue, green, red per pixel, rows of 3 * stride bytes
//            rounded up to an even count;
//   32 bits: bytes blue, green, red, alpha, rows of stride * 4 bytes.
// Strides are counted in pixels. The dimmed variants turn every colour channel
// v into v - (v >> dimShift) (1 to 3: 50, 75 or 87.5 percent brightness);
// alpha is never dimmed. The scaled variants take width x height destination
// pixels and sample the source nearest-neighbour with 16.16 steps per
// destination column (stepX) and row (stepY).
#pragma once

#include <cstdint>

void BlitToScreen16(void* dst, int dstX, int dstY, int dstStride, const uint32_t* src, int srcX,
                    int srcY, int srcStride, int width, int height);
void BlitToScreen24(void* dst, int dstX, int dstY, int dstStride, const uint32_t* src, int srcX,
                    int srcY, int srcStride, int width, int height);
void BlitToScreen32(void* dst, int dstX, int dstY, int dstStride, const uint32_t* src, int srcX,
                    int srcY, int srcStride, int width, int height);

void BlitToScreen16Dimmed(void* dst, int dstX, int dstY, int dstStride, const uint32_t* src,
                          int srcX, int srcY, int srcStride, int width, int height, int dimShift);
void BlitToScreen24Dimmed(void* dst, int dstX, int dstY, int dstStride, const uint32_t* src,
                          int srcX, int srcY, int srcStride, int width, int height, int dimShift);
void BlitToScreen32Dimmed(void* dst, int dstX, int dstY, int dstStride, const uint32_t* src,
                          int srcX, int srcY, int srcStride, int width, int height, int dimShift);

void BlitToScreen16Scaled(void* dst, int dstX, int dstY, int dstStride, const uint32_t* src,
                          int srcX, int srcY, int srcStride, int width, int height, int stepX,
                          int stepY);
void BlitToScreen24Scaled(void* dst, int dstX, int dstY, int dstStride, const uint32_t* src,
                          int srcX, int srcY, int srcStride, int width, int height, int stepX,
                          int stepY);
void BlitToScreen32Scaled(void* dst, int dstX, int dstY, int dstStride, const uint32_t* src,
                          int srcX, int srcY, int srcStride, int width, int height, int stepX,
                          int stepY);

void BlitToScreen16ScaledDimmed(void* dst, int dstX, int dstY, int dstStride, const uint32_t* src,
                                int srcX, int srcY, int srcStride, int width, int height,
                                int dimShift, int stepX, int stepY);
void BlitToScreen24ScaledDimmed(void* dst, int dstX, int dstY, int dstStride, const uint32_t* src,
                                int srcX, int srcY, int srcStride, int width, int height,
                                int dimShift, int stepX, int stepY);
void BlitToScreen32ScaledDimmed(void* dst, int dstX, int dstY, int dstStride, const uint32_t* src,
                                int srcX, int srcY, int srcStride, int width, int height,
                                int dimShift, int stepX, int stepY);

// Bytes per row of a 24-bit target of the given stride in pixels.
inline int ScreenRowBytes24(int stride) { return 3 * stride + (stride & 1); }

// Reverses the order of the pixels of each of height rows of width pixels.
void MirrorRows(uint32_t* pixels, int width, int height);
