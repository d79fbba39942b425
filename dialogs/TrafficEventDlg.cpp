/*
 * Edits one traffic event: its category, the type within it, and its first and last day. The
 * opener calls SetNewEvent or SetEvent before OnCreate, which enables the category button by
 * typeEditable_. Taps open a list or a calendar; accepted answers change category_, subtype_,
 * start_ and end_, from which UpdateBars rewrites the buttons. The traffic manager is changed only
 * in OnOk, which adds the new event or updates the stored one and closes back to the map.
 */
#include "dialogs/TrafficEventDlg.h"

#include <cstdlib>
#include <string>

#include "base/DateTime.h"
#include "dialogs/CalendarDlg.h"
#include "dialogs/ChoiceListDlg.h"
#include "graphics/BitmapHandle.h"
#include "mapdata/MapPicker.h"
#include "platform/clock.h"
#include "routing/TrafficInfoManager.h"
#include "ui/Label.h"
#include "ui/LabelButton.h"
#include "ui/MessageDlg.h"
#include "ui/SkinManager.h"
#include "ui/SkinTexts.h"

namespace {

// Each entry pairs a type code with the UI text of its name. OnOk stores the code, less
// kTypeCodeBase, in a single byte.
constexpr TrafficEventType kOtherTypes[] = {{9999001, 1535}};
// Types 4 to 11 share the code of the first: they differ only in their name.
constexpr TrafficEventType kAccidentTypes[] = {
    {9999152, 11467}, {9999151, 11466}, {9999153, 11468}, {9999152, 11480},
    {9999152, 11481}, {9999152, 11482}, {9999152, 11483}, {9999152, 11484},
    {9999152, 11485}, {9999152, 11486}, {9999152, 11487}};
constexpr TrafficEventType kLaneTypes[] = {
    {9999010, 1539},  {9999201, 11469}, {9999202, 11470}, {9999203, 11471},
    {9999204, 11472}, {9999205, 11473}, {9999206, 11474}, {9999207, 11475},
    {9999208, 11476}, {9999209, 11477}, {9999210, 11478}, {9999211, 11479}};
constexpr TrafficEventType kClosedTypes[] = {{9999011, 1541},  {9999101, 11460},
                                             {9999102, 11461}, {9999103, 11462},
                                             {9999104, 11463}, {9999105, 11464}};
constexpr TrafficEventType kSlowTypes[] = {{9999012, 1543},  {9999051, 11453}, {9999052, 11454},
                                           {9999053, 11455}, {9999054, 11456}, {9999055, 11457},
                                           {9999056, 11458}, {9999057, 11459}};

template <size_t N>
constexpr TrafficEventCategory Category(uint8_t code, int32_t name,
                                        const TrafficEventType (&types)[N]) {
    // The count is deduced from the array, so a type added to a list needs no other change here.
    return {code, name, types, int32_t(N)};
}

// The position in this table is the value of category_ and the row in the category list, and entry
// 0 is the fallback for unknown codes, so the order matters.
constexpr TrafficEventCategory kCategories[kTrafficCategoryCount] = {
    Category(1, 11448, kOtherTypes),   Category(9, 11423, kAccidentTypes),
    Category(10, 11425, kLaneTypes),   Category(11, 11426, kClosedTypes),
    Category(12, 11427, kSlowTypes),
};

// The picker's record as numbers: field i is the event's attribute i + 1.
int32_t Field(const MapInfoRecord& r, size_t i) {
    // A missing field reads 0, and so does a text that does not begin with a number.
    return i < r.texts.size() ? int32_t(std::atol(r.texts[i].c_str())) : 0;
}

// Days compared (year, month, day); hours do not count.
int CompareDays(const TrafficEventDlg::Date& a, const TrafficEventDlg::Date& b) {
    // The larger unit decides first: 31-12-2023 comes before 1-1-2024 although its day and month
    // are higher.
    if (a.year != b.year) return a.year < b.year ? -1 : 1;
    if (a.month != b.month) return a.month < b.month ? -1 : 1;
    if (a.day != b.day) return a.day < b.day ? -1 : 1;
    return 0;
}

}  // namespace

const TrafficEventCategory& TrafficCategory(int32_t index) {
    // An index out of range answers category 0, so the reference is valid for any input.
    return kCategories[index >= 0 && index < kTrafficCategoryCount ? index : 0];
}

int32_t TrafficCategoryIndex(int32_t code) {
    // Entry 0 need not be searched, because it is also the answer when nothing matches.
    for (int32_t i = 1; i < kTrafficCategoryCount; ++i) {
        if (kCategories[i].code == code) return i;
    }
    return 0;
}

