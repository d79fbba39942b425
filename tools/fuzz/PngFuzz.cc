// Fuzz target of the PNG decoders: the input as a PNG in memory (whole
// bitmap, plain pixel array, centred into a screen, and the PNG-then-BMP
// fallback of skin resources) and as a file decoded step-wise. Damaged data
// gives an empty handle, 0, -1 or false, never a crash, a leak or a read
// outside the input.
// fuzz-max-len: 65536
#include <cstddef>
#include <cstdint>

#include "base/MemoryStream.h"
#include "graphics/Bitmap.h"
#include "graphics/ImageDecoders.h"
#include "tools/fuzz/ImageFuzz.h"
#include "tools/fuzz/ImageSeeds.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (PngTooLarge(data, size) || size > (1u << 20)) return 0;
    const auto length = static_cast<int32_t>(size);
    {
        MemoryStream stream(data, length);
        BitmapHandle out;
        DecodePng(out, stream, nullptr);
    }
    {
        MemoryStream stream(data, length);
        uint32_t* pixels = nullptr;
        int32_t width = 0, height = 0, depth = 0;
        if (DecodePngPixels(stream, pixels, width, height, depth) == 1) delete[] pixels;
    }
    {
        BitmapHandle out;
        LoadBitmapFromMemory(out, data, length);
    }
    {
        MemoryStream stream(data, length);
        Bitmap screen(64, 48);
        DecodePngCentred(stream, screen);
    }
    FuzzScaledDecode(data, size, "png");
    return 0;
}

std::vector<std::string> FuzzSeeds() { return PngSeeds(); }
