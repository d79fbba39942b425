#include "dialogs/CalendarDlg.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "ui/Frame.h"
#include "ui/GridPanel.h"
#include "ui/Label.h"
#include "ui/LabelButton.h"
#include "ui/LayoutNode.h"
#include "ui/SkinManager.h"
#include "ui/SkinTexts.h"

namespace {

constexpr int32_t kKnownYear = 2012;
constexpr int32_t kKnownWeekday = 7;  // 1 January 2012 was a Sunday
constexpr int kPressed = 3;

const char* const kWeekdayLabels[] = {"LblMonday",   "LblTuesday",  "LblWednesday", "LblThursday",
                                      "LblFriday",   "LblSaturday", "LblSunday"};

bool IsLeapYear(int64_t year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// Days from 1 January 2012 to the first day of the month, negative before it.
int64_t DaysFromKnownDay(int32_t month, int32_t year) {
    // Whole 400-year cycles (146097 days, a multiple of 7) change neither
    // the weekday nor the leap years, so far years cost no more than near ones.
    int64_t y = year;
    const int64_t cycles = (y - kKnownYear) / 400;
    y -= cycles * 400;
    int64_t days = 0;
    for (int64_t at = kKnownYear; at < y; ++at) days += IsLeapYear(at) ? 366 : 365;
    for (int64_t at = y; at < kKnownYear; ++at) days -= IsLeapYear(at) ? 366 : 365;
    for (int32_t m = 1; m < month; ++m) days += CalendarMonthLength(m, int32_t(y));
    return days;
}

}  // namespace

int32_t CalendarMonthLength(int32_t month, int32_t year) {
    static constexpr int32_t kLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    if (month == 2 && IsLeapYear(year)) return 29;
    return kLengths[month - 1];
}

int32_t CalendarFirstWeekday(int32_t month, int32_t year) {
    const int64_t shift = ((DaysFromKnownDay(month, year) % 7) + 7) % 7;
    return int32_t((kKnownWeekday - 1 + shift) % 7) + 1;
}

CalendarDlg::CalendarDlg() : StdDialog("CalendarDlg") {}

CalendarDlg::~CalendarDlg() = default;

void CalendarDlg::SetDate(int32_t day, int32_t month, int32_t year) {
    month_ = std::clamp(month, 1, 12);
    year_ = year;
    day_ = std::clamp(day, 1, CalendarMonthLength(month_, year_));
    firstWeekday_ = CalendarFirstWeekday(month_, year_);
}

void CalendarDlg::PreviousMonth() {
    if (month_ == 1) {
        month_ = 12;
        --year_;
    } else {
        --month_;
    }
    const int32_t length = CalendarMonthLength(month_, year_);
    firstWeekday_ -= length % 7;
    if (firstWeekday_ < 1) firstWeekday_ += 7;
    day_ = std::min(day_, length);
}

void CalendarDlg::NextMonth() {
    const int32_t oldLength = CalendarMonthLength(month_, year_);
    if (month_ == 12) {
        month_ = 1;
        ++year_;
    } else {
        ++month_;
    }
    firstWeekday_ += oldLength % 7;
    if (firstWeekday_ > 7) firstWeekday_ -= 7;
    day_ = std::min(day_, CalendarMonthLength(month_, year_));
}

int CalendarDlg::OnCreate() {
    StdDialog::OnCreate();
    monthBar_ = new Frame("", -1, "MonthBar");
    monthBar_->SetVisible(true);
    daysBar_ = new Frame("", -1, "DaysBar");
    daysBar_->SetVisible(true);
    auto button = [this](const char* name, int id) {
        auto* b = new LabelButton("", id, name);
        b->SetVisible(true);
        b->AddListener(this);
        monthBar_->AddChild(b);
        return b;
    };
    prevMonth_ = button("PrevMonth", kPrevMonthId);
    nextMonth_ = button("NextMonth", kNextMonthId);
    dateLabel_ = new Label("", "LblDate");
    dateLabel_->SetVisible(true);
    dateLabel_->SetEnabled(true);
    monthBar_->AddChild(dateLabel_);
    for (const char* name : kWeekdayLabels) {
        auto* label = new Label("", name);
        label->SetVisible(true);
        label->SetEnabled(true);
        daysBar_->AddChild(label);
    }
    AddChild(monthBar_);
    AddChild(daysBar_);
    return 0;
}

void CalendarDlg::UpdateBars() {
    StdDialog::UpdateBars();
    const LayoutGroupNode* root = LayoutRoot();
    if (!root) return;
    if (grid_) {
        if (UiElement* parent = grid_->Parent()) parent->RemoveChild(grid_);
        delete grid_;
        grid_ = nullptr;
    }
    const LayoutNode* found = root->FindChild("KeybDays");
    const auto* node = found && found->kind == LayoutNode::kKeyboard
                           ? dynamic_cast<const LayoutKeyboardNode*>(found)
                           : nullptr;
    if (!node) return;
    grid_ = new GridPanel("", -1, "KeybDays");
    grid_->SetVisible(true);
    grid_->SetCellSize(node->keyX, node->keyY);
    grid_->SetGrid(7, 6);
    for (int i = 0; i < kCellCount; ++i) {
        auto* cell = new LabelButton("", kFirstDayId + i, std::to_string(i));
        cell->LoadNormalImages(node->orientation);
        cell->LoadPressedImages(node->value);
        cell->LoadDisabledImages(node->spacing);
        cell->SetTextMultiline(false);
        cell->SetCaptureOnPress(false);
        cell->SetTextFontId(node->extra);
        if (node->first > 0) cell->SetTextAlignment(node->first);
        cell->SetRect({0, 0, std::max(node->keyX, 1), std::max(node->keyY, 1)});
        cell->AddListener(this);
        grid_->AppendCell(cell);
    }
    grid_->SetRect({node->x, node->y, node->width, node->height});
    AddChild(grid_);
}

void CalendarDlg::OnLayout() {
    StdDialog::OnLayout();
    ShowMonth();
}

LabelButton* CalendarDlg::Cell(int index) const {
    if (!grid_ || index < 0 || size_t(index) >= grid_->GetCells().size()) return nullptr;
    return dynamic_cast<LabelButton*>(grid_->GetCells()[size_t(index)]);
}

void CalendarDlg::ShowMonth() {
    if (dateLabel_) {
        dateLabel_->SetText(SkinText(kMonthNameText + month_) + " " + std::to_string(year_));
    }
    FillGrid();
}

void CalendarDlg::FillGrid() {
    if (!grid_) return;
    for (int i = 0; i < kCellCount; ++i) {
        if (LabelButton* cell = Cell(i)) {
            cell->SetVisible(false);
            cell->SetEnabled(true);
        }
    }
    const int32_t length = CalendarMonthLength(month_, year_);
    int index = firstWeekday_ - 1;
    for (int32_t d = 1; d <= length; ++d, ++index) {
        LabelButton* cell = Cell(index);
        if (!cell) break;
        cell->SetText(std::to_string(d));
        cell->SetVisible(true);
        cell->SetEnabled(d != day_);
    }
}

void CalendarDlg::OnControlEvent(UiElement* sender, int code) {
    const int id = sender ? sender->Id() : -1;
    if (id == kPrevMonthId || id == kNextMonthId) {
        if (id == kPrevMonthId) {
            PreviousMonth();
        } else {
            NextMonth();
        }
        ShowMonth();
        InvalidateSelf();
        UpdateNow();
        return;
    }
    if (id >= kFirstDayId && id < kFirstDayId + kCellCount) {
        if (code != kPressed) return;
        const int32_t day = std::atoi(sender->Text().c_str());
        if (day < 1) return;
        for (int i = 0; i < kCellCount; ++i) {
            if (LabelButton* cell = Cell(i)) cell->SetEnabled(true);
        }
        day_ = day;
        sender->SetEnabled(false);
        return;
    }
    StdDialog::OnControlEvent(sender, code);
}
