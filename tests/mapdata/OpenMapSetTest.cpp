/*
 * Checks how a map folder is opened as a set of layers and products. Each test writes a folder
 * under a temporary root, scans it into the files object and then calls OpenMapSet. The layer
 * factories are replaced by ones that record how they were called, so a test can tell which method
 * made a layer and for which file. A usable geoset gives layers and area products; the older
 * layout gives one product and no layers.
 */
#include <gtest/gtest.h>

#include "base/Path.h"
#include "mapdata/CoordinateSystem.h"
#include "mapdata/LayerTable.h"
#include "mapdata/MapFolder.h"
#include "mapdata/MapLayer.h"
#include "mapdata/MapLayerSet.h"
#include "mapdata/MapSetFiles.h"
#include "mapdata/OpenMapSet.h"
#include "support/TempDeviceRoot.h"
#include "tools/CompleteMapSet.h"

namespace {

// The last part, Demo, becomes the product's name when the older layout is opened.
constexpr const char* kBase = "\\SDMMC\\Trovika\\Demo";

// A layer that remembers which factory made it and for which file.
class NamedLayer : public MapLayer {
public:
    NamedLayer(std::string how, std::string file) : how(std::move(how)), file(std::move(file)) {}
    int Query(const Rect*, ObjectCollector*, QueryFilter*, int) override { return 0; }
    MapObject* CreateObject(int64_t) override { return nullptr; }
    AttributeSchema* GetSchema() override { return nullptr; }
    void Suspend() override {}
    void Resume() override {}
    bool IsSuspended() override { return false; }
    bool HasData() override { return true; }
    const GeometryStyle* GetStyle(int32_t) override { return nullptr; }
    std::string how;
    std::string file;
};

class FactorySystem : public UnitCoordinateSystem {
public:
    FactorySystem() : UnitCoordinateSystem(100000) {}
    MapLayer* CreateLayer(const std::string& file) override { return new NamedLayer("map", file); }
    MapLayer* CreateNamedLayer(const std::string& file) override {
        return new NamedLayer("poi", file);
    }
};

class FactoryFiles : public AreaFolderFiles {
public:
    CoordinateSystem* CreateCoordinateSystem() override { return new FactorySystem; }
};

std::string Describe(MapLayerSet& set, const char* name) {
    // The cast holds only while FactorySystem makes every layer of the set; with another factory
    // it would be undefined behaviour.
    auto* layer = static_cast<NamedLayer*>(set.GetLayer(name));
    if (layer == nullptr) return "none";
    EXPECT_EQ(layer->GetCoordinateSystem(), set.GetCoordinateSystem());
    return layer->how + " " + layer->file;
}

TEST(OpenMapSetTest, MakesOneLayerPerGeosetEntryAndOneFolderPerKnownArea) {
    TempDeviceRoot root;
    CompleteMapSetOptions o;
    o.folder = kBase;
    o.areas = {"pol", "eu"};
    o.layers = {"roads", "poi", "b3d", "POI"};
    ASSERT_TRUE(WriteCompleteMapSet(o));
    // A folder whose code is not a known area: Scan counts it, giving 3, but no area product comes
    // of it.
    root.MakeDir(std::string(kBase) + "\\xyz\\g");

    FactoryFiles files;
    ASSERT_EQ(files.GetFolderSet().Scan(kBase), 3);
    std::unique_ptr<MapLayerSet> set = OpenMapSet(files, {});
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->GetLayerTable()->maxZoom, o.zoomMax);
    EXPECT_EQ(set->LayerCount(), 4);
    // The file is b followed by the entry's place in the list, counted from 1, so poi in second
    // place is b2.
    EXPECT_EQ(Describe(*set, "roads"), "map b1");
    EXPECT_EQ(Describe(*set, "poi"), "poi b2");
    EXPECT_EQ(Describe(*set, "b3d"), "map b3");
    EXPECT_EQ(Describe(*set, "POI"), "map b4") << "names are compared exactly";

