// trovika_layout_preview OUT_FOLDER: draws every DIALOG block of the kit's
// layout text at each layout size over the kit's background, the controls'
// rectangles named in the pixel font, as OUT_FOLDER/<layout>-<dialog>.png.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tools/ImageFixtureWriters.h"
#include "tools/LayoutSketch.h"
#include "tools/SkinKit.h"

namespace {

struct LayoutSize {
    int32_t id, width, height;
};
constexpr LayoutSize kSizes[] = {
    {3002, 320, 240}, {3001, 240, 320}, {3010, 640, 480}, {3009, 480, 640}};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUT_FOLDER\n", argv[0]);
        return 2;
    }
    const std::filesystem::path out = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(out, ec);
    std::vector<KitDrawing> drawings;
    std::string error;
    if (!ParseKitDrawings(KitSourceText("images.txt"), drawings, error)) {
        std::fprintf(stderr, "%s: %s\n", argv[0], error.c_str());
        return 1;
    }
    KitDrawing background;
    for (const KitDrawing& drawing : drawings) {
        if (drawing.kind == "background") background = drawing;
    }
    for (const KitLayout& size : kKitLayouts) {
        const int32_t scale = size.scale;
        for (const SketchBlock& block :
             SketchLayout(KitLayoutText(size), size.width, size.height)) {
            KitDrawing screen = background;
            screen.kind = "background";
            screen.width = size.width;
            screen.height = size.height;
            if (screen.ids.empty()) screen.ids = {0};
            std::vector<uint32_t> pixels = DrawKitImage(screen, 0, 1);
            DrawSketch(block, pixels, size.width, size.height, scale);
            const std::vector<uint8_t> png = EncodeRgbaPng(pixels, size.width, size.height);
            const std::filesystem::path file =
                out / (std::to_string(size.id) + "-" + block.dialog + ".png");
            std::ofstream stream(file, std::ios::binary);
            stream.write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
            if (!stream) {
                std::fprintf(stderr, "%s: cannot write %s\n", argv[0], file.c_str());
                return 1;
            }
            std::printf("%s\n", file.c_str());
        }
    }
    return 0;
}
