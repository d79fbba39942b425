// The day picker over the kit skin in the headless window: the weekday the
// grid starts on for months before, at and after 1 January 2012, leap years
// by the Gregorian rule, month steps that keep the day within the month,
// choosing a day by its cell, the end codes an opener reads, and a
// six-week month whose last row stays above the bottom bar.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "dialogs/CalendarDlg.h"
#include "platform/clock.h"
#include "support/KitUi.h"
#include "support/UiHarness.h"
#include "ui/GridPanel.h"
#include "ui/Label.h"
#include "ui/LabelButton.h"
#include "ui/LayoutLoader.h"

namespace {

class CalendarDlgTest : public ::testing::Test {
protected:
    CalendarDlgTest() { LoadLayouts(&kit.Skin(), 320, 240, true); }
    ~CalendarDlgTest() override { FreeLayouts(); }

    // The index of the visible cell showing "1"; -1 when none does.
    static int FirstDayCell(const CalendarDlg& d) {
        for (int i = 0; i < CalendarDlg::kCellCount; ++i) {
            const LabelButton* cell = d.Cell(i);
            if (cell && cell->IsVisible() && cell->Text() == "1") return i;
        }
        return -1;
    }
    static int VisibleCells(const CalendarDlg& d) {
        int n = 0;
        for (int i = 0; i < CalendarDlg::kCellCount; ++i) n += d.Cell(i)->IsVisible() ? 1 : 0;
        return n;
    }

