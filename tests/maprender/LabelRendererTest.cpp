/*
 * Draws labels and composite labels on a small white surface and checks the pixels, the cached
 * masks and the number of masks rendered. A test builds a LabelCandidate, passes it to DrawLabel
 * after BeginFrame, and then reads the surface, Item() or RenderCount(). Frame() wipes only the
 * pixels, while the cache in renderer_ lives on from one call to the next, so successive calls
 * show what is reused and what is released. Tests that need an empty cache build their own
 * LabelRenderer over the shared fonts and surface. EndFrame matters wherever a later frame is to
 * find or free the masks of an earlier one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "graphics/Canvas.h"
#include "graphics/FontEngine.h"
#include "graphics/Surface.h"
#include "mapdata/LabelStyle.h"
#include "mapdata/PartStyleTable.h"
#include "maprender/LabelCandidate.h"
#include "maprender/LabelRenderer.h"
#include "support/FontFiles.h"
#include "support/TempDeviceRoot.h"

namespace {

// Ends in a separator because SetUp appends the file name directly to it.
constexpr char kFonts[] = "\\fonts\\";
constexpr char kFace[] = "Bitstream Vera Sans";
constexpr int32_t kWidth = 320, kHeight = 240;

// Inked pixels' bounding box: x0, y0, x1, y1 (inclusive); x0 > x1 when none.
struct Ink {
    // The limits start inverted, so the first inked pixel replaces all four through min and max. A
    // blank surface leaves them untouched and compares equal to Ink{}.
    int32_t x0 = INT32_MAX, y0 = INT32_MAX, x1 = INT32_MIN, y1 = INT32_MIN;
    bool operator==(const Ink&) const = default;
};
// GoogleTest finds this by argument lookup and uses it to print both boxes when a comparison of
// Ink values fails.
void PrintTo(const Ink& i, std::ostream* os) {
    *os << "(" << i.x0 << "," << i.y0 << ")-(" << i.x1 << "," << i.y1 << ")";
}

// The Vera face in pixel sizes, a 320 x 240 surface cleared to white and a
// renderer over both; styles black on white.
class LabelRendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The font has to be in place before the scan, and the scan has to succeed before any
        // label is measured. One linked file makes the expected count 1.
        LinkHostFile(root_, std::string(kFonts) + "Vera.ttf", VeraFile("Vera.ttf"));
        ASSERT_EQ(fonts_.ScanFonts(kFonts), 1);
        fonts_.SetPixelSizeMode(true);
        style_.SetFontFace(kFace);
        style_.fontSize = 14;
        Clear();
        renderer_.SetTarget(surface_);
    }

    // InkOf counts a pixel as ink unless it is exactly this value, top byte included, so the fill
    // and that comparison must stay the same.
    void Clear() { std::fill(pixels(), pixels() + kWidth * kHeight, 0xFFFFFFFFu); }
    uint32_t* pixels() { return surface_.Pixels(); }
    std::vector<uint32_t> Picture() { return {pixels(), pixels() + kWidth * kHeight}; }
    Ink InkOf() {
        Ink ink;
        for (int32_t y = 0; y < kHeight; ++y) {
            for (int32_t x = 0; x < kWidth; ++x) {
                if (pixels()[y * kWidth + x] == 0xFFFFFFFFu) continue;
                ink = {std::min(ink.x0, x), std::min(ink.y0, y), std::max(ink.x1, x),
                       std::max(ink.y1, y)};
            }
        }
        return ink;
    }

    // A simple label measured in its style, its text origin at (x, y).
    LabelCandidate Label(const std::string& text, int64_t id, int32_t x = 100, int32_t y = 100,
                         int32_t angle = 0, const LabelStyle* style = nullptr) {
        // Only the text origin of the box is filled in, which is enough for plain text. A test
        // that paints a halo or a rectangle has to set x and y and call ComputeBox itself. The
        // candidate keeps a pointer to the style, so a style passed in must outlive it.
        LabelCandidate c;
        c.text = text;
        c.labelId = id;
        c.style = style ? style : &style_;
        renderer_.MeasureLabel(text, *c.style, c.textWidth, c.textHeight, c.textDescent);
        c.angle = angle;
        c.box[LabelCandidate::kTextOrigin] = {x, y};
        return c;
    }
    // One frame drawing the labels on a cleared surface; DrawLabel's answers.
    std::vector<bool> Frame(const std::vector<LabelCandidate>& labels) {
        // Clearing first means that InkOf afterwards sees this frame's drawing alone; masks cached
        // by earlier frames are unaffected.
        Clear();
        renderer_.BeginFrame();
        std::vector<bool> drawn;
        for (const LabelCandidate& c : labels) drawn.push_back(renderer_.DrawLabel(c));
        renderer_.EndFrame();
        return drawn;
    }

    // The order of these members matters: renderer_ is constructed from fonts_, so the engine must
    // be declared before it, which also makes it outlive the renderer.
    TempDeviceRoot root_;
    FontEngine fonts_{true};
    Surface surface_{kWidth, kHeight};
    LabelRenderer renderer_{fonts_};
    LabelStyle style_;
};

TEST_F(LabelRendererTest, MasksMakeRoomForTheTurnedTextAndItsDescent) {
    // Angles are in tenths of a degree. A mask is the turned text plus one pixel on each side: 100
    // x 20 upright gives 102 x 22 with the pen at (1, 1 + 20). A descent of -5 adds five rows, and
    // at 2700 it moves the pen to x = 1 + 5 = 6. At 450 both extents are 100 x 0.707 + 20 x 0.707,
    // about 84.9, which with the margins comes to 87.
    struct Case {
        int32_t angle, descent;
        int32_t maskWidth, maskHeight, penX, penY;
    } cases[] = {
        {0, 0, 102, 22, 1, 21},      {0, -5, 102, 27, 1, 21},   {900, 0, 22, 102, 21, 101},
        {900, -5, 26, 102, 21, 101}, {2700, -5, 26, 102, 6, 1}, {450, 0, 87, 87, 15, 85},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "angle " << c.angle << ", descent " << c.descent);
        // A new renderer for each case starts with an empty cache, so the mask under test lands in
        // item 0.
        LabelRenderer renderer(fonts_);
        renderer.SetTarget(surface_);
        LabelCandidate label = Label("Long Street", 1);
        // Round measures replace those of the real text, so the expected sizes don't depend on the
        // font.
        label.textWidth = 100;
        label.textHeight = 20;
        label.textDescent = c.descent;
        label.angle = c.angle;
        renderer.BeginFrame();
        ASSERT_TRUE(renderer.DrawLabel(label));
        const LabelCacheItem& item = renderer.Item(0);  // the lowest free item
        EXPECT_EQ(item.maskWidth, c.maskWidth);
        EXPECT_EQ(item.maskHeight, c.maskHeight);
        EXPECT_EQ(item.penX, c.penX);
        EXPECT_EQ(item.penY, c.penY);
        // A mask holds one byte per pixel, with no padding between rows.
        EXPECT_EQ(item.mask.size, c.maskWidth * c.maskHeight);
    }
}

TEST_F(LabelRendererTest, MasksAreReusedForNearAnglesFromTheNextFrameOn) {
    // The limit for reuse lies between 60 and 80 tenths of a degree, and a mask also serves the
    // opposite direction. 2700 and 900 differ by exactly 1800 and share one mask; 2700 and 820
    // differ by 1880, which is 80 off the half turn, so a second one is rendered.
    struct Case {
        const char* name;
        int32_t first, second;
        int32_t renders;
    } cases[] = {
        {"60 apart", 100, 160, 1},
        {"80 apart", 100, 180, 2},
        {"half a turn apart", 2700, 900, 1},
        {"half a turn and 8 degrees apart", 2700, 820, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LabelRenderer renderer(fonts_);
        renderer.SetTarget(surface_);
        // Each angle gets a complete frame, since the second can find the first one's mask only
        // once that frame is over.
        for (int32_t angle : {c.first, c.second}) {
            renderer.BeginFrame();
            EXPECT_TRUE(renderer.DrawLabel(Label("Oak Road", 7, 100, 150, angle)));
            renderer.EndFrame();
        }
        EXPECT_EQ(renderer.RenderCount(), c.renders);
    }
    // Within one frame an item rendered in it is not found again.
    LabelRenderer renderer(fonts_);
    renderer.SetTarget(surface_);
    renderer.BeginFrame();
    renderer.DrawLabel(Label("Oak Road", 7));
    renderer.DrawLabel(Label("Oak Road", 7));
    EXPECT_EQ(renderer.RenderCount(), 2);
}

TEST_F(LabelRendererTest, AMaskOfTheOppositeAngleIsPlacedAtTheOriginLessHeightAndWidth) {
    const LabelCandidate down = Label("Oak Road", 7, 150, 20, 2700);
    ASSERT_EQ(Frame({down}), std::vector<bool>{true});
    const Ink first = InkOf();
    const LabelCacheItem& item = renderer_.Item(0);
    // Where the mask's ink lies relative to its top-left corner.
    const int32_t inkX = first.x0 - (150 - item.penX), inkY = first.y0 - (20 - item.penY);

    // Same id and text as before but turned by 1800, so the cached mask is found; the render count
    // of 1 below confirms it.
    const LabelCandidate up = Label("Oak Road", 7, 150, 200, 900);
    ASSERT_EQ(Frame({up}), std::vector<bool>{true});
    EXPECT_EQ(renderer_.RenderCount(), 1);
    const Ink second = InkOf();
    // Text at 900 runs upwards from its origin and has its height to the left, so the corner of
    // the reused mask is the origin less height and width. The pen stored in the item belongs to
    // the 2700 direction and would put it elsewhere. The ink must keep its offset from that corner
    // and its extent.
    const int32_t left = 150 - up.textHeight, top = 200 - up.textWidth;
    EXPECT_EQ(second, (Ink{left + inkX, top + inkY, left + inkX + first.x1 - first.x0,
                           top + inkY + first.y1 - first.y0}));
}

TEST_F(LabelRendererTest, SizesAreShiftedByTheDeltaAndClampedTo8To36) {
    // The mask of one text at a style size and delta; masks have the size
    // of the candidate's measures, so the sizes compare by content.
    const auto mask = [&](int32_t size, int32_t delta) {
        // The style is a local copy that the candidate points to, so it has to live until
        // DrawLabel has returned.
        LabelStyle s = style_;
        s.fontSize = size;
        LabelRenderer renderer(fonts_);
        renderer.SetTarget(surface_);
        renderer.SetSizeDelta(delta);
        LabelCandidate c = Label("Wg", 1, 100, 100, 0, &s);
        c.textWidth = 80;
        c.textHeight = 40;
        c.textDescent = -10;
        renderer.BeginFrame();
        EXPECT_TRUE(renderer.DrawLabel(c));
        const LabelCacheItem& item = renderer.Item(0);
        const auto* bytes = static_cast<const uint8_t*>(item.mask.data);
        // The bytes are copied out because the renderer holding the item ends with this call.
        return std::vector<uint8_t>(bytes, bytes + item.mask.size);
    };
    // 30 + 8 = 38 is cut to 36, and 10 - 5 = 5 is raised to 8. The two inequalities show that the
    // masks do differ by size, without which the equalities would prove nothing.
    EXPECT_EQ(mask(30, 8), mask(36, 0));
    EXPECT_NE(mask(30, 0), mask(36, 0));
    EXPECT_EQ(mask(10, -5), mask(8, 0));
    EXPECT_NE(mask(10, 0), mask(8, 0));
}

TEST_F(LabelRendererTest, ItemsNotDrawnAreReleasedAndAFullCacheDrawsNoMore) {
    std::vector<LabelCandidate> labels;
    // Ids run from 100 to 164, one label more than the cache has items, so the last one is
    // refused.
    for (int32_t i = 0; i < 65; ++i) labels.push_back(Label("L" + std::to_string(i), 100 + i));
    std::vector<bool> drawn = Frame(labels);
    EXPECT_EQ(std::count(drawn.begin(), drawn.end(), true), 64);
    EXPECT_FALSE(drawn.back());

    // 40 labels stay (cached); the new ones find every item reserved by the
    // previous frame. The items of the labels not drawn lose their masks and
    // serve the new labels in the next frame.
    labels.resize(40);
    for (int32_t i = 0; i < 30; ++i) labels.push_back(Label("N" + std::to_string(i), 500 + i));
    drawn = Frame(labels);
    EXPECT_EQ(std::count(drawn.begin(), drawn.begin() + 40, true), 40);
    EXPECT_EQ(std::count(drawn.begin() + 40, drawn.end(), true), 0);
    int32_t withMasks = 0;
    for (int32_t i = 0; i < LabelRenderer::kCacheItems; ++i) {
        const LabelCacheItem& item = renderer_.Item(i);
        if (item.mask.IsEmpty()) continue;
        ++withMasks;
        // The 40 labels kept have ids 100 to 139, so a mask with a higher id would be a leftover
        // of the first frame.
        EXPECT_LT(item.labelId, 140);
    }
    EXPECT_EQ(withMasks, 40);
    drawn = Frame(labels);
    // 64 items less the 40 still in use leave 24 for the 30 new labels. The total of 64 + 24
    // renders shows that the kept labels were not rendered again.
    EXPECT_EQ(std::count(drawn.begin() + 40, drawn.end(), true), 24);
    EXPECT_EQ(renderer_.RenderCount(), 64 + 24);

    // Replacing every label at once: the previous frame's items stay
    // reserved, so only the free ones (none here) are drawn this frame.
    std::vector<LabelCandidate> fresh;
    for (int32_t i = 0; i < 10; ++i) fresh.push_back(Label("F" + std::to_string(i), 900 + i));
    drawn = Frame(fresh);
    EXPECT_EQ(std::count(drawn.begin(), drawn.end(), true), 0);
    // The frame before drew nothing, so its end released every item and all ten labels now find
    // room.
    drawn = Frame(fresh);
    EXPECT_EQ(std::count(drawn.begin(), drawn.end(), true), 10);
}

TEST_F(LabelRendererTest, NothingIsDrawnWithoutATargetOrAFont) {
    LabelRenderer detached(fonts_);
    detached.BeginFrame();
    // The label is measured by the fixture's renderer, so its sizes are valid and the refusal
    // comes from the missing target alone.
    EXPECT_FALSE(detached.DrawLabel(Label("Oak Road", 1)));
    // This style still names the Vera face; what fails is the engine below, which has scanned no
    // fonts.
    LabelStyle missing = style_;
    FontEngine empty(true);
    LabelRenderer noFonts(empty);
    noFonts.SetTarget(surface_);
    noFonts.BeginFrame();
    EXPECT_FALSE(noFonts.DrawLabel(Label("Oak Road", 1, 100, 100, 0, &missing)));
    EXPECT_EQ(InkOf(), Ink{});
}

// Composite labels: parts of group 0, code 1 boxed yellow on black with
// black text, code 2 boxed blue with white text.
class CompositeLabelTest : public LabelRendererTest {
protected:
    void SetUp() override {
        // The base set-up has to run first: it loads the face that the part styles name and clears
        // the surface.
        LabelRendererTest::SetUp();
        PartStyle yellow, blue;
        for (PartStyle* p : {&yellow, &blue}) {
            p->SetFont(kFace);
            p->fontSize = 12;
            p->kind = PartStyle::kRectangle;
        }
        // Colours carry red in the low byte and blue in the third, so 0x0000D0F0 is strong red and
        // green, that is yellow.
        yellow.boxColour = 0x0000D0F0;
        blue.boxColour = 0x00A04010;
        blue.fontColour = 0x00FFFFFF;
        // The first argument is the code that a label's text refers to: "~1_A4" is the part "A4"
        // in the style of code 1.
        parts_.Add(1, yellow);
        parts_.Add(2, blue);
    }
    // No label style is set, as the looks come from the part table. The top edge is 44 wide: the
    // text width of 40 and a margin of 2 on each side.
    LabelCandidate Composite(const std::string& text, int64_t id, int32_t x, int32_t y) {
        LabelCandidate c;
        c.text = text;
        c.labelId = id;
        c.composite = true;
        c.partStyles = &parts_;
        c.textWidth = 40;
        c.box[0] = {x, y};
        c.box[1] = {x + 44, y};
        return c;
    }
    PartStyleTable parts_;
};

TEST_F(CompositeLabelTest, AtMostThreePartsAreStackedInTheirBoxes) {
    // Parts are separated by "*". The fourth, "E30", is dropped without making DrawLabel fail.
    ASSERT_EQ(Frame({Composite("~1_A4*2_E40*1_B7*2_E30", 3, 50, 50)}), std::vector<bool>{true});
    EXPECT_EQ(renderer_.RenderCount(), 3);
    std::vector<std::string> parts;
    for (int32_t i = 0; i < 3; ++i) {
        parts.push_back(renderer_.Item(i).text + "/" + std::to_string(renderer_.Item(i).part));
    }
    // The number stored with an item is the part's place in the label, counted from 1, and not its
    // style code: "B7" has code 1 but is part 3.
    EXPECT_EQ(parts, (std::vector<std::string>{"A4/1", "E40/2", "B7/3"}));
    // Three boxes stacked downwards from the label's top: yellow, blue, yellow.
    const auto at = [&](int32_t y) { return pixels()[y * kWidth + 72] & 0x00FFFFFF; };
    int32_t h = 0, w = 0;
    // Each box is the part's height plus 4. With h = 12, for example, the boxes would start at
    // rows 50, 66 and 82, and the last inked row would be 98, as the bottom edge is inclusive.
    renderer_.MeasurePart("A4", *parts_.Get(1), w, h);
    EXPECT_EQ(at(51), 0x0000D0F0u);
    EXPECT_EQ(at(50 + h + 4 + 1), 0x00A04010u);
    EXPECT_EQ(at(50 + 2 * (h + 4) + 1), 0x0000D0F0u);
    EXPECT_EQ(InkOf().y1, 50 + 3 * (h + 4));
}

TEST_F(CompositeLabelTest, PartsAndLabelsOfNeighbouringIdsKeepTheirOwnTexts) {
    // Label 10's first part and label 11 ask for masks of the same size,
    // font size and angle; each must stay with its own text across frames.
    int32_t w = 0, h = 0;
    ASSERT_TRUE(renderer_.MeasurePart("A4", *parts_.Get(1), w, h));
    LabelStyle plain = style_;
    plain.fontSize = 12;
    // Its width, height and font size are set to match those of the part's mask, which leaves the
    // identity of the label as the thing that tells the two apart.
    LabelCandidate neighbour = Label("Oak", 11, 200, 150, 0, &plain);
    neighbour.textWidth = w;
    neighbour.textHeight = h + 4;
    const std::vector<LabelCandidate> frame = {Composite("~1_A4", 10, 50, 50), neighbour};
    ASSERT_EQ(Frame(frame), (std::vector<bool>{true, true}));
    const std::vector<uint32_t> first = Picture();
    ASSERT_EQ(Frame(frame), (std::vector<bool>{true, true}));
    EXPECT_EQ(renderer_.RenderCount(), 2);  // both from the cache
    // The count alone would not notice two masks swapped on reuse; the identical picture does.
    EXPECT_TRUE(Picture() == first);
}

// Icons of composite parts: id 5 is a 12 x 10 red block; other ids have none.
class OneIcon : public IconSource {
public:
    OneIcon() { std::fill(icon_.Pixels(), icon_.Pixels() + 12 * 10, 0xFF0000FFu); }
    // The pointer refers to a member, so the OneIcon must outlive every draw that uses it. Null
    // stands for an id without an icon.
    const Surface* IconFor(int32_t id) override { return id == 5 ? &icon_ : nullptr; }

private:
    Surface icon_{12, 10};
};

TEST_F(CompositeLabelTest, IconPartsNeedTheirIconAndOtherKindsStopTheLabel) {
    // All three are copied from the yellow box style before any kind is changed, so they differ
    // only in what is set below.
    PartStyle onIcon = *parts_.Get(1), missing = onIcon, diamond = onIcon;
    onIcon.kind = missing.kind = PartStyle::kBitmap;
    onIcon.iconId = 5;
    missing.iconId = 6;
    diamond.kind = PartStyle::kDiamond;
    parts_.Add(3, onIcon);
    parts_.Add(4, missing);
    parts_.Add(5, diamond);
    OneIcon icons;
    // In the failing cases the first part has already been rendered when the second stops the
    // label, hence one mask although DrawLabel answers false.
    struct Case {
        const char* name;
        std::string text;
        bool drawn;
        int32_t masks;  // parts rendered
        bool iconShown;
    } cases[] = {
        {"a text on its icon", "~3_B7", true, 1, true},
        {"a box, then a missing icon", "~1_A4*4_B7", false, 1, false},
        {"a box, then a diamond", "~1_A4*5_B7", false, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LabelRenderer renderer(fonts_);
        renderer.SetTarget(surface_);
        Clear();
        LabelCandidate label = Composite(c.text, 3, 50, 50);
        label.iconSource = &icons;
        renderer.BeginFrame();
        EXPECT_EQ(renderer.DrawLabel(label), c.drawn);
        EXPECT_EQ(renderer.RenderCount(), c.masks);
        // The icon's left edge lies 2 pixels right of the box's, its top at
        // the label's top.
        EXPECT_EQ(pixels()[50 * kWidth + 52] == 0xFF0000FFu, c.iconShown);
        // The icon is 12 x 10 from (52, 50), so (63, 59) is its last pixel and (64, 59) lies just
        // outside.
        EXPECT_EQ(pixels()[59 * kWidth + 63] == 0xFF0000FFu, c.iconShown);
        EXPECT_NE(pixels()[59 * kWidth + 64], 0xFF0000FFu);
    }
}

TEST_F(LabelRendererTest, EffectsPaintBoxesHalosAndHeavierStrokes) {
    const auto count = [&](uint32_t colour) {
        // Only pixels of exactly this colour count, whatever their top byte; blended edge pixels
        // are left out.
        return std::count_if(pixels(), pixels() + kWidth * kHeight,
                             [&](uint32_t p) { return (p & 0x00FFFFFF) == colour; });
    };
    LabelStyle s = style_;
    s.fontColour = 0x00000000;
    s.haloColour = 0x000000FF;       // red
    s.rectangleColour = 0x00FF0000;  // blue
    // The plain case must stay ahead of the bold one, which is compared with the black count it
    // leaves in plainBlack.
    struct Case {
        const char* name;
        int32_t effect;
        bool bold;
    } cases[] = {
        {"plain", LabelStyle::kNoEffect, false},      {"bold", LabelStyle::kNoEffect, true},
        {"halo", LabelStyle::kHalo, false},           {"bold halo", LabelStyle::kHalo, true},
        {"rectangle", LabelStyle::kRectangle, false},
    };
    int64_t plainBlack = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s.effect = c.effect;
        s.bold = c.bold;
        LabelCandidate label = Label("Hill", 1, 100, 100, 0, &s);
        // Boxes and halos are painted from the whole box, so it is computed here from the
        // position; this also replaces the text origin that Label set.
        label.x = 100;
        label.y = 100;
        label.SetDirection({0, 0}, {10, 0}, -1);
        label.ComputeBox();
        LabelRenderer renderer(fonts_);
        renderer.SetTarget(surface_);
        Clear();
        renderer.BeginFrame();
        ASSERT_TRUE(renderer.DrawLabel(label));
        const int64_t black = count(0x00000000);
        if (c.effect == LabelStyle::kNoEffect && !c.bold) plainBlack = black;
        if (c.effect == LabelStyle::kNoEffect && c.bold) {
            EXPECT_GT(black, plainBlack);
        }
        EXPECT_GT(black, 0);
        // The halo colour also borders the rectangle.
        EXPECT_EQ(count(0x000000FF) > 0, c.effect != LabelStyle::kNoEffect);
        if (c.effect == LabelStyle::kRectangle) {
            // The box inside its one-pixel border is the rectangle colour.
            const LabelPoint corner = label.box[0];
            // One pixel in from the corner on both axes is just past the border and still clear of
            // the text.
            EXPECT_EQ(pixels()[(corner.y + 1) * kWidth + corner.x + 1] & 0x00FFFFFF, 0x00FF0000u);
        } else {
            EXPECT_EQ(count(0x00FF0000), 0);
        }
    }
}

}  // namespace
