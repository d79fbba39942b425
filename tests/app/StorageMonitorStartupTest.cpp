// The storage monitor as the program's own start-up sets it up on the demo
// device over the Monaco map set compiled from the extract: a registry write
// replaces the registry's file in the card's root folder, which the monitor
// reports as the card being there; the open map files stay open (a reload
// would pull them from under a search running on its own thread). Skipped
// without data/monaco.osm.pbf.
#include <gtest/gtest.h>

#include <cstdint>

#include "app/MainWindow.h"
#include "base/RegKey.h"
#include "base/SlotCache.h"
#include "mapdata/LayerFileSet.h"
#include "mapdata/MapManager.h"
#include "mapdata/MapSetFiles.h"
#include "mapscreen/MainViewDlg.h"
#include "platform/clock.h"
#include "support/SharedData.h"
#include "tests/app/DemoDeviceRun.h"

namespace {

class StorageMonitorStartupTest : public DemoDeviceRun {};

TEST_F(StorageMonitorStartupTest, AChangeInTheCardsRootLeavesTheOpenMapFilesOpen) {
    if (MonacoExtract().empty()) GTEST_SKIP() << "no data/monaco.osm.pbf in the sources";
    auto* program = new ScriptedProgram;
    const SlotCache* cacheBefore = nullptr;
    const SlotCache* cacheAfter = nullptr;
    uint32_t stampBefore = 0, stampAfter = 0;
    program->onMapScreen = [&](MainViewDlg&) {
        MapManager* maps = program->GetMapManager();
        ASSERT_NE(maps, nullptr);
        auto* set = dynamic_cast<MapSetLayerFiles*>(maps->GetMapSetFiles());
        ASSERT_NE(set, nullptr);
        const LayerFileSet& files = set->GetLayerFileSet();
        Pump(5);  // the first frames read their blocks
        cacheBefore = files.BlockCache();
        ASSERT_NE(cacheBefore, nullptr);
        stampBefore = cacheBefore->StampCounter();
        RegKey root, key;
        ASSERT_TRUE(root.Open("LMachine"));
        ASSERT_TRUE(RegKey::CreatePath(root, "Software\\Velmor\\Trovika", key));
        ASSERT_TRUE(key.SetDword("StorageMonitorTest", 1));
        // The monitor looks every 100 ms; give it several looks.
        const uint32_t start = GetTickCountMs();
        while (GetTickCountMs() - start < 600) {
            Pump(1);
            platform::CurrentClock().Sleep(20);
        }
        cacheAfter = files.BlockCache();
        stampAfter = cacheAfter != nullptr ? cacheAfter->StampCounter() : 0;
    };
    Run(program);
    ASSERT_NE(cacheBefore, nullptr) << "the map screen was not reached";
    EXPECT_GT(stampBefore, 0u);
    // The same cache, still counting from where it was: not one made anew.
    EXPECT_EQ(cacheAfter, cacheBefore);
    EXPECT_GE(stampAfter, stampBefore);
}

}  // namespace
