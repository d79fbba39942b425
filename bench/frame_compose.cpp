// Composing a 640x480 screen from the kit's background and 40 nine-piece
// frames with alpha (corners blended unscaled, edges and centre repeated),
// beside pixman compositing the same pieces with repeat into the same
// picture (OVER, pieces premultiplied once for it). Both pictures must agree
// within 2 per colour channel first; main prints the time ratio.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "bench/RatioReporter.h"
#include "graphics/Bitmap.h"
#include "graphics/BitmapHandle.h"
#include "tools/SkinKit.h"
#include "ui/NinePieces.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kScale = 2;  // the 640x480 pictures
constexpr int kFrames = 40;

// The caller owns the new bitmap. The copy is as long as the vector, so width * height must be at
// least that many pixels.
Bitmap* FromPixels(const std::vector<uint32_t>& pixels, int width, int height) {
    auto* b = new Bitmap(width, height);
    std::copy(pixels.begin(), pixels.end(), b->Pixels());
    return b;
}

// Premultiplied copy for pixman (which wants it for OVER).
pixman_image_t* PixmanCopy(const Bitmap& b, std::vector<uint32_t>& store) {
    // Pixman does not copy the pixels it is given, so the store must outlive the image and must
    // not be resized while the image exists.
    store.assign(b.Pixels(), b.Pixels() + size_t(b.width) * b.height);
    for (uint32_t& p : store) {
        const uint32_t a = p >> 24;
        // Adding 127 rounds to the nearest value: colour 200 at alpha 128 gives 25727 / 255 = 100.
        // Alpha 255 leaves a colour unchanged and alpha 0 makes it 0.
        auto mul = [a](uint32_t c) { return (c * a + 127) / 255; };
        p = (a << 24) | (mul((p >> 16) & 0xFF) << 16) | (mul((p >> 8) & 0xFF) << 8) | mul(p & 0xFF);
    }
    return pixman_image_create_bits(PIXMAN_a8b8g8r8, b.width, b.height, store.data(), b.width * 4);
}

struct Fixture {
    BitmapHandle background;
    NinePieceImages pieces;
    std::vector<UiRect> frames;  // screen rectangles
    Bitmap page{kWidth, kHeight};
    std::vector<uint32_t> pixmanPage = std::vector<uint32_t>(size_t(kWidth) * kHeight);
    pixman_image_t* pixmanTarget = nullptr;
    pixman_image_t* pixmanBackground = nullptr;
    pixman_image_t* pixmanPieces[9] = {};
    // The pixels behind the pixman images: 0 to 8 hold the pieces, 9 the background.
    std::vector<uint32_t> stores[10];
    // Set only at the end of the constructor. After an early return the pixman pointers are still
    // null, which the destructor allows for.
    bool ready = false;

    Fixture() {
        std::vector<KitDrawing> drawings;
        std::string error;
        if (!ParseKitDrawings(KitSourceText("images.txt"), drawings, error)) return;
        for (const KitDrawing& d : drawings) {
            if (d.kind == "background") {
                background = BitmapHandle(
                    FromPixels(DrawKitImage(d, 0, kScale), d.width * kScale, d.height * kScale),
                    true);
            }
            // Only the frame whose first id is 226 is used. Its nine images all have the same
            // size, d.width by d.height before scaling.
            if (d.kind == "frame" && d.ids.front() == 226) {
                for (size_t i = 0; i < 9; ++i) {
                    pieces[i] = BitmapHandle(
                        FromPixels(DrawKitImage(d, i, kScale), d.width * kScale, d.height * kScale),
                        true);
                }
            }
        }
        // The nine pieces are filled in one loop, so checking one of them shows whether the frame
        // was found.
        if (background.IsEmpty() || pieces[4].IsEmpty()) return;
        for (int i = 0; i < kFrames; ++i) {
            // Four columns and ten rows, 8 pixels apart across and 5 down. The last frame ends at
            // x = 8 + 3 * 158 + 150 = 632 and y = 8 + 9 * 47 + 42 = 473, so none overlap or leave
            // the screen.
            frames.push_back({8 + (i % 4) * 158, 8 + (i / 4) * 47, 150, 42});
        }
        pixmanTarget = pixman_image_create_bits(PIXMAN_a8b8g8r8, kWidth, kHeight, pixmanPage.data(),
                                                kWidth * 4);
        pixmanBackground = PixmanCopy(*background.Get(), stores[9]);
        // Without repeat, pixman treats everything outside the source as transparent, and areas
        // larger than the picture would not be filled.
        pixman_image_set_repeat(pixmanBackground, PIXMAN_REPEAT_NORMAL);
        for (size_t i = 0; i < 9; ++i) {
            pixmanPieces[i] = PixmanCopy(*pieces[i].Get(), stores[i]);
            pixman_image_set_repeat(pixmanPieces[i], PIXMAN_REPEAT_NORMAL);
        }
        ready = true;
    }
    // The images are released here, before the members holding their pixels are destroyed.
    ~Fixture() {
        for (pixman_image_t* image : pixmanPieces) {
            if (image) pixman_image_unref(image);
        }
        if (pixmanBackground) pixman_image_unref(pixmanBackground);
        if (pixmanTarget) pixman_image_unref(pixmanTarget);
    }
};

