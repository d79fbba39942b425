/*
 * These tests write style set texts to a temporary device root, load them with a StyleSetReader
 * and examine the StyleTable that results. A text starts with a name and a style count, followed
 * by key lines whose fixed order decides where one style ends and the next begins. Styles get ids
 * from 1 in file order, and Label.Effect.RectangleColor is the last key of a style. Covered are
 * plain and enciphered texts, defaults and inherited values, value conversion, the large screen
 * and traffic adjustments, and failures. The fixture keeps one table for a whole test, so a later
 * load meets what an earlier one left.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "mapdata/LogCapture.h"
#include "mapdata/StyleSetReader.h"
#include "mapdata/StyleTable.h"
#include "support/TempDeviceRoot.h"
#include "tools/EncipheredTextWriter.h"
#include "tools/StyleFileWriter.h"

namespace {

constexpr const char* kPath = "\\maps\\day.sty";

class StyleSetReaderTest : public ::testing::Test {
protected:
    // Each call writes the text and reads it back with a new reader, so no reader state carries
    // over between calls. The result is 1 for a complete load and 0 for a failed one.
    int Load(const std::string& text, bool traffic = false, bool largeScreen = false) {
        root_.WriteFile(kPath, text);
        StyleSetReader reader;
        reader.largeScreen = largeScreen;
        return reader.Load(kPath, table_, traffic);
    }

    // Both lines are required before any style; a text lacking either one fails to load.
    static std::string Header(int count) {
        return "StyleName=Day\nStylesCount=" + std::to_string(count) + "\n";
    }

    // Colours in the table keep red in the lowest byte, while the file writes #RRGGBB. So #112233
    // is expected as Rgb(0x11, 0x22, 0x33), which is 0x00332211.
    static int32_t Rgb(int r, int g, int b) { return r | g << 8 | b << 16; }

    TempDeviceRoot root_;
    // Shared by the loads of one test, which is how the tests can see that a new load drops the
    // old styles.
    StyleTable table_;
};

// Three styles that between them set line, point, region, border and label fields. Fields not
// named here keep their defaults and must come back unchanged too; the third style sets nothing
// but its stripes.
std::vector<MapStyle> SampleStyles() {
    std::vector<MapStyle> styles(3);
    GeometryStyle& road = styles[0].geometry;
    road.line.colour = 0x00336699;
    road.line.penWidth = 3;
    road.line.bitmapId = 12;
    road.line.outlineColour = 0x01020304;
    road.line.dashes = 1;
    road.pointBitmapId = 7;
    road.pointTransparencyColour = 0x00FF00FF;
    LabelStyle& roadLabel = styles[0].label;
    roadLabel.labelField = 2;
    roadLabel.SetFontFace("Vera Sans");
    roadLabel.fontSize = 11;
    // Spacing is held in 64ths: 96 stands for 1.5, and the -32 further down for -0.5.
    roadLabel.spacing = 96;
    roadLabel.bold = true;
    roadLabel.rotated = true;
    roadLabel.effect = LabelStyle::kHalo;
    roadLabel.fontColour = 0x00102030;
    roadLabel.haloColour = 0x00FFFFFF;
    roadLabel.rectangleColour = 0x00000080;
    roadLabel.horizontalAnchor = 0;
    roadLabel.verticalAnchor = 2;
    roadLabel.horizontalOffset = -4;
    roadLabel.verticalOffset = 6;
    GeometryStyle& park = styles[1].geometry;
    park.regionColour = 0x0000C000;
    park.regionBitmapId = 3;
    park.border.colour = 0x00404040;
    park.border.penWidth = 2;
    park.border.bitmapId = 9;
    styles[1].label.effect = LabelStyle::kRectangle;
    styles[1].label.spacing = -32;
    styles[1].label.italic = true;
    styles[1].label.aliased = true;
    styles[2].geometry.line.stripes = 1;
    return styles;
}

TEST_F(StyleSetReaderTest, WrittenSetsLoadToTheValuesWrittenInBothForms) {
    StyleTable header;
    header.name = "Day, with colours";
    header.backColour = 0x00E0F0FF;
    header.heavyTrafficColour = 0x000000C8;
    header.upperMediumTrafficColour = 0x0000A0FF;
    header.mediumTrafficColour = 0x0000FFFF;
    const std::vector<MapStyle> styles = SampleStyles();
    const std::string text = WriteStyleSetText(header, styles);
    // The reader is not told which form it gets, so it has to recognise the enciphered text itself
    // and give the same table for both.
    for (const std::string& stored : {text, EncipherText(text)}) {
        // Id 99 is not among the ids 1 to 3 that the text defines. If the loader kept old styles,
        // the count below would be 4.
        table_.AddStyle(99, GeometryStyle{}, LabelStyle{});
        ASSERT_EQ(Load(stored), 1);
        EXPECT_EQ(table_.name, header.name);
        EXPECT_EQ(table_.backColour, header.backColour);
        EXPECT_EQ(table_.heavyTrafficColour, header.heavyTrafficColour);
        EXPECT_EQ(table_.upperMediumTrafficColour, header.upperMediumTrafficColour);
        EXPECT_EQ(table_.mediumTrafficColour, header.mediumTrafficColour);
        ASSERT_EQ(table_.Count(), 3) << "the styles loaded before are dropped";
        for (int id = 1; id <= 3; ++id) {
            // Ids start at 1 and the vector at 0, hence the shift by one.
            EXPECT_EQ(table_.GetStyle(id), styles[id - 1].geometry) << id;
            EXPECT_EQ(table_.GetLabelStyle(id), styles[id - 1].label) << id;
        }
    }
}

TEST_F(StyleSetReaderTest, HeaderColoursDefaultWhenAbsentAndStylesCanBeNone) {
    ASSERT_EQ(Load(Header(0)), 1);
    EXPECT_EQ(table_.Count(), 0);
    EXPECT_EQ(table_.backColour, -1);
    // With red in the low byte, 100 is Rgb(100, 0, 0), 255 is Rgb(255, 0, 0) and 25855, or 0x64FF,
    // is Rgb(255, 100, 0).
    EXPECT_EQ(table_.heavyTrafficColour, 100);
    EXPECT_EQ(table_.upperMediumTrafficColour, 255);
    EXPECT_EQ(table_.mediumTrafficColour, 25855);
    // One colour given out of the header's order: it is still taken, and the
    // colours before it get their defaults.
    ASSERT_EQ(Load(Header(0) + "TrafficMediumColor=#112233\n"), 1);
    EXPECT_EQ(table_.backColour, -1);
    EXPECT_EQ(table_.mediumTrafficColour, Rgb(0x11, 0x22, 0x33));
}

TEST_F(StyleSetReaderTest, OmittedKeysKeepDefaultsOrThePreviousStylesColours) {
    // The first RectangleColor closes style 1. Style 2 consists of Line.Color alone, because
    // Point.BitmapID comes earlier in the key order and so opens style 3, which the last line
    // closes.
    const std::string text = Header(3) +
                             "Label.FontColor=#0000FF\n"
                             "Label.HorizontalOffset=5\n"
                             "Label.Effect.HaloColor=255\n"
                             "Label.Effect.RectangleColor=#00FF00\n"
                             "Line.Color=#FF0000\n"
                             "Point.BitmapID=4\n"
                             "Label.Effect.RectangleColor=0\n";
    ASSERT_EQ(Load(text), 1);
    ASSERT_EQ(table_.Count(), 3);
    const GeometryStyle& second = table_.GetStyle(2);
    EXPECT_EQ(second.line.colour, Rgb(255, 0, 0));
    GeometryStyle expected;
    expected.line.colour = Rgb(255, 0, 0);
    EXPECT_EQ(second, expected) << "every other field at its default";
    const LabelStyle& label = table_.GetLabelStyle(2);
    // Style 2 has no label lines at all. Its label colours and horizontal offset are carried over
    // from style 1, while spacing and label field fall back to their defaults.
    EXPECT_EQ(label.fontColour, Rgb(0, 0, 255));
    EXPECT_EQ(label.horizontalOffset, 5);
    EXPECT_EQ(label.haloColour, Rgb(0, 0, 255)) << "255 is blue in 0xRRGGBB";
    EXPECT_EQ(label.rectangleColour, Rgb(0, 255, 0));
    EXPECT_EQ(label.spacing, -64);
    EXPECT_EQ(label.labelField, -1);
    // A key before the last one read begins the next style.
    EXPECT_EQ(table_.GetStyle(3).pointBitmapId, 4);
    // A written value replaces the inherited one: 0 takes the place of the green of style 1. The
    // font colour, not written in style 3, has passed through style 2 unchanged.
    EXPECT_EQ(table_.GetLabelStyle(3).rectangleColour, 0);
    EXPECT_EQ(table_.GetLabelStyle(3).fontColour, Rgb(0, 0, 255));
}

TEST_F(StyleSetReaderTest, KeyOutOfOrderBeginsTheNextStyle) {
    // "Line.Color" after "Line.PenWidth" cannot belong to the same style.
    const std::string text = Header(2) +
                             "Line.PenWidth=3\n"
                             "Line.Color=#00FF00\n"
                             "Label.Effect.RectangleColor=0\n";
    ASSERT_EQ(Load(text), 1);
    EXPECT_EQ(table_.GetStyle(1).line.penWidth, 3);
    EXPECT_EQ(table_.GetStyle(1).line.colour, 0);
    EXPECT_EQ(table_.GetStyle(2).line.colour, Rgb(0, 255, 0));
    // The pen width is not inherited: style 2 gets the default 1, not the 3 of style 1.
    EXPECT_EQ(table_.GetStyle(2).line.penWidth, 1);
}

TEST_F(StyleSetReaderTest, UnknownKeyIsSkippedAndReportedAndTheRestIsRead) {
    // The capture must exist before the load so that the messages written while reading are
    // collected.
    LogCapture log("LIBMAP2");
    // Line.Colour is not a known key; the known spelling is Line.Color. StylesCount is known in
    // the header only, so among the styles it is skipped like any unknown key and the count stays
    // 2. Neither line begins or ends a style.
    const std::string text = Header(2) +
                             "Line.Colour=#123456\n"
                             "Line.PenWidth=4\n"
                             "Label.Effect.RectangleColor=0\n"
                             "StylesCount=9\n"
                             "Line.PenWidth=2\n"
                             "Label.Effect.RectangleColor=0\n";
    EXPECT_EQ(Load(text), 1);
    EXPECT_EQ(table_.GetStyle(1).line.colour, 0);
    EXPECT_EQ(table_.GetStyle(1).line.penWidth, 4);
    EXPECT_EQ(table_.GetStyle(2).line.penWidth, 2);
    // One message is expected for each skipped line, in file order. The size must be right before
    // the lines are indexed.
    ASSERT_EQ(log.Lines().size(), 2u);
    EXPECT_NE(log.Lines()[0].find("Line.Colour"), std::string::npos) << log.Lines()[0];
    EXPECT_NE(log.Lines()[1].find("StylesCount"), std::string::npos) << log.Lines()[1];
}

TEST_F(StyleSetReaderTest, ValuesAreConvertedAsTheFileWritesThem) {
    struct Case {
        const char* line;
        // The lambdas below capture nothing, so they convert to plain function pointers and each
        // case can name the field it checks.
        int32_t (*field)(const StyleTable&);
        int32_t expected;
    };
    // Unknown words and pattern numbers give a neutral value instead of an error: Glow gives
    // effect 0, and pattern 7 sets no pattern field. Spacing is multiplied by 64, so 1.5 becomes
    // 96 and -0.25 becomes -16. In #80FF0000 the top byte stays in place while red and blue change
    // places, giving 0x800000FF. A flag counts as set for 2 as well as for 1.
    const Case cases[] = {
        {"Label.Effect=Glow", [](const StyleTable& t) { return t.GetLabelStyle(1).effect; }, 0},
        {"Label.Effect=Halo", [](const StyleTable& t) { return t.GetLabelStyle(1).effect; }, 1},
        {"Label.HorizontalAnchor=Centre",
         [](const StyleTable& t) { return t.GetLabelStyle(1).horizontalAnchor; }, 1},
        {"Label.HorizontalAnchor=Right",
         [](const StyleTable& t) { return t.GetLabelStyle(1).horizontalAnchor; }, 2},
        {"Label.VerticalAnchor=Top",
         [](const StyleTable& t) { return t.GetLabelStyle(1).verticalAnchor; }, 0},
        {"Label.Spacing=1.5", [](const StyleTable& t) { return t.GetLabelStyle(1).spacing; }, 96},
        {"Label.Spacing=-0.25", [](const StyleTable& t) { return t.GetLabelStyle(1).spacing; },
         -16},
        {"Line.Pattern=7",
         [](const StyleTable& t) {
             const LineStyle& l = t.GetStyle(1).line;
             // The sum is 0 only if none of the five pattern fields is set.
             return l.dots + l.squares + l.dashes + l.arrowheads + l.stripes;
         },
         0},
        {"Line.Pattern=2",
         [](const StyleTable& t) { return static_cast<int32_t>(t.GetStyle(1).line.squares); }, 1},
        {"Line.Color=#80FF0000", [](const StyleTable& t) { return t.GetStyle(1).line.colour; },
         static_cast<int32_t>(0x800000FF)},
        {"Label.Bolded=2",
         [](const StyleTable& t) { return static_cast<int32_t>(t.GetLabelStyle(1).bold); }, 1},
    };
    for (const Case& c : cases) {
        // The closing RectangleColor line is the last key of a style; without it the single style
        // would be incomplete and the load would fail.
        ASSERT_EQ(Load(Header(1) + c.line + "\nLabel.Effect.RectangleColor=0\n"), 1) << c.line;
        EXPECT_EQ(c.field(table_), c.expected) << c.line;
    }
}

TEST_F(StyleSetReaderTest, CommentsAreCutButBlanksBeforeThemStay) {
    // A comment runs from the semicolon to the end of its line, and a line that is all comment may
    // stand before the header. The blank in front of the semicolon belongs to the value, so the
    // face is "Arial " and the effect word no longer matches.
    ASSERT_EQ(Load("; a style set\n" + Header(1) + "Label.Font=Arial ; the face\n" +
                   "Label.Effect=Halo ;\nLabel.Effect.RectangleColor=0\n"),
              1);
    EXPECT_STREQ(table_.GetLabelStyle(1).fontFace, "Arial ");
    EXPECT_EQ(table_.GetLabelStyle(1).effect, 0) << "\"Halo \" is not \"Halo\"";
}

TEST_F(StyleSetReaderTest, LargeScreenWidensPensAndFonts) {
    struct Case {
        int penWidth;
        int fontSize;
        int expectedPen;
        int expectedFont;
    };
    // Line pens of 2 and 3 are doubled, while 1 and 0 stay as they are. Font sizes 10 and 11 both
    // become 18, so different sizes in the file can end up equal on a large screen; size 0 stays
    // 0.
    const Case cases[] = {{1, 11, 1, 18}, {3, 10, 6, 18}, {0, 5, 0, 8}, {2, 0, 4, 0}};
    for (const Case& c : cases) {
        const std::string text =
            Header(1) + "Line.PenWidth=" + std::to_string(c.penWidth) +
            "\nRegion.BorderStyle.PenWidth=3\nLabel.FontSize=" + std::to_string(c.fontSize) +
            "\nLabel.Effect.RectangleColor=0\n";
        ASSERT_EQ(Load(text, false, true), 1);
        EXPECT_EQ(table_.GetStyle(1).line.penWidth, c.expectedPen);
        EXPECT_EQ(table_.GetStyle(1).border.penWidth, 3) << "borders are not widened";
        EXPECT_EQ(table_.GetLabelStyle(1).fontSize, c.expectedFont);
        // The same text without the large screen setting gives the values exactly as written, so
        // the widening depends on that setting alone.
        ASSERT_EQ(Load(text, false, false), 1);
        EXPECT_EQ(table_.GetStyle(1).line.penWidth, c.penWidth);
        EXPECT_EQ(table_.GetLabelStyle(1).fontSize, c.fontSize);
    }
}

TEST_F(StyleSetReaderTest, TrafficMakesMapColoursPaler) {
    // The strongest and weakest channels move towards each other: 255 falls to 210 and 0 rises to
    // 44. Red and blue give the same pair, so the channels are treated alike.
    EXPECT_EQ(AdjustForTraffic(Rgb(255, 0, 0)), Rgb(210, 44, 44));
    EXPECT_EQ(AdjustForTraffic(Rgb(0, 0, 255)), Rgb(44, 44, 210));
    // The top byte is not part of the colour mix and passes through unchanged.
    EXPECT_EQ(AdjustForTraffic(Rgb(0, 0, 255) | 0x7F000000), Rgb(44, 44, 210) | 0x7F000000);
    // A grey has equal channels and nothing to fade, so it keeps its value. For the same reason
    // the #808080 border below reads back as 128.
    for (int grey : {0, 128, 255})
        EXPECT_EQ(AdjustForTraffic(Rgb(grey, grey, grey)), Rgb(grey, grey, grey));

    const std::string text = Header(1) +
                             "Point.TransparencyColor=#FF0000\nLine.Color=#FF0000\n"
                             "Line.OutlineColor=#0000FF\nRegion.Color=#FF0000\n"
                             "Region.BorderStyle.Color=#808080\nLabel.FontColor=#FF0000\n"
                             "Label.Effect.RectangleColor=0\n";
    ASSERT_EQ(Load(text, true), 1);
    const GeometryStyle& style = table_.GetStyle(1);
    EXPECT_EQ(style.pointTransparencyColour, Rgb(210, 44, 44));
    EXPECT_EQ(style.line.colour, Rgb(210, 44, 44));
    EXPECT_EQ(style.line.outlineColour, Rgb(44, 44, 210));
    EXPECT_EQ(style.regionColour, Rgb(210, 44, 44));
    EXPECT_EQ(style.border.colour, Rgb(128, 128, 128));
    EXPECT_EQ(table_.GetLabelStyle(1).fontColour, Rgb(255, 0, 0)) << "label colours stay";
}

TEST_F(StyleSetReaderTest, BrokenFilesFailKeepingTheCompleteStyles) {
    // The face buffer has 64 bytes including the terminator, so 64 letters are one too many.
    const std::string longFace(64, 'F');
    struct Case {
        const char* what;
        std::string text;
        int completeStyles;
    };
    // A style counts once its last key has been read. In the third case the first style is closed
    // and kept, while the second ends after Line.Color and is dropped, which leaves 1.
    const Case cases[] = {
        {"no name", "StylesCount=1\n", 0},
        {"no count", "StyleName=Day\nLine.Color=1\n", 0},
        {"text ends before the last key of the last style",
         Header(2) + "Line.Color=1\nLabel.Effect.RectangleColor=0\nLine.Color=2\n", 1},
        {"a line of blanks", Header(1) + "   \nLabel.Effect.RectangleColor=0\n", 0},
        {"a face of 64 bytes", Header(1) + "Label.Font=" + longFace + "\n", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Load(c.text), 0) << c.what;
        // The table is shared by the cases, so the 0 expected after the case that left one style
        // also shows that a failing load drops earlier styles.
        EXPECT_EQ(table_.Count(), c.completeStyles) << c.what;
    }
    StyleSetReader reader;
    // A file that does not exist gives the same result, 0, as a malformed one.
    EXPECT_EQ(reader.Load("\\maps\\missing.sty", table_, false), 0);
    // 63 bytes still fit the face.
    ASSERT_EQ(
        Load(Header(1) + "Label.Font=" + longFace.substr(1) + "\nLabel.Effect.RectangleColor=0\n"),
        1);
    EXPECT_EQ(std::strlen(table_.GetLabelStyle(1).fontFace), 63u);
}

}  // namespace