TrafficEventDlg::TrafficEventDlg(TrafficInfoManager& traffic, TypeIcon icon)
    : StdDialog("TrafficEventDlg"), traffic_(traffic), icon_(std::move(icon)) {
    const int64_t now = platform::CurrentClock().UtcMs() / 1000;
    // The event starts an hour ago and ends a day after that: at 00:30 on the 5th it runs from the
    // 4th, 23:00, to the 5th at kEndHour. The end thus falls on a later day than the start, as
    // ChooseStart and ChooseEnd demand.
    const DateTime from = DateTime::FromSeconds(now - 3600);
    const DateTime to = DateTime::FromSeconds(now - 3600 + 86400);
    start_ = {from.year, from.month, from.day, from.hour};
    end_ = {to.year, to.month, to.day, kEndHour};
}

TrafficEventDlg::~TrafficEventDlg() = default;

void TrafficEventDlg::SetNewEvent(uint32_t roadLo, uint32_t roadHi, uint32_t linkId, int32_t x,
                                  int32_t y) {
    // Sets only identity, position and the flags; in a fresh dialog the dates stay at the
    // constructor's defaults.
    existing_ = false;
    typeEditable_ = true;
    idLo_ = roadLo;
    idHi_ = roadHi;
    linkId_ = linkId;
    x_ = x;
    y_ = y;
}

void TrafficEventDlg::SetEvent(const MapInfoRecord& record) {
    existing_ = true;
    // Field 0 holds the category code, field 1 the type code, fields 3 to 6 the start and 7 to 10
    // the end, each as year, month, day and hour.
    category_ = TrafficCategoryIndex(Field(record, 0));
    start_ = {Field(record, 3), Field(record, 4), Field(record, 5), Field(record, 6)};
    end_ = {Field(record, 7), Field(record, 8), Field(record, 9), Field(record, 10)};
    subtype_ = 0;
    const TrafficEventCategory& c = kCategories[category_];
    for (int32_t i = 0; i < c.typeCount; ++i) {
        // The first match wins, so code 9999152 selects the first accident type even though
        // several share it. An unknown code leaves entry 0 chosen.
        if (c.types[i].code == Field(record, 1)) {
            subtype_ = i;
            break;
        }
    }
    // Splits the 64-bit id into halves: 0x0000000500000007 gives 7 in idLo_ and 5 in idHi_.
    idLo_ = uint32_t(uint64_t(record.id));
    idHi_ = uint32_t(uint64_t(record.id) >> 32);
    // For an event that is not the user's own, the category button is disabled and OnOk writes
    // only the dates.
    typeEditable_ = traffic_.IsUserEvent(idLo_, idHi_);
}

int TrafficEventDlg::OnCreate() {
    StdDialog::OnCreate();
    for (const char* name : {"LblType", "LblLength", "LblFrom", "LblTo"}) {
        auto* label = new Label("", name);
        label->SetVisible(true);
        AddChild(label);
    }
    auto button = [this](const char* name, int id) {
        auto* b = new LabelButton("", id, name);
        b->SetVisible(true);
        b->SetTextMultiline(false);
        b->AddListener(this);
        AddChild(b);
        return b;
    };
    type_ = button("Type", kTypeId);
    type_->SetEnabled(typeEditable_);
    from_ = button("From", kFromId);
    to_ = button("To", kToId);
    length_ = button("Length", kLengthId);
    return 0;
}

const TrafficEventType& TrafficEventDlg::CurrentType() const {
    const TrafficEventCategory& c = kCategories[category_];
    // An index outside the category's list falls back to its first type, so the array is not read
    // past its end.
    return c.types[subtype_ >= 0 && subtype_ < c.typeCount ? subtype_ : 0];
}

std::string TrafficEventDlg::DateText(const Date& d) {
    return std::to_string(d.day) + "-" + std::to_string(d.month) + "-" + std::to_string(d.year) +
           "  " + std::to_string(d.hour) + ":00";
}

void TrafficEventDlg::UpdateBars() {
    StdDialog::UpdateBars();
    // Before OnCreate there are no buttons to fill; type_ stands for all four.
    if (!type_) return;
    type_->SetText(SkinText(kCategories[category_].nameText));
    // Removes the previous type's icon, which would otherwise stay when the new type has none.
    type_->ClearStateImages();
    if (icon_) {
        BitmapHandle normal;
        BitmapHandle disabled;
        BitmapHandle pressed;
        // The three handles are filled with the same type's icon, one for each button state.
        icon_(normal, CurrentType().code);
        icon_(disabled, CurrentType().code);
        icon_(pressed, CurrentType().code);
        if (!normal.IsEmpty()) type_->AddStateImages(normal, disabled, pressed);
    }
    length_->SetText(SkinText(CurrentType().nameText));
    from_->SetText(DateText(start_));
    to_->SetText(DateText(end_));
    InvalidateSelf();
}

void TrafficEventDlg::ChooseCategory(int32_t index) {
    // Also catches a negative selection from the list, which then changes nothing.
    if (index < 0 || index >= kTrafficCategoryCount) return;
    category_ = index;
    // The old index belongs to the old category's list: 7 is an accident type, but the closed-road
    // list ends at 5.
    subtype_ = 0;
    UpdateBars();
}

