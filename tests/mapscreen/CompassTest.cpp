/*
 * Checks the compass in its two forms: the button's needle on the flat side and the band of sky
 * that an overlay paints above the horizon of the tilted map. Both are drawn into small pixel
 * buffers with a known background, and single pixels are read back, their low byte being red. The
 * sky tests share one render context, whose transformer decides whether the tilted or the flat
 * view is drawn.
 */
#include <gtest/gtest.h>

#include <memory>

#include "graphics/Bitmap.h"
#include "graphics/BitmapHandle.h"
#include "graphics/Canvas.h"
#include "graphics/Surface.h"
#include "mapdata/CoordinateSystem.h"
#include "mapdata/Rect.h"
#include "maprender/ClippingTransformer.h"
#include "maprender/FrameChunkPool.h"
#include "maprender/GeometryTransformer.h"
#include "maprender/ViewTransform2D.h"
#include "maprender/ViewTransform3D.h"
#include "mapscreen/Compass.h"
#include "tests/mapscreen/MapViews.h"

namespace {

constexpr uint32_t kNorthRed = 0xC8;  // red byte of the north half's left side

TEST(CompassTest, NeedleAngleTurnsAgainstTheRotationInStepsOfFive) {
    struct Case {
        int32_t rotation, angle;
    };
    // The rotation is negated, wrapped into 0 to 359 and rounded down to a multiple of five. So 7
    // becomes 353 and then 350, 3 becomes 357 and then 355, and -4 becomes 4 and then 0.
    const Case cases[] = {{0, 0}, {360, 0}, {7, 350}, {-4, 0}, {90, 270}, {3, 355}, {-90, 90}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rotation);
        EXPECT_EQ(CompassNeedleAngle(c.rotation), c.angle);
    }
}

