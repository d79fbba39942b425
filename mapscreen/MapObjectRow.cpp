/*
 * Shows one map object as a picture beside a label, with a button beneath the picture for some
 * kinds. SetData picks picture, label form and button from the entry's texts, and OnLayout then
 * places them by the picture's size. The picture and the button sit in a common holder, while the
 * label is the row's own child. Touches on the button come back through OnControlEvent, which
 * passes them to the row's listeners.
 */
#include "mapscreen/MapObjectRow.h"

#include "base/NumberText.h"
#include "graphics/Bitmap.h"
#include "mapscreen/RowStreet.h"
#include "mapscreen/Street.h"
#include "ui/Button.h"
#include "ui/ImageButton.h"
#include "ui/PoiIconSource.h"

MapObjectRow::MapObjectRow(std::string text, int id, bool locked)
    : ListRow(std::move(text), id, locked),
      road_(MakeRowStreet()),
      icon_(new ImageButton("", -1, "")),
      holder_(new ImageButton("", kHolderId, "")),
      action_(new ImageButton("", kHolderId, "")) {
    BitmapHandle holder, action;
    Button::SkinImage(holder, kHolderImage);
    Button::SkinImage(action, kActionImage);
    holder_->SetImage(holder);
    holder_->SetAutoSize(false);
    // A provisional place until OnLayout knows the row's size.
    road_->SetRect({holder_->Width() + 3, 0, width_ - 3, 10});
    icon_->SetAutoSize(true);
    icon_->SetAlignment(0);
    icon_->SetVisible(true);
    // Only a picture: touches pass on to the action button below it.
    icon_->SetEnabled(false);
    action_->SetImage(action);
    action_->SetAutoSize(true);
    action_->AddListener(this);
    holder_->AddChild(icon_);
    holder_->AddChild(action_);
    AddChild(holder_);
    AddChild(road_);
}

// Strips the prefixes up to the first '}' and then the first ']'. "{123}abc]~E40" gives id 123 and
// "~E40", which goes to the control as road numbers while the plain text is cleared. If no '~'
// leads what remains, it is shown as plain text and the id is dropped.
void MapObjectRow::ShowRoadLabel(const std::string& text) {
    std::string id;
    std::string rest = text;
    if (const size_t brace = text.find('}'); brace != std::string::npos) {
        // With '}' in first place, brace - 1 would wrap round to the largest size_t and take the
        // whole rest as the id.
        id = brace > 0 ? text.substr(1, brace - 1) : std::string();
        rest = text.substr(brace + 1);
    }
    if (const size_t bracket = rest.find(']'); bracket != std::string::npos)
        rest = rest.substr(bracket + 1);
    if (!rest.empty() && rest[0] == '~') {
        road_->SetRoadNumbers(rest);
        SetStreetObjectId(*road_, ParseInt64(id));
        road_->SetText("");
    } else {
        road_->SetText(rest);
    }
}

void MapObjectRow::SetData(const ListEntry& entry) {
    if (entry.empty()) {
        holder_->SetVisible(false);
        return;
    }
    road_->SetText(entry[0]);
    // Without a kind only the label changes; picture, button and holder stay as they were.
    if (entry.size() == 1) return;
    action_->SetVisible(false);
    BitmapHandle picture;
    bool action = false;
    // Kinds 5 to 7 take the icon id from text 2, which a two-text entry
    // lacks: no picture then.
    const bool hasIconId = entry.size() > 2;
    switch (ParseInt(entry[1])) {
        case -1:
            Button::SkinImage(picture, 383);
            break;
        case 0:
        case 1:
            Button::SkinImage(picture, 379);
            break;
        case 2:
            Button::SkinImage(picture, 382);
            ShowRoadLabel(entry[0]);
            break;
        // Same picture as kind 2, but the label stays the plain text set above.
        case 3:
            Button::SkinImage(picture, 382);
            break;
        case 4:
            Button::SkinImage(picture, 386);
            break;
        case 5:
            if (hasIconId) GetPoiIcon(picture, ParseInt(entry[2]));
            action = true;
            break;
        case 6:
        case 7:
            if (hasIconId) GetPoiIconOrBrandless(picture, ParseInt(entry[2]));
            action = true;
            break;
        case 8:
            Button::SkinImage(picture, 127);
            action = true;
            break;
        case 9:
            Button::SkinImage(picture, 154);
            action = true;
            break;
        default:
            break;
    }
    action_->SetVisible(action);
    icon_->SetImage(picture);
    holder_->SetVisible(true);
}

void MapObjectRow::OnLayout() {
    const int32_t w = width_;
    const int32_t h = height_;
    if (w <= 1 || h <= 1) return;
    const Bitmap* corner = Pieces()[0].Get();
    const int32_t d = corner ? corner->FrameHeight() : 0;
    const int32_t top = ContentTop();
    const UiSize icon = icon_->GetSize();
    // The label starts 10 pixels right of the picture, or at the edge without one. With a picture
    // 32 wide, a row of 300 and d = 8, it starts at 42 and is 300 - 42 - 16 = 242 wide.
    const int32_t x = icon.width >= 1 ? icon.width + 10 : 0;
    const int32_t rh = RowStreetHeight(*road_);
    road_->SetRect({x, top, w - x - 2 * d, rh});
    road_->Relayout(false);
    int32_t y = top;
    // A picture taller than the space between the borders is centred on the whole row: height 40,
    // borders 4 and 4, picture 36 gives y = 20 - 18 = 2.
    if (h - Borders().top - Borders().bottom < icon.height) y = h / 2 - icon.height / 2;
    holder_->SetRect({0, y, icon.width, icon.height});
    icon_->SetPos(0, 0);
    action_->SetPos(0, 0);
}

void MapObjectRow::OnControlEvent(UiElement* sender, int) {
    // Listeners get the row as sender, not the button; a null sender counts as 1.
    NotifyListeners(this, sender && sender->Id() == kHolderId ? kAction : 1);
}
