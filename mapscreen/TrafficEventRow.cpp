/*
 * Fills and places one row of the traffic-event list. SetData puts the entry's texts into the
 * child controls and notes the icon's width, which OnLayout then needs to place the texts beside
 * the icon.
 */
#include "mapscreen/TrafficEventRow.h"

#include "base/NumberText.h"
#include "graphics/Bitmap.h"
#include "mapscreen/RowStreet.h"
#include "mapscreen/Street.h"
#include "ui/ImageButton.h"
#include "ui/Label.h"
#include "ui/PoiIconSource.h"

namespace {

Label* MakeLabel(bool multiline) {
    auto* label = new Label("", "");
    label->SetFontId(TrafficEventRow::kFont);
    label->SetMultiline(multiline);
    label->SetAutoSize(false);
    label->SetVisible(true);
    return label;
}

}  // namespace

TrafficEventRow::TrafficEventRow(std::string text, int id, bool locked)
    : ListRow(std::move(text), id, locked),
      main_(MakeLabel(true)),
      short_(MakeLabel(false)),
      icon_(new ImageButton("", -1, "")),
      road_(MakeRowStreet()) {
    icon_->SetAutoSize(true);
    icon_->SetAlignment(kAlignLeft | kAlignMiddle);
    icon_->SetVisible(true);
    AddChild(main_);
    AddChild(short_);
    AddChild(icon_);
    AddChild(road_);
}

void TrafficEventRow::SetData(const ListEntry& entry) {
    main_->SetText(EntryText(entry, 0));
    short_->SetText(EntryText(entry, 1));
    BitmapHandle icon;
    // The size check guards the direct index into the entry. Without a picture the width becomes 0
    // and both texts move left.
    if (entry.size() > 2) GetPoiIcon(icon, ParseInt(entry[2]));
    iconWidth_ = icon.Get() ? icon.Get()->width : 0;
    icon_->SetImage(icon);
    road_->SetRoadNumbers(EntryText(entry, 3));
    road_->SetStreetName(EntryText(entry, 4));
    road_->SetTownName(EntryText(entry, 5));
    SetStreetObjectId(*road_, ParseInt64(EntryText(entry, 6)));
}

void TrafficEventRow::OnLayout() {
    const FrameBorders& b = Borders();
    const int32_t top = ContentTop();
    const int32_t iw = iconWidth_;
    const int32_t innerW = width_ - b.left - b.right;
    const int32_t innerH = height_ - b.top - b.bottom;
    const int32_t half = innerH / 2;
    // The wrap size has to be set before GetSize, whose result places the main text. With an icon
    // 30 wide and a short text of 60, they start at 35 and 100.
    short_->SetWrapSize(innerW, half);
    const UiSize text = short_->GetSize();
    short_->SetPos(iw + 5, top);
    short_->SetSize(text.width, text.height);
    main_->SetPos(iw + text.width + 10, top);
    main_->SetSize(innerW - (iw + text.width + 10), innerH);
    const int32_t rh = RowStreetHeight(*road_);
    // A road line lower than half the row is centred in the lower half: 20 in a half of 40 starts
    // 10 below the middle.
    road_->SetPos(iw + 5, rh < half ? top + half + (half - rh) / 2 : top + half);
    road_->SetSize(innerW, rh);
    road_->Relayout(false);
}
