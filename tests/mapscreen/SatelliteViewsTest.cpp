// The satellite bars and the sky plot in a grey dialog of the harness, fed
// from a hand-filled satellite table on the manual clock: which slots get
// rows or labels and where, how often the bars repaint, and what reaches
// the pixels (bars in the font colours, rings, markers under the labels).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "graphics/FontDesc.h"
#include "mapscreen/SatellitePositionView.h"
#include "mapscreen/SatelliteSignalView.h"
#include "support/KitUi.h"
#include "support/Pixels.h"
#include "support/UiHarness.h"
#include "ui/Dialog.h"
#include "ui/Label.h"

namespace {

constexpr uint32_t kGrey = Rgba(0x80, 0x80, 0x80);
constexpr uint32_t kWhite = Rgba(0xFF, 0xFF, 0xFF);
constexpr uint32_t kMarker = Rgba(0xF0, 0xB0, 0x40);  // the kit's image 160

class FakeTable : public SatelliteSource {
public:
    bool GetSatellite(GpsSatellite& out, int32_t index) const override {
        if (index < 0 || index >= kSlots) return false;
        out = slots[index];
        return true;
    }
    int32_t Course() const override { return course; }
    void AddSatelliteListener(GpsSatelliteListener* l) override { listeners.push_back(l); }
    void RemoveSatelliteListener(GpsSatelliteListener* l) override { std::erase(listeners, l); }

    // A known satellite in slot prn.
    void Set(int32_t prn, int32_t snr, bool used, int32_t elevation = 30, int32_t azimuth = 60) {
        slots[prn] = {prn, snr, elevation, azimuth, uint8_t(used ? 1 : 0)};
    }

    GpsSatellite slots[kSlots];
    int32_t course = 0;
    std::vector<GpsSatelliteListener*> listeners;
};

uint32_t FontPixel(int32_t fontId) {
    return uint32_t(FontDesc::LoadFromSkin(fontId).textColour) | 0xFF000000u;
}

class SatelliteViewsTest : public ::testing::Test {
protected:
    SatelliteViewsTest() {
        dialog.SetRect({0, 0, 320, 240});
        dialog.SetVisible(true);
        dialog.SetBackground(kGrey);
        dialog.SetSkinBackground(false);  // the plain grey, not the skin's picture
    }
    // Runs the dialog over the steps, then closes it.
    void Run(const std::vector<UiHarness::Step>& steps) {
        for (const UiHarness::Step& s : steps) ui.Then(s);
        ui.Then([&](UiHarness&) { dialog.Close(); });
        ui.Run(dialog);
    }
    uint32_t Pixel(int x, int y) const { return ui.Pixel(x, y); }

