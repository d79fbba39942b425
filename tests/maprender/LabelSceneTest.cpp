/*
 * Takes one map scene through label drawing from start to finish. Roads go onto a surface, the
 * scene fills a queue with the renderer's help, and the placer picks labels from it against a view
 * of the same size. Placement comes before drawing, because the placed set is both the list to
 * draw and the boxes to test for overlap and ink. The finished picture then goes through PNG and
 * back.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "base/StringStream.h"
#include "graphics/Bitmap.h"
#include "graphics/FontEngine.h"
#include "graphics/ImageDecoders.h"
#include "graphics/ImageWriters.h"
#include "graphics/Surface.h"
#include "maprender/LabelPlacer.h"
#include "maprender/LabelQueue.h"
#include "maprender/LabelRenderer.h"
#include "support/FontFiles.h"
#include "support/TempDeviceRoot.h"
#include "support/TestPaths.h"
#include "tools/LabelScene.h"
#include "tools/PixelView.h"

namespace {

constexpr int32_t kSceneWidth = LabelScene::kWidth, kSceneHeight = LabelScene::kHeight;

// Whether (x, y) lies inside the convex box p0..p3 (either winding).
bool Inside(const LabelPoint* box, int32_t x, int32_t y) {
    // Takes the cross product of each edge with the vector from its start to the point: inside a
    // convex box the signs agree on all four edges. The last edge reads box[4], so the caller must
    // pass five points, the fifth repeating the first. A zero product fixes no side, so points on
    // an edge count as inside.
    int sign = 0;
    for (int i = 0; i < 4; ++i) {
        const LabelPoint a = box[i], b = box[i + 1];
        const int64_t cross = int64_t{b.x - a.x} * (y - a.y) - int64_t{b.y - a.y} * (x - a.x);
        if (cross == 0) continue;
        const int s = cross > 0 ? 1 : -1;
        if (sign != 0 && s != sign) return false;
        sign = s;
    }
    return true;
}

TEST(LabelSceneTest, APlacedSetIsDrawnWithoutOverlapsAndSavedForReview) {
    TempDeviceRoot root;
    LinkHostFile(root, "\\fonts\\Vera.ttf", VeraFile("Vera.ttf"));
    LinkHostFile(root, "\\fonts\\VeraBd.ttf", VeraFile("VeraBd.ttf"));
    FontEngine fonts(true);
    ASSERT_GE(fonts.ScanFonts("\\fonts\\"), 1);
    fonts.SetPixelSizeMode(true);
    LabelRenderer renderer(fonts);
    LabelScene scene;
    Surface surface(kSceneWidth, kSceneHeight);
    ASSERT_NE(surface.Pixels(), nullptr);
    scene.DrawRoads(surface);
    LabelQueue queue;
    scene.Queue(queue, renderer);

    PixelView view(kSceneWidth, kSceneHeight);
    LabelPlacer placer(&view, &queue, 40);
    placer.OnFrameStart();
    placer.Update(false);
    std::vector<std::string> placed;
    // The names are compared in the iteration order of Placed(), so the list below is in byte
    // order, with '~' after the letters.
    for (const auto& [text, label] : placer.Placed()) placed.push_back(text);
    EXPECT_EQ(placed,
              (std::vector<std::string>{"Harbour", "Market Street", "North Avenue", "Old Town",
                                        "River Road", "Station", "~1_A4*2_E40"}));

    // No pixel lies in two placed boxes.
    std::vector<uint8_t> cover(static_cast<size_t>(kSceneWidth) * kSceneHeight, 0);
    for (const auto& [text, label] : placer.Placed()) {
        SCOPED_TRACE(text);
        for (int32_t y = 0; y < kSceneHeight; ++y) {
            for (int32_t x = 0; x < kSceneWidth; ++x) {
                if (!Inside(label.box, x, y)) continue;
                // The postfix increment yields the count before this label: the first box over a
                // pixel sees 0, a second one sees 1 and fails.
                ASSERT_EQ(cover[static_cast<size_t>(y * kSceneWidth + x)]++, 0) << x << "," << y;
            }
        }
    }

    // Every label leaves ink of its own in its box.
    renderer.SetTarget(surface);
    renderer.BeginFrame();
    for (const auto& [text, label] : placer.Placed()) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(renderer.DrawLabel(label));
    }
    renderer.EndFrame();
    for (const auto& [text, label] : placer.Placed()) {
        SCOPED_TRACE(text);
        int32_t ink = 0;
        for (int32_t y = 0; y < kSceneHeight; ++y) {
            for (int32_t x = 0; x < kSceneWidth; ++x) {
                // Ink is whatever is neither paper nor road. As the boxes share no pixel, a pixel
                // counts for at most one label.
                const uint32_t p = surface.Pixels()[y * kSceneWidth + x];
                ink += Inside(label.box, x, y) && p != LabelScene::kPaper &&
                       (p & 0xFFFFFF) != LabelScene::kRoadColour;
            }
        }
        EXPECT_GT(ink, 20);
    }

    // The picture survives the PNG round trip and is left for review.
    Bitmap bitmap(kSceneWidth, kSceneHeight, surface.pixels, 0, kBitmapOrdinary, false);
    StringStream png(true);
    WritePng(bitmap, png, "Label scene");
    StringStream in(false);
    in.SetText(png.Text());
    uint32_t* decoded = nullptr;
    int32_t w = 0, h = 0, depth = 0;
    ASSERT_EQ(DecodePngPixels(in, decoded, w, h, depth), 1);
    // Owning the decoder's array from here frees it even when a later ASSERT leaves the test.
    const std::unique_ptr<uint32_t[]> owned(decoded);
    ASSERT_EQ(w * h, kSceneWidth * kSceneHeight);
    for (int32_t i = 0; i < kSceneWidth * kSceneHeight; ++i) {
        ASSERT_EQ(decoded[i] & 0xFFFFFF, surface.Pixels()[i] & 0xFFFFFF) << i;
    }
    const std::string out = std::string(BinaryDir()) + "/tests/label-scene.png";
    std::ofstream(out, std::ios::binary) << png.Text();
}

}  // namespace
