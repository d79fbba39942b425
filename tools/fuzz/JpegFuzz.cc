// Fuzz target of the JPEG decoders: the input as a JPEG in memory and as a
// file decoded step-wise. Damaged data gives an empty handle or -1, never a
// crash, an exit from inside the library, a leak or a read outside the input.
// fuzz-max-len: 65536
#include <cstddef>
#include <cstdint>

#include "base/MemoryStream.h"
#include "graphics/ImageDecoders.h"
#include "tools/fuzz/ImageFuzz.h"
#include "tools/fuzz/ImageSeeds.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (JpegTooLarge(data, size) || size > (1u << 20)) return 0;
    {
        MemoryStream stream(data, static_cast<int32_t>(size));
        BitmapHandle out;
        DecodeJpeg(out, stream, nullptr);
    }
    FuzzScaledDecode(data, size, "jpg");
    return 0;
}

std::vector<std::string> FuzzSeeds() { return JpegSeeds(); }
