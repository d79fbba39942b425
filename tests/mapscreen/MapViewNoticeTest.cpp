/*
 * Checks that the map view shows the attribution text of the selected map set, and shows nothing
 * when the set has none. The fixture writes a complete demo map set into a temporary device root;
 * Open then puts the test's own map.inf over it, selects the set and builds a sized view. The map
 * itself comes from a fake layer.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/SettingsStore.h"
#include "mapdata/MapManager.h"
#include "mapscreen/MapView.h"
#include "support/TempDeviceRoot.h"
#include "tests/mapdata/FakeMapLayers.h"
#include "tests/mapscreen/FakeMapSet.h"
#include "tools/CompleteMapSet.h"
#include "ui/Label.h"

namespace {

constexpr const char* kMapSet = "\\SDMMC\\Trovika\\Demo";
constexpr const char* kNotice = "\xC2\xA9 OpenStreetMap contributors";

// A map view over a fake map while the map manager has a map set selected
// whose "map.inf" is the given text.
class MapViewNoticeTest : public ::testing::Test {
protected:
    MapViewNoticeTest() {
        // The order counts: the program path and the map set must be in place before the
        // MapManager is built, as it looks for map sets then.
        root.SetProgramPath();
        CompleteMapSetOptions options;
        options.folder = kMapSet;
        EXPECT_TRUE(WriteCompleteMapSet(options));
        layers = MakeLayerSet({{"roads", new fake::Layer()}});
        manager = std::make_unique<MapManager>(settings);  // finds the map set
        services.manager = manager.get();
        services.settings = &settings;
    }
    std::unique_ptr<MapView> Open(const std::string& mapInf) {
        root.WriteFile(std::string(kMapSet) + "\\map.inf", mapInf);
        EXPECT_EQ(manager->SelectMapSetByName("Demo"), 1);
        auto view = std::make_unique<MapView>("", MapView::kViewId, layers.get(), "MapView", true,
                                              false, services);
        view->SetSize(kW, kH);
        view->OnResize({kW, kH});
        return view;
    }

    static constexpr int kW = 320, kH = 240;
    TempDeviceRoot root;
    SettingsStore settings{"\\SDMMC\\Trovika\\trovika.opt", "\\SDMMC\\Trovika\\default.opt"};
    std::unique_ptr<MapManager> manager;
    std::unique_ptr<MapLayerSet> layers;
    MapViewServices services;
};

TEST_F(MapViewNoticeTest, ShowsTheMapSetsAttributionCentredAtTheFoot) {
    auto view = Open(std::string("[map]\r\nname=Demo\r\ncopyright=") + kNotice + "\r\n");
    const Label* notice = view->CopyrightNotice();
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(view->FindChild("Copyright"), notice);
    EXPECT_EQ(notice->Text(), kNotice);
    EXPECT_TRUE(notice->IsVisible());
    const UiSize size = notice->GetSize();
    EXPECT_NEAR(notice->X() + size.width / 2, kW / 2, 1);
    // Two pixels stay free below the notice: its lower edge lies at 238 of 240, and at 98 after
    // the resize to 100. The height measured before the resize serves for both.
    EXPECT_EQ(notice->Y() + size.height, kH - 2);
    // It stays at the foot when the view changes size.
    view->SetSize(200, 100);
    view->OnResize({200, 100});
    EXPECT_EQ(notice->Y() + size.height, 100 - 2);
}

TEST_F(MapViewNoticeTest, AMapSetWithoutAttributionGetsNoNotice) {
    auto view = Open("[map]\r\nname=Demo\r\n");
    EXPECT_EQ(view->CopyrightNotice(), nullptr);
    EXPECT_EQ(view->FindChild("Copyright"), nullptr);
}

}  // namespace
