#include "ui/PlaceRows.h"

#include <algorithm>
#include <cstdio>

#include "base/NumberText.h"
#include "graphics/Bitmap.h"
#include "ui/Button.h"
#include "ui/ImageButton.h"
#include "ui/Label.h"
#include "ui/Panel.h"
#include "ui/PoiIconSource.h"

namespace {

constexpr int kLeftTop = UiElement::kAlignLeft | UiElement::kAlignTop;

Label* MakeLabel(int32_t fontId, int32_t alignment, bool autoSize, bool multiline) {
    auto* label = new Label("", "");
    label->SetFontId(fontId);
    label->SetTextAlignment(alignment);
    label->SetAutoSize(autoSize);
    label->SetMultiline(multiline);
    label->SetVisible(true);
    return label;
}

void SetPicture(ImageButton* button, BitmapHandle& picture) { button->SetImage(picture); }

void ClearPicture(ImageButton* button) {
    BitmapHandle none;
    button->SetImage(none);
}

void SetRowPicture(ImageButton* button, int32_t imageId) {
    BitmapHandle image;
    Button::SkinImage(image, imageId);
    button->SetImage(image);
}

}  // namespace

// --- Label and name -------------------------------------------------------

LabelledPlaceRow::LabelledPlaceRow(std::string text, int id, bool locked, int32_t type)
    : TypedListRow(std::move(text), id, locked, type),
      label_(MakeLabel(kFont, kLeftTop, true, false)),
      name_(MakeLabel(kFont, kLeftTop, true, true)) {
    AddChild(label_);
    AddChild(name_);
}

void LabelledPlaceRow::OnLayout() {
    const int32_t top = ContentTop();
    const int32_t m = marker_->GetSize().width;
    label_->SetPos(0, top);
    const int32_t c = label_->OneLineHeight();
    name_->SetPos(3 * c, top);
    name_->SetSize(width_ - m - 3 * c, height_);
    marker_->SetPos(width_ - m, top);
    // The name sizes itself to its text: a long one stops short of the
    // marker instead of running under it. The children sit in the frame's
    // content, between its side borders, and the marker ends up at the
    // content's right end; the content is sized only after this layout, so
    // its width is worked out from the borders.
    const int32_t right = width_ - Borders().left - Borders().right - m;
    const int32_t room = right - name_->X() - c / 2;
    name_->SetWrapSize(std::max(1, room), std::max(1, height_ - top));
}

bool LabelledPlaceRow::ShowTwoTexts(const ListEntry& entry) {
    if (entry.size() < 2) return false;
    ShowTexts(entry[0], entry[1]);
    return true;
}

void LabelledPlaceRow::ShowInFont(int32_t font) {
    label_->SetFontId(font);
    name_->SetFontId(font);
}

void LabelledPlaceRow::ShowInRouteFont() {
    ShowInFont(IsLightRow() ? kLightRowFont : kFont);
    name_->SetMultiline(false);
    name_->SetEllipsis(true);
}

void LabelledPlaceRow::ShowTexts(const std::string& label, const std::string& name) {
    label_->SetText(label);
    name_->SetText(name);
}

// --- POI ------------------------------------------------------------------

PoiRow::PoiRow(std::string text, int id, bool locked, int32_t type)
    : TypedListRow(std::move(text), id, locked, type),
      label_(MakeLabel(kFont, kLeftTop, true, false)),
      name_(MakeLabel(kFont, kLeftTop, true, true)),
      distance_(MakeLabel(kDistanceFont, kLeftTop, true, true)),
      action_(new ImageButton("", kActionId, "")),
      holder_(new ImageButton("", -1, "")),
      icon_(new ImageButton("", -1, "")) {
    name_->SetText("   ");
    // In the middle of the holder's picture, whatever their sizes.
    icon_->SetAlignment(UiElement::kAlignCenter | UiElement::kAlignMiddle);
    icon_->SetAutoSize(true);
    icon_->SetVisible(true);
    const bool actionShown = type == kNoMarker;
    action_->SetAlignment(0);
    action_->SetVisible(actionShown);
    action_->AddListener(this);
    holder_->SetAlignment(0);
    holder_->SetVisible(actionShown);
    // Touches go to the first child that takes them: the holder only
    // carries the icon and lets them through to the action button.
    holder_->SetEnabled(false);
    holder_->AddChild(icon_);
    AddChild(label_);
    AddChild(name_);
    AddChild(holder_);
    AddChild(distance_);
    AddChild(action_);
}

std::string PoiRow::DistanceText(int32_t metres) {
    char text[32];
    if (metres < 1000) {
        std::snprintf(text, sizeof text, "%i m", int(metres));
    } else {
        std::snprintf(text, sizeof text, "%d.%01d km", int(metres / 1000),
                      int(metres % 1000 / 100));
    }
    return text;
}

void PoiRow::ShowInFonts(int32_t font, int32_t distanceFont) {
    label_->SetFontId(font);
    name_->SetFontId(font);
    distance_->SetFontId(distanceFont);
}

void PoiRow::ShowPictures(BitmapHandle& icon) {
    SetRowPicture(action_, kActionImage);
    SetRowPicture(holder_, kHolderImage);
    SetPicture(icon_, icon);
}

void PoiRow::SetData(const ListEntry& entry) {
    dataMode_ = true;
    if (entry.size() <= 2) {
        label_->SetText("");
        name_->SetText("");
        ClearPicture(icon_);
        ClearPicture(action_);
        ClearPicture(holder_);
        return;
    }
    ShowInFonts(kLightRowFont, kLightRowLargeFont);
    label_->SetText(entry[0]);
    name_->SetText(entry[1]);
    // Text 2 is not shown; an entry of three texts has no icon id.
    BitmapHandle icon;
    if (entry.size() > 3) GetPoiIconOrBrandless(icon, ParseInt(entry[3]));
    ShowPictures(icon);
    if (entry.size() > 4) distance_->SetText(DistanceText(ParseInt(entry[4])));
}