void TrafficEventDlg::ChooseType(int32_t index) {
    if (index < 0 || index >= kCategories[category_].typeCount) return;
    subtype_ = index;
    UpdateBars();
}

bool TrafficEventDlg::ChooseStart(int32_t day, int32_t month, int32_t year) {
    const Date chosen{year, month, day, start_.hour};
    // The start must lie on an earlier day than the end; the hour does not help. With an end on
    // 5-3-2024, 4-3-2024 is taken and 5-3-2024 refused.
    if (CompareDays(chosen, end_) >= 0) return false;
    start_ = chosen;
    return true;
}

bool TrafficEventDlg::ChooseEnd(int32_t day, int32_t month, int32_t year) {
    // The calendar gives only a day, so the end keeps its hour.
    const Date chosen{year, month, day, end_.hour};
    if (CompareDays(chosen, start_) <= 0) return false;
    end_ = chosen;
    return true;
}

void TrafficEventDlg::PickCategory() {
    ChoiceListDlg choice;
    // Rows are added in table order, so the selected row can be used directly as the category
    // index.
    for (const TrafficEventCategory& c : kCategories) choice.AddItem(SkinText(c.nameText), -1);
    if (choice.DoModal() != kEndOk) return;
    ChooseCategory(choice.GetSelection());
}

void TrafficEventDlg::PickType() {
    ChoiceListDlg choice;
    const TrafficEventCategory& c = kCategories[category_];
    for (int32_t i = 0; i < c.typeCount; ++i) choice.AddItem(SkinText(c.types[i].nameText), -1);
    if (choice.DoModal() != kEndOk) return;
    ChooseType(choice.GetSelection());
}

void TrafficEventDlg::PickDate(bool start) {
    CalendarDlg calendar;
    const Date& shown = start ? start_ : end_;
    calendar.SetDate(shown.day, shown.month, shown.year);
    const int code = calendar.DoModal();
    if (code == kEndOk) {
        const bool taken = start ? ChooseStart(calendar.Day(), calendar.Month(), calendar.Year())
                                 : ChooseEnd(calendar.Day(), calendar.Month(), calendar.Year());
        // A refused day leaves the old date in place, and the user is told why.
        if (!taken) ShowMessage(kDateOrderText, kOkText, -1, nullptr, -1, 0, true);
    }
    UpdateBars();
    // Back to the map closes this dialog as well; after any other code it stays open.
    if (code == kEndBackToMap) EndWithCode(kEndBackToMap);
}

void TrafficEventDlg::OnControlEvent(UiElement* sender, int code) {
    const int id = sender ? sender->Id() : -1;
    if (code == 1 && (sender == type_ || sender == length_ || sender == from_ || sender == to_)) {
        if (id == kTypeId) {
            type_->SetState(category_);
            PickCategory();
        } else if (id == kLengthId) {
            PickType();
        } else {
            // Only From and To are left here, so a test for one of them is enough.
            PickDate(id == kFromId);
        }
        return;
    }
    StdDialog::OnControlEvent(sender, code);
}

void TrafficEventDlg::OnOk() {
    const TrafficEventCategory& c = kCategories[category_];
    const TrafficEventType& t = CurrentType();
    const auto typeByte = uint8_t(t.code - kTypeCodeBase);
    bool stored = true;
    if (!existing_) {
        UserEventFields f;
        f.idLo = idLo_;
        // The road's id in two halves becomes the event's id, while the link id goes into roadId.
        f.idHi = idHi_;
        f.x = x_;
        f.y = y_;
        f.roadId = linkId_;
        f.start = {start_.year, start_.month, start_.day, start_.hour};
        f.end = {end_.year, end_.month, end_.day, end_.hour};
        // The stored record keeps the category code where the closure test
        // looks ("type" 1 closes the road) and the symbol byte beside it.
        f.description = uint32_t(t.nameText);
        f.type = c.code;
        f.category = typeByte;
        stored = traffic_.AddUserEvent(f);
    } else {
        if (typeEditable_)
            stored = traffic_.SetEventType(idLo_, idHi_, c.code, typeByte, uint32_t(t.nameText));
        // The call stands before "&& stored" so that it runs even after an earlier failure; the
        // other way round, short-circuiting would skip the date.
        stored = traffic_.SetEventDate(idLo_, idHi_, start_.year, start_.month, start_.day,
                                       start_.hour, true) &&
                 stored;
        stored = traffic_.SetEventDate(idLo_, idHi_, end_.year, end_.month, end_.day, end_.hour,
                                       false) &&
                 stored;
    }
    if (!stored) ShowMessage(kNotStoredText, kOkText, -1, nullptr, -1, 0, true);
    // The dialog closes whether or not the event was stored; a failure is only reported by the
    // message.
    EndWithCode(kEndBackToMap);
}
