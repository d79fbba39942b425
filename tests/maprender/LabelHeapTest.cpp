// A steady label frame asks the heap for nothing: the placed labels are
// re-tested on the grid kept between passes and drawn from cached masks.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "graphics/FontEngine.h"
#include "graphics/Surface.h"
#include "mapdata/Geometry.h"
#include "mapdata/LabelStyle.h"
#include "maprender/LabelPlacer.h"
#include "maprender/LabelQueue.h"
#include "maprender/LabelRenderer.h"
#include "support/FontFiles.h"
#include "support/HeapCounter.h"
#include "support/TempDeviceRoot.h"
#include "tools/PixelView.h"

using heap_counter::allocations;
using heap_counter::counting;

namespace {

// Runs the same placement and drawing frame three times and counts heap allocations during the
// last one. The first two frames may fill caches and grow containers; the third has to reuse them,
// with no allocation and no newly rendered mask.
TEST(LabelHeapTest, ASteadyFrameOfPlacementAndDrawingAllocatesNothing) {
    TempDeviceRoot root;
    LinkHostFile(root, "\\fonts\\Vera.ttf", VeraFile("Vera.ttf"));
    FontEngine fonts(true);
    ASSERT_EQ(fonts.ScanFonts("\\fonts\\"), 1);
    fonts.SetPixelSizeMode(true);
    LabelStyle halo;
    halo.SetFontFace("Bitstream Vera Sans");
    halo.fontSize = 13;
    halo.rotated = true;
    halo.effect = LabelStyle::kHalo;
    LabelRenderer renderer(fonts);
    Surface surface(320, 240);
    renderer.SetTarget(surface);

    // Twenty roads on a 4 x 5 grid, every other one sloping.
    LabelQueue queue;
    // Requests hold plain pointers to these segments. Owning them through unique_ptr keeps their
    // addresses fixed while the vector grows.
    std::vector<std::unique_ptr<SegmentGeometry>> roads;
    for (int32_t i = 0; i < 20; ++i) {
        const int32_t x = 40 + (i % 4) * 80, y = 24 + (i / 4) * 48, rise = i % 2 ? 10 : 0;
        roads.push_back(std::make_unique<SegmentGeometry>(x - 30, y - rise, x + 30, y + rise));
        LabelRequest r;
        r.text = "Road " + std::to_string(i);
        r.labelId = 100 + i;
        r.objectId = i;
        r.style = &halo;
        r.geometry = roads.back().get();
        r.world = {x - 30, y - rise, x + 30, y + rise};
        // The text size is measured before Add, so that the queued request already carries it.
        renderer.MeasureLabel(r.text, halo, r.textWidth, r.textHeight, r.textDescent);
        queue.Add(r);
    }
    PixelView view;
    LabelPlacer placer(&view, &queue, 40);
    const auto frame = [&] {
        placer.OnFrameStart();
        placer.Update(false);
        renderer.BeginFrame();
        for (const auto& [text, label] : placer.Placed()) EXPECT_TRUE(renderer.DrawLabel(label));
        renderer.EndFrame();
    };
    frame();
    frame();
    // Guards against an empty success: with no labels placed, the counted frame would have nothing
    // to draw and would allocate nothing.
    ASSERT_EQ(placer.Placed().Size(), 20);
    const int32_t renders = renderer.RenderCount();
    allocations = 0;
    // Counting is on for the frame alone, which keeps allocations made by the setup and by the
    // checks below out of the total.
    counting = true;
    frame();
    counting = false;
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(renderer.RenderCount(), renders);
}

}  // namespace
