// Fuzz target of the BMP decoders: the input as a BMP in memory (directly
// and through the PNG-then-BMP fallback) and as a file decoded step-wise.
// Every header field is hostile here; the decoders must refuse what does not
// fit the data before allocating anything by it.
// fuzz-max-len: 65536
#include <cstddef>
#include <cstdint>

#include "base/MemoryStream.h"
#include "graphics/ImageDecoders.h"
#include "tools/fuzz/ImageFuzz.h"
#include "tools/fuzz/ImageSeeds.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    {
        MemoryStream stream(data, static_cast<int32_t>(size));
        BitmapHandle out;
        DecodeBmp(out, stream, nullptr);
    }
    {
        BitmapHandle out;
        LoadBitmapFromMemory(out, data, static_cast<int32_t>(size));
    }
    FuzzScaledDecode(data, size, "bmp");
    return 0;
}

std::vector<std::string> FuzzSeeds() { return BmpSeeds(); }
