// Measuring and drawing 1,000 map label texts into 8-bit masks through the
// font engine and its glyph cache, beside plain FreeType doing the same work
// (FT_Load_Char and FT_Render_Glyph for every character, placed on the same
// whole-pixel pen). Both must give the same widths and the same masks first;
// BM_EngineAgainstFreeType prints the time ratio of the two.
#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchDeviceRoot.h"
#include "graphics/FontEngine.h"

namespace {

// The same file serves both sides: it is linked into the device's font folder for the engine and
// opened directly by FreeType, so the two draw from the same outlines.
constexpr char kVera[] = "/usr/share/fonts/truetype/ttf-bitstream-vera/Vera.ttf";
constexpr int kSize = 14;
constexpr int kTexts = 1000;
constexpr int kHeight = 2 * kSize;
// With a size of 14 the masks are 28 rows high and the baseline is row 21, which leaves 21 rows
// above it and 7 from it downwards for descenders.
constexpr int kBaseline = kSize + kSize / 2;

// Street and place names with house numbers and road numbers, some accents.
std::vector<std::string> LabelTexts() {
    // Two literals are split because a hex escape swallows every hex digit after it: unsplit, \x9F
    // followed by e, or \xBC followed by c, would be read as one longer escape.
    const char* const words[] = {
        "Hauptstra\xC3\x9F"
        "e",
        "Rue de la Paix",
        "Via Roma",
        "Ulica",
        "Kr\xC3\xB3lewska",
        "Avenue",
        "Br\xC3\xBC"
        "cke",
        "Mill Lane",
        "\xC3\x89glise",
        "Park",
        "Market Square",
        "Ring",
        "Weg"};
    // A fixed seed and plain modulo give the same texts in each run. Adding or reordering a draw
    // changes all the texts after it.
    std::mt19937 random(30);
    std::vector<std::string> texts;
    for (int i = 0; i < kTexts; ++i) {
        std::string t = words[random() % std::size(words)];
        if (random() % 2) t += std::string(" ") + words[random() % std::size(words)];
        if (random() % 3 == 0) t += " " + std::to_string(random() % 300);
        if (random() % 5 == 0) t = "A" + std::to_string(random() % 99) + " " + t;
        texts.push_back(t);
    }
    return texts;
}

// The root is declared before the engine and so is destroyed after it.
struct Fixture {
    BenchDeviceRoot root;
    FontEngine engine{true};
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    std::vector<std::string> texts = LabelTexts();
    // Both text functions write their result here, so each call overwrites the last one's mask.
    std::vector<uint8_t> mask;