    platform::ManualClock clock{100000};
    platform::ScopedClock scoped{clock};
    KitUi kit{320, 240};
    UiHarness ui{320, 240};
};

TEST_F(CalendarDlgTest, TheGridStartsOnTheMonthsWeekdayAndHasOneCellPerDay) {
    const struct {
        int month;
        int year;
        int firstCell;  // Monday is cell 0
        int days;
        const char* label;
    } cases[] = {
        {1, 2012, 6, 31, "January 2012"},    // the Sunday the count starts from
        {3, 2013, 4, 31, "March 2013"},      // a Friday
        {1, 2011, 5, 31, "January 2011"},    // counted backwards: a Saturday
        {10, 2012, 0, 31, "October 2012"},   // a Monday: "1" in the first cell
        {2, 2012, 2, 29, "February 2012"},   // leap year
        {2, 2013, 4, 28, "February 2013"},
        {2, 2000, 1, 29, "February 2000"},   // divisible by 400: a leap year
        {2, 2100, 0, 28, "February 2100"},   // a century: not a leap year
        {3, 2100, 0, 31, "March 2100"},      // so March starts on a Monday, not a Tuesday
        {2, 1900, 3, 28, "February 1900"},
        {12, 1999, 2, 31, "December 1999"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        CalendarDlg d;
        d.SetDate(1, c.month, c.year);
        ui.Then([&](UiHarness&) {
            ASSERT_NE(d.DayGrid(), nullptr);
            EXPECT_EQ(d.DayGrid()->GetCells().size(), 42u);
            EXPECT_EQ(FirstDayCell(d), c.firstCell);
            EXPECT_EQ(VisibleCells(d), c.days);
            EXPECT_EQ(d.DateLabel()->Text(), c.label);
            EXPECT_FALSE(d.Cell(c.firstCell)->IsEnabled()) << "the chosen day 1";
        });
        EXPECT_EQ(ui.RunThenClose(d), Dialog::kEndWindowClosed);
    }
}

TEST_F(CalendarDlgTest, MonthStepsKeepTheWeekdayAndTheDayWithinTheMonth) {
    const struct {
        const char* name;
        int day, month, year;
        bool forward;
        int wantDay, wantMonth, wantYear;
    } cases[] = {
        {"back over the new year", 15, 1, 2013, false, 15, 12, 2012},
        {"31 January 2012 to the leap day", 31, 1, 2012, true, 29, 2, 2012},
        {"31 January 2013 to 28 February", 31, 1, 2013, true, 28, 2, 2013},
        {"31 January 2100 to 28 February", 31, 1, 2100, true, 28, 2, 2100},
        {"31 March 2000 back to the leap day", 31, 3, 2000, false, 29, 2, 2000},
        {"forward over the new year", 31, 12, 2099, true, 31, 1, 2100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CalendarDlg d;
        d.SetDate(c.day, c.month, c.year);
        ui.Then([&](UiHarness& h) {
            TapOn(h, UiHarness::Find(&d, c.forward ? "MonthBar/NextMonth" : "MonthBar/PrevMonth"));
        });
        ui.Then([&](UiHarness&) {
            EXPECT_EQ(d.Day(), c.wantDay);
            EXPECT_EQ(d.Month(), c.wantMonth);
            EXPECT_EQ(d.Year(), c.wantYear);
            EXPECT_EQ(d.FirstWeekday(), CalendarFirstWeekday(c.wantMonth, c.wantYear))
                << "the stepped weekday agrees with one counted afresh";
            EXPECT_EQ(VisibleCells(d), CalendarMonthLength(c.wantMonth, c.wantYear));
            const LabelButton* chosen = d.Cell(d.FirstWeekday() - 2 + c.wantDay);
            ASSERT_NE(chosen, nullptr);
            EXPECT_EQ(chosen->Text(), std::to_string(c.wantDay));
            EXPECT_FALSE(chosen->IsEnabled());
        });
        ui.RunThenClose(d);
    }
}

TEST_F(CalendarDlgTest, APressedCellChoosesItsDayAndOkEndsWithTheDate) {
    CalendarDlg d;
    d.SetDate(20, 10, 2012);  // 1 October 2012 was a Monday
    ui.Then([&](UiHarness& h) {
        ASSERT_EQ(d.Cell(0)->Text(), "1");
        EXPECT_FALSE(d.Cell(19)->IsEnabled());
        TapOn(h, d.Cell(0));
    });
    ui.Then([&](UiHarness& h) {
        EXPECT_EQ(d.Day(), 1);
        EXPECT_FALSE(d.Cell(0)->IsEnabled());
        EXPECT_TRUE(d.Cell(19)->IsEnabled()) << "the day chosen before";
        TapOn(h, d.OkButton());
    });
    EXPECT_EQ(ui.Run(d), Dialog::kEndOk);
    EXPECT_EQ(d.Day(), 1);
    EXPECT_EQ(d.Month(), 10);
    EXPECT_EQ(d.Year(), 2012);

    for (const char* button : {"Back", "BackBack"}) {
        SCOPED_TRACE(button);
        CalendarDlg other;
        ui.Then([&](UiHarness& h) { TapOn(h, UiHarness::Find(&other, button)); });
        EXPECT_EQ(ui.RunThenClose(other),
                  std::string(button) == "Back" ? Dialog::kEndBack : Dialog::kEndBackToMap);
    }
}

TEST_F(CalendarDlgTest, AnotherScreenSizeBuildsTheGridAgainInsideTheScreen) {
    CalendarDlg d;
    d.SetDate(5, 6, 2026);
    ui.Then([&](UiHarness& h) {
        GridPanel* before = d.DayGrid();
        ASSERT_NE(before, nullptr);
        kit.Skin().SetScreenSize(240, 320);
        LoadLayouts(&kit.Skin(), 240, 320, true);
        d.SetSize(240, 320);
        d.BindLayout();
        ASSERT_NE(d.DayGrid(), nullptr);
        const UiRect grid = d.DayGrid()->Rect();
        EXPECT_GE(grid.y, 60);
        EXPECT_LE(grid.y + grid.height, 320 - 24) << "above the bottom bar";
        const LabelButton* last = d.Cell(41);
        EXPECT_LE(last->GetAbsolutePos().y + last->Height(), 320 - 24);
        EXPECT_EQ(VisibleCells(d), 30);
        EXPECT_FALSE(d.Cell(CalendarFirstWeekday(6, 2026) - 2 + 5)->IsEnabled());
        (void)h;
    });
    ui.RunThenClose(d);
}

TEST_F(CalendarDlgTest, ASixWeekMonthEndsAboveTheBottomBarAtBothLandscapeSizes) {
    CalendarDlg d;
    d.SetDate(14, 8, 2026);  // a Saturday first: the 31st falls in the sixth week
    ui.Then([&](UiHarness& h) {
        for (const auto& [width, height] : {std::pair{320, 240}, std::pair{640, 480}}) {
            SCOPED_TRACE(width);
            kit.Skin().SetScreenSize(width, height);
            LoadLayouts(&kit.Skin(), width, height, true);
            d.SetSize(width, height);
            d.BindLayout();
            ASSERT_NE(d.DayGrid(), nullptr);
            const LabelButton* last = d.Cell(41);
            ASSERT_NE(last, nullptr);
            const int barTop = d.BackButton()->GetAbsolutePos().y;
            EXPECT_LE(last->GetAbsolutePos().y + last->Height(), barTop);
            EXPECT_TRUE(d.Cell(CalendarFirstWeekday(8, 2026) - 1 + 30)->IsVisible());
        }
        (void)h;
    });
    ui.RunThenClose(d);
}

}  // namespace
