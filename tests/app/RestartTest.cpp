// The program started, shut down and started again in one process, as it is
// when its services are brought up a second time: whatever the first run
// left behind (log channels held in statics, current sources, threads) must
// not spoil the second, whose map screen shows the map.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>

#include "graphics/Bitmap.h"
#include "mapscreen/MainViewDlg.h"
#include "tests/app/DemoDeviceRun.h"
#include "ui/UiElement.h"

namespace {

class RestartTest : public DemoDeviceRun {};

// The colours the map view paints, counted over its own rectangle.
size_t MapColours(MainViewDlg& main) {
    UiElement* map = main.FindChild("MapView");
    if (map == nullptr || !map->IsVisible()) return 0;
    Bitmap frame(main.Width(), main.Height());
    main.PaintTo(frame, {0, 0, main.Width(), main.Height()});
    const UiPoint at = map->GetAbsolutePos();
    std::set<uint32_t> colours;
    for (int32_t y = at.y; y < at.y + map->Height() && y < frame.height; ++y) {
        for (int32_t x = at.x; x < at.x + map->Width() && x < frame.width; ++x) {
            colours.insert(frame.Pixels()[size_t(y) * size_t(frame.width) + size_t(x)] & 0xFFFFFFu);
        }
    }
    return colours.size();
}

TEST_F(RestartTest, TheSecondStartShowsTheMapLikeTheFirst) {
    size_t colours[2] = {0, 0};
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run == 0 ? "first start" : "second start");
        auto* program = new ScriptedProgram;
        program->onMapScreen = [&colours, run](MainViewDlg& main) {
            Pump(5);
            colours[run] = MapColours(main);
            if (run == 1) KeepFrame(main, "restart-map-screen");
        };
        Run(program);
    }
    // Roads, areas and labels: many colours, not a blank or one-colour view.
    EXPECT_GT(colours[0], 8u);
    EXPECT_GT(colours[1], 8u);
}

}  // namespace
