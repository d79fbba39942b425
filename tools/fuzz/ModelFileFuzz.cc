// Fuzz target of the 3D model files (".dx"): the input is read as a model
// file, then its objects are drawn through a model set (with and without
// the visibility test), which loads every part, and unloaded again. A damaged
// file gives false or parts that stay unloaded, never a crash, a leak or a
// read outside the file.
// fuzz-max-len: 65536
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/ModelFile.h"
#include "graphics/ModelSet.h"
#include "graphics/RasterTarget.h"
#include "graphics/Rasterizer3D.h"
#include "tools/ImageFixtureWriters.h"
#include "tools/ModelFileWriter.h"
#include "tools/fuzz/FuzzDeviceFile.h"
#include "tools/fuzz/FuzzTarget.h"
#include "tools/fuzz/ImageFuzz.h"

namespace {

constexpr int32_t kWidth = 64;
constexpr int32_t kHeight = 48;
constexpr int32_t kMaxDrawn = 32;

// An embedded texture may sit anywhere: any header naming a huge image
// would only measure the allocator.
bool HasHugeTexture(const uint8_t* data, size_t size) {
    for (size_t i = 0; i + 12 <= size; ++i) {
        if (std::memcmp(data + i, "IHDR", 4) == 0 &&
            uint64_t{FuzzBe32(data + i + 4)} * FuzzBe32(data + i + 8) > kFuzzMaxPixels) {
            return true;
        }
    }
    return false;
}

std::vector<uint8_t> Texture(uint32_t a, uint32_t b) {
    std::vector<uint32_t> texels(16);
    for (size_t i = 0; i < texels.size(); ++i) texels[i] = (i % 4) < 2 ? a : b;
    return EncodeRgbaPng(texels, 4, 4);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (HasHugeTexture(data, size)) return 0;
    const std::string path = WriteFuzzFile("m.dx", data, size);
    std::vector<uint32_t> colour(kWidth * kHeight);
    std::vector<uint32_t> depth(colour.size(), 0xFFFFFFFFu);
    RasterTarget target;
    target.width = kWidth;
    target.height = kHeight;
    target.stride = kWidth * 4;
    target.pixels = colour.data();
    RasterTarget depthTarget = target;
    depthTarget.pixels = depth.data();
    Rasterizer3D r;
    if (!r.AttachTarget(&target, &depthTarget, 0)) return 0;

    ModelSet set;
    if (!set.AddModelFile(path, 0)) return 0;
    // The model state as it is, and as the map's 3D pass sets it (per-pixel
    // perspective, far clipping, blending, fading).
    RenderState3D states[2] = {MakeModelRenderState(), MakeModelRenderState()};
    states[1].fillMode = static_cast<int32_t>(FillMode::kPixelPerspective);
    states[1].farClip = true;
    states[1].blend = true;
    states[1].distanceFade = true;
    for (RenderState3D& state : states) {
        state.pose = CameraPose{0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f, -20.0f};
        for (bool test : {true, false}) {
            for (int32_t i = 0; i < set.ObjectCount() && i < kMaxDrawn; ++i) set.RequestDraw(i, 0);
            set.Render(&state, r, test);
        }
    }
    for (const auto& object : *set.Objects(0)) object->Unload();
    return 0;
}

std::vector<std::string> FuzzSeeds() {
    ModelFileObject plain;
    plain.parts.push_back(
        MakeBoxPart({-300, -300, 0}, {300, 300, 600}, Texture(0xFF2040C0u, 0xFFC04020u)));
    ModelFileObject twoParts = plain;
    twoParts.x = 150;
    twoParts.z = -250;
    twoParts.kind = 1;
    twoParts.parts.push_back(
        MakeBoxPart({-100, -100, 600}, {100, 100, 900}, Texture(0xFF00FF00u, 0xFF000000u)));
    ModelFileObject turned = plain;
    turned.kind = 2;
    turned.transform = {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 50, 0, 20, 1};
    std::vector<std::string> seeds;
    for (const std::vector<ModelFileObject>& objects : std::vector<std::vector<ModelFileObject>>{
             {}, {ModelFileObject{}}, {plain}, {plain, twoParts, turned}}) {
        seeds.push_back(FuzzBytes(BuildModelFile(objects)));
    }
    return seeds;
}
