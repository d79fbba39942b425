/*
 * Writes panel style text to a file below a temporary device root, loads it with PanelStyleReader
 * into a PartStyleTable and checks the table. The text gives StylesCount first, then the panels,
 * each closed by its CutFirstCharsCnt key. The fixture's table is shared by every load in a test,
 * so a later load starts with what an earlier one left there.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "mapdata/PanelStyleReader.h"
#include "mapdata/PartStyleTable.h"
#include "support/TempDeviceRoot.h"
#include "tools/EncipheredTextWriter.h"
#include "tools/StyleFileWriter.h"

namespace {

constexpr const char* kPath = "\\SDMMC\\Trovika\\mm.rn";

// Fonts are compared as strings, so bytes after the terminator don't count. A field added to
// PartStyle has to be added here too, or a difference in it goes unnoticed.
bool SamePanel(const PartStyle& a, const PartStyle& b) {
    return std::strcmp(a.font, b.font) == 0 && a.fontSize == b.fontSize &&
           a.fontColour == b.fontColour && a.cutFirstChars == b.cutFirstChars && a.bold == b.bold &&
           a.kind == b.kind && a.boxColour == b.boxColour &&
           a.boxBorderColour == b.boxBorderColour && a.iconId == b.iconId &&
           std::memcmp(a.iconMargins, b.iconMargins, sizeof a.iconMargins) == 0;
}

class PanelStyleReaderTest : public ::testing::Test {
protected:
    // Writes the file anew and uses a new reader each time; largeScreen has to be set before the
    // load.
    int Load(const std::string& text, bool largeScreen = false) {
        root_.WriteFile(kPath, text);
        PanelStyleReader reader;
        reader.largeScreen = largeScreen;
        return reader.Load(kPath, table_);
    }

    TempDeviceRoot root_;
    PartStyleTable table_;
};

TEST_F(PanelStyleReaderTest, WrittenPanelsLoadToTheValuesWrittenInBothForms) {
    // Fields left alone below keep their defaults, and those have to survive writing and loading
    // as well. The third panel sets little more than its kind.
    std::vector<std::pair<int32_t, PartStyle>> panels(3);
    panels[0].first = 101;
    PartStyle& plate = panels[0].second;
    plate.SetFont("Vera Sans Bold");
    plate.fontSize = 9;
    plate.fontColour = 0x00FFFFFF;
    plate.cutFirstChars = 1;
    plate.bold = 1;
    plate.kind = PartStyle::kRectangle;
    plate.boxColour = 0x00C00000;
    plate.boxBorderColour = 0x00FFFFFF;
    panels[1].first = 205;
    PartStyle& icon = panels[1].second;
    icon.kind = PartStyle::kBitmap;
    icon.iconId = 40;
    icon.iconMargins[0] = 1;
    icon.iconMargins[1] = 2;
    icon.iconMargins[2] = 3;
    icon.iconMargins[3] = 4;
    panels[2].first = 0;
    panels[2].second.kind = PartStyle::kDiamond;

    const std::string text = WritePanelStyleText(panels);
    // The plain and the enciphered text must load to the same panels.
    for (const std::string& stored : {text, EncipherText(text)}) {
        // Panel 7 is in neither text. A count of 3 instead of 4 after the load shows that it was
        // dropped.
        table_.Add(7, PartStyle{});
        ASSERT_EQ(Load(stored), 1);
        ASSERT_EQ(table_.Count(), 3) << "the panels loaded before are dropped";
        for (const auto& [id, panel] : panels) EXPECT_TRUE(SamePanel(*table_.Get(id), panel)) << id;
    }
}

TEST_F(PanelStyleReaderTest, FirstPanelOfAnIdStaysAndLargeScreensScaleFonts) {
    // Three panels: two share ID 4, so the second is dropped, and the third has no ID line.
    // Hexagon is no known drawing type and ends up as kNone.
    const std::string text =
        "StylesCount=3\n"
        "ID=4\nFontSize=11\nDrawingTnType=Diamond\nCutFirstCharsCnt=0\n"
        "ID=4\nDrawingTnType=Bitmap\nCutFirstCharsCnt=0\n"
        "FontSize=7\nDrawingTnType=Hexagon\nCutFirstCharsCnt=2\n";
    ASSERT_EQ(Load(text, true), 1);
    EXPECT_EQ(table_.Count(), 2);
    EXPECT_EQ(table_.Get(4)->kind, PartStyle::kDiamond);
    EXPECT_EQ(table_.Get(4)->fontSize, 18);
    EXPECT_EQ(table_.Get(0)->kind, PartStyle::kNone) << "a panel without ID is panel 0";
    EXPECT_EQ(table_.Get(0)->fontSize, 12);
    EXPECT_EQ(table_.Get(0)->cutFirstChars, 2);
    EXPECT_EQ(table_.Get(0)->iconId, -1);
}

TEST_F(PanelStyleReaderTest, BrokenFilesFail) {
    // Fails for want of a StylesCount line.
    EXPECT_EQ(Load("ID=1\nCutFirstCharsCnt=0\n"), 0);
    EXPECT_EQ(Load("StylesCount=1\nID=1\n"), 0) << "the last panel needs its last key";
    // A font name of 64 characters fails the whole load instead of being cut short.
    EXPECT_EQ(Load("StylesCount=1\nFont=" + std::string(64, 'x') + "\nCutFirstCharsCnt=0\n"), 0);
    EXPECT_EQ(Load("StylesCount=0\n"), 1);
    EXPECT_EQ(Load("ID=2\nStylesCount=1\nCutFirstCharsCnt=0\n"), 0)
        << "a panel key before the count is not skipped";
    // Unknown keys and a second count among the panels are skipped.
    ASSERT_EQ(Load("StylesCount=2\nID=1\nColour=1\nCutFirstCharsCnt=0\nStylesCount=5\n"
                   "ID=2\nCutFirstCharsCnt=3\n"),
              1);
    EXPECT_EQ(table_.Get(2)->cutFirstChars, 3);
    // Used directly because the fixture's Load would write the file first, and this one must not
    // exist.
    PanelStyleReader reader;
    EXPECT_EQ(reader.Load("\\SDMMC\\Trovika\\none.rn", table_), 0);
}

}  // namespace
