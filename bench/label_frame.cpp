// One map frame of labels: 100 queued candidates, 40 of them placed on the
// label grid and drawn from the label renderer's mask cache, beside plain
// FreeType rendering the same 40 texts afresh every frame (each glyph
// loaded and rendered at its sub-pixel pen into a mask, the mask blended in
// the text colour). Ours does the whole frame (queue, placement, drawing);
// the peer only draws. First both must leave the same pixels, then each is
// timed and the ratio printed.
#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "RatioReporter.h"
#include "bench/BenchDeviceRoot.h"
#include "graphics/FontEngine.h"
#include "graphics/Surface.h"
#include "mapdata/Geometry.h"
#include "mapdata/LabelStyle.h"
#include "maprender/LabelPlacer.h"
#include "maprender/LabelQueue.h"
#include "maprender/LabelRenderer.h"
#include "tools/PixelView.h"

namespace {

constexpr char kVera[] = "/usr/share/fonts/truetype/ttf-bitstream-vera/Vera.ttf";
constexpr int32_t kWidth = 640, kHeight = 480;
constexpr int32_t kCandidates = 100, kPlaced = 40, kSize = 13;
constexpr uint32_t kPaper = 0xFFE8F0F4;
constexpr uint32_t kInk = 0x00302010;  // 0x00BBGGRR

// The map's label pipeline over 100 named roads: horizontal segments on a
// jittered 10 x 10 grid, names of a street word and a number.
struct Fixture {
    BenchDeviceRoot root;
    FontEngine engine{true};
    LabelStyle style;
    std::vector<std::unique_ptr<SegmentGeometry>> roads;
    std::vector<LabelRequest> requests;
    PixelView view{kWidth, kHeight};
    LabelQueue queue;
    LabelPlacer placer{&view, &queue, kPlaced};
    LabelRenderer renderer{engine};
    Surface surface{kWidth, kHeight};
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    std::vector<uint8_t> mask;

