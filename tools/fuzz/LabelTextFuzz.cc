// Fuzz target of the label-text readers: the input is a composite label text
// walked part by part and drawn as boxes into a small surface with the Vera
// face (at a size and style group taken from the input's length, and once
// far to the left), a search text normalised with and without separators,
// and a name cut by a count taken from the input. Any bytes, valid UTF-8 or
// not, give texts and boxes, never a crash or a write outside the surface.
// fuzz-max-len: 4096
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/CompositeLabelRenderer.h"
#include "graphics/FontEngine.h"
#include "graphics/SearchText.h"
#include "graphics/Surface.h"
#include "mapdata/LabelPartReader.h"
#include "mapdata/PartStyleTable.h"
#include "tools/fuzz/FuzzDeviceFile.h"
#include "tools/fuzz/FuzzTarget.h"

namespace {

constexpr int32_t kWidth = 48, kHeight = 14;

// The Vera face in the fuzz root's font folder, part styles of two groups
// (one cutting characters, one of kind 0) and a surface with a row of
// guard pixels on either side, which no drawing may touch.
struct BoxSetup {
    FontEngine fonts{true};
    PartStyleTable table;
    std::vector<uint32_t> pixels = std::vector<uint32_t>((kHeight + 2) * kWidth);
    MemBlock block;  // borrows the pixels between the guard rows
    std::unique_ptr<Surface> surface;
    CompositeLabelRenderer renderer{fonts};
    bool ready = false;

    BoxSetup() {
        const std::string folder = FuzzDeviceRoot() + "/boxfonts";
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        std::filesystem::create_symlink("/usr/share/fonts/truetype/ttf-bitstream-vera/Vera.ttf",
                                        folder + "/Vera.ttf", ec);
        if (fonts.ScanFonts("\\boxfonts\\") == 0) return;
        fonts.SetPixelSizeMode(true);
        for (int32_t id : {0, 1, 2, 3, 101, 102}) {
            PartStyle style;
            style.SetFont("Bitstream Vera Sans");
            style.kind = id == 3 ? PartStyle::kNone : PartStyle::kRectangle;
            style.boxColour = 0x0000D0F0 + id;
            style.boxBorderColour = 0x00101010 * id;
            style.fontColour = 0x00FFFFFF - id;
            style.cutFirstChars = id == 2 ? 1 : (id == 102 ? 1000 : 0);
            table.Add(id, style);
        }
        block.data = pixels.data() + kWidth;
        block.size = kWidth * kHeight * 4;
        surface = std::make_unique<Surface>(kWidth, kHeight, block, false);
        renderer.SetTarget(*surface);
        ready = true;
    }
};

void DrawBoxes(std::string_view text) {
    static BoxSetup setup;
    if (!setup.ready) return;
    std::fill(setup.pixels.begin(), setup.pixels.end(), 0u);
    const int32_t size = 4 + static_cast<int32_t>(text.size() % 29);
    const int32_t group = static_cast<int32_t>(text.size() % 3);
    for (int32_t x : {0, 30, -25}) {
        const int32_t end = setup.renderer.Draw(x, text, group, size, setup.table);
        if (end != 0 && end < x) std::abort();
        // A part drawn from x = 0 leaves at least its left border inside.
        const bool drawn = std::any_of(setup.pixels.begin(), setup.pixels.end(),
                                       [](uint32_t p) { return p != 0; });
        if (x == 0 && end > 4 && !drawn) std::abort();
    }
    for (int32_t i = 0; i < kWidth; ++i) {
        if (setup.pixels[i] != 0 || setup.pixels[(kHeight + 1) * kWidth + i] != 0) std::abort();
    }
}

}  // namespace

// Composite labels and search texts as the map and the keyboard give them.
std::vector<std::string> FuzzSeeds() {
    return {"~1_A4*2_E40",
            "~1_A4*E40*3_B1",
            "~300_X",
            "~1_A4*2_E40*102_B1*3_X9",
            "~2_\xC3\x96"
            "17*1_",
            "  a--b  ",
            "\xC3\xA9tienne/saint",
            "ab\xFF"
            "cd"};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (IsCompositeLabel(text)) {
        LabelPartReader reader(text);
        LabelPart part;
        for (int i = 0; i < 1000 && reader.Next(); ++i) reader.Current(part);
        reader.Next();
    }
    DrawBoxes(text);
    ptrdiff_t invalid = 0;
    NormaliseSearchText(text, "-/,.", invalid);
    NormaliseSearchText(text, "", invalid);
    NormaliseSearchText(text, text.substr(0, 4), invalid);
    TrimSpaces(text);
    CutFirstChars(text, size > 0 ? static_cast<int8_t>(data[0]) : 0);
    return 0;
}
