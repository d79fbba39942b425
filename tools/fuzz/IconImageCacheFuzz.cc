// Fuzz target of the numbered POI icons: the input is the picture file
// "\poi\icon_7.png" (with a good picture of the same number in the later
// "\textures" folder, which must lose to it). Caches for a large and a small
// screen load it (the small one halves it) and hand out a bitmap over its
// pixels, and every pixel of every frame they claim is read, after the cache
// is gone too; whatever the bytes, nothing may crash, leak or read outside
// the pixels.
// fuzz-max-len: 65536
#include <cstddef>
#include <cstdint>
#include <vector>

#include "graphics/Bitmap.h"
#include "graphics/BitmapHandle.h"
#include "graphics/Surface.h"
#include "tools/ImageFixtureWriters.h"
#include "tools/fuzz/FuzzDeviceFile.h"
#include "tools/fuzz/FuzzTarget.h"
#include "tools/fuzz/ImageFuzz.h"
#include "tools/fuzz/ImageSeeds.h"
#include "ui/IconImageCache.h"

namespace {

uint32_t Sum(const uint32_t* pixels, size_t count) {
    uint32_t sum = 0;
    for (size_t i = 0; i < count; ++i) sum += pixels[i];
    return sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (PngTooLarge(data, size) || size > (1u << 20)) return 0;
    WriteFuzzFile("icon_7.png", data, size, "poi");
    static const bool kBackup = [] {
        const std::vector<uint8_t> good =
            EncodeRgbaPng(std::vector<uint32_t>(4 * 4, 0xFF102030u), 4, 4);
        WriteFuzzFile("other_7.png", good.data(), good.size(), "textures");
        return true;
    }();
    (void)kBackup;
    volatile uint32_t sink = 0;
    for (const bool largeScreen : {true, false}) {
        BitmapHandle bitmap;
        {
            IconImageCache cache("\\poi", "\\textures", "", largeScreen);
            if (const Surface* picture = cache.Load(7)) {
                const int32_t frames = picture->frameCount > 1 ? picture->frameCount : 1;
                sink = sink + Sum(picture->Pixels(), size_t(picture->width) *
                                                         size_t(picture->height) * size_t(frames));
            }
            cache.GetBitmap(bitmap, 7);
        }
        if (const Bitmap* shared = bitmap.Get(); shared != nullptr && shared->Pixels() != nullptr) {
            sink = sink + Sum(shared->Pixels(), size_t(shared->width) * size_t(shared->height));
        }
    }
    return 0;
}

std::vector<std::string> FuzzSeeds() { return PngSeeds(); }