    platform::ManualClock clock{1000};
    platform::ScopedClock scoped{clock};
    KitUi kit{320, 240};
    UiHarness ui{320, 240};
    FakeTable table;
    Dialog dialog{"GpsInfoDlg"};
};

TEST_F(SatelliteViewsTest, BarsShowTheFirstTwelveKnownSatellitesAboveSnrFive) {
    // The view at (20, 10), 240 x 192: rows 16 pixels apart, bars from x 80
    // (20 + 240 / 4), 8 rows high on this small screen, the first at y 14.
    auto* view = new SatelliteSignalView("SatelliteSignal", table);
    view->SetRect({20, 10, 240, 192});
    view->SetVisible(true);
    dialog.AddChild(view);
    EXPECT_EQ(table.listeners, std::vector<GpsSatelliteListener*>{view});

    table.Set(2, 40, true, -1, 60);  // elevation unknown
    table.Set(3, 5, true);
    table.Set(4, 6, true);
    table.Set(7, 30, false);
    table.slots[8] = {-1, 45, 20, 20, 1};  // empty slot
    for (int32_t prn = 10; prn < 26; ++prn) table.Set(prn, 20 + prn, prn % 2 == 0);
    clock.Advance(1001);
    view->ReadSatellites();
    Run({});

    const std::vector<int32_t> slots = {4, 7, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19};
    for (int32_t r = 0; r < SatelliteSignalView::kRows; ++r) {
        SCOPED_TRACE(r);
        const Label* label = view->RowLabel(r);
        char text[4];
        std::snprintf(text, sizeof text, "%02d", slots[size_t(r)]);
        EXPECT_EQ(label->Text(), text);
        EXPECT_EQ(label->X(), 0);
        EXPECT_EQ(label->Y(), r * 16);

        const GpsSatellite& s = table.slots[slots[size_t(r)]];
        const uint32_t colour = FontPixel(s.usedInFix ? 2021 : 2022);
        const int top = 14 + 16 * r;
        // Each bar is its SNR long and 8 rows high (the grid line at x 80
        // lies under its first column).
        for (int y : {top, top + 7}) {
            EXPECT_EQ(Pixel(81, y), colour);
            EXPECT_EQ(Pixel(80 + s.snr - 1, y), colour);
            EXPECT_EQ(Pixel(80 + s.snr, y), kGrey);
        }
        EXPECT_EQ(Pixel(85, top + 8), kGrey);
    }
    // Grid lines 40 apart over the whole height; the sixth would lie at x 280,
    // past the control's right edge, and is clipped away.
    for (int x : {80, 120, 160, 200, 240}) {
        EXPECT_EQ(Pixel(x, 10), kWhite) << x;
        EXPECT_EQ(Pixel(x, 201), kWhite) << x;
    }
    EXPECT_EQ(Pixel(280, 100), kGrey);
    EXPECT_EQ(Pixel(81, 203), kGrey);

    // Reset forgets every slot: no rows at the next repaint.
    view->Reset();
    view->InvalidateSelf();
    Run({});
    for (int32_t r = 0; r < SatelliteSignalView::kRows; ++r)
        EXPECT_EQ(view->RowLabel(r)->Text(), "");
    EXPECT_EQ(Pixel(85, 14), kGrey);

    dialog.RemoveChild(view);
    delete view;
    EXPECT_TRUE(table.listeners.empty());
}

TEST_F(SatelliteViewsTest, ReportsEvery200MsRepaintTheBarsAboutOnceASecond) {
    auto* view = new SatelliteSignalView("SatelliteSignal", table);
    view->SetRect({0, 0, 240, 192});
    view->SetVisible(true);
    dialog.AddChild(view);
    table.Set(5, 30, true);

    // The first paint of the dialog comes before the reports.
    std::vector<uint32_t> paintedAt;
    int painted = 0;
    std::vector<UiHarness::Step> steps = {[](UiHarness&) {},
                                          [&](UiHarness& h) { painted = h.PaintCount(&dialog); }};
    uint32_t reportedAt = 0;
    for (int i = 0; i < 30; ++i) {
        steps.push_back([&](UiHarness&) {
            clock.Advance(200);
            table.slots[5].snr = 30 + int32_t(clock.TickMs() % 7);
            reportedAt = clock.TickMs();
            view->ReadSatellites();
        });
        steps.push_back([&](UiHarness& h) {
            if (h.PaintCount(&dialog) == painted) return;
            painted = h.PaintCount(&dialog);
            paintedAt.push_back(reportedAt);
        });
    }
    const uint32_t start = clock.TickMs();
    Run(steps);
    // Reports come every 240 ms (the loop's two 20 ms passes added), over
    // more than 7 s: a repaint at every fifth, the first that lies 1001 ms
    // or more after the last repaint.
    ASSERT_EQ(paintedAt.size(), 6u);
    EXPECT_GE(paintedAt[0] - start, 1001u);
    for (size_t i = 1; i < paintedAt.size(); ++i) EXPECT_EQ(paintedAt[i] - paintedAt[i - 1], 1200u);
}

TEST_F(SatelliteViewsTest, SkyPlotPlacesNumbersByElevationAndAzimuthFromTheCourse) {
    // The view at (40, 20), 240 x 200: outer ring 164 across (radius 82)
    // around the centre (160, 120) on the screen, (120, 100) in the view.
    auto* view = new SatellitePositionView("SatellitePosition", table);
    view->SetRect({40, 20, 240, 200});
    view->SetVisible(true);
    dialog.AddChild(view);
    ASSERT_EQ(view->PlotDiameter(), 164);

    // The direction of travel at the top; azimuth turns clockwise.
    struct Case {
        const char* name;
        int32_t elevation, azimuth, course;
        double distance;  // from the centre, in pixels
    } cases[] = {
        {"overhead", 90, 200, 0, 0.0},
        {"ahead on the horizon", 0, 0, 0, 82.0},
        {"on the horizon to the right, behind", 0, 135, 0, 82.0},
        {"half way up to the left", 60, 300, 0, 41.0},
        {"the same sky after turning right", 60, 300, 120, 41.0},
        {"ahead after turning", 0, 250, 250, 82.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        table.slots[9] = {9, 30, c.elevation, c.azimuth, 1};
        table.course = c.course;
        view->ReadSatellites();
        const Label* label = view->SlotLabel(9);
        ASSERT_TRUE(label->IsVisible());
        const double turn = (c.azimuth - c.course) * M_PI / 180;
        EXPECT_NEAR(label->X() + label->Width() / 2 - 120, c.distance * std::sin(turn), 1.5);
        EXPECT_NEAR(label->Y() + label->Height() / 2 - 100, -c.distance * std::cos(turn), 1.5);
    }
    EXPECT_EQ(table.listeners, std::vector<GpsSatelliteListener*>{view});
    dialog.RemoveChild(view);
    delete view;
    EXPECT_TRUE(table.listeners.empty());
}

TEST_F(SatelliteViewsTest, SkyPlotShowsKnownSatellitesInTheirColoursOverRingsAndMarkers) {
    auto* view = new SatellitePositionView("SatellitePosition", table);
    view->SetRect({40, 20, 240, 200});
    view->SetVisible(true);
    dialog.AddChild(view);
    table.Set(3, 40, true, 90, 0);
    table.Set(17, 0, false, 20, 250);
    table.slots[21] = {21, 35, -1, 100, 1};  // position not known
    view->ReadSatellites();

    std::vector<int32_t> shown;
    for (int32_t i = 0; i < SatelliteSource::kSlots; ++i)
        if (view->SlotLabel(i)->IsVisible()) shown.push_back(i);
    EXPECT_EQ(shown, (std::vector<int32_t>{3, 17}));
    EXPECT_EQ(view->SlotLabel(3)->Text(), "3");
    EXPECT_EQ(view->SlotLabel(3)->GetFontDesc().textColour,
              FontDesc::LoadFromSkin(2021).textColour);
    EXPECT_EQ(view->SlotLabel(17)->GetFontDesc().textColour,
              FontDesc::LoadFromSkin(2022).textColour);

    Run({});
    // Rings of radius 82 and 45 around (160, 120); the centre dot.
    EXPECT_EQ(Pixel(160 + 82, 120), kWhite);
    EXPECT_EQ(Pixel(160, 120 - 45), kWhite);
    EXPECT_EQ(Pixel(160 - 81, 120), kGrey);
    EXPECT_EQ(Pixel(161, 120), kWhite);
    // The marker lies centred under each label.
    for (int32_t slot : {3, 17}) {
        SCOPED_TRACE(slot);
        const Label* label = view->SlotLabel(slot);
        const UiPoint p = label->GetAbsolutePos();
        EXPECT_EQ(Pixel(p.x + label->Width() / 2, p.y + label->Height() + 2), kMarker);
    }

    // A slot that loses its position is hidden; HideAll hides the rest.
    table.slots[17].azimuth = -1;
    view->ReadSatellites();
    EXPECT_FALSE(view->SlotLabel(17)->IsVisible());
    EXPECT_TRUE(view->SlotLabel(3)->IsVisible());
    view->HideAll();
    EXPECT_FALSE(view->SlotLabel(3)->IsVisible());
}

}  // namespace
