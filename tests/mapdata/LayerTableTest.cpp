/*
 * Covers a layer's starting values, the way its zoom setters derive overall bounds and feed the
 * style table, and the table that holds the layers. The style table has no zoom ranges of its own
 * unless given some, so the layer must keep it pointed at its current object zooms. The layer
 * table takes ownership on adding and hands out pointers to the stored layers, found by index or
 * by exact name.
 */
#include <gtest/gtest.h>

#include "mapdata/LayerTable.h"

namespace {

std::unique_ptr<LayerInfo> Named(const char* name) {
    auto info = std::make_unique<LayerInfo>(5);
    info->name = name;
    return info;
}

TEST(LayerInfoTest, ConstructorValues) {
    LayerInfo info(5);
    EXPECT_EQ(info.reservedId, -1);
    EXPECT_EQ(info.categoryMask, -1);
    EXPECT_EQ(info.drawPriority, 5);
    EXPECT_TRUE(info.visible);
    EXPECT_TRUE(info.labels);
    EXPECT_FALSE(info.fmVisible);
    EXPECT_FALSE(info.generalized);
    EXPECT_TRUE(info.enabled);
    EXPECT_EQ(info.StyleMappings(), nullptr);
    EXPECT_EQ(info.ObjectZooms(), nullptr);
    EXPECT_EQ(info.LabelZooms(), nullptr);
    EXPECT_EQ(info.objectZoomRange, (ZoomRange{0, 0}));
}

// The bounds start at {3, 4} so that an untouched pair can be told from a computed one. "First"
// means the lowest key, as the map is sorted. A zero range under a later key is an ordinary
// minimum: {200, 20000} then {0, 0} gives {0, 20000}. With keys -3 and 0 the result is min(50, 5)
// = 5 and max(60, 55) = 60.
TEST(LayerInfoTest, ZoomBoundsSpanTheRangesUnlessTheFirstIsZero) {
    struct Case {
        ZoomRangeMap ranges;
        ZoomRange bounds;
    } cases[] = {
        {{{1, {10, 500}}, {2, {200, 20000}}}, {10, 20000}},
        {{{1, {0, 0}}, {2, {200, 20000}}}, {0, 0}},
        {{{2, {200, 20000}}, {7, {0, 0}}}, {0, 20000}},
        {{{-3, {50, 60}}, {0, {5, 55}}}, {5, 60}},
        {{}, {3, 4}},  // an empty map leaves the bounds alone
    };
    for (const Case& c : cases) {
        LayerInfo info;
        info.objectZoomRange = {3, 4};
        info.labelZoomRange = {3, 4};
        // Each setter takes over the map it is given, so both get a copy of their own.
        info.SetObjectZoomRanges(std::make_unique<ZoomRangeMap>(c.ranges));
        info.SetLabelZoomRanges(std::make_unique<ZoomRangeMap>(c.ranges));
        EXPECT_EQ(info.objectZoomRange, c.bounds);
        EXPECT_EQ(info.labelZoomRange, c.bounds);
    }
}

TEST(LayerInfoTest, StyleMappingsFollowTheLayersObjectZooms) {
    LayerInfo info;
    info.SetObjectZoomRanges(std::make_unique<ZoomRangeMap>(ZoomRangeMap{{1, {0, 100}}}));
    auto table = std::make_unique<StyleMappingTable>();
    // Mask -1 has every bit set, so kind 0 passes and the zoom range alone decides what FindStyle
    // returns.
    table->AddRule(2, 1, 44, false, false, true, -1);
    info.SetStyleMappings(std::move(table));
    EXPECT_EQ(info.StyleMappings()->zoomTable, info.ObjectZooms());
    EXPECT_EQ(info.StyleMappings()->FindStyle(2, 50, 0), 44);

    // New object zooms replace the old ones under the table as well.
    info.SetObjectZoomRanges(std::make_unique<ZoomRangeMap>(ZoomRangeMap{{1, {200, 300}}}));
    EXPECT_EQ(info.StyleMappings()->zoomTable, info.ObjectZooms());
    // Scale 50 lay in the old range 0 to 100 but not in 200 to 300, so -1 shows that the lookup
    // uses the new map.
    EXPECT_EQ(info.StyleMappings()->FindStyle(2, 50, 0), -1);
    EXPECT_EQ(info.StyleMappings()->FindStyle(2, 250, 0), 44);

    // A table that brings its own zoom ranges keeps them.
    ZoomRangeMap own{{1, {0, 10}}};
    auto second = std::make_unique<StyleMappingTable>();
    second->zoomTable = &own;
    info.SetStyleMappings(std::move(second));
    EXPECT_EQ(info.StyleMappings()->zoomTable, &own);
}

TEST(LayerTableTest, EntriesByIndexAndName) {
    LayerTable table;
    EXPECT_EQ(table.maxZoom, 200000);
    EXPECT_TRUE(table.name.empty());
    // A bare nullptr would convert to a unique_ptr as well as to a raw pointer; the cast names the
    // raw one. The count of 3 below shows that the refused null took no slot.
    EXPECT_FALSE(table.Add(static_cast<LayerInfo*>(nullptr)));
    EXPECT_TRUE(table.Add(Named("drogi_wszystkie")));
    EXPECT_TRUE(table.Add(Named("poi")));
    EXPECT_TRUE(table.Add(Named("poi")));
    ASSERT_EQ(table.Count(), 3);

    EXPECT_EQ(table.At(0)->name, "drogi_wszystkie");
    EXPECT_EQ(table.At(3), nullptr);
    EXPECT_EQ(table.At(-1), nullptr);
    // Equal names may be stored twice, and the lookup gives the one added first.
    EXPECT_EQ(table.FindByName("poi"), table.At(1));
    EXPECT_EQ(table.FindByName("POI"), nullptr);
    EXPECT_EQ(table.FindByName(""), nullptr);

    // The lookup returns the stored layer and not a copy, so the change shows through At(1) and
    // leaves the second "poi" alone.
    table.FindByName("poi")->visible = false;
    EXPECT_FALSE(table.At(1)->visible);
    EXPECT_TRUE(table.At(2)->visible);
}

}  // namespace
