// The lane strip over a skin of solid-colour lane pictures, so that every
// probe tells which picture lies where: lane codes and control sizes in,
// the drawn rectangles and the reached scale out.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "graphics/Bitmap.h"
#include "mapscreen/LaneAssistant.h"
#include "support/KitUi.h"
#include "support/Pixels.h"
#include "tools/ImageFixtureWriters.h"
#include "tools/PackArchiveWriter.h"
#include "tools/SkinKit.h"

namespace {

constexpr uint32_t kCanvas = Rgba(255, 0, 255);
constexpr uint32_t kLane = Rgba(64, 64, 64);
constexpr uint32_t kTaken = Rgba(240, 176, 64);
constexpr uint32_t kArrow = Rgba(255, 255, 255);
constexpr uint32_t kSolid = Rgba(200, 0, 0);
constexpr uint32_t kDashed = Rgba(0, 200, 0);
constexpr uint32_t kWide = Rgba(0, 0, 200);
constexpr uint32_t kBar = Rgba(0, 200, 200);

struct Picture {
    int32_t width, height;
    uint32_t colour;
};

// At 320x240: lanes 20 x 24, arrows 12 x 16, markings 4 x 24.
const std::map<int32_t, Picture> kPictures = {{330, {20, 24, kLane}},  {331, {20, 24, kTaken}},
                                              {332, {4, 24, kSolid}},  {333, {4, 24, kDashed}},
                                              {334, {4, 24, kWide}},   {335, {4, 24, kBar}},
                                              {5001, {12, 16, kArrow}}};

// A skin "Zlanes.pak" (named to sort after the kit, so that the kit keeps its index) of the
// pictures without the left-out ids, opened in place of the kit.
class LaneSkin {
public:
    LaneSkin(KitUi& kit, std::vector<int32_t> leftOut = {}) {
        PackArchiveWriter pack;
        pack.Add("\\styles", KitSourceText("styles.txt"));
        pack.Add("Layout\\" + std::to_string(kKitLayouts[0].id), KitLayoutText(kKitLayouts[0]));
        for (const auto& [id, p] : kPictures) {
            if (std::find(leftOut.begin(), leftOut.end(), id) != leftOut.end()) continue;
            std::vector<uint32_t> pixels(size_t(p.width) * p.height, p.colour);
            pack.Add("PNG320X240\\" + std::to_string(id) + ".PNG",
                     EncodeRgbaPng(pixels, p.width, p.height));
        }
        const std::vector<uint8_t> bytes = pack.Build();
        kit.Root().WriteFile(std::string(KitUi::kFolder) + "\\skins\\Zlanes.pak",
                             std::string(bytes.begin(), bytes.end()));
        kit.Skin().ScanSkins();
        EXPECT_TRUE(kit.Skin().SelectSkin("Zlanes.pak"));
        kit.Skin().SetScreenSize(320, 240);
    }
};

// Every pixel of the rectangle has the colour.
::testing::AssertionResult Filled(const Bitmap& b, UiRect r, uint32_t colour) {
    for (int y = r.y; y < r.y + r.height; ++y) {
        for (int x = r.x; x < r.x + r.width; ++x) {
            const uint32_t p = b.Pixels()[size_t(y) * b.width + x];
            if (p != colour)
                return ::testing::AssertionFailure()
                       << std::hex << "pixel " << std::dec << x << "," << y << " is " << std::hex
                       << p << ", not " << colour;
        }
    }
    return ::testing::AssertionSuccess();
}

class LaneAssistantTest : public ::testing::Test {
protected:
    KitUi kit{320, 240};

