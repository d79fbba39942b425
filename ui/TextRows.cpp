#include "ui/TextRows.h"

#include <algorithm>

#include "base/NumberText.h"
#include "ui/Button.h"
#include "ui/ImageButton.h"
#include "ui/Label.h"
#include "ui/PoiIconSource.h"

namespace {

constexpr int kLeftTop = UiElement::kAlignLeft | UiElement::kAlignTop;

Label* MakeLabel(int32_t fontId, bool autoSize, bool multiline) {
    auto* label = new Label("", "");
    label->SetFontId(fontId);
    label->SetTextAlignment(kLeftTop);
    label->SetAutoSize(autoSize);
    label->SetMultiline(multiline);
    label->SetVisible(true);
    return label;
}


}  // namespace

// --- Geocoder result --------------------------------------------------------

GeoResultRow::GeoResultRow(std::string text, int id, bool locked)
    : ListRow(std::move(text), id, locked),
      number_(MakeLabel(kTitleFont, false, false)),
      title_(MakeLabel(kTitleFont, false, false)),
      details_(MakeLabel(kDetailsFont, false, true)) {
    AddChild(number_);
    AddChild(title_);
    AddChild(details_);
    for (Label* label : {number_, title_, details_}) label->Detach(false);
    Detach(false);
}

void GeoResultRow::SetData(const ListEntry& entry) {
    const bool full = entry.size() > 2;
    number_->SetText(full ? entry[0] : "");
    title_->SetText(full ? entry[1] : "");
    details_->SetText(full ? entry[2] : "");
}

void GeoResultRow::OnLayout() {
    const int32_t w = width_;
    const int32_t top = ContentTop();
    UiSize number{0, 0}, title{0, 0}, details{0, 0};
    if (ColumnMetrics* metrics = Metrics()) {
        if (metrics->size() < 3) {
            metrics->clear();
            const int32_t titleLine = title_->OneLineHeight();
            const int32_t detailsLine = details_->OneLineHeight();
            for (Label* label : {number_, title_, details_}) label->SetWrapSize(w, height_);
            title = title_->GetSize();
            details = details_->GetSize();
            number = number_->GetSize();
            title.height = std::max(title.height, titleLine);
            details.height = std::max(details.height, detailsLine);
            for (UiSize s : {number, title, details}) metrics->emplace_back(s.width, s.height);
        } else {
            const auto& m = *metrics;
            number = {m[0].first, m[0].second};
            title = {m[1].first, m[1].second};
            details = {m[2].first, m[2].second};
        }
    }
    const int32_t h0 = number.height;
    // A quarter line between the two, so that the place's capitals do not
    // touch the name's descenders; the two lines stand in the middle of
    // the row, as the other lists' texts do.
    const int32_t gap = std::max<int32_t>(2, title.height / 4);
    const int32_t y = std::max(top, (height_ - title.height - gap - details.height) / 2);
    number_->SetPos(4, y);
    number_->SetSize(2 * h0, h0);
    title_->SetPos(number_->X() + 2 * h0 + 4, y);
    title_->SetSize(w - title_->X() - 4, title.height);
    details_->SetPos(4, number_->Y() + title.height + gap);
    details_->SetSize(w - details_->X() - 4, details.height);
}

// --- Recent place -----------------------------------------------------------

RecentPlaceRow::RecentPlaceRow(std::string text, int id, bool locked)
    : ListRow(std::move(text), id, locked),
      second_(MakeLabel(kLightRowFont, true, false)),
      title_(MakeLabel(kLightRowLargeFont, true, false)),
      badge_(new ImageButton("", kBadgeId, "")),
      icon_(new ImageButton("", -1, "")) {
    BitmapHandle badge;
    Button::SkinImage(badge, kBadgeImage);
    for (ImageButton* b : {badge_, icon_}) {
        b->SetRect({0, 0, 26, 26});
        b->SetAlignment(kAlignRight | kAlignMiddle);
        b->SetAutoSize(true);
        b->SetVisible(true);
    }
    badge_->SetImage(badge);
    AddChild(second_);
    AddChild(title_);
    AddChild(badge_);
    AddChild(icon_);
}

void RecentPlaceRow::SetData(const ListEntry& entry) {
    BitmapHandle picture;
    if (entry.size() <= 3) {
        title_->SetText("");
        second_->SetText("");
        icon_->SetImage(picture);
        badge_->SetVisible(false);
        return;
    }
    title_->SetText(entry[0]);
    second_->SetText(entry[1]);
    switch (ParseInt(entry[2])) {
        case 1:
            GetPoiIcon(picture, kHomePoiIcon);
            break;
        case 2:
            Button::SkinImage(picture, kMapPointImage);
            break;
        case 3:
            GetPoiIcon(picture, kWorkPoiIcon);
            break;
        case 4:
            // The icon id is text 5, which a four- or five-text entry lacks.
            if (entry.size() > 5) GetPoiIcon(picture, ParseInt(entry[5]));
            break;
        default:
            break;
    }
    const bool found = !picture.IsEmpty();
    icon_->SetImage(picture);
    badge_->SetVisible(found);
    PlaceIcon();
    title_->SetPos(1, 0);
    title_->SetSize(icon_->X() - 10, title_->Height());
    second_->SetPos(1, title_->Height());
}

void RecentPlaceRow::PlaceIcon() {
    // The badge at the right edge, in the middle of the row's height, and
    // the icon in the middle of the badge, so that it reads as the icon's
    // box rather than an empty one beside it.
    const UiSize badge = badge_->GetSize();
    if (UiElement* parent = badge_->Parent()) {
        badge_->SetPos(parent->Width() - badge.width - 2,
                       std::max(0, parent->Height() / 2 - badge.height / 2));
    }
    const UiSize icon = icon_->GetSize();
    icon_->SetPos(badge_->X() + (badge.width - icon.width) / 2,
                  std::max(0, badge_->Y() + (badge.height - icon.height) / 2));
}

void RecentPlaceRow::OnLayout() {
    const int32_t top = ContentTop();
    PlaceIcon();
    title_->SetPos(0, top);
    second_->SetPos(0, top + title_->Height());
}

// --- Country ----------------------------------------------------------------

CountryRow::CountryRow(std::string text, int id, bool locked)
    : ListRow(std::move(text), id, locked),
      code_(MakeLabel(kFont, false, false)),
      name_(MakeLabel(kFont, false, true)) {
    for (Label* label : {code_, name_}) label->SetTextAlignment(kAlignLeft | kAlignMiddle);
    AddChild(code_);
    AddChild(name_);
    code_->Detach(false);
    name_->Detach(false);
    Detach(false);
}

void CountryRow::SetData(const ListEntry& entry) {
    const bool full = entry.size() > 1;
    code_->SetText(full ? entry[0] : "");
    name_->SetText(full ? entry[1] : "");
    // The code's width follows its text.
    OnLayout();
}

void CountryRow::OnLayout() {
    // The code label does not size itself: without a size of its own the
    // row's number would not be drawn at all. It gets the size of its text,
    // and the name moves right when a long number ("10.") needs more room
    // than the line height leaves it.
    // Both stand in the middle of the row's height.
    const UiSize code = code_->GetSize();
    const int32_t h = std::max(code_->OneLineHeight(), code.height);
    const int32_t codeWidth = code.width;
    code_->SetPos(4, 0);
    code_->SetSize(codeWidth, height_);
    const int32_t nameX = std::max(h, 4 + codeWidth + h / 4);
    name_->SetPos(nameX, 0);
    name_->SetSize(std::max(0, width_ - nameX - h), height_);
}
