// Reads PNG (through libpng), JPEG (through libjpeg) and uncompressed 24-bit
// BMP images into bitmaps of the program's pixel format, from files, from
// images held in memory (skin resources) and from streams inside other files
// (textures of the 3D models). Damaged, truncated or unsupported data gives
// an empty handle (or 0), never a crash: library errors return to the
// decoder, BMP headers are checked before anything is allocated. Nothing is
// kept between calls and nothing is logged. Any thread, one stream per call.
#pragma once

#include <cstdint>
#include <string>

#include "graphics/Bitmap.h"
#include "graphics/BitmapHandle.h"

class Stream;

// The decoders below release out first and leave it empty on failure; on
// success it owns a new bitmap over a block from AllocatorForSize, kind
// ordinary. An expected size, when given, must equal the size in the file's
// header. The stream position after a failure is unspecified.

// PNG from the stream's current position, every colour type converted to 8-bit
// red, green, blue, alpha (alpha 255 where the file has none). The first text
// chunk names the frame count after "cn" ("cn4": four frames stacked
// vertically); without one, or with a count above the image height, the
// bitmap is a single frame (count 0).
void DecodePng(BitmapHandle& out, Stream& stream, const ImageSize* expected);

// PNG from the stream's current position decoded straight into the middle of
// into's pixels (rows of into.width, from into.Pixels()), which are written
// only where the picture lies: for a picture shown on a larger screen without
// a bitmap of its own and a copy. False, with into's pixels possibly written,
// when there are none, the picture is wider or taller than into, names more
// than one frame, or does not decode.
bool DecodePngCentred(Stream& stream, Bitmap& into);

// Uncompressed 24-bit BMP starting at the stream's current position (the
// pixel data offset is taken from the start of the stream). Rows stored
// bottom-up for a positive height, top-down for a negative one; pure white
// becomes 0 (transparent). Refused: a short header, width 0 or less, height 0
// or INT32_MIN, an image a bitmap cannot hold, pixel data beyond the end of
// the stream, any other bit count or compression. The "BM" signature is not
// checked.
void DecodeBmp(BitmapHandle& out, Stream& stream, const ImageSize* expected);

// JPEG with three components (greyscale and CMYK are refused). Data cut off
// after the header decodes with the missing part filled in by the library.
void DecodeJpeg(BitmapHandle& out, Stream& stream, const ImageSize* expected);

// Opens the device file at path and decodes it by the lower-cased text after
// its last '.': "png", "bmp" or "jpg"; any other extension ("jpeg" too) or a
// missing file gives an empty handle.
void LoadBitmapFile(BitmapHandle& out, const std::string& path, const ImageSize* expected);

// PNG, else BMP, from size bytes at data (JPEG is not recognised here); an
// empty handle when neither decodes.
void LoadBitmapFromMemory(BitmapHandle& out, const void* data, int32_t size);

// PNG from the stream's current position into width x height pixels of the
// program's format, allocated with new[] and freed by the caller with
// delete[]; bitDepth is the file's bits per channel before conversion.
// 1 on success; 0 (outputs untouched) on any failure.
int DecodePngPixels(Stream& stream, uint32_t*& pixels, int32_t& width, int32_t& height,
                    int32_t& bitDepth);
