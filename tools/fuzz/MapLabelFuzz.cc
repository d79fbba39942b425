// Fuzz target of the map's label drawing: the input is a label text as the
// map data gives it, measured and drawn by the label renderer as a turned
// label with a rectangle (at an angle and place taken from the input) and,
// when it is composite, as a stack of part boxes, into a small surface with
// guard rows above and below. Then the same text is drawn again in a second
// frame, from the cache. Any bytes give labels, never a crash or a write
// outside the surface. Label entries of the map data hold at most 255 bytes.
// fuzz-max-len: 255
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/FontEngine.h"
#include "graphics/Surface.h"
#include "mapdata/LabelPartReader.h"
#include "mapdata/LabelStyle.h"
#include "mapdata/PartStyleTable.h"
#include "maprender/LabelCandidate.h"
#include "maprender/LabelRenderer.h"
#include "tools/fuzz/FuzzDeviceFile.h"
#include "tools/fuzz/FuzzTarget.h"

namespace {

constexpr int32_t kWidth = 64, kHeight = 40;

// The Vera face in the fuzz root's font folder, a turned boxed label style,
// part styles of group 0 and a surface between two guard rows.
struct Setup {
    FontEngine fonts{true};
    LabelStyle style;
    PartStyleTable parts;
    std::vector<uint32_t> pixels = std::vector<uint32_t>((kHeight + 2) * kWidth);
    MemBlock block;  // borrows the pixels between the guard rows
    std::unique_ptr<Surface> surface;
    LabelRenderer renderer{fonts};
    bool ready = false;

    Setup() {
        const std::string folder = FuzzDeviceRoot() + "/labelfonts";
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        std::filesystem::create_symlink("/usr/share/fonts/truetype/ttf-bitstream-vera/Vera.ttf",
                                        folder + "/Vera.ttf", ec);
        if (fonts.ScanFonts("\\labelfonts\\") == 0) return;
        fonts.SetPixelSizeMode(true);
        style.SetFontFace("Bitstream Vera Sans");
        style.fontSize = 12;
        style.rotated = true;
        style.effect = LabelStyle::kRectangle;
        style.rectangleColour = 0x00FFFFFF;
        style.haloColour = 0x00000001;
        for (int32_t id : {0, 1, 2}) {
            PartStyle part;
            part.SetFont("Bitstream Vera Sans");
            part.fontSize = 10 + id;
            part.kind = id == 2 ? PartStyle::kBitmap : PartStyle::kRectangle;
            part.boxColour = 0x0000D0F0;
            part.fontColour = 0x00202020;
            parts.Add(id, part);
        }
        block.data = pixels.data() + kWidth;
        block.size = kWidth * kHeight * 4;
        surface = std::make_unique<Surface>(kWidth, kHeight, block, false);
        renderer.SetTarget(*surface);
        ready = true;
    }
};

}  // namespace

// Street names, composite road numbers and broken texts.
std::vector<std::string> FuzzSeeds() {
    return {"Market Street",
            "~1_A4*0_E40*1_B7*0_X",
            "~2_B7",
            "~1_",
            "\xC3\x89glise",
            "ab\xFF"
            "cd",
            std::string(300, 'W')};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Setup setup;
    if (!setup.ready) return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::fill(setup.pixels.begin(), setup.pixels.end(), 0u);
    LabelCandidate c;
    c.text = text;
    c.labelId = static_cast<int64_t>(size);
    c.style = &setup.style;
    c.partStyles = &setup.parts;
    c.composite = IsCompositeLabel(text);
    setup.renderer.MeasureLabel(text, setup.style, c.textWidth, c.textHeight, c.textDescent);
    const uint8_t a = size > 0 ? data[0] : 0, b = size > 1 ? data[size - 1] : 0;
    c.x = a % (kWidth + 40) - 20;
    c.y = b % (kHeight + 40) - 20;
    c.SetDirection({0, 0}, {(a % 21) - 10, (b % 21) - 10}, -1);
    c.ComputeBox();
    for (int frame = 0; frame < 2; ++frame) {
        setup.renderer.BeginFrame();
        setup.renderer.DrawLabel(c);
        setup.renderer.EndFrame();
    }
    for (int32_t i = 0; i < kWidth; ++i) {
        if (setup.pixels[i] != 0 || setup.pixels[(kHeight + 1) * kWidth + i] != 0) std::abort();
    }
    return 0;
}
