// A user's own traffic event at a map point, new or edited: its kind
// (category), type, and the days it starts and ends, each on a button that
// opens a choice list or the calendar. OK stores the event in the traffic
// manager and returns to the map (end code 3).
//
// A new event sits on the road picked on the map; by default it starts at
// the current hour minus one and ends at the end (hour 24) of the next day.
// An existing event comes from the map picker's record of it; only user
// events change their kind and type, every event its dates.
//
// A start on or after the end day, or an end on or before the start day, is
// refused with a message and never stored. UI thread only.
#pragma once

#include <cstdint>
#include <functional>

#include "ui/StdDialog.h"

class BitmapHandle;
class TrafficInfoManager;
struct MapInfoRecord;

// One type of a category: its POI category id and the UI text of its name.
struct TrafficEventType {
    int32_t code;
    int32_t nameText;
};

// The kinds of events a user enters, in the order they are offered: the
// category code the traffic manager stores, the UI text of its name and its
// types. The manager stores a type as its code - 9999000.
struct TrafficEventCategory {
    uint8_t code;
    int32_t nameText;
    const TrafficEventType* types;
    int32_t typeCount;
};
inline constexpr int32_t kTrafficCategoryCount = 5;
const TrafficEventCategory& TrafficCategory(int32_t index);
// The index of the category of that code (any unknown code: 0).
int32_t TrafficCategoryIndex(int32_t code);

class TrafficEventDlg : public StdDialog {
public:
    static constexpr int kTypeId = 4;
    static constexpr int kFromId = 5;
    static constexpr int kToId = 6;
    static constexpr int kLengthId = 7;
    static constexpr int32_t kTypeCodeBase = 9999000;
    static constexpr int32_t kEndHour = 24;
    // UI texts of the refusals.
    static constexpr int32_t kDateOrderText = 31024;
    static constexpr int32_t kNotStoredText = 31025;
    static constexpr int32_t kOkText = 24;

    // The type's picture on the Type button (empty: none).
    using TypeIcon = std::function<void(BitmapHandle& out, int32_t typeCode)>;

    struct Date {
        int32_t year = 0;
        int32_t month = 0;
        int32_t day = 0;
        int32_t hour = 0;
    };

    // Borrowed; outlives the dialog. The dates default from the program's
    // clock.
    explicit TrafficEventDlg(TrafficInfoManager& traffic, TypeIcon icon = nullptr);
    ~TrafficEventDlg() override;

    // A new event on the road object (its id halves), its routing link id
    // ("mescal_id") and the picked point projected onto the road, map units.
    void SetNewEvent(uint32_t roadLo, uint32_t roadHi, uint32_t linkId, int32_t x, int32_t y);
    // The existing event the map picker described (a traffic record).
    void SetEvent(const MapInfoRecord& record);

    int OnCreate() override;
    // All four button texts.
    void UpdateBars() override;
    void OnControlEvent(UiElement* sender, int code) override;
    // Stores the event and ends with 3.
    void OnOk() override;

    // The kind, type and dates chosen; what the calendar hands back goes
    // through these, so they refuse what it would refuse.
    void ChooseCategory(int32_t index);
    void ChooseType(int32_t index);
    bool ChooseStart(int32_t day, int32_t month, int32_t year);
    bool ChooseEnd(int32_t day, int32_t month, int32_t year);

    int32_t Category() const { return category_; }
    int32_t Subtype() const { return subtype_; }
    bool IsExisting() const { return existing_; }
    bool TypeEditable() const { return typeEditable_; }
    const Date& Start() const { return start_; }
    const Date& End() const { return end_; }
    LabelButton* TypeButton() const { return type_; }
    LabelButton* LengthButton() const { return length_; }
    LabelButton* FromButton() const { return from_; }
    LabelButton* ToButton() const { return to_; }

    // "day-month-year  hour:00".
    static std::string DateText(const Date& date);

private:
    void PickCategory();
    void PickType();
    void PickDate(bool start);
    const TrafficEventType& CurrentType() const;

    TrafficInfoManager& traffic_;
    TypeIcon icon_;
    int32_t category_ = 0;
    int32_t subtype_ = 0;
    bool existing_ = false;
    bool typeEditable_ = true;
    uint32_t idLo_ = 0;
    uint32_t idHi_ = 0;
    uint32_t linkId_ = 0;
    int32_t x_ = 0;
    int32_t y_ = 0;
    Date start_;
    Date end_;
    LabelButton* type_ = nullptr;
    LabelButton* from_ = nullptr;
    LabelButton* to_ = nullptr;
    LabelButton* length_ = nullptr;
};
