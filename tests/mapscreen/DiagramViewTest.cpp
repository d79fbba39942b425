// The line chart over the kit skin (buttons 20 x 20 at 320x240, so a view
// of W x H has a (W - 70) x (H - 50) plot at (30, 20)): the range, the
// zoom levels and span of a long series, scrolling by buttons and drag, the
// value ticks, and what reaches the plot's pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "graphics/Bitmap.h"
#include "mapscreen/DiagramView.h"
#include "support/KitUi.h"
#include "support/Pixels.h"
#include "ui/ImageButton.h"
#include "ui/Label.h"

namespace {

constexpr uint32_t kBackground = Rgba(255, 255, 255);

class DiagramViewTest : public ::testing::Test {
protected:
    KitUi kit{320, 240};

    // A view at (x, 0) of the size holding the values, laid out.
    DiagramView& Make(const std::vector<int32_t>& values, int width = 270, int height = 200,
                      int x = 0) {
        view_ = std::make_unique<DiagramView>("", 51, "HeightDiagram");
        for (size_t i = 0; i < values.size(); ++i)
            view_->AddValue(values[i], "t" + std::to_string(i));
        view_->SetRect({x, 0, width, height});
        view_->SetVisible(true);
        view_->Relayout(false);
        return *view_;
    }
    // A series of n values swinging between -300 and 900.
    static std::vector<int32_t> Swinging(int n) {
        std::vector<int32_t> v(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) v[size_t(i)] = (i * 37) % 1200 - 300;
        return v;
    }
    void Press(int id) { view_->OnControlEvent(view_->ButtonById(id), 1); }
    // The view painted on a white bitmap of its size.
    Bitmap& Painted() {
        target_ = std::make_unique<Bitmap>(view_->Width(), view_->Height());
        std::fill(target_->Pixels(), target_->Pixels() + size_t(target_->width) * target_->height,
                  kBackground);
        view_->PaintTree(*target_, {0, 0, target_->width, target_->height});
        return *target_;
    }
    // Whether a pixel of column x of the plot (rows 20 .. 20 + plot height)
    // has the line's colour.
    bool LineInColumn(const Bitmap& b, int plotX) const {
        const int x = DiagramAxes::kPlotLeft + plotX;
        for (int y = DiagramAxes::kPlotTop; y < DiagramAxes::kPlotTop + view_->PlotHeight(); ++y) {
            const uint32_t p = b.Pixels()[size_t(y) * b.width + x];
            if ((p & 0xFFFFFFu) == (DiagramView::kLineColour & 0xFFFFFFu)) return true;
        }
        return false;
    }

