/*
 * Feeds geoset texts to ReadGeosetFile and checks the LayerTable it fills. The tests move from one
 * full record, through optional keys and fields, to damaged input, name filters and a round trip
 * through the writer. They go through the fixture's Read, which stores the text under a temporary
 * device root and loads it into a new table, with 1 for success and 0 for failure. A failed load
 * can still leave layers in the table, so several tests check the result and the layer count
 * separately.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "mapdata/GeosetFile.h"
#include "mapdata/LayerInfo.h"
#include "mapdata/LayerTable.h"
#include "support/TempDeviceRoot.h"
#include "tools/EncipheredTextWriter.h"
#include "tools/GeosetWriter.h"

namespace {

constexpr const char* kPath = "\\maps\\geoset.map";

// The example record of the format, with two zoom definitions more.
const std::string kRoads =
    "LayerName=roads\nLayerFileName=b2\nVisible=1\nLabels=1\nInfo=0\nObjectOrder=0\n"
    "StyleMappings=3\nZoomDefinitions=3\n"
    "VisCat=1\nMinObjectZoom=0\nMaxObjectZoom=5000\nMinLabelZoom=0\nMaxLabelZoom=1000\n"
    "VisCat=3\nMinObjectZoom=100\nMaxObjectZoom=2000\nMinLabelZoom=10\nMaxLabelZoom=20\n"
    "VisCat=3\nMinObjectZoom=0\nMaxObjectZoom=9\nMinLabelZoom=0\nMaxLabelZoom=9\n"
    "3=1,17\n4=1,18,0,0,1,0000000C\n3=3,19\n";

class GeosetFileTest : public ::testing::Test {
protected:
    // Replacing the table on each call keeps layers of an earlier text out of the counts.
    // References into the old table become invalid, so they must not be held across calls.
    int Read(const std::string& text, const std::set<std::string>& filter = {}) {
        root_.WriteFile(kPath, text);
        geoset_ = std::make_unique<LayerTable>();
        return ReadGeosetFile(kPath, filter, *geoset_);
    }

    TempDeviceRoot root_;
    std::unique_ptr<LayerTable> geoset_;
};

TEST_F(GeosetFileTest, ExampleRecordReadsWithItsZoomsAndRules) {
    ASSERT_EQ(Read("LayerCount=1\n" + kRoads), 1);
    // The text has no ZoomMax line, so this is the value a geoset gets without one.
    EXPECT_EQ(geoset_->maxZoom, 200000);
    ASSERT_EQ(geoset_->Count(), 1);
    const LayerInfo& roads = *geoset_->At(0);
    EXPECT_EQ(roads.name, "roads");
    EXPECT_EQ(roads.fileName, "b2");
    EXPECT_EQ(roads.drawPriority, 5);
    EXPECT_TRUE(roads.visible);
    EXPECT_TRUE(roads.labels);
    EXPECT_FALSE(roads.fmVisible);
    EXPECT_FALSE(roads.generalized);
    ASSERT_NE(roads.ObjectZooms(), nullptr);
    EXPECT_EQ(roads.ObjectZooms()->size(), 2u) << "the second VisCat=3 is ignored";
    EXPECT_EQ(roads.ObjectZooms()->at(3), (ZoomRange{100, 2000}));
    EXPECT_EQ(roads.LabelZooms()->at(3), (ZoomRange{10, 20}));
    // Both layer-wide ranges equal those of category 1, the lowest one in the record.
    EXPECT_EQ(roads.objectZoomRange, (ZoomRange{0, 5000}));
    EXPECT_EQ(roads.labelZoomRange, (ZoomRange{0, 1000}));

    const StyleMappingTable* mappings = roads.StyleMappings();
    ASSERT_NE(mappings, nullptr);
    // The addresses are compared, not the contents: the mappings refer to the layer's own object
    // zoom map, through which a rule's category leads to its zoom range.
    EXPECT_EQ(mappings->zoomTable, roads.ObjectZooms());
    const StyleRule& masked = *mappings->rules.at(4).begin();
    EXPECT_EQ(masked.styleId, 18);
    EXPECT_FALSE(masked.flagA);
    EXPECT_FALSE(masked.flagB);
    EXPECT_TRUE(masked.flagC);
    // The last field is hexadecimal without a prefix: 0000000C is 12, which sets bits 2 and 3.
    // That is why the kind 4 cases below match categories 2 and 3 but not 1.
    EXPECT_EQ(masked.categoryMask, 12);

    struct Case {
        int kind;
        int zoom;
        int category;
        int style;
    };
    // Kind 3 has style 17 for category 1, which spans zooms 0 to 5000, and style 19 for category
    // 3, which spans 100 to 2000. Zoom 500 lies in both, 3000 in the first alone and 6000 in
    // neither, which gives -1. These rules carry no mask field and so get all 32 bits, which lets
    // category 31 through.
    const Case cases[] = {
        {3, 500, 0, 19},                     // both categories hold the zoom: the higher one wins
        {3, 3000, 0, 17},                    // only category 1 holds it
        {3, 6000, 0, -1},                    // none
        {3, 500, 31, 19}, {3, 500, 32, -1},  // bit 32 does not exist
        {4, 500, 2, 18},  {4, 500, 3, 18},  {4, 500, 1, -1},  // the mask lacks the bit
        {5, 500, 0, -1},                                      // no rules for the kind
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mappings->FindStyle(c.kind, c.zoom, c.category), c.style)
            << c.kind << " " << c.zoom << " " << c.category;
    }
}

TEST_F(GeosetFileTest, OptionalKeysAndLineForms) {
    struct Case {
        const char* what;
        std::string text;
        bool (*check)(const LayerTable&);
    };
    // Builds a minimal record with the extra lines placed between Visible and Labels, so the
    // optional keys are tried at that position. The x for ObjectOrder shows that its value need
    // not be a number for the record to load.
    const auto record = [](const std::string& extra, const std::string& visible = "Visible=1") {
        return "LayerName=a\nLayerFileName=f\n" + visible + "\n" + extra +
               "Labels=0\nInfo=0\nObjectOrder=x\nStyleMappings=0\nZoomDefinitions=0\n";
    };
    const Case cases[] = {
        {"AreaCode and ZoomMax", "AreaCode=48\nZoomMax=80000\nLayerCount=1\n" + record(""),
         [](const LayerTable& g) { return g.maxZoom == 80000 && !g.At(0)->labels; }},
        {"comment after a value", "LayerCount=1\n" + record("", "Visible=0 ; hidden"),
         [](const LayerTable& g) { return !g.At(0)->visible; }},
        {"comments and empty lines", "; geoset\n/ note\n\nLayerCount=1\n\n" + record(""),
         [](const LayerTable& g) { return g.Count() == 1; }},
        {"FMVisible and two generalisation values",
         "LayerCount=1\n" + record("FMVisible=1\nGeneralization=3,300\n"),
         [](const LayerTable& g) {
             const LayerInfo& l = *g.At(0);
             // The second value is kept in 8 bits, so 300 comes back as 300 - 256 = 44. The cast
             // to unsigned makes the comparison independent of the field's sign.
             return l.fmVisible && l.generalized && l.generalizationA == 3 &&
                    static_cast<uint8_t>(l.generalizationB) == 300 % 256;
         }},
        {"one generalisation value", "LayerCount=1\n" + record("Generalization=3\n"),
         [](const LayerTable& g) { return !g.At(0)->generalized; }},
        {"three generalisation values", "LayerCount=1\n" + record("Generalization=1,2,3\n"),
         [](const LayerTable& g) { return !g.At(0)->generalized; }},
        {"LabelLayer before Info",
         "LayerCount=1\nLayerName=a\nLayerFileName=f\nVisible=1\nLabels=1\nLabelLayer=x\nInfo=2\n"
         "ObjectOrder=0\nStyleMappings=0\nZoomDefinitions=0\n",
         [](const LayerTable& g) { return g.Count() == 1; }},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Read(c.text), 1) << c.what;
        EXPECT_TRUE(c.check(*geoset_)) << c.what;
    }
}

TEST_F(GeosetFileTest, StyleMappingLinesTakeTheirOptionalFields) {
    // The head announces one mapping and no zoom definitions, so the line appended by each case is
    // read as that mapping.
    const std::string head =
        "LayerCount=1\nLayerName=a\nLayerFileName=f\nVisible=1\nLabels=1\nInfo=0\n"
        "ObjectOrder=0\nStyleMappings=1\nZoomDefinitions=0\n";
    struct Case {
        const char* line;
        int kind;
        StyleRule rule;
    };
    // In 7=2,40 the kind is 7, the category 2 and the style 40. Flags left out become false, false
    // and true, and a missing mask becomes -1, meaning all bits; a trailing comma counts as no
    // field. Masks are hexadecimal with or without 0x, so 0x10 gives 16 and FFFFFFFF wraps to -1.
    const Case cases[] = {
        {"7=2,40", 7, {2, 40, false, false, true, -1}},
        {"7=2,40,", 7, {2, 40, false, false, true, -1}},
        {"7=2,40,1", 7, {2, 40, true, false, true, -1}},
        {"7=2,40,0,1,0", 7, {2, 40, false, true, false, -1}},
        {"8=1,5,0,0,1,0x10", 8, {1, 5, false, false, true, 16}},
        {"8=1,5,0,0,1,FFFFFFFF", 8, {1, 5, false, false, true, -1}},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Read(head + c.line + "\n"), 1) << c.line;
        const StyleRule& rule = *geoset_->At(0)->StyleMappings()->rules.at(c.kind).begin();
        EXPECT_EQ(rule.visCat, c.rule.visCat) << c.line;
        EXPECT_EQ(rule.styleId, c.rule.styleId) << c.line;
        EXPECT_EQ(rule.flagA, c.rule.flagA) << c.line;
        EXPECT_EQ(rule.flagB, c.rule.flagB) << c.line;
        EXPECT_EQ(rule.flagC, c.rule.flagC) << c.line;
        EXPECT_EQ(rule.categoryMask, c.rule.categoryMask) << c.line;
    }
    EXPECT_EQ(Read(head + "7=2\n"), 0) << "a line without a comma fails its record";
}

TEST_F(GeosetFileTest, LowestCategoryOfZeroRangeKeepsTheLayerRangeZero) {
    const std::string text =
        "LayerCount=1\nLayerName=a\nLayerFileName=f\nVisible=1\nLabels=1\nInfo=0\nObjectOrder=0\n"
        "StyleMappings=0\nZoomDefinitions=2\n"
        "VisCat=5\nMinObjectZoom=10\nMaxObjectZoom=900\nMinLabelZoom=1\nMaxLabelZoom=2\n"
        "VisCat=2\nMinObjectZoom=0\nMaxObjectZoom=0\nMinLabelZoom=0\nMaxLabelZoom=7\n";
    // Category 2 comes second in the text but has the lowest number, so it sets the layer's
    // ranges. Its object range of 0 to 0 must be taken as a real value; treating zero as not yet
    // set would let 10 to 900 from category 5 replace it.
    ASSERT_EQ(Read(text), 1);
    EXPECT_EQ(geoset_->At(0)->objectZoomRange, (ZoomRange{0, 0}));
    EXPECT_EQ(geoset_->At(0)->labelZoomRange, (ZoomRange{0, 7}));
}

TEST_F(GeosetFileTest, DamagedRecordsMakeTheCountDisagree) {
    const std::string good = kRoads;
    std::string lowerCase = kRoads;
    // The first 9 characters are the key LayerName; the value after it stays the same.
    lowerCase.replace(0, 9, "layername");
    struct Case {
        const char* what;
        std::string text;
        // Kept apart from the layer count because sound records stay in the table even when the
        // load as a whole fails.
        int result;
        int layers;
    };
    // The load succeeds when the layers read match LayerCount. Reading does not stop at that
    // number: two records under LayerCount=1 leave 2 layers and result 0. Without a usable
    // LayerCount no layer is stored, however good the record is.
    const Case cases[] = {
        {"count too large", "LayerCount=2\n" + good, 0, 1},
        {"count too small", "LayerCount=1\n" + good + good, 0, 2},
        {"keys are case-sensitive", "LayerCount=2\n" + lowerCase + good, 0, 1},
        {"no LayerCount", good, 0, 0},
        {"LayerCount not a number", "LayerCount=two\n" + good, 0, 0},
        {"a zoom definition cut short",
         "LayerCount=1\n" + good.substr(0, good.find("MaxLabelZoom=1000")), 0, 0},
        {"Info missing",
         "LayerCount=1\nLayerName=a\nLayerFileName=f\nVisible=1\nLabels=1\n"
         "ObjectOrder=0\nStyleMappings=0\nZoomDefinitions=0\n",
         0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Read(c.text), c.result) << c.what;
        EXPECT_EQ(geoset_->Count(), c.layers) << c.what;
    }
    LayerTable table;
    // A file that does not exist gives the same 0 as a damaged one.
    EXPECT_EQ(ReadGeosetFile("\\maps\\none.map", {}, table), 0);
}

TEST_F(GeosetFileTest, FilterKeepsTheNamedLayersOnly) {
    std::string other = kRoads;
    // LayerName= takes up 10 characters, so this swaps the 5 letters of roads for water.
    other.replace(10, 5, "water");
    const std::string text = "LayerCount=2\n" + kRoads + other;
    // With a filter, success no longer depends on LayerCount, which is 2 here while one layer is
    // kept. The names asked for must be found instead, so adding rail below makes the load fail.
    ASSERT_EQ(Read(text, {"water"}), 1);
    ASSERT_EQ(geoset_->Count(), 1);
    EXPECT_EQ(geoset_->At(0)->name, "water");
    EXPECT_EQ(Read(text, {"water", "rail"}), 0);
}

TEST_F(GeosetFileTest, WrittenGeosetsLoadToTheValuesWrittenInBothForms) {
    LayerTable written;
    written.maxZoom = 150000;
    // The flags vary with i so that a mix-up between two of them shows: layer 1 is hidden and has
    // fmVisible, layer 2 has no labels and is generalized.
    for (int i = 0; i < 3; ++i) {
        auto layer = std::make_unique<LayerInfo>(5);
        layer->name = "layer" + std::to_string(i);
        layer->fileName = "f" + std::to_string(i);
        layer->visible = i != 1;
        layer->labels = i != 2;
        layer->fmVisible = i == 1;
        layer->generalized = i == 2;
        layer->generalizationA = 2;
        // As a signed byte 200 is -56, so the writer and reader must agree on the sign to bring
        // the same byte back.
        layer->generalizationB = static_cast<int8_t>(200);
        auto objects = std::make_unique<ZoomRangeMap>();
        auto labels = std::make_unique<ZoomRangeMap>();
        (*objects)[1] = {0, 1000 * (i + 1)};
        (*objects)[4] = {50, 90000};
        (*labels)[1] = {0, 500};
        (*labels)[4] = {60, 70};
        layer->SetObjectZoomRanges(std::move(objects));
        layer->SetLabelZoomRanges(std::move(labels));
        auto mappings = std::make_unique<StyleMappingTable>();
        mappings->AddRule(10 + i, 1, 100 + i, true, false, true, -1);
        // The mask sets bits 30 and 0, so losing either end of the hexadecimal text would be
        // noticed.
        mappings->AddRule(10 + i, 4, 200 + i, false, true, false, 0x40000001);
        mappings->AddRule(20, 4, 7, false, false, true, 3);
        layer->SetStyleMappings(std::move(mappings));
        written.Add(std::move(layer));
    }
    const std::string text = WriteGeosetText(written, 48);
    // Both forms go through the same Read call with no hint about which is which, so the reader
    // has to tell them apart from the content.
    for (const std::string& stored : {text, EncipherText(text)}) {
        ASSERT_EQ(Read(stored), 1);
        EXPECT_EQ(geoset_->maxZoom, 150000);
        ASSERT_EQ(geoset_->Count(), 3);
        for (int i = 0; i < 3; ++i) {
            const LayerInfo& a = *written.At(i);
            const LayerInfo& b = *geoset_->At(i);
            EXPECT_EQ(b.name, a.name);
            EXPECT_EQ(b.fileName, a.fileName);
            EXPECT_EQ(b.visible, a.visible);
            EXPECT_EQ(b.labels, a.labels);
            EXPECT_EQ(b.fmVisible, a.fmVisible);
            EXPECT_EQ(b.generalized, a.generalized);
            // Layers 0 and 1 also have the two numbers set, but with the flag off their loaded
            // values are left open.
            if (a.generalized) {
                EXPECT_EQ(b.generalizationA, a.generalizationA);
                EXPECT_EQ(b.generalizationB, a.generalizationB);
            }
            EXPECT_EQ(*b.ObjectZooms(), *a.ObjectZooms());
            EXPECT_EQ(*b.LabelZooms(), *a.LabelZooms());
            EXPECT_EQ(b.objectZoomRange, a.objectZoomRange);
            const StyleRuleMap& ra = a.StyleMappings()->rules;
            const StyleRuleMap& rb = b.StyleMappings()->rules;
            ASSERT_EQ(rb.size(), ra.size());
            for (const auto& [kind, rules] : ra) {
                // Both rule lists are walked in step below, so equal sizes are needed to keep the
                // second iterator from running past its end.
                ASSERT_EQ(rb.at(kind).size(), rules.size());
                auto other = rb.at(kind).begin();
                for (const StyleRule& rule : rules) {
                    EXPECT_EQ(other->visCat, rule.visCat);
                    EXPECT_EQ(other->styleId, rule.styleId);
                    EXPECT_EQ(other->flagA, rule.flagA);
                    EXPECT_EQ(other->flagB, rule.flagB);
                    EXPECT_EQ(other->flagC, rule.flagC);
                    EXPECT_EQ(other->categoryMask, rule.categoryMask);
                    ++other;
                }
            }
        }
    }
}

}  // namespace
