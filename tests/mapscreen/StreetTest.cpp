// The street line over the kit skin: the composed text, the kilometre
// marker, and where shields, marker icon and text land when painted.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "graphics/Bitmap.h"
#include "mapdata/PartStyleTable.h"
#include "mapscreen/Street.h"
#include "support/KitUi.h"
#include "support/Pixels.h"
#include "support/UiHarness.h"
#include "ui/Button.h"
#include "ui/Dialog.h"
#include "ui/Label.h"
#include "ui/LayoutNode.h"

namespace {

constexpr uint32_t kCanvas = Rgba(255, 0, 255);
constexpr int32_t kRed = 0x0000FF;  // 0x00BBGGRR
constexpr int32_t kBlue = 0xFF0000;
constexpr int32_t kGreen = 0x00C000;

PartStyle Box(int32_t colour) {
    PartStyle s;
    s.SetFont("Bitstream Vera Sans");
    s.kind = PartStyle::kRectangle;
    s.boxColour = colour;
    s.boxBorderColour = 0;
    s.fontColour = 0xFFFFFF;
    return s;
}

uint32_t Opaque(int32_t bgr) { return uint32_t(bgr) | 0xFF000000u; }

class StreetTest : public ::testing::Test {
protected:
    StreetTest() {
        styles.Add(1, Box(kRed));
        styles.Add(2, Box(kBlue));
        styles.Add(101, Box(kGreen));
        street.LoadNormalImages(226);  // 12-pixel frame pieces
        street.SetLayoutFont(2018);
        street.SetStyleTable(&styles);
        street.SetRect({10, 20, 280, 24});
        street.SetVisible(true);
        Button::SkinImage(piquetIcon, Street::kPiquetIcon);
    }

    // Paints the control (and its children) on a magenta canvas.
    void Paint() {
        std::fill(canvas.Pixels(), canvas.Pixels() + size_t(canvas.width) * canvas.height, kCanvas);
        street.PaintTree(canvas, {0, 0, canvas.width, canvas.height});
    }
    uint32_t At(int x, int y) const { return canvas.Pixels()[size_t(y) * canvas.width + x]; }
    // The first column of a row of the control (the middle one unless told)
    // that has the colour; -1 when none has.
    int FirstColumnOf(uint32_t colour, int y = 32) const {
        for (int x = 10; x < 290; ++x) {
            if (At(x, y) == colour) return x;
        }
        return -1;
    }
    // The 16-pixel kilometre icon lies at rows 24..39; its row 13 is clear of
    // the number written in its middle, and its colour tells it from the
    // street icon.
    static constexpr int kIconRow = 13;
    uint32_t IconPixel(int x) const {
        const Bitmap* icon = piquetIcon.Get();
        return icon->Pixels()[size_t(kIconRow) * icon->width + x];
    }
    uint32_t IconColour() const { return IconPixel(piquetIcon.Get()->width / 2); }
    int IconRowStart() const {
        for (int x = 0; x < piquetIcon.Get()->width; ++x) {
            if (IconPixel(x) == IconColour()) return x;
        }
        return -1;
    }
    int FirstIconColumn() const { return FirstColumnOf(IconColour(), 24 + kIconRow); }