    // The folder set's order (sorted), the unknown code left out.
    ASSERT_EQ(set->AreaProductCount(), 2);
    EXPECT_EQ(set->AreaProductAt(0)->name, "eu");
    EXPECT_EQ(set->AreaProductAt(0)->areaIndex, 0);
    EXPECT_EQ(set->AreaProductAt(1)->name, "pol");
    EXPECT_EQ(set->AreaProductAt(1)->areaIndex, 1);
    EXPECT_EQ(set->AreaProductAt(1)->productInfo.map, o.productName);
    EXPECT_EQ(set->AreaProductAt(1)->GetCoordinateSystem(), set->GetCoordinateSystem());
    EXPECT_EQ(set->ProductCount(), 0);

    // The empty list above let all four layers through; here only the named ones are made.
    std::unique_ptr<MapLayerSet> filtered = OpenMapSet(files, {"roads", "b3d"});
    ASSERT_NE(filtered, nullptr);
    EXPECT_EQ(filtered->LayerCount(), 2);
    EXPECT_TRUE(filtered->HasLayer("b3d"));
    EXPECT_FALSE(filtered->HasLayer("poi"));
}

// Each case that opens has product.def. With no geoset, mmcab.mcf.c00 beside it is enough; with a
// damaged one, pr.inf beside it is, while product.def alone is not. The damaged geoset is a
// LayerCount with no number after it.
TEST(OpenMapSetTest, RecognisesTheOlderLayoutWithoutAUsableGeoset) {
    const struct {
        const char* what;
        std::vector<const char*> files;  // besides "MAP.INF"
        const char* geoset;              // null: none
        bool opens;
    } cases[] = {
        {"product files without a geoset", {"product.def", "mmcab.mcf.c00"}, nullptr, true},
        {"a damaged geoset with product information",
         {"product.def", "pr.inf"},
         "LayerCount=",
         true},
        {"a damaged geoset, no product information", {"product.def"}, "LayerCount=", false},
        {"no product definition", {"mmcab.mcf.c00", "pr.inf"}, "LayerCount=", false},
        {"nothing but MAP.INF", {}, nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDeviceRoot root;
        root.WriteFile(std::string(kBase) + "\\MAP.INF", "x");
        for (const char* name : c.files) root.WriteFile(std::string(kBase) + "\\" + name, "x");
        if (c.geoset != nullptr) root.WriteFile(std::string(kBase) + "\\geoset.map", c.geoset);
        FactoryFiles files;
        files.GetFolderSet().Scan(kBase);
        std::unique_ptr<MapLayerSet> set = OpenMapSet(files, {});
        ASSERT_EQ(set != nullptr, c.opens);
        if (!set) continue;
        // The older layout yields one product named after the folder, with area index 1, whereas
        // the area products above start at 0.
        EXPECT_EQ(set->LayerCount(), 0);
        EXPECT_EQ(set->AreaProductCount(), 0);
        ASSERT_EQ(set->ProductCount(), 1);
        EXPECT_EQ(set->ProductAt(0)->areaIndex, 1);
        EXPECT_EQ(set->ProductAt(0)->name, "Demo");
    }
}

TEST(OpenMapSetTest, NeedsTheMapInformationFile) {
    TempDeviceRoot root;
    CompleteMapSetOptions o;
    o.folder = kBase;
    ASSERT_TRUE(WriteCompleteMapSet(o));
    // The geoset is complete, and these two files were enough for the older layout above, so the
    // null below can only come from the missing map.inf.
    root.WriteFile(std::string(kBase) + "\\product.def", "x");
    root.WriteFile(std::string(kBase) + "\\mmcab.mcf.c00", "x");
    ASSERT_EQ(DeletePath(std::string(kBase) + "\\map.inf"), 0);
    FactoryFiles files;
    files.GetFolderSet().Scan(kBase);
    EXPECT_EQ(OpenMapSet(files, {}), nullptr);
}

}  // namespace
