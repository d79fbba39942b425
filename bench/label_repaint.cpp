// Repainting a 640x480 panel of 40 labels from their cached coverage masks,
// beside drawing the same texts with plain FreeType every frame
// (FT_Load_Char and FT_Render_Glyph for each character into a mask of the
// same size, then the same blend). Both must give the same page first;
// main prints the time ratio of the two.
#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchDeviceRoot.h"
#include "bench/RatioReporter.h"
#include "graphics/Bitmap.h"
#include "graphics/FontEngine.h"
#include "ui/FontCache.h"
#include "ui/Label.h"
#include "ui/Panel.h"

namespace {

constexpr char kVera[] = "/usr/share/fonts/truetype/ttf-bitstream-vera/Vera.ttf";
constexpr char kFace[] = "Bitstream Vera Sans";
constexpr int kSize = 16;
constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kLabels = 40;  // 4 columns of 10
constexpr int32_t kWhite = 0x00FFFFFF;
constexpr uint32_t kBackground = 0xFF503020u;

struct Fixture {
    BenchDeviceRoot root;
    FontCache cache;
    Panel panel{"", -1, "panel"};
    std::vector<Label*> labels;
    Bitmap page{kWidth, kHeight};
    std::vector<uint8_t> mask;
    FT_Library library = nullptr;
    FT_Face face = nullptr;

    Fixture() {
        std::filesystem::create_directories(root.Host() + "/fonts");
        std::filesystem::create_symlink(kVera, root.Host() + "/fonts/Vera.ttf");
        FontEngine::Instance().ScanFonts("\\fonts\\");
        FontEngine::Instance().SetPixelSizeMode(true);
        FontHandle font;
        cache.GetFont(font, kFace, kSize, false, false, true);
        panel.SetRect({0, 0, kWidth, kHeight});
        panel.SetVisible(true);
        const char* const words[] = {"Mill Lane", "Market Square", "Ring",           "Park",
                                     "Via Roma",  "Avenue",        "Rue de la Paix", "Weg"};
        for (int i = 0; i < kLabels; ++i) {
            auto* label = new Label(std::to_string(i + 1) + " " + words[i % 8], "");
            label->SetFont(font);
            label->SetFontDesc({kWhite, 0, false, false});
            label->SetRect({(i % 4) * 160, (i / 4) * 48, 160, 48});
            label->SetVisible(true);
            panel.AddChild(label);
            labels.push_back(label);
        }
        FT_Init_FreeType(&library);
        FT_New_Face(library, kVera, 0, &face);
        if (face) FT_Set_Pixel_Sizes(face, kSize, kSize);
    }
    ~Fixture() {
        if (face) FT_Done_Face(face);
        FT_Done_FreeType(library);
        FontEngine::DeleteInstance();
    }
    bool Ready() const { return face != nullptr; }
    void Clear() { std::fill(page.Pixels(), page.Pixels() + kWidth * kHeight, kBackground); }
};

Fixture& Shared() {
    static Fixture f;
    return f;
}

// Neither draw clears the page (the background is not text work); the
// comparison clears it before each.
void FromMasks(Fixture& f) {
    f.panel.PaintTree(f.page, {0, 0, kWidth, kHeight});
}

// The texts are ASCII. Each label's text, rendered glyph by glyph into a
// mask of the label block's size (pen at 0, baseline at the font size) and
// blended where the label puts its block.
void WithFreeType(Fixture& f) {
    const FT_Int32 flags = FT_LOAD_NO_HINTING | FT_LOAD_NO_AUTOHINT;
    for (const Label* label : f.labels) {
        const int w = label->MeasuredWidth();
        const int h = label->MeasuredHeight();
        f.mask.assign(size_t(w) * size_t(h), 0);
        int64_t pen = 0;
        for (const char c : label->Text()) {
            if (FT_Load_Char(f.face, FT_ULong(c), flags) != 0 ||
                FT_Render_Glyph(f.face->glyph, FT_RENDER_MODE_NORMAL) != 0) {
                break;
            }
            const FT_GlyphSlot g = f.face->glyph;
            const int left = g->bitmap_left + int(pen >> 6);
            const int top = kSize - g->bitmap_top;
            for (int r = 0; r < int(g->bitmap.rows); ++r) {
                const int y = top + r;
                if (y < 0 || y >= h) continue;
                for (int col = 0; col < int(g->bitmap.width); ++col) {
                    const int x = left + col;
                    const uint8_t v = g->bitmap.buffer[r * g->bitmap.pitch + col];
                    if (x >= 0 && x < w && v) f.mask[size_t(y) * w + x] = v;
                }
            }
            pen += g->advance.x;
        }
        UiRect source{0, 0, w, h};
        UiPoint dest{label->X(), label->Y()};
        f.page.BlendMask(kBlitBlend, f.mask.data(), w, h, source, dest, uint32_t(kWhite));
    }
}

bool SamePages(Fixture& f) {
    f.Clear();
    FromMasks(f);
    const std::vector<uint32_t> ours(f.page.Pixels(), f.page.Pixels() + kWidth * kHeight);
    f.Clear();
    WithFreeType(f);
    return std::equal(ours.begin(), ours.end(), f.page.Pixels());
}

template <void (*Draw)(Fixture&)>
void Repaint(benchmark::State& state) {
    Fixture& f = Shared();
    if (!f.Ready() || !SamePages(f)) {
        state.SkipWithError("the cached masks and FreeType disagree (or no font)");
        return;
    }
    for (auto _ : state) {
        Draw(f);
        benchmark::DoNotOptimize(f.page.Pixels());
    }
    state.SetItemsProcessed(state.iterations() * kLabels);
}

void BM_FromCachedMasks(benchmark::State& state) { Repaint<FromMasks>(state); }
void BM_PlainFreeType(benchmark::State& state) { Repaint<WithFreeType>(state); }

BENCHMARK(BM_FromCachedMasks)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainFreeType)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("BM_PlainFreeType", "BM_FromCachedMasks");
    benchmark::Shutdown();
    return 0;
}