    KitUi kit{320, 240};
    PartStyleTable styles;
    Street street;
    Bitmap canvas{300, 60};
    BitmapHandle piquetIcon;
};

TEST_F(StreetTest, TheTextIsTheTownThenTheStreet) {
    struct Case {
        const char *town, *name;
        bool showTown;
        const char* text;
    } cases[] = {
        {"Monaco", "Rue Grimaldi", true, "Monaco, Rue Grimaldi"},
        {"Monaco", "Rue Grimaldi", false, "Rue Grimaldi"},
        {"Monaco", "", true, "Monaco"},
        {"Monaco", "", false, ""},
        {"", "Rue Grimaldi", true, "Rue Grimaldi"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.town << "|" << c.name << "|" << c.showTown);
        street.SetShowTown(c.showTown);
        street.SetTownName(c.town);
        street.SetStreetName(c.name);
        EXPECT_EQ(street.GetLabelText(), c.text);
        EXPECT_EQ(street.IsTownShown(), c.showTown);
    }
}

TEST_F(StreetTest, TheMarkerIconStartsFivePixelsRightOfTheBorderWithoutRoadNumbers) {
    street.SetStreetName("Rue Grimaldi");
    street.SetPiquetVisible(true);
    street.SetPiquet(12);
    EXPECT_EQ(street.PiquetLabel()->Text(), "12km");
    EXPECT_EQ(street.PiquetLabel()->Height(), 24);
    Paint();
    const int iconLeft = 10 + 12 + 5;
    EXPECT_EQ(FirstIconColumn(), iconLeft + IconRowStart());
    EXPECT_TRUE(street.PiquetLabel()->IsVisible());
    EXPECT_EQ(street.PiquetLabel()->X(), 12 + 5 + 16 + 2);
    // The street icon and the text follow the marker.
    const int end = 12 + 5 + 16 + street.PiquetLabel()->Width() + 2;
    EXPECT_EQ(street.TextLabel()->X(), end + 16 + 7);
    EXPECT_EQ(street.TextLabel()->Width(), 280 - 12 - (end + 16 + 7));
}

TEST_F(StreetTest, NothingOfTheMarkerIsDrawnForZeroOrWithTheSettingOff) {
    street.SetStreetName("Rue Grimaldi");
    street.SetPiquetVisible(true);
    street.SetPiquet(7);
    const int width = street.PiquetLabel()->Width();
    street.SetPiquet(0);
    EXPECT_EQ(street.PiquetLabel()->Text(), "");
    EXPECT_EQ(street.PiquetLabel()->Width(), width);
    Paint();
    EXPECT_EQ(FirstIconColumn(), -1);
    EXPECT_FALSE(street.PiquetLabel()->IsVisible());
    // The street icon takes the marker's place.
    EXPECT_EQ(street.TextLabel()->X(), 12 + 16 + 7);

    street.SetPiquet(7);
    street.SetPiquetVisible(false);
    Paint();
    EXPECT_EQ(FirstIconColumn(), -1);
    EXPECT_FALSE(street.PiquetLabel()->IsVisible());
}

TEST_F(StreetTest, ShieldsComeFirstInTheStyleGroupOfTheRoadId) {
    street.SetStreetName("Avenue");
    street.SetPiquetVisible(true);
    street.SetPiquet(3);
    street.SetRoadNumbers("~1_A8*2_E80");
    struct Case {
        const char* name;
        uint32_t high;
        int32_t first, second;
    } cases[] = {
        {"group 0", 0x00000000, kRed, kBlue},
        // Only bits 0-5 pick the group: 0x41 is group 1 (code 1 -> style
        // 101; code 2 has no style there and falls back to the default).
        {"group 1", 0x00000041, kGreen, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        street.SetRoadId(0x1234, c.high);
        Paint();
        const int first = FirstColumnOf(Opaque(c.first));
        ASSERT_GE(first, 10 + 12);
        if (c.second != -1) {
            EXPECT_GT(FirstColumnOf(Opaque(c.second)), first);
        }
        EXPECT_EQ(FirstColumnOf(Opaque(kRed)) != -1, c.first == kRed);
        // The marker follows the shields (-1: only one shield is drawn).
        const int last = c.second != -1 ? FirstColumnOf(Opaque(c.second)) : first;
        EXPECT_GT(FirstIconColumn(), last);
    }
    // Without a style table there are no shields.
    street.SetStyleTable(nullptr);
    Paint();
    EXPECT_EQ(FirstColumnOf(Opaque(kRed)), -1);
    EXPECT_EQ(FirstIconColumn(), 10 + 12 + 5 + IconRowStart());
}

TEST_F(StreetTest, APaintThatChangesNothingAsksForNoFurtherPaint) {
    platform::ManualClock clock{1000};
    platform::ScopedClock scoped{clock};
    UiHarness ui{300, 60};
    Dialog dialog("d");
    dialog.SetRect({0, 0, 300, 60});
    dialog.SetVisible(true);
    auto* line = new Street();
    line->LoadNormalImages(226);
    line->SetLayoutFont(2018);
    line->SetRect({10, 20, 280, 24});
    line->SetVisible(true);
    dialog.AddChild(line);
    line->SetStreetName("Rue Grimaldi");
    line->SetPiquetVisible(true);
    line->SetPiquet(12);
    // The first paint places the marker and the text, which asks for one
    // more; from then on an unchanged line is not painted again.
    int painted = 0;
    for (int i = 0; i < 3; ++i) ui.Then([](UiHarness&) {});
    ui.Then([&](UiHarness& h) { painted = h.PaintCount(&dialog); });
    for (int i = 0; i < 5; ++i) ui.Then([](UiHarness&) {});
    ui.Then([&](UiHarness& h) {
        EXPECT_GE(painted, 1);
        EXPECT_EQ(h.PaintCount(&dialog), painted);
        dialog.Close();
    });
    ui.Run(dialog);
    EXPECT_TRUE(line->PiquetLabel()->IsVisible());
}

TEST_F(StreetTest, TheLayoutFontSetsTheMarkerFontAndShieldSize) {
    LayoutFrameButtonNode node;
    node.kind = LayoutNode::kFrameButton;
    node.width = 200;
    node.height = 30;
    node.orientation = 226;
    node.values[4] = 4;  // right: replaced by left and middle
    node.values[5] = 2026;
    Street other;
    other.ApplyLayout(&node);
    EXPECT_EQ(other.PiquetLabel()->SkinFontId(), 2026);
    EXPECT_EQ(other.ShieldFontSize(), 16);
    EXPECT_EQ(other.TextLabel()->TextAlignment(), 1 | 16);
    other.SetText("Quai");
    const UiSize text = other.TextLabel()->GetSize();
    EXPECT_EQ(Street::MeasureTextPadded(other), (UiSize{text.width + 8, text.height + 8}));
}

}  // namespace