    // A fresh control at (10, 5) of the size, fed row 0 and row 1, painted
    // on the magenta canvas.
    Bitmap& Paint(int width, int height, int mode, const std::vector<uint16_t>& row0,
                  const std::vector<uint16_t>& row1 = {}) {
        lanes_ = std::make_unique<LaneAssistant>();
        lanes_->SetRect({10, 5, width, height});
        lanes_->SetVisible(true);
        lanes_->SetMode(mode);
        lanes_->SetLanes(row0, 0);
        lanes_->SetLanes(row1, 1);
        std::fill(canvas_.Pixels(), canvas_.Pixels() + size_t(canvas_.width) * canvas_.height,
                  kCanvas);
        lanes_->Paint(canvas_, {0, 0, canvas_.width, canvas_.height});
        return canvas_;
    }
    // The columns of the canvas row that are not magenta, as [first, last].
    std::pair<int, int> Extent(int y) const {
        int first = -1, last = -1;
        for (int x = 0; x < canvas_.width; ++x) {
            if (canvas_.Pixels()[size_t(y) * canvas_.width + x] == kCanvas) continue;
            if (first == -1) first = x;
            last = x;
        }
        return {first, last};
    }

    std::unique_ptr<LaneAssistant> lanes_;
    Bitmap canvas_{240, 100};
};

TEST_F(LaneAssistantTest, TwoLanesOfArrowOneAreDrawnRightToLeftWithTheTakenOneRightmost) {
    LaneSkin skin(kit);
    // Control x 10..109, y 5..44; the 40-pixel strip centred: x 40..79; row
    // 0 at the bottom (mode 0): y 21..44.
    const Bitmap& b = Paint(100, 40, 0, {0x0011, 0x0010});
    EXPECT_EQ(lanes_->LaneCount(0), 2u);
    EXPECT_TRUE(Filled(b, {60, 21, 4, 24}, kTaken));  // left of the arrow
    EXPECT_TRUE(Filled(b, {40, 21, 4, 24}, kLane));
    // Arrows 12 x 16 centred: x 64..75 and 44..55, y 25..40.
    EXPECT_TRUE(Filled(b, {64, 25, 12, 16}, kArrow));
    EXPECT_TRUE(Filled(b, {44, 25, 12, 16}, kArrow));
    EXPECT_EQ(Extent(30), (std::pair{40, 79}));
    EXPECT_EQ(Extent(20), (std::pair{-1, -1}));

    // Mode 1 puts the row at the top of the control.
    Paint(100, 40, 1, {0x0011, 0x0010});
    EXPECT_TRUE(Filled(b, {60, 5, 4, 24}, kTaken));
    EXPECT_EQ(Extent(29), (std::pair{-1, -1}));
}

TEST_F(LaneAssistantTest, MarkingsLieLeftOfTheirLaneInTheirOrder) {
    LaneSkin skin(kit);
    struct Case {
        const char* name;
        uint16_t code;
        std::vector<uint32_t> pieces;  // leftmost first
    } cases[] = {
        {"none", 0x0010, {}},
        {"wide", 0x0012, {kWide}},
        {"solid, bar, solid", 0x0014, {kSolid, kBar, kSolid}},
        {"solid", 0x0016, {kSolid}},
        {"solid, bar, dashed", 0x0018, {kSolid, kBar, kDashed}},
        {"dashed, bar, solid", 0x001A, {kDashed, kBar, kSolid}},
        {"dashed", 0x001C, {kDashed}},
        {"kind 7 draws none", 0x001E, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bitmap& b = Paint(100, 40, 0, {c.code});
        const int width = 20 + 4 * int(c.pieces.size());
        const int left = 10 + 100 - (100 - width) / 2 - width;
        for (size_t i = 0; i < c.pieces.size(); ++i)
            EXPECT_TRUE(Filled(b, {left + 4 * int(i), 21, 4, 24}, c.pieces[i]));
        EXPECT_TRUE(Filled(b, {left + width - 20, 21, 4, 24}, kLane));
        EXPECT_EQ(Extent(22), (std::pair{left, left + width - 1}));
    }
}

TEST_F(LaneAssistantTest, ARowTooLargeShrinksByFifthsDownToTwoFifths) {
    LaneSkin skin(kit);
    struct Case {
        const char* name;
        int width, height;
        float scale;
        int laneWidth;  // 20 truncated step by step: 16, 12, 9, 7
    } cases[] = {
        {"fits", 100, 24, 1.0f, 20},
        {"one step", 80, 24, 0.8f, 16},
        {"too low", 100, 20, 0.8f, 16},
        {"three steps", 45, 24, 0.512f, 9},
        {"four steps", 35, 24, 0.4096f, 7},
        {"a fifth step only lowers the scale", 34, 24, 0.32768f, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Paint(c.width, c.height, 0, std::vector<uint16_t>(5, 0x0010));
        EXPECT_NEAR(lanes_->Scale(), c.scale, 1e-5);
        const int sum = 5 * c.laneWidth;
        const int right = 10 + c.width - (c.width - sum) / 2;
        EXPECT_EQ(Extent(5 + c.height - 1), (std::pair{right - sum, right - 1}));
    }
}

TEST_F(LaneAssistantTest, RowOneLiesAboveRowZeroAtFourFifthsOfItsScale) {
    LaneSkin skin(kit);
    // Row 1: lanes 16 x 19 (24 x 0.8 truncated), three of them 48 wide,
    // centred in 10..209: x 86..133.
    struct Case {
        const char* name;
        std::vector<uint16_t> row0;
        int row1Top;
    } cases[] = {
        // Row 0 at y 41..64, row 1 just above it.
        {"both rows", {0x0011, 0x0010}, 41 - 19},
        // Row 1's bottom one row height (24) above the control's bottom.
        {"row 0 empty", {}, 65 - 24 - 19},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bitmap& b = Paint(200, 60, 2, c.row0, {0x0010, 0x0010, 0x0010});
        EXPECT_TRUE(Filled(b, {86, c.row1Top, 2, 19}, kLane));
        EXPECT_EQ(Extent(c.row1Top), (std::pair{86, 133}));
        EXPECT_EQ(Extent(c.row1Top - 1), (std::pair{-1, -1}));
        EXPECT_EQ(Extent(c.row1Top + 19).first == -1, c.row0.empty());
    }
    EXPECT_NEAR(lanes_->Scale(), 1.0f, 1e-6);
}

TEST_F(LaneAssistantTest, RowOneStartsFromTheScaleRowZeroReached) {
    LaneSkin skin(kit);
    // Row 0 shrinks once (scale 0.8: lanes 16 x 19, at y 46..64); row 1
    // starts at 0.64: one lane 12 x 15 (truncated), centred in 10..89 at
    // x 44..55, right above row 0.
    Paint(80, 60, 2, std::vector<uint16_t>(5, 0x0010), {0x0010});
    EXPECT_NEAR(lanes_->Scale(), 0.8f, 1e-6);
    EXPECT_EQ(Extent(46), (std::pair{10, 89}));
    EXPECT_EQ(Extent(45), (std::pair{44, 55}));
    EXPECT_EQ(Extent(31), (std::pair{44, 55}));
    EXPECT_EQ(Extent(30), (std::pair{-1, -1}));
}

TEST_F(LaneAssistantTest, AMissingBackgroundDisablesTheControl) {
    for (const int32_t missing : {330, 331}) {
        SCOPED_TRACE(missing);
        LaneSkin skin(kit, {missing});
        Paint(100, 40, 0, {0x0011, 0x0010}, {0x0010});
        EXPECT_EQ(lanes_->LaneCount(0), 0u);
        EXPECT_EQ(lanes_->LaneCount(1), 0u);
        EXPECT_EQ(Extent(30), (std::pair{-1, -1}));
    }
}

TEST_F(LaneAssistantTest, ALaneWithoutItsArrowPictureShowsBackgroundAndMarkings) {
    LaneSkin skin(kit);
    // Arrow 2 (image 5002) is not in the skin; the 24-pixel strip lies at
    // x 48..71.
    const Bitmap& b = Paint(100, 40, 0, {0x0023});
    EXPECT_TRUE(Filled(b, {48, 21, 4, 24}, kWide));
    EXPECT_TRUE(Filled(b, {52, 21, 20, 24}, kTaken));
}

TEST_F(LaneAssistantTest, NothingIsStoredForAControlOfNoSize) {
    LaneSkin skin(kit);
    LaneAssistant lanes;
    lanes.SetLanes({0x0011}, 0);
    EXPECT_EQ(lanes.LaneCount(0), 0u);
    lanes.OnLaneMode(2);
    EXPECT_EQ(lanes.Mode(), 2);
}

}  // namespace
