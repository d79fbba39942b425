// Seeds of the image decoder fuzz targets, made with the project's image
// writers and the libraries' encoders.
#pragma once

#include <png.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/MemoryStream.h"
#include "graphics/Bitmap.h"
#include "graphics/ImageWriters.h"
#include "tools/ImageFixtureWriters.h"
#include "tools/fuzz/FuzzTarget.h"

// The screenshot writers' output for a picture.
inline std::vector<uint8_t> Written(const std::vector<uint32_t>& picture, int32_t width,
                                    int32_t height, bool png) {
    Bitmap bitmap(width, height);
    // The copy has no bounds check, so the picture must hold at most width * height pixels.
    std::copy(picture.begin(), picture.end(), static_cast<uint32_t*>(bitmap.pixels.data));
    // The stream gets a buffer of fixed size, so the pixels' four bytes each have 4096 bytes added
    // for headers and chunks: 24 by 16 gives 1536 + 4096 = 5632.
    std::vector<uint8_t> bytes(size_t(width) * height * 4 + 4096);
    MemoryStream stream(bytes.data(), static_cast<int32_t>(bytes.size()), true);
    if (png) {
        WritePng(bitmap, stream, "seed");
    } else {
        WriteBmp(bitmap, stream);
    }
    // Cuts the unused tail, which would otherwise end up in the seed as zeros.
    bytes.resize(static_cast<size_t>(stream.Tell()));
    return bytes;
}

inline std::vector<std::string> PngSeeds() {
    const std::vector<uint32_t> picture = MakeTestPicture(24, 16);
    PngImage palette;
    palette.width = 4;
    palette.height = 2;
    palette.colourType = PNG_COLOR_TYPE_PALETTE;
    palette.bitDepth = 2;
    palette.palette = {255, 0, 0, 0, 255, 0, 0, 0, 255};
    // Shorter than the palette: in PNG, entries without a value, here the third, are opaque.
    palette.transparency = {255, 128};
    // Each byte is a row of four 2-bit indices, leftmost highest: 0, 1, 2, 0 and then 2, 1, 0, 0.
    palette.samples = {0b00011000, 0b10010000};
    PngImage grey16;
    grey16.width = 3;
    grey16.height = 2;
    grey16.colourType = PNG_COLOR_TYPE_GRAY;
    grey16.bitDepth = 16;
    // At 3 by 2 pixels, Adam7 passes 2, 3 and 5 are empty.
    grey16.interlaced = true;
    // Two bytes a sample: 3 * 2 * 2 = 12.
    grey16.samples = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    return {FuzzBytes(EncodeRgbaPng(picture, 24, 16, "cn4")), FuzzBytes(EncodePng(palette)),
            FuzzBytes(EncodePng(grey16)), FuzzBytes(Written(picture, 24, 16, true)),
            // 8-bit indices, as the kit stores its pictures
            FuzzBytes(EncodeCompactPng(MakeTestPicture(16, 16), 16, 16))};
}

inline std::vector<std::string> JpegSeeds() {
    const std::vector<uint32_t> picture = MakeTestPicture(24, 16);
    // Three of the seeds share one picture and differ only in the encoder's arguments.
    return {FuzzBytes(EncodeJpeg(picture, 24, 16)),
            FuzzBytes(EncodeJpeg(MakeTestPicture(8, 64), 8, 64, false, 50)),
            FuzzBytes(EncodeJpeg(picture, 24, 16, true)),
            FuzzBytes(EncodeJpeg(picture, 24, 16, false, 75, true))};
}

inline std::vector<std::string> BmpSeeds() {
    const std::vector<uint32_t> picture = MakeTestPicture(24, 16);
    // A row of 24 pixels takes 72 bytes and needs no padding; one of 3 takes 9, padded to 12.
    return {FuzzBytes(EncodeBmp24(picture, 24, 16)),
            FuzzBytes(EncodeBmp24(MakeTestPicture(3, 5), 3, 5, true)),
            FuzzBytes(Written(picture, 24, 16, false))};
}