Fixture& Shared() {
    static Fixture f;
    return f;
}

void Ours(Fixture& f) {
    UiPoint offset{0, 0};
    UiRect all{0, 0, kWidth, kHeight};
    // Copying the background over the whole page removes the frames of the previous pass;
    // otherwise their alpha would build up from one iteration to the next.
    f.page.BlitWrapped(kBlitCopy, f.background.Get(), offset, all);
    const FrameBorders borders = BordersOf(f.pieces);
    for (const UiRect& r : f.frames) {
        PaintNinePieces(f.page, f.pieces, LayOutPieces(borders, r.width, r.height), {r.x, r.y},
                        {r.width, r.height}, all);
    }
}

void Pixman(Fixture& f) {
    pixman_image_composite32(PIXMAN_OP_SRC, f.pixmanBackground, nullptr, f.pixmanTarget, 0, 0, 0, 0,
                             0, 0, kWidth, kHeight);
    // The borders and the layout are worked out here as in Ours, so both timings include that
    // cost.
    const FrameBorders borders = BordersOf(f.pieces);
    for (const UiRect& r : f.frames) {
        const NinePieceRects rects = LayOutPieces(borders, r.width, r.height);
        for (size_t i = 0; i < 9; ++i) {
            const UiRect& p = rects[i];
            if (p.IsEmpty()) continue;
            // The piece rectangles are relative to the frame, hence the added r.x and r.y. The
            // source starts at 0, 0, so each repeated piece begins its pattern at its own top left
            // corner.
            pixman_image_composite32(PIXMAN_OP_OVER, f.pixmanPieces[i], nullptr, f.pixmanTarget, 0,
                                     0, 0, 0, r.x + p.x, r.y + p.y, p.width, p.height);
        }
    }
}

bool SamePictures(Fixture& f) {
    std::fill(f.page.Pixels(), f.page.Pixels() + kWidth * kHeight, 0xFF000000u);
    Ours(f);
    Pixman(f);
    for (size_t i = 0; i < f.pixmanPage.size(); ++i) {
        // Shifts 0, 8 and 16 cover the three colours; the alpha byte is not compared.
        for (int shift = 0; shift < 24; shift += 8) {
            const int a = int((f.page.Pixels()[i] >> shift) & 0xFF);
            const int b = int((f.pixmanPage[i] >> shift) & 0xFF);
            if (std::abs(a - b) > 2) return false;
        }
    }
    return true;
}

template <void (*Compose)(Fixture&)>
void Run(benchmark::State& state) {
    Fixture& f = Shared();
    if (!f.ready || !SamePictures(f)) {
        state.SkipWithError("the two pictures differ (or the kit did not draw)");
        return;
    }
    for (auto _ : state) {
        Compose(f);
        // Compose returns nothing, so this makes the compiler treat the pixels written as used.
        benchmark::ClobberMemory();
    }
    // The items are frames, 40 for each composed screen.
    state.SetItemsProcessed(state.iterations() * kFrames);
}

void BM_NinePieceFrames(benchmark::State& state) { Run<Ours>(state); }
void BM_Pixman(benchmark::State& state) { Run<Pixman>(state); }

BENCHMARK(BM_NinePieceFrames)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Pixman)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The names must match the benchmark functions registered above; rename them together.
    reporter.PrintRatio("BM_NinePieceFrames", "BM_Pixman");
    benchmark::Shutdown();
    return 0;
}