    Fixture() {
        std::filesystem::create_directories(root.Host() + "/fonts");
        std::filesystem::create_symlink(kVera, root.Host() + "/fonts/Vera.ttf");
        engine.ScanFonts("\\fonts\\");
        engine.SetPixelSizeMode(true);
        style.SetFontFace("Bitstream Vera Sans");
        style.fontSize = kSize;
        style.fontColour = kInk;
        renderer.SetTarget(surface);
        const char* const words[] = {"Mill",   "Oak",  "Bridge", "Kings", "Quay", "Elm",
                                     "Market", "Hill", "Park",   "Ring",  "Weg",  "Via"};
        std::mt19937 random(34);
        for (int32_t i = 0; i < kCandidates; ++i) {
            const int32_t x = 32 + (i % 10) * 64 + static_cast<int32_t>(random() % 17) - 8;
            const int32_t y = 24 + (i / 10) * 48 + static_cast<int32_t>(random() % 13) - 6;
            const int32_t half = 20 + static_cast<int32_t>(random() % 30);
            roads.push_back(std::make_unique<SegmentGeometry>(x - half, y, x + half, y));
            LabelRequest r;
            r.text = std::string(words[random() % std::size(words)]) + " " + std::to_string(i);
            r.layer = reinterpret_cast<const MapLayer*>(&queue);
            r.priority = static_cast<int32_t>(random() % 4);
            r.labelId = 1000 + i;
            r.objectId = i;
            r.style = &style;
            r.geometry = roads.back().get();
            r.world = {x - half, y, x + half, y};
            renderer.MeasureLabel(r.text, style, r.textWidth, r.textHeight, r.textDescent);
            requests.push_back(r);
        }
        FT_Init_FreeType(&library);
        FT_New_Face(library, kVera, 0, &face);
        if (face) FT_Set_Pixel_Sizes(face, kSize, kSize);
    }
    ~Fixture() {
        if (face) FT_Done_Face(face);
        FT_Done_FreeType(library);
    }
    void ClearSurface() {
        std::fill(surface.Pixels(), surface.Pixels() + kWidth * kHeight, kPaper);
    }
};

Fixture& Shared() {
    static Fixture f;
    return f;
}

// Ours: the frame of the map renderer's label step.
void LabelFrame(Fixture& f) {
    f.queue.Clear();
    for (const LabelRequest& r : f.requests) f.queue.Add(r);
    f.placer.OnFrameStart();
    f.placer.Update(false);
    f.renderer.BeginFrame();
    for (const auto& [text, label] : f.placer.Placed()) f.renderer.DrawLabel(label);
    f.renderer.EndFrame();
}

uint32_t NextChar(const std::string& s, size_t& i) {
    return static_cast<uint8_t>(s[i++]);  // the names are ASCII
}

uint8_t BlendChannel(uint8_t d, uint8_t c, int32_t w) {
    const int32_t t = (c - d) * w;
    return static_cast<uint8_t>(d + ((t + (t >> 8) + 128) >> 8));
}

// The peer: each placed text rendered with FreeType into a mask of the
// text's size with a pixel of margin, glyph by glyph at the fractional pen
// FreeType advances to, then blended onto the surface.
void PlainFrame(Fixture& f) {
    const FT_Int32 flags = FT_LOAD_NO_HINTING | FT_LOAD_NO_AUTOHINT;
    for (const auto& [text, label] : f.placer.Placed()) {
        const int32_t w = label.textWidth + 2, h = label.textHeight - label.textDescent + 2;
        const int32_t penX = 1, penY = label.textHeight + 1;
        f.mask.assign(static_cast<size_t>(w) * h, 0);
        FT_Vector pen{penX * 64, (h - penY) * 64};
        for (size_t i = 0; i < text.size();) {
            FT_Set_Transform(f.face, nullptr, &pen);
            if (FT_Load_Char(f.face, NextChar(text, i), flags) != 0) continue;
            const FT_Vector advance = f.face->glyph->advance;
            if (FT_Render_Glyph(f.face->glyph, FT_RENDER_MODE_NORMAL) == 0) {
                const FT_Bitmap& bm = f.face->glyph->bitmap;
                const int32_t left = f.face->glyph->bitmap_left;
                const int32_t top = h - f.face->glyph->bitmap_top;
                for (int32_t r = 0; r < static_cast<int32_t>(bm.rows); ++r) {
                    for (int32_t c = 0; c < static_cast<int32_t>(bm.width); ++c) {
                        const int32_t x = left + c, y = top + r;
                        const uint8_t v = bm.buffer[r * bm.pitch + c];
                        if (v && x >= 0 && x < w && y >= 0 && y < h) f.mask[y * w + x] = v;
                    }
                }
            }
            pen.x += advance.x;
            pen.y += advance.y;
        }
        const LabelPoint origin = label.box[LabelCandidate::kTextOrigin];
        const int32_t x0 = origin.x - penX, y0 = origin.y - penY;
        const uint8_t ink[3] = {kInk & 0xFF, (kInk >> 8) & 0xFF, (kInk >> 16) & 0xFF};
        for (int32_t r = 0; r < h; ++r) {
            const int32_t y = y0 + r;
            if (y < 0 || y >= kHeight) continue;
            for (int32_t c = 0; c < w; ++c) {
                const int32_t x = x0 + c;
                const uint8_t v = f.mask[r * w + c];
                if (!v || x < 0 || x >= kWidth) continue;
                uint32_t& p = f.surface.Pixels()[y * kWidth + x];
                p = (p & 0xFF000000u) | BlendChannel(p & 0xFF, ink[0], v) |
                    (uint32_t{BlendChannel((p >> 8) & 0xFF, ink[1], v)} << 8) |
                    (uint32_t{BlendChannel((p >> 16) & 0xFF, ink[2], v)} << 16);
            }
        }
    }
}

// Two frames of ours (the second from the cache) and one of the peer leave
// the same picture, with 40 labels placed and nothing rendered again.
bool SameAnswers(Fixture& f) {
    if (!f.face || f.engine.FamilyNames().empty()) return false;
    LabelFrame(f);
    const int32_t renders = f.renderer.RenderCount();
    f.ClearSurface();
    LabelFrame(f);
    if (f.placer.Placed().Size() != kPlaced || f.renderer.RenderCount() != renders) return false;
    const std::vector<uint32_t> ours(f.surface.Pixels(), f.surface.Pixels() + kWidth * kHeight);
    f.ClearSurface();
    PlainFrame(f);
    return std::equal(ours.begin(), ours.end(), f.surface.Pixels()) &&
           ours != std::vector<uint32_t>(ours.size(), kPaper);
}

template <void (*Frame)(Fixture&)>
void Run(benchmark::State& state) {
    Fixture& f = Shared();
    if (!SameAnswers(f)) {
        state.SkipWithError("placed labels and plain FreeType disagree (or no font)");
        return;
    }
    const int32_t renders = f.renderer.RenderCount();
    for (auto _ : state) {
        Frame(f);
        benchmark::ClobberMemory();
    }
    state.counters["placed"] = f.placer.Placed().Size();
    state.counters["masksRendered"] = f.renderer.RenderCount() - renders;
}

void PlacedFromCache(benchmark::State& state) { Run<LabelFrame>(state); }
void PlainFreeType(benchmark::State& state) { Run<PlainFrame>(state); }

BENCHMARK(PlacedFromCache)->Unit(benchmark::kMicrosecond);
BENCHMARK(PlainFreeType)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("PlacedFromCache", "PlainFreeType");
    benchmark::Shutdown();
    return 0;
}