void PoiRow::SetLocation(const Location& location, const std::string& label) {
    dataMode_ = false;
    if (location.IsEmpty()) {
        label_->SetText("");
        name_->SetText("");
        ClearPicture(icon_);
        ClearPicture(action_);
        ClearPicture(holder_);
        return;
    }
    if (IsLightRow()) {
        ShowInFonts(kLightRowFont, kLightRowLargeFont);
    } else {
        ShowInFonts(kFont, kDistanceFont);
    }
    label_->SetText(label);
    name_->SetText(location.name);
    BitmapHandle icon;
    if (const auto* poi = dynamic_cast<const PoiLocation*>(&location))
        GetPoiIcon(icon, poi->subcategory * 1000 + poi->brand);
    ShowPictures(icon);
}

void PoiRow::OnLayout() {
    const int32_t top = ContentTop();
    const int32_t w = width_;
    const int32_t h = height_;
    if (!dataMode_) {
        const int32_t m = marker_->GetSize().width;
        label_->SetPos(0, top);
        const int32_t c = label_->OneLineHeight();
        name_->SetPos(3 * c, top);
        name_->SetSize(w - m - 3 * c, h);
        marker_->SetPos(w - m, top);
        return;
    }
    label_->SetPos(0, top);
    const int32_t e = label_->OneLineHeight();
    const int32_t f = action_->GetSize().width;
    const int32_t g = f / 4 + f / 2 + f;
    // The children sit in the frame's content, between the side borders:
    // measured from the row's full width the icon's box would reach under
    // the right border and be cut.
    const int32_t cw = Content() ? Content()->Width() : w;
    const int32_t y = std::max(0, (h - g) / 2);
    action_->SetRect({cw - g, y, g, g});
    // The holder's picture at its own size in the middle of the touch
    // area; the icon is aligned in the middle of the picture.
    const Bitmap* box = holder_->GetImage().Get();
    const UiSize boxSize = box ? UiSize{box->width, box->FrameHeight()} : UiSize{g, g};
    holder_->SetRect({cw - g + (g - boxSize.width) / 2, y + (g - boxSize.height) / 2,
                      boxSize.width, boxSize.height});
    distance_->SetRect({cw - cw / 4 - g - f / 4, top, cw / 4, h});
    name_->SetRect({2 * e, top, distance_->X() - 2 * e, h});
    // The label sizes itself to its text: a long name wraps short of the
    // distance instead of running over it.
    name_->SetWrapSize(std::max(1, distance_->X() - 2 * e - e / 2), std::max(1, h - top));
}

void PoiRow::OnControlEvent(UiElement*, int) { NotifyListeners(this, kAction); }

// --- Position -------------------------------------------------------------

PositionRow::PositionRow(std::string text, int id, bool, int32_t type)
    : LabelledPlaceRow(std::move(text), id, true, type) {}

void PositionRow::SetData(const ListEntry& entry) { ShowTwoTexts(entry); }

void PositionRow::SetLocation(const Location& location, const std::string& label) {
    ShowInRouteFont();
    ShowTexts(label, location.name);
    InvalidateSelf();
}

void PositionRow::OnLayout() {
    TypedListRow::OnLayout();
    LabelledPlaceRow::OnLayout();
}

// --- Address --------------------------------------------------------------

std::string AddressRow::AddressText(const Location& location) {
    const auto* address = dynamic_cast<const AddressLocation*>(&location);
    if (!address) return location.name;
    const std::string& city = address->cityName;
    const std::string& street = address->streetName;
    const std::string& house = address->houseNumber;
    if (address->GetExact()) {
        if (!house.empty()) return street + " " + house + ", " + city;
        if (!street.empty()) return street + ", " + city;
        return city;
    }
    return street.empty() ? city : city + ", " + street;
}

void AddressRow::SetData(const ListEntry& entry) {
    if (!ShowTwoTexts(entry)) ShowTexts("", "");
}

void AddressRow::SetLocation(const Location& location, const std::string& label) {
    ShowInRouteFont();
    if (location.IsEmpty()) {
        ShowTexts("", "");
    } else {
        ShowTexts(label, AddressText(location));
    }
}

// --- Favourite ------------------------------------------------------------

FavouriteRow::FavouriteRow(std::string text, int id, bool locked, int32_t type)
    : LabelledPlaceRow(std::move(text), id, locked, type) {
    label_->SetTextAlignment(kAlignLeft | kAlignMiddle);
    name_->SetAutoSize(false);
}

void FavouriteRow::SetData(const ListEntry& entry) {
    hasLocation_ = false;
    ShowInFont(kLightRowFont);
    if (!ShowTwoTexts(entry)) ShowTexts("", "");
}

void FavouriteRow::SetLocation(const Location& location, const std::string& label) {
    hasLocation_ = true;
    ShowInRouteFont();
    if (location.IsEmpty()) {
        ShowTexts("", "");
    } else {
        ShowTexts(label, location.name);
    }
}

void FavouriteRow::OnLayout() {
    if (height_ < 1 || (width_ < 1 && !autoSize_)) return;
    const int32_t top = ContentTop();
    const int32_t m = marker_->GetSize().width;
    label_->SetPos(0, top);
    const int32_t c = label_->OneLineHeight();
    const int32_t x = hasLocation_ ? 3 * c : 2 * c;
    name_->SetPos(x, top);
    name_->SetSize(width_ - m - x - 10, height_ - top);
    marker_->SetPos(width_ - m, top);
}