    Fixture() {
        std::filesystem::create_directories(root.Host() + "/fonts");
        // A symlink can be made even if its target does not exist. Without the font, the failure
        // shows later, as a null face or no current font in Ready.
        std::filesystem::create_symlink(kVera, root.Host() + "/fonts/Vera.ttf");
        engine.ScanFonts("\\fonts\\");
        engine.SetPixelSizeMode(true);
        engine.SelectFont(engine.GetFont("Bitstream Vera Sans", kSize, kSize, false));
        FT_Init_FreeType(&library);
        FT_New_Face(library, kVera, 0, &face);
        if (face) FT_Set_Pixel_Sizes(face, kSize, kSize);
    }
    ~Fixture() {
        // The face must go first, since FT_Done_FreeType destroys the faces still open in its
        // library.
        if (face) FT_Done_Face(face);
        FT_Done_FreeType(library);
    }
    bool Ready() const { return face && engine.CurrentFont() >= 0; }
};

// Built on first use and shared by the three benchmarks, so whatever the engine has cached carries
// over from one to the next.
Fixture& Shared() {
    static Fixture f;
    return f;
}

std::vector<uint32_t> Characters(const std::string& text) {
    std::vector<uint32_t> out;
    for (size_t i = 0; i < text.size();) {
        const uint8_t b = static_cast<uint8_t>(text[i]);
        if (b < 0x80) {
            out.push_back(b);
            i += 1;
        } else {  // the texts hold two-byte sequences only
            // For example C3 9F gives (3 << 6) | 0x1F = 0xDF, the sharp s. A longer sequence in
            // the word list would be decoded wrongly here.
            out.push_back(((b & 0x1Fu) << 6) | (static_cast<uint8_t>(text[i + 1]) & 0x3Fu));
            i += 2;
        }
    }
    return out;
}

// One text through the engine: width, then its mask. Returns the width.
int EngineText(Fixture& f, const std::string& text) {
    int32_t width = 0, ascent = 0;
    f.engine.MeasureText(text, width, ascent);
    // The four extra columns leave a margin of 2 on each side, as the pen starts at x = 2.
    // Assigning zeros also wipes the previous text.
    f.mask.assign(static_cast<size_t>(width + 4) * kHeight, 0);
    f.engine.DrawTextToMask(text, 2, kBaseline, f.mask.data(), width + 4, kHeight);
    return width;
}

// The same with FreeType alone.
int PlainText(Fixture& f, const std::string& text) {
    const FT_Int32 flags = FT_LOAD_NO_HINTING | FT_LOAD_NO_AUTOHINT;
    const std::vector<uint32_t> chars = Characters(text);
    int64_t sum = 0;
    for (uint32_t c : chars) {
        if (FT_Load_Char(f.face, c, flags) == 0) sum += f.face->glyph->advance.x;
    }
    // Advances are in 1/64 pixel and only the sum is rounded, to the nearest pixel: 1000 units are
    // 15.625 pixels and give (1000 + 32) >> 6 = 16.
    const int width = static_cast<int>((sum + 32) >> 6);
    const int w = width + 4;
    f.mask.assign(static_cast<size_t>(w) * kHeight, 0);
    int64_t pen = 2 * 64;
    for (uint32_t c : chars) {
        // The face has a single glyph slot that each load overwrites, so the glyphs measured above
        // must be loaded again to be drawn.
        if (FT_Load_Char(f.face, c, flags) != 0 ||
            FT_Render_Glyph(f.face->glyph, FT_RENDER_MODE_NORMAL) != 0) {
            break;
        }
        const FT_GlyphSlot g = f.face->glyph;
        // Only the drawing position drops the fraction; the pen keeps it. With advances of 544
        // (8.5 pixels) the pen goes 128, 672, 1216 and the glyphs start from x = 2, 10, 19.
        const int left = g->bitmap_left + static_cast<int>(pen >> 6);
        const int top = kBaseline - g->bitmap_top;
        for (int r = 0; r < static_cast<int>(g->bitmap.rows); ++r) {
            const int y = top + r;
            if (y < 0 || y >= kHeight) continue;
            for (int col = 0; col < static_cast<int>(g->bitmap.width); ++col) {
                const int x = left + col;
                // Rows are pitch bytes apart, which may be more than the bitmap's width.
                const uint8_t v = g->bitmap.buffer[r * g->bitmap.pitch + col];
                // Zero coverage is skipped so that the empty part of a glyph's box does not erase
                // its neighbour. Where two glyphs both have coverage, the later one wins.
                if (x >= 0 && x < w && v) f.mask[static_cast<size_t>(y) * w + x] = v;
            }
        }
        pen += g->advance.x;
    }
    return width;
}

bool SameAnswers(Fixture& f) {
    for (const std::string& text : f.texts) {
        const int a = EngineText(f, text);
        // A copy is needed, because PlainText writes into the same mask. Comparing the vectors
        // also compares their sizes.
        const std::vector<uint8_t> engineMask = f.mask;
        if (PlainText(f, text) != a || f.mask != engineMask) return false;
    }
    return true;
}

template <int (*Run)(Fixture&, const std::string&)>
void DrawAll(benchmark::State& state) {
    Fixture& f = Shared();
    // The check sends every text through the engine once before the clock starts, so the first
    // drawing of each glyph is not in the timed loop.
    if (!f.Ready() || !SameAnswers(f)) {
        state.SkipWithError("engine and FreeType disagree (or no font)");
        return;
    }
    for (auto _ : state) {
        int64_t sum = 0;
        for (const std::string& text : f.texts) sum += Run(f, text);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kTexts);
    // The count comes from the shared engine, so the plain FreeType run reports it too, although
    // it does not use that cache.
    state.counters["cachedGlyphs"] = f.engine.CachedGlyphCount(0);
}

void BM_EngineWithGlyphCache(benchmark::State& state) { DrawAll<EngineText>(state); }
void BM_PlainFreeType(benchmark::State& state) { DrawAll<PlainText>(state); }

// Both runs in each iteration; the counter is FreeType's time over the
// engine's (above 1: the engine is ahead).
void BM_EngineAgainstFreeType(benchmark::State& state) {
    Fixture& f = Shared();
    if (!f.Ready() || !SameAnswers(f)) {
        state.SkipWithError("engine and FreeType disagree (or no font)");
        return;
    }
    using Clock = std::chrono::steady_clock;
    Clock::duration engine{}, plain{};
    for (auto _ : state) {
        // Timing both within one iteration lets a change in the machine's speed during the run
        // affect both sums about equally.
        auto t0 = Clock::now();
        for (const std::string& text : f.texts) benchmark::DoNotOptimize(EngineText(f, text));
        auto t1 = Clock::now();
        for (const std::string& text : f.texts) benchmark::DoNotOptimize(PlainText(f, text));
        auto t2 = Clock::now();
        engine += t1 - t0;
        plain += t2 - t1;
    }
    state.counters["freetype/engine"] =
        engine.count() > 0 ? static_cast<double>(plain.count()) / engine.count() : 0;
}

BENCHMARK(BM_EngineWithGlyphCache)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainFreeType)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineAgainstFreeType)->Unit(benchmark::kMillisecond);

}  // namespace