// The needle's red north half lies above the centre at angle 0 and below
// it at 180; a 1 x 1 button has half sizes 0 and shows no needle.
TEST(CompassTest, NeedleIsDrawnTurnedAndVanishesOnATinyButton) {
    struct Case {
        const char* name;
        int size, angle;
        UiPoint red;
    };
    // The red points follow a clockwise turn about the middle of the 40 x 40 button. Half a turn
    // takes (18, 12) to (39 - 18, 39 - 12) = (21, 27), and a quarter turn brings the north half to
    // the right.
    const Case cases[] = {{"north up", 40, 0, {18, 12}},
                          {"turned over", 40, 180, {21, 27}},
                          {"quarter turn", 40, 90, {26, 18}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CompassButton button("", 999, "North");
        button.SetVisible(true);
        button.SetSize(c.size, c.size);
        button.OnLayout();
        button.SetAngle(c.angle);
        Bitmap target(c.size, c.size);
        // Opaque black has a red byte of 0, so a pixel the needle misses cannot pass for its red.
        std::fill(target.Pixels(), target.Pixels() + c.size * c.size, 0xFF000000u);
        button.Paint(target, {0, 0, c.size, c.size});
        const uint32_t at = target.Pixels()[c.red.y * c.size + c.red.x];
        EXPECT_EQ(at & 0xFF, kNorthRed) << std::hex << at;
        // Mirrors only the row, which crosses the needle's axis even at the quarter turn: (26, 18)
        // becomes (26, 21).
        const uint32_t opposite = target.Pixels()[(c.size - 1 - c.red.y) * c.size + c.red.x];
        EXPECT_NE(opposite & 0xFF, kNorthRed) << std::hex << opposite;
    }
    CompassButton tiny("", 999, "North");
    tiny.SetVisible(true);
    tiny.SetSize(1, 1);
    tiny.OnLayout();
    Bitmap target(1, 1);
    target.Pixels()[0] = 0xFF000000u;
    tiny.Paint(target, {0, 0, 1, 1});
    EXPECT_EQ(target.Pixels()[0], 0xFF000000u);
}

// A sky image of 7 columns, column c coloured c + 1, opaque.
BitmapHandle SkyImage(int height) {
    auto* image = new Bitmap(7, height);
    for (int y = 0; y < height; ++y) {
        // The low byte names the image column, so a pixel read from the picture tells which column
        // was drawn there.
        for (int x = 0; x < 7; ++x) image->Pixels()[y * 7 + x] = 0xFF000000u | uint32_t(x + 1);
    }
    return BitmapHandle(image, true);
}

class SkyBandTest : public ::testing::Test {
protected:
    // Clearing to 0 marks a pixel as unpainted, which BandRows() relies on; the sky image's opaque
    // pixels are never 0.
    SkyBandTest() { std::fill(picture.Pixels(), picture.Pixels() + kWidth * kHeight, 0u); }
    // Counts painted rows from the top down to the first gap. A column painted in full gives
    // kHeight, since the bound is tested before the pixel is read.
    int BandRows(int column = 0) const {
        int rows = 0;
        while (rows < kHeight && picture.Pixels()[rows * kWidth + column] != 0u) ++rows;
        return rows;
    }

    static constexpr int kWidth = 60, kHeight = 80;
    // The horizon of a 30-degree tilt lies inside the picture.
    MapViews views{kWidth, kHeight, 30};
    ViewTransform3D& tilted = views.tilted;
    Canvas canvas;
    Surface picture{kWidth, kHeight};
    RenderContext context{&canvas, nullptr, &views.tiltedTransformer, &picture};
};

TEST_F(SkyBandTest, FillsDownToJustBelowTheHorizon) {
    Rect screen;
    tilted.GetScreenRect(screen);
    ASSERT_GT(screen.y0, 0);
    for (bool large : {false, true}) {
        SCOPED_TRACE(large);
        std::fill(picture.Pixels(), picture.Pixels() + kWidth * kHeight, 0u);
        CompassOverlay band(&context);
        BitmapHandle image = SkyImage(5);
        band.SetImage(image);
        band.SetLarge(large);
        band.DrawOnMapImage();
        // With y0 at least 1 the band has 9 rows or more, so one copy of the 5-row image at its
        // own height could not fill it without a gap.
        EXPECT_EQ(BandRows(), screen.y0 + (large ? 16 : 8));
        // The image's last row lies on the band's last row.
        EXPECT_EQ(picture.Pixels()[(BandRows() - 1) * kWidth] & 0xFF, 1u);
    }
}

TEST_F(SkyBandTest, ScrollsSixPictureWidthsPerTurn) {
    struct Case {
        int32_t rotation;
        uint32_t firstColumn;  // 1 + the image column at the picture's left edge
    };
    // Six widths of 60 pixels make 360 columns per turn, one per degree, and the image repeats
    // every 7. Rotation 60 starts at column 60 % 7 = 4, colour 5, and 90 at column 6, colour 7. As
    // the three colours differ, a pixel left from the previous case would fail.
    for (const Case& c : {Case{0, 1}, Case{60, 1 + 60 % 7}, Case{90, 1 + 90 % 7}}) {
        SCOPED_TRACE(c.rotation);
        tilted.SetRotation(c.rotation);
        CompassOverlay band(&context);
        BitmapHandle image = SkyImage(4);
        band.SetImage(image);
        band.DrawOnMapImage();
        EXPECT_EQ(picture.Pixels()[0] & 0xFF, c.firstColumn);
    }
}

TEST_F(SkyBandTest, DrawsNothingOnTheFlatMapOrWithoutItsImage) {
    CompassOverlay withoutImage(&context);
    withoutImage.DrawOnMapImage();
    EXPECT_EQ(BandRows(), 0);
    // The picture is not cleared in between, so the last check covers both overlays. This one has
    // its image, which leaves the flat view as the reason for drawing nothing.
    context.transformer = &views.flatTransformer;
    CompassOverlay band(&context);
    BitmapHandle image = SkyImage(5);
    band.SetImage(image);
    band.DrawOnMapImage();
    EXPECT_EQ(BandRows(), 0);
}

}  // namespace
