/*
 * Checks how a layer picks style rules and labels for a map scale. Two queries are under test: one
 * collects the object rules whose zoom range holds the scale, the other says whether a label of a
 * given style key and kind may show. Most cases share one built layer with two style keys on
 * overlapping zoom ranges. The rest read rule flags from a geoset file, derive a layer's overall
 * bounds from its ranges and show that a copied layer no longer depends on its source.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "mapdata/GeosetFile.h"
#include "mapdata/LayerInfo.h"
#include "mapdata/LayerTable.h"
#include "mapdata/QueryFilter.h"
#include "support/TempDeviceRoot.h"

namespace {

// The map goes from zoom definition number to an inclusive {min, max} pair of scales. The caller
// owns it and hands it on to a layer's setter.
std::unique_ptr<ZoomRangeMap> Ranges(std::initializer_list<ZoomRangeMap::value_type> ranges) {
    return std::make_unique<ZoomRangeMap>(ranges);
}

// Style key 3: zoom definition 2, enabled, labelled, kinds 0 and 1.
// Style key 4: zoom definition 1, disabled, kind 2 only.
// Flags as a mapping line gives them: "3=2,17,1,0,1,3" and "4=1,18,0,0,0,4".
std::unique_ptr<LayerInfo> PoiLayer() {
    auto info = std::make_unique<LayerInfo>(7);
    info->name = "poi";
    info->description = "points of interest";
    info->categoryMask = 0x55;
    // The object ranges overlap from 200 to 500, so scale 100 falls in definition 1 alone, 300 in
    // both and 20000 in definition 2 alone. The setters also derive the layer's bounds, here 10 to
    // 20000 for objects and 10 to 5000 for labels.
    info->SetObjectZoomRanges(Ranges({{1, {10, 500}}, {2, {200, 20000}}}));
    info->SetLabelZoomRanges(Ranges({{1, {10, 100}}, {2, {250, 5000}}}));
    auto table = std::make_unique<StyleMappingTable>();
    table->AddRule(3, 2, 17, true, false, true, 0x3);
    table->AddRule(4, 1, 18, false, false, false, 0x4);
    info->SetStyleMappings(std::move(table));
    return info;
}

// The two rules carry opposite flags: key 3 is labelled but disabled, key 4 enabled but
// unlabelled. Reading the first and third flag the wrong way round would turn every expectation
// over. Key 3 also shows that a label does not need its rule to be enabled.
TEST(LayerInfoScale, MappingLineFlagsOneAndThreeAreLabelAndEnabled) {
    TempDeviceRoot root;
    root.WriteFile("\\maps\\geoset.map",
                   "LayerCount=1\nLayerName=poi\nLayerFileName=poi\nVisible=1\nLabels=1\n"
                   "Info=0\nObjectOrder=0\nStyleMappings=2\nZoomDefinitions=1\nVisCat=1\n"
                   "MinObjectZoom=0\nMaxObjectZoom=500\nMinLabelZoom=0\nMaxLabelZoom=500\n"
                   "3=1,17,1,0,0\n4=1,18,0,1,1\n");
    LayerTable geoset;
    ASSERT_EQ(ReadGeosetFile("\\maps\\geoset.map", {}, geoset), 1);
    const LayerInfo& poi = *geoset.At(0);
    EXPECT_TRUE(poi.IsLabelVisible(100, 3, 0));
    EXPECT_FALSE(poi.IsLabelVisible(100, 4, 0));
    const auto filter = CollectObjectsForScale(poi, 100, true);
    EXPECT_EQ(filter->rules.count(3), 0u);
    EXPECT_EQ(filter->rules.count(4), 1u);
}

TEST(LayerInfoScale, ScaleBoundsSpanTheRangesUnlessTheFirstIsZero) {
    LayerInfo info;
    info.SetObjectZoomRanges(Ranges({{1, {10, 500}}, {2, {200, 20000}}}));
    EXPECT_EQ(info.objectZoomRange, (ZoomRange{10, 20000}));
    // The first range is {0, 0}, which pins the bounds at zero although the second range reaches
    // 20000.
    info.SetLabelZoomRanges(Ranges({{1, {0, 0}}, {2, {200, 20000}}}));
    EXPECT_EQ(info.labelZoomRange, (ZoomRange{0, 0}));
}

TEST(LayerInfoScale, ObjectFilterHoldsTheRulesWhoseRangeHoldsTheScale) {
    const auto info = PoiLayer();
    struct Case {
        const char* what;
        int32_t scale;
        bool onlyEnabled;
        // The layer's category mask, 0x55, once at least one rule was collected, and 0 for a
        // filter without rules.
        int32_t word;
        size_t key3, key4;  // rules collected under each key
    };
    const Case cases[] = {
        {"below key 3's range, key 4 disabled", 100, true, 0, 0, 0},
        {"disabled rule taken when all are asked for", 100, false, 0x55, 0, 1},
        {"both ranges hold the scale", 300, false, 0x55, 1, 1},
        {"only enabled at 300", 300, true, 0x55, 1, 0},
        {"lower end inclusive", 200, true, 0x55, 1, 0},
        {"upper end inclusive", 20000, true, 0x55, 1, 0},
        {"above every range", 20001, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto filter = CollectObjectsForScale(*info, c.scale, c.onlyEnabled);
        ASSERT_NE(filter, nullptr);
        EXPECT_EQ(filter->word, c.word);
        // The count comes first because at() throws for a key without rules.
        EXPECT_EQ(filter->rules.count(3) ? filter->rules.at(3).size() : 0, c.key3);
        EXPECT_EQ(filter->rules.count(4) ? filter->rules.at(4).size() : 0, c.key4);
    }
    // A layer without style mappings still yields a filter object, just an empty one.
    LayerInfo bare;
    EXPECT_EQ(CollectObjectsForScale(bare, 300, false)->word, 0);
}

TEST(LayerInfoScale, LabelNeedsTheRuleItsKindAndTheLabelBounds) {
    const auto info = PoiLayer();
    struct Case {
        const char* what;
        int32_t scale, styleKey, kind;
        bool visible;
    };
    // Kind 0x101 is cut to its low byte, 1, whose bit is set in mask 0x3. Kind 32 survives the cut
    // but has no bit in a 32-bit mask. Key 4 at scale 50 passes the label range 10 to 100 and its
    // mask holds kind 2, so the missing label flag is what refuses it.
    const Case cases[] = {
        {"labelled rule, kind 0", 300, 3, 0, true},
        {"labelled rule, kind 1", 5000, 3, 1, true},
        {"kind without a bit in the mask", 300, 3, 2, false},
        {"kind beyond 31", 300, 3, 32, false},
        {"kind byte wraps to 1", 300, 3, 0x101, true},
        {"outside the rule's label range", 6000, 3, 0, false},
        {"rule without the label flag", 50, 4, 2, false},
        {"unknown style key", 300, 9, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(info->IsLabelVisible(c.scale, c.styleKey, c.kind), c.visible);
    }
    // The rule's own label range holds 300, the layer's label bounds do not.
    info->labelZoomRange = {400, 5000};
    EXPECT_FALSE(info->IsLabelVisible(300, 3, 0));
}

TEST(LayerInfoScale, CopyIsDeepAndKeepsItsOwnCategoryMask) {
    const auto source = PoiLayer();
    LayerInfo copy(2);
    copy.categoryMask = 0x7;
    copy.fileName = "userpoi";
    copy.CopyFrom(*source);
    // Copying a layer onto itself must leave it whole, so it may not drop its own tables before
    // reading them.
    copy.CopyFrom(copy);
    EXPECT_EQ(copy.drawPriority, 7);
    EXPECT_EQ(copy.name, "poi");
    EXPECT_EQ(copy.description, "points of interest");
    EXPECT_EQ(copy.fileName, "userpoi");
    EXPECT_EQ(copy.categoryMask, 0x7);
    EXPECT_EQ(copy.objectZoomRange, (ZoomRange{10, 20000}));
    EXPECT_EQ(copy.labelZoomRange, (ZoomRange{10, 5000}));
    ASSERT_NE(copy.StyleMappings(), nullptr);
    // The copied rules must look up zooms in the copy's own map. A pointer into the source's map
    // would follow the source's later changes, or dangle once it is gone.
    EXPECT_EQ(copy.StyleMappings()->zoomTable, copy.ObjectZooms());

    // Changing the source afterwards leaves the copy as it was.
    source->StyleMappings()->rules.clear();
    source->SetObjectZoomRanges(Ranges({{2, {1, 2}}}));
    source->SetLabelZoomRanges(Ranges({{2, {1, 2}}}));
    EXPECT_EQ(CollectObjectsForScale(copy, 300, true)->rules.size(), 1u);
    EXPECT_TRUE(copy.IsLabelVisible(300, 3, 0));
    EXPECT_EQ(copy.ObjectZooms()->at(2), (ZoomRange{200, 20000}));
}

}  // namespace
