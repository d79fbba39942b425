/*
 * Checks the source that turns a style and a label id into measured text, and how long it keeps
 * the result. The fixture writes a small label file and links a font into a temporary device root;
 * each test then opens its own database and source over them, so the entry counts start at zero.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/FontEngine.h"
#include "mapdata/LabelDatabase.h"
#include "mapdata/LabelStyle.h"
#include "maprender/LabelRenderer.h"
#include "maprender/LabelTextCache.h"
#include "support/FontFiles.h"
#include "support/TempDeviceRoot.h"
#include "tools/LabelFileWriter.h"

namespace {

constexpr uint32_t kFileKey = 3;

int64_t Oid(uint32_t offset, uint32_t fileKey = kFileKey) {
    // MakeOid() gives the id as two 32-bit halves. The high half is widened before the shift,
    // since shifting a 32-bit value by 32 is undefined; high 1 and low 2 join to 4294967298.
    uint32_t low = 0, high = 0;
    LabelDatabase::MakeOid(fileKey, offset, low, high);
    return static_cast<int64_t>(uint64_t{high} << 32 | low);
}

// A label file with "Main Street" and the group {"Elm Row", "Oak Lane"},
// the Vera face, and a text source over both.
class LabelTextCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        LinkHostFile(root_, "\\fonts\\Vera.ttf", VeraFile("Vera.ttf"));
        ASSERT_EQ(fonts_.ScanFonts("\\fonts\\"), 1);
        fonts_.SetPixelSizeMode(true);
        const int main = writer_.AddLabel("Main Street");
        const int elm = writer_.AddLabel("Elm Row");
        const int oak = writer_.AddLabel("Oak Lane");
        const int group = writer_.AddGroup({elm, oak});
        const std::vector<uint8_t> bytes = writer_.Build();
        root_.WriteFile("\\Maps\\mc\\labels.mdf", std::string(bytes.begin(), bytes.end()));
        // Ids are built from positions in the file, not from the indices the Add calls return, and
        // the offsets are asked for after Build(). The group's id comes from the group's own
        // offset, not from a member's.
        main_ = Oid(writer_.LabelOffset(main));
        group_ = Oid(writer_.GroupOffset(group));
        style_.SetFontFace("Bitstream Vera Sans");
        style_.fontSize = 14;
    }

    TempDeviceRoot root_;
    // Members are constructed in the order of declaration, so fonts_ has to stand before
    // renderer_, which is built from it.
    FontEngine fonts_{true};
    LabelRenderer renderer_{fonts_};
    LabelFileWriter writer_{kFileKey};
    LabelStyle style_;
    int64_t main_ = 0, group_ = 0;
};

TEST_F(LabelTextCacheTest, EntriesHoldTheTextMeasuredInTheirStyle) {
    LabelDatabase labels("\\Maps", {"mc"});
    LabelTextSource source(renderer_, labels);
    int32_t w = 0, h = 0, d = 0;
    ASSERT_TRUE(renderer_.MeasureLabel("Main Street", style_, w, h, d));
    const LabelText& main = source.Get({&style_, main_});
    EXPECT_EQ(main.text, "Main Street");
    EXPECT_EQ((std::vector<int32_t>{main.width, main.height, main.descent}),
              (std::vector<int32_t>{w, h, d}));
    EXPECT_GT(w, 50);
    EXPECT_LT(d, 0);
    // A group answers with the text of its first member.
    EXPECT_EQ(source.Get({&style_, group_}).text, "Elm Row");
    // Another style is another entry; an id no file holds has no text.
    LabelStyle larger = style_;
    larger.fontSize = 20;
    EXPECT_GT(source.Get({&larger, main_}).width, w);
    EXPECT_EQ(source.Get({&style_, Oid(writer_.LabelOffset(0), kFileKey + 1)}).text, "");
    // The four are Main Street and the group in style_, Main Street in the larger style, and the
    // unknown id: an empty text takes up an entry too.
    EXPECT_EQ(source.Count(), 4);
}

TEST_F(LabelTextCacheTest, TextsLastOneSweepAfterTheirLastUse) {
    LabelDatabase labels("\\Maps", {"mc"});
    LabelTextSource source(renderer_, labels);
    source.Get({&style_, main_});
    source.Get({&style_, group_});
    source.Sweep();  // end of frame n
    // This use falls between the two sweeps and keeps the group's entry. Main Street was last used
    // before the first sweep, so the second one drops it.
    source.Get({&style_, group_});
    source.Sweep();  // end of frame n + 1: Main Street was not asked for
    EXPECT_EQ(source.Count(), 1);
    EXPECT_EQ(source.Get({&style_, group_}).text, "Elm Row");
    source.Clear();
    EXPECT_EQ(source.Count(), 0);
}

}  // namespace
