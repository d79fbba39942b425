#pragma once
// A row of the map-point dialog's object list: a picture for the object's
// kind (text 1) and its label (text 0) on a street control, which draws a
// road's composite label ("{id}...]~...") as road signs. POIs, their kinds
// 5 to 7, and kinds 8 and 9 show an action button (id 669) whose touch is
// told as 18. A short entry never reads past its end. UI thread only.

#include <cstdint>
#include <string>

#include "ui/ListRow.h"

class ImageButton;
class Street;

class MapObjectRow : public ListRow {
public:
    static constexpr int kHolderId = 669;
    static constexpr int kAction = 18;
    static constexpr int32_t kActionImage = 294;
    static constexpr int32_t kHolderImage = 295;

    MapObjectRow(std::string text, int id, bool locked);

    // No texts: the holder hides. Else the label := text 0 and, with a kind
    // in text 1, the picture and action button by the kind; the holder is
    // then shown.
    void SetData(const ListEntry& entry) override;
    void OnLayout() override;
    // 18 for the action button, 1 for anything else.
    void OnControlEvent(UiElement* sender, int code) override;

    Street* Road() const { return road_; }
    ImageButton* Icon() const { return icon_; }
    ImageButton* Holder() const { return holder_; }
    ImageButton* ActionButton() const { return action_; }

private:
    void ShowRoadLabel(const std::string& text);

    Street* road_;
    ImageButton* icon_;
    ImageButton* holder_;
    ImageButton* action_;
};
