#include <gtest/gtest.h>

#include "base/IniFile.h"
#include "base/SlotCache.h"
#include "mapdata/GeosetFile.h"
#include "mapdata/LabelDatabase.h"
#include "mapdata/LayerTable.h"
#include "mapdata/MapFolderSet.h"
#include "mapdata/ObjectContainer.h"
#include "mapdata/PanelStyleReader.h"
#include "mapdata/PartStyleTable.h"
#include "mapdata/ProductInfo.h"
#include "mapdata/StyleSetReader.h"
#include "mapdata/StyleTable.h"
#include "mapdata/TreeContainer.h"
#include "support/TempDeviceRoot.h"
#include "tools/CompleteMapSet.h"

namespace {

// Every file of the written map set is read back by the program's readers.
TEST(CompleteMapSetTest, EveryFileReadsBackWithTheProgramsReaders) {
    TempDeviceRoot root;
    CompleteMapSetOptions o;
    o.folder = "\\CARD\\Trovika\\Test";
    o.areas = {"eu", "pol"};
    o.layers = {"roads", "poi"};
    ASSERT_TRUE(WriteCompleteMapSet(o));
    ASSERT_TRUE(WritePanelStyleFile("\\CARD\\Trovika"));
    const std::string base = o.folder + "\\";

    EXPECT_TRUE(root.Exists(base + "map.inf"));
    LayerTable geoset;
    ASSERT_EQ(ReadGeosetFile(base + "geoset.map", {}, geoset), 1);
    EXPECT_EQ(geoset.maxZoom, o.zoomMax);
    ASSERT_EQ(geoset.Count(), 2);
    EXPECT_EQ(geoset.At(1)->name, "poi");
    EXPECT_EQ(geoset.At(1)->fileName, "b2");

    IniFile config(true);
    ASSERT_EQ(config.Load((base + "layer_config.ini").c_str()), IniFile::kOk);
    EXPECT_EQ(config.GetValue("0.LayerId"), "0");
    EXPECT_EQ(config.GetValue("1.LayerFileName"), "b2");
    EXPECT_EQ(config.Find("2.LayerId"), nullptr);

    for (const char* name : {kCompleteMapSetDayStyles, kCompleteMapSetNightStyles}) {
        StyleTable styles;
        EXPECT_EQ(StyleSetReader().Load(base + name, styles, false), 1) << name;
    }
    PartStyleTable panels;
    EXPECT_EQ(PanelStyleReader().Load("\\CARD\\Trovika\\mm.rn", panels), 1);

    MapFolderSet folders;
    ASSERT_EQ(folders.Scan(o.folder), 2);
    for (const std::string& area : folders.Folders()) {
        SCOPED_TRACE(area);
        const std::string folder = base + area + "\\";
        ProductInfo info;
        ReadProductInfo(base + area, info);
        EXPECT_EQ(info.map, o.productName);
        EXPECT_FALSE(info.countries.empty());
        for (const char* layer : {"b1", "b2"}) {
            ObjectContainer objects;
            ASSERT_EQ(objects.Open(folder + layer + ".ldf"), 0) << layer;
            EXPECT_EQ(objects.FileIndex() & 0x3F,
                      static_cast<uint32_t>(MapFolderSet::AreaCodeToIndex(area) + 1));
            SlotCache cache(16 * 512, 512);
            TreeContainer tree(objects.FileIndex(), 0, &cache);
            ASSERT_EQ(tree.Open(folder + layer + ".ldf1"), 0) << layer;
            EXPECT_EQ(tree.GetBounds().x0, objects.Bounds().x0);
        }
    }
    LabelDatabase labels(o.folder, folders.Folders());
    EXPECT_EQ(labels.FileCount(), 2) << "one label file per area, each with its own key";

    ContainerStamp stamp;
    ASSERT_TRUE(MapFolderSet::ReadContainerStamp(base + "eu\\b1.ldf", stamp));
    EXPECT_TRUE(stamp.checksumOk);
    EXPECT_TRUE(stamp.markOk);
    EXPECT_EQ(stamp.versionWord >> 16, 3u);
}

TEST(CompleteMapSetTest, TheStampCarriesTheVersionAskedFor) {
    TempDeviceRoot root;
    ASSERT_TRUE(WriteMapSetStamp("\\A\\g\\d.g", 0x50002));
    ASSERT_TRUE(WriteMapSetStamp("\\A\\g\\bad.g", 0x50002, true));
    ContainerStamp stamp;
    ASSERT_TRUE(MapFolderSet::ReadContainerStamp("\\A\\g\\d.g", stamp));
    EXPECT_EQ(stamp.versionWord, 0x50002u);
    EXPECT_TRUE(stamp.checksumOk);
    ASSERT_TRUE(MapFolderSet::ReadContainerStamp("\\A\\g\\bad.g", stamp));
    EXPECT_FALSE(stamp.checksumOk);
    EXPECT_EQ(root.ReadFile("\\A\\g\\d.g").size(), 32u);
}

}  // namespace
