// trovika_layout_preview OUT_FOLDER: draws every DIALOG block of the kit's
// layout text at each layout size over the kit's background, as the
// program's layout reader places the controls, their rectangles named in
// the pixel font, as OUT_FOLDER/<layout>-<dialog>.png.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "graphics/ByteBuffer.h"
#include "tools/ImageFixtureWriters.h"
#include "tools/PixelFont.h"
#include "tools/SkinKit.h"
#include "ui/LayoutLoader.h"
#include "ui/LayoutNode.h"

namespace {

constexpr uint32_t kDepthColours[] = {0xFF40C0FF, 0xFF40FF40, 0xFFFF60FF, 0xFF40FFFF};

struct Canvas {
    std::vector<uint32_t>& pixels;
    int32_t width, height, scale;

    void Put(int32_t x, int32_t y, uint32_t colour) {
        if (x >= 0 && y >= 0 && x < width && y < height) pixels[size_t(y) * width + x] = colour;
    }
};

// The group's children outlined at their screen places (the group's origin
// at x, y), each with its name, in a colour of its depth; then their own
// children over them.
void DrawGroup(const LayoutGroupNode& group, int32_t x, int32_t y, int32_t depth, Canvas& canvas) {
    for (const auto& [name, child] : group.Children()) {
        const int32_t left = x + child->x;
        const int32_t top = y + child->y;
        if (child->width > 0 && child->height > 0) {
            const uint32_t colour = kDepthColours[depth % 4];
            for (int32_t i = left; i < left + child->width; ++i) {
                canvas.Put(i, top, colour);
                canvas.Put(i, top + child->height - 1, colour);
            }
            for (int32_t i = top; i < top + child->height; ++i) {
                canvas.Put(left, i, colour);
                canvas.Put(left + child->width - 1, i, colour);
            }
            DrawPixelText(canvas.pixels, canvas.width, canvas.height, left + 2 * canvas.scale,
                          top + 2 * canvas.scale, name, canvas.scale, colour);
        }
        if (const auto* inner = dynamic_cast<const LayoutGroupNode*>(child.get())) {
            DrawGroup(*inner, left, top, depth + 1, canvas);
        }
    }
}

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
        const std::string text = KitLayoutText(size);
        ByteBuffer buffer(text.data(), static_cast<int32_t>(text.size()));
        ReadLayoutText(buffer, size.width, size.height);
        for (const auto& [dialog, tree] : LoadedLayoutTable) {
            KitDrawing screen = background;
            screen.kind = "background";
            screen.width = size.width;
            screen.height = size.height;
            if (screen.ids.empty()) screen.ids = {0};
            std::vector<uint32_t> pixels = DrawKitImage(screen, 0, 1);
            Canvas canvas{pixels, size.width, size.height, size.scale};
            DrawGroup(*tree, 0, 0, 0, canvas);
            const std::vector<uint8_t> png = EncodeRgbaPng(pixels, size.width, size.height);
            const std::filesystem::path file =
                out / (std::to_string(size.id) + "-" + dialog + ".png");
            std::ofstream stream(file, std::ios::binary);
            stream.write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
            if (!stream) {
                std::fprintf(stderr, "%s: cannot write %s\n", argv[0], file.c_str());
                return 1;
            }
            std::printf("%s\n", file.c_str());
        }
    }
    FreeLayouts();
    return 0;
}
