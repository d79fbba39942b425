// Fuzz target of the font engine: the input is the only ".ttf" of a folder;
// the folder is scanned, and when a face registers, fonts of a few sizes are
// asked for, text is measured, drawn into pixels and masks (cached, not
// cached, rotated) and the cache is cleared. A damaged font file may give no
// family, no handle or no glyphs, never a crash, a read outside a buffer or
// a leak.
// fuzz-max-len: 131072
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "graphics/FontEngine.h"
#include "tools/fuzz/FuzzDeviceFile.h"
#include "tools/fuzz/FuzzTarget.h"

namespace {

std::string ReadHostFile(const char* path) {
    std::string bytes;
    FILE* f = std::fopen(path, "rb");
    if (f == nullptr) return bytes;
    char buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
    std::fclose(f);
    return bytes;
}

}  // namespace

// The upright Vera faces (the demo device's fonts), whole and cut short.
std::vector<std::string> FuzzSeeds() {
    std::vector<std::string> seeds;
    for (const char* name : {"Vera.ttf", "VeraMono.ttf"}) {
        const std::string bytes = ReadHostFile(
            (std::string("/usr/share/fonts/truetype/ttf-bitstream-vera/") + name).c_str());
        if (bytes.empty()) continue;
        seeds.push_back(bytes);
        seeds.push_back(bytes.substr(0, bytes.size() / 2));
    }
    return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    WriteFuzzFile("face.ttf", data, size, "fonts");
    // "\xFF" ends its literal so that "CD" is not read as more hex digits.
    const char* const texts[] = {"Hamburg 12", "\xC3\xA9g\xE2\x82\xAC",
                                 ("AB\xFF"
                                  "CD"),
                                 ""};
    for (bool cache : {true, false}) {
        FontEngine engine(cache);
        if (engine.ScanFonts("\\fonts\\") == 0) return 0;
        engine.SetPixelSizeMode(cache);
        constexpr int kW = 64, kH = 24;
        std::vector<uint8_t> mask(kW * kH);
        std::vector<uint32_t> pixels(kW * kH);
        for (int size : {1, 12, 40}) {
            const int32_t handle = engine.GetFont(engine.DefaultFamily(), size, size, true);
            if (handle < 0) continue;
            engine.SelectFont(handle);
            for (const char* text : texts) {
                int32_t w = 0, a = 0, d = 0;
                engine.MeasureText(text, w, a, &d);
                engine.DrawText(text, -3, 18, pixels.data(), kW, kH);
                engine.DrawTextToMask(text, 2, 30, mask.data(), kW, kH);
                engine.SetRotation(33);
                engine.ApplySlant(engine.SlantFactor());
                engine.RenderTextToMask(text, 2, 20, mask.data(), kW, kH);
                engine.ResetTransform();
            }
            engine.BlendMaskHalo(pixels.data(), kW, kH, -1, 1, 1, 1, mask.data(), kW, kH);
        }
        engine.ClearGlyphCache();
    }
    return 0;
}