    std::unique_ptr<DiagramView> view_;
    std::unique_ptr<Bitmap> target_;
};

TEST_F(DiagramViewTest, TheRangeAlwaysContainsZero) {
    struct Case {
        const char* name;
        std::vector<int32_t> values;
        int32_t minimum, maximum;
    } cases[] = {
        {"all negative", {-40, -5, -300}, -300, 0},
        {"all positive", {12, 700, 90}, 0, 700},
        {"both", {-15, 30}, -15, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DiagramView& v = Make(c.values);
        EXPECT_EQ(v.Minimum(), c.minimum);
        EXPECT_EQ(v.Maximum(), c.maximum);
        EXPECT_EQ(v.TickLabel(0)->Text(), std::to_string(c.minimum));
    }
    view_->Clear();
    EXPECT_EQ(view_->Minimum(), 0);
    EXPECT_EQ(view_->Maximum(), 0);
    EXPECT_EQ(view_->First(), -1);
    EXPECT_EQ(view_->Last(), -1);
}

TEST_F(DiagramViewTest, FewerThanTwoValuesDrawNoLine) {
    for (const std::vector<int32_t>& values : {std::vector<int32_t>{}, {250}}) {
        SCOPED_TRACE(values.size());
        Make(values);
        EXPECT_EQ(view_->Points(), std::vector<int32_t>{0});
        const Bitmap& b = Painted();
        for (int x = 0; x < view_->PlotWidth(); ++x) ASSERT_FALSE(LineInColumn(b, x)) << x;
    }
}

TEST_F(DiagramViewTest, TwoValuesSpanThePlotFromEdgeToEdge) {
    // Plot 200 x 150: D = 199, E = 149; 0 lies at the bottom, 10 at the top.
    DiagramView& v = Make({0, 10});
    ASSERT_EQ(v.PlotWidth(), 200);
    ASSERT_EQ(v.PlotHeight(), 150);
    EXPECT_EQ(v.Points(), (std::vector<int32_t>{4, 0, 149, 0, 149, 199, 0, 199, 0}));
    const Bitmap& b = Painted();
    EXPECT_TRUE(LineInColumn(b, 1));
    EXPECT_TRUE(LineInColumn(b, 100));
    EXPECT_TRUE(LineInColumn(b, 198));
    EXPECT_EQ(v.SpanLabel()->Text(), "t0 - t1");
}

TEST_F(DiagramViewTest, AWidePlotOfALongSeriesReachesItsRightEdge) {
    // 800 columns: 1600 points, far more than a thousand.
    DiagramView& v = Make(Swinging(5000), 870, 200);
    ASSERT_EQ(v.PlotWidth(), 800);
    EXPECT_EQ(v.First(), 0);
    EXPECT_EQ(v.Last(), 4999);
    const std::vector<int32_t>& points = v.Points();
    ASSERT_EQ(points[0], 1600);
    EXPECT_EQ(points[size_t(2 * points[0]) - 1], 799);
    // Each column spans from its highest to its lowest value.
    for (int32_t i = 0; i < points[0]; i += 2) {
        ASSERT_EQ(points[size_t(2 * i + 1)], i / 2);
        ASSERT_GE(points[size_t(2 * i + 2)], points[size_t(2 * i + 4)]);
    }
    const Bitmap& b = Painted();
    for (int x : {2, 400, 600, 797, 799}) EXPECT_TRUE(LineInColumn(b, x)) << x;
}

TEST_F(DiagramViewTest, ZoomLevelsHalveTheSpanOfALongSeries) {
    DiagramView& v = Make(Swinging(5000));
    ASSERT_EQ(v.PlotWidth(), 200);
    // 5000 / 2 = 2500, 1250, 625, 312, 156: four halvings to reach 200.
    EXPECT_EQ(v.ZoomLimit(), 4);
    EXPECT_EQ(v.Zoom(), 5);
    EXPECT_EQ(v.Last(), 4999);
    EXPECT_TRUE(v.ButtonById(DiagramView::kZoomInId)->IsEnabled());
    EXPECT_FALSE(v.ButtonById(DiagramView::kScrollBackId)->IsEnabled());

    // Zooming in: last + 1 = 5000 / ((5000 >> zoom) / 200), about 200 << zoom.
    const int32_t lastByZoom[] = {199, 399, 799, 1599, 3204};
    for (int32_t zoom = 4; zoom >= 0; --zoom) {
        SCOPED_TRACE(zoom);
        Press(DiagramView::kZoomInId);
        EXPECT_EQ(v.Zoom(), zoom);
        EXPECT_EQ(v.First(), 0);
        EXPECT_EQ(v.Last(), lastByZoom[zoom]);
        EXPECT_TRUE(v.ButtonById(DiagramView::kScrollForwardId)->IsEnabled());
        EXPECT_EQ(v.Points()[0], 400);
    }
    Press(DiagramView::kZoomInId);
    EXPECT_EQ(v.Zoom(), 0);

    for (int i = 0; i < 5; ++i) Press(DiagramView::kZoomOutId);
    EXPECT_EQ(v.Zoom(), 5);
    EXPECT_EQ(v.Last(), 4999);
    EXPECT_FALSE(v.ButtonById(DiagramView::kScrollForwardId)->IsEnabled());
    Press(DiagramView::kZoomOutId);
    EXPECT_EQ(v.Zoom(), 5);
}

TEST_F(DiagramViewTest, ScrollingStopsAtTheEndsOfTheSeries) {
    DiagramView& v = Make(Swinging(5000));
    // The whole series: neither way moves.
    Press(DiagramView::kScrollForwardId);
    Press(DiagramView::kScrollBackId);
    EXPECT_EQ(v.First(), 0);
    EXPECT_EQ(v.Last(), 4999);

    for (int i = 0; i < 4; ++i) Press(DiagramView::kZoomInId);  // zoom 1: 0 .. 399
    struct Step {
        const char* name;
        bool forward;
        int32_t k;
        int32_t first, last;
    } steps[] = {
        {"back at the start", false, 1, 0, 399},
        {"forward by one shifts two values at zoom 1", true, 1, 2, 401},
        {"back past the start stops there", false, 50, 0, 399},
        {"forward past the end stops there", true, 5000, 4600, 4999},
        {"forward at the end", true, 1, 4600, 4999},
        {"back by three", false, 3, 4594, 4993},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        if (s.forward) {
            v.ScrollForward(s.k);
        } else {
            v.ScrollBack(s.k);
        }
        EXPECT_EQ(v.First(), s.first);
        EXPECT_EQ(v.Last(), s.last);
    }
    Press(DiagramView::kScrollBackId);
    EXPECT_EQ(v.First(), 4592);
    EXPECT_EQ(v.SpanLabel()->Text(), "t4592 - t4991");
}

TEST_F(DiagramViewTest, DraggingScrollsInTheViewsOwnCoordinates) {
    // The view lies at x 300 of its parent; its plot covers own x 30 .. 230.
    DiagramView& v = Make(Swinging(5000), 270, 200, 300);
    for (int i = 0; i < 5; ++i) Press(DiagramView::kZoomInId);  // zoom 0: 0 .. 199
    v.OnPointerDown(1, 400, 50);
    EXPECT_EQ(v.DragAnchor(), 100);
    v.OnPointerMove(1, 390, 50);  // ten pixels left: forward by ten
    EXPECT_EQ(v.First(), 10);
    v.OnPointerMove(1, 394, 50);
    EXPECT_EQ(v.First(), 6);
    EXPECT_EQ(v.Last(), 205);
    // Leaving the plot's columns ends the drag.
    v.OnPointerMove(1, 320, 50);
    EXPECT_EQ(v.DragAnchor(), 0);
    v.OnPointerMove(1, 380, 50);
    EXPECT_EQ(v.First(), 6);
    v.OnPointerDown(1, 380, 50);
    v.OnPointerUp(1, 380, 50);
    EXPECT_EQ(v.DragAnchor(), 0);
}

TEST_F(DiagramViewTest, TicksStepByWholeValuesUpTheValueAxis) {
    // A 150-pixel plot leaves room for all ten tick labels (g = 10, so the
    // range is cut into eight steps).
    struct Case {
        const char* name;
        std::vector<int32_t> values;
        std::vector<std::string> ticks;
    } cases[] = {
        {"eight steps", {-100, 700}, {"-100", "0", "100", "200", "300", "400", "500", "600"}},
        {"a range narrower than eight steps by one", {0, 3}, {"0", "1", "2"}},
        {"more steps of one than labels",
         {0, 12},
         {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DiagramView& v = Make(c.values);
        std::vector<std::string> shown;
        int previousY = 1 << 20;
        for (int k = 0; k < DiagramView::kTickCount; ++k) {
            const Label* tick = v.TickLabel(k);
            if (!tick->IsVisible()) continue;
            shown.push_back(tick->Text());
            // Right-aligned to x 25, each above the one before.
            EXPECT_EQ(tick->X() + tick->Width(), 25);
            EXPECT_LT(tick->Y(), previousY);
            previousY = tick->Y();
        }
        EXPECT_EQ(shown, c.ticks);
    }
}

}  // namespace

// The four buttons over the kit's faces at both screen sizes: each inside the
// view, and no two touching (the forward arrow once sat flush against
// zoom-out, reading as one double button at 640x480).
TEST(DiagramViewButtonsTest, TheButtonsStandApartInsideTheViewAtBothSizes) {
    const int ids[] = {DiagramView::kZoomInId, DiagramView::kZoomOutId, DiagramView::kScrollBackId,
                       DiagramView::kScrollForwardId};
    for (const int scale : {1, 2}) {
        SCOPED_TRACE(scale);
        KitUi kit{320 * scale, 240 * scale};
        DiagramView view("", 51, "VelocityDiagram");
        for (int i = 0; i < 300; ++i) view.AddValue(i % 50, "t");
        view.SetRect({0, 0, 270 * scale, 200 * scale});
        view.SetVisible(true);
        view.Relayout(false);
        std::vector<UiRect> rects;
        for (const int id : ids) {
            const UiElement* b = view.ButtonById(id);
            const UiRect r = b->Rect();
            EXPECT_EQ(r.width, 20 * scale) << "the kit's face at this size, button " << id;
            EXPECT_GE(r.x, 0);
            EXPECT_GE(r.y, 0);
            EXPECT_LE(r.x + r.width, view.Width()) << "button " << id;
            EXPECT_LE(r.y + r.height, view.Height()) << "button " << id;
            rects.push_back(r);
        }
        for (size_t i = 0; i < rects.size(); ++i) {
            for (size_t j = i + 1; j < rects.size(); ++j) {
                const UiRect& a = rects[i];
                const UiRect& b = rects[j];
                const bool apart = a.x + a.width < b.x || b.x + b.width < a.x ||
                                   a.y + a.height < b.y || b.y + b.height < a.y;
                EXPECT_TRUE(apart) << "buttons " << ids[i] << " and " << ids[j] << " touch";
            }
        }
    }
}
