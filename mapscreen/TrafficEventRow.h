#pragma once
// A row of the traffic-event list: the event's category icon, a short text
// beside it, the main text, and below them the road, drawn as road signs
// from its composite label or by its name parts. The entry holds seven
// texts (main, short, icon id, road label, street name, town name, road
// object id); missing texts count as empty. UI thread only.

#include <cstdint>
#include <string>

#include "ui/ListRow.h"

class ImageButton;
class Label;
class Street;

class TrafficEventRow : public ListRow {
public:
    static constexpr int32_t kFont = 2018;

    TrafficEventRow(std::string text, int id, bool locked);
    void SetData(const ListEntry& entry) override;
    void OnLayout() override;

    Label* MainText() const { return main_; }
    Label* ShortText() const { return short_; }
    ImageButton* Icon() const { return icon_; }
    Street* Road() const { return road_; }
    int32_t IconWidth() const { return iconWidth_; }

private:
    Label* main_;
    Label* short_;
    ImageButton* icon_;
    Street* road_;
    int32_t iconWidth_ = 0;
};
