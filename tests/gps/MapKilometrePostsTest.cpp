/*
 * Looks up kilometre posts through a real MapManager whose services supply a stub finder with a
 * single post. A lookup can succeed only while a map set is loaded and its finder has its layers
 * bound. The test takes the manager through these states in order: no set, loaded, suspended and
 * resumed.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "base/SettingsKeys.h"
#include "base/SettingsStore.h"
#include "gps/MapKilometrePosts.h"
#include "mapdata/KmPostFinder.h"
#include "mapdata/MapManager.h"
#include "support/TempDeviceRoot.h"
#include "tools/CompleteMapSet.h"

namespace {

// Road 5 has post 42 up to 500 m along it; other places have none.
class OneRoadFinder : public KmPostFinder {
public:
    int FindPost(int64_t roadId, int32_t distanceM, std::vector<KmPostResult>& out) override {
        // The return value is 0 either way, so a hit shows only as an entry added to out. The
        // limit is inclusive: 500 m still finds post 42, 501 m does not.
        if (bound && roadId == 5 && distanceM <= 500) out.push_back({42, "A4"});
        return 0;
    }
    void BindLayers() override { bound = true; }
    void ReleaseLayers() override { bound = false; }
    void OnSectionChanged(SettingsStore&, int32_t) override {}
    bool bound = true;
};

class FinderServices : public MapManagerServices {
public:
    std::unique_ptr<KmPostFinder> CreateKmPostLayer(MapLayerSet&, LabelDatabase&) override {
        return std::make_unique<OneRoadFinder>();
    }
};

TEST(MapKilometrePostsTest, AsksTheFinderOfTheOpenMapSet) {
    TempDeviceRoot root;
    root.SetProgramPath();
    ASSERT_TRUE(WritePanelStyleFile("\\SDMMC\\Trovika"));
    CompleteMapSetOptions set;
    set.folder = "\\SDMMC\\Trovika\\Demo";
    set.areas = {"eu", "pol"};
    set.layers = {"roads"};
    ASSERT_TRUE(WriteCompleteMapSet(set));
    SettingsStore settings("\\SDMMC\\Trovika\\trovika.opt", "\\SDMMC\\Trovika\\default.opt");
    MapManager maps(settings, std::make_unique<FinderServices>());
    MapKilometrePosts posts(maps);

    int32_t value = -7;
    EXPECT_FALSE(posts.Lookup(5, 100, value)) << "no map set open";
    ASSERT_EQ(maps.SelectMapSetByName("Demo"), 1);
    ASSERT_EQ(maps.LoadMapSet(), 1);
    ASSERT_NE(maps.GetKmPostFinder(), nullptr);
    struct Case {
        const char* name;
        int64_t road;
        int32_t metres;
        bool found;
    } cases[] = {
        {"a post", 5, 100, true}, {"beyond it", 5, 600, false}, {"other road", 6, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set again for each row, because a failed lookup has to leave the caller's value as it
        // was and the first row has changed it to 42.
        value = -7;
        EXPECT_EQ(posts.Lookup(c.road, c.metres, value), c.found);
        EXPECT_EQ(value, c.found ? 42 : -7);
    }
    // While the card is away the finder has no layers.
    maps.Suspend();
    EXPECT_FALSE(posts.Lookup(5, 100, value));
    maps.Resume();
    // Resume has to bind the layers again, or the stub would go on finding nothing.
    EXPECT_TRUE(posts.Lookup(5, 100, value));
}

}  // namespace
