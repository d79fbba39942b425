// Image files for tests, benchmarks and fuzz seeds, made in memory with the
// libraries' own encoders (libpng, libjpeg) and, for 24-bit BMP, byte by byte.
// Pixels are given in the program's format (0xAABBGGRR), rows top first.
// Throws std::invalid_argument on sizes that do not match the pixels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A JPEG of quality 90; grey stores one component (the red byte);
// progressive codes the image in several scans.
std::vector<uint8_t> EncodeJpeg(const std::vector<uint32_t>& pixels, int32_t width, int32_t height,
                                bool grey = false, int quality = 90, bool progressive = false);

// A PNG in any of libpng's layouts. samples holds the packed rows as the file
// stores them (rowBytes each, 16-bit samples big-endian). text, when not
// empty, is the first text chunk ("Comment").
struct PngImage {
    int32_t width = 0;
    int32_t height = 0;
    int colourType = 2;  // PNG_COLOR_TYPE_*
    int bitDepth = 8;
    bool interlaced = false;
    std::vector<uint8_t> samples;
    std::vector<uint8_t> palette;       // red, green, blue per entry
    // tRNS: one alpha per palette entry; for grey and RGB the transparent
    // colour as 16-bit big-endian samples (grey, or red, green, blue).
    std::vector<uint8_t> transparency;
    std::string text;
};
std::vector<uint8_t> EncodePng(const PngImage& image);

// An 8-bit RGBA PNG of the pixels.
std::vector<uint8_t> EncodeRgbaPng(const std::vector<uint32_t>& pixels, int32_t width,
                                   int32_t height, const std::string& text = {});

// The same pixels in the smallest of the exact 8-bit layouts, as an image
// optimiser would store them: grey when every pixel is an opaque grey; else
// a palette when there are at most 256 colours (translucent entries first,
// so that tRNS covers only them; none when all are opaque); else RGB when
// all are opaque, grey with alpha when all are grey, RGBA otherwise. Indices
// stay 8 bits wide: packing them smaller saves little in a compressed file
// and costs every reader an unpacking pass.
std::vector<uint8_t> EncodeCompactPng(const std::vector<uint32_t>& pixels, int32_t width,
                                      int32_t height, const std::string& text = {});

// An uncompressed 24-bit BMP: 14-byte file header ("BM"), 40-byte
// information header, rows padded to 4 bytes, bottom-up unless topDown
// (stored height negative). Alpha is dropped.
std::vector<uint8_t> EncodeBmp24(const std::vector<uint32_t>& pixels, int32_t width, int32_t height,
                                 bool topDown = false);

// A test picture: smooth gradients with a few sharp edges, alpha 255.
std::vector<uint32_t> MakeTestPicture(int32_t width, int32_t height);
