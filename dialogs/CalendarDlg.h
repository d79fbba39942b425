// The day picker: a month bar (previous and next month around the month's
// name and year), the weekday names from Monday to Sunday and a grid of 7 x 6
// day buttons built from the layout's "KeybDays" keyboard node at every
// binding. The chosen day shows disabled. An opener sets the date, runs the
// dialog modally and reads the date after end code 0 (OK); 1 is Back, 3 back
// to the map.
//
// Years follow the Gregorian calendar (2000 is a leap year, 2100 is not);
// the weekday of a month's first day is counted from 1 January 2012, a
// Sunday. UI thread only.
#pragma once

#include <cstdint>

#include "ui/StdDialog.h"

class Frame;
class GridPanel;
class Label;

// Days in the month (1..12) of the year; 0 for any other month.
int32_t CalendarMonthLength(int32_t month, int32_t year);
// 1 = Monday .. 7 = Sunday for the first day of the month (1..12).
int32_t CalendarFirstWeekday(int32_t month, int32_t year);

class CalendarDlg : public StdDialog {
public:
    static constexpr int kPrevMonthId = 10;
    static constexpr int kNextMonthId = 11;
    static constexpr int kFirstDayId = 150;
    static constexpr int kCellCount = 42;
    static constexpr int32_t kMonthNameText = 1554;  // + month (1..12)

    CalendarDlg();
    ~CalendarDlg() override;

    // The date shown and chosen; out-of-range months and days are brought
    // into range.
    void SetDate(int32_t day, int32_t month, int32_t year);
    int32_t Day() const { return day_; }
    int32_t Month() const { return month_; }
    int32_t Year() const { return year_; }
    int32_t FirstWeekday() const { return firstWeekday_; }

    void PreviousMonth();
    void NextMonth();

    int OnCreate() override;
    // Builds a new day grid from "KeybDays" (none without it).
    void UpdateBars() override;
    void OnLayout() override;
    void OnControlEvent(UiElement* sender, int code) override;

    GridPanel* DayGrid() const { return grid_; }
    Label* DateLabel() const { return dateLabel_; }
    // The day cell of the index (0..41); null before the grid is built.
    LabelButton* Cell(int index) const;

private:
    void FillGrid();
    void ShowMonth();

    int32_t day_ = 1;
    int32_t month_ = 1;
    int32_t year_ = 2012;
    int32_t firstWeekday_ = 7;
    Frame* monthBar_ = nullptr;
    Frame* daysBar_ = nullptr;
    LabelButton* prevMonth_ = nullptr;
    LabelButton* nextMonth_ = nullptr;
    Label* dateLabel_ = nullptr;
    GridPanel* grid_ = nullptr;
};
