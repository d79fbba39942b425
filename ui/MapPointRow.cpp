/*
 * Fills a list row that shows an index and a place, from two sources. SetData always prints fixed
 * six-digit coordinates, while SetLocation prefers a name and falls back on the degree style held
 * in the settings. OnLayout then divides the row's width between index, place and marker.
 */
#include "ui/MapPointRow.h"

#include <cstdio>
#include <cstdlib>

#include "base/NumberText.h"
#include "base/SettingsStore.h"
#include "ui/ImageButton.h"
#include "ui/Label.h"

namespace {

// Shared by all rows and read at each unnamed location, so the store must outlive them or be reset
// to null.
SettingsStore* g_settings = nullptr;

Label* MakeLabel(bool multiline) {
    auto* label = new Label("", "");
    label->SetFontId(MapPointRow::kFont);
    label->SetTextAlignment(UiElement::kAlignLeft | UiElement::kAlignTop);
    // The one-line index sizes itself; the multiline place gets its size from OnLayout instead.
    label->SetAutoSize(!multiline);
    label->SetMultiline(multiline);
    label->SetVisible(true);
    return label;
}

}  // namespace

MapPointRow::MapPointRow(std::string text, int id, bool locked, int32_t type)
    : TypedListRow(std::move(text), id, locked, type),
      index_(MakeLabel(false)),
      place_(MakeLabel(true)) {
    AddChild(index_);
    AddChild(place_);
}

void MapPointRow::SetSettings(SettingsStore* settings) { g_settings = settings; }

std::string MapPointRow::FixedCoordinates(int32_t x, int32_t y) {
    // 64-bit, so that the most negative value has a magnitude too.
    const int64_t ax = std::llabs(int64_t(x));
    const int64_t ay = std::llabs(int64_t(y));
    char text[64];
    // The sign appears only as a letter, and %06d keeps the fraction's leading zeros: x = -500
    // gives "W   0.000500".
    std::snprintf(text, sizeof text, "%s %3d.%06d %s %3d.%06d", x >= 1 ? "E" : "W",
                  int(ax / 1000000), int(ax % 1000000), y >= 1 ? "N" : "S", int(ay / 1000000),
                  int(ay % 1000000));
    return text;
}

std::string MapPointRow::StyledCoordinates(int32_t x, int32_t y, int style) {
    const double ax = double(std::llabs(int64_t(x))) * 0.000001;
    const double ay = double(std::llabs(int64_t(y))) * 0.000001;
    return std::string(x >= 1 ? "E" : "W") + " " + FormatDegrees(ax, style) + " " +
           (y >= 1 ? "N" : "S") + " " + FormatDegrees(ay, style);
}

void MapPointRow::SetData(const ListEntry& entry) {
    if (entry.size() < 3) {
        index_->SetText("");
        place_->SetText("");
        return;
    }
    index_->SetText(entry[0]);
    place_->SetText(FixedCoordinates(ParseInt(entry[1]), ParseInt(entry[2])));
}

void MapPointRow::SetLocation(const Location& location, const std::string& label) {
    // Chosen again on each call, because SetData leaves the fonts as they are.
    const int32_t font = IsLightRow() ? kLightRowFont : kFont;
    index_->SetFontId(font);
    place_->SetFontId(font);
    index_->SetText(label);
    if (location.IsEmpty() || !location.name.empty()) {
        place_->SetText(location.name);
        return;
    }
    const int style =
        g_settings ? int(g_settings->GetInt(SettingSection::LastAddress, SettingKey::AddrFormat))
                   : 0;
    place_->SetText(StyledCoordinates(location.x, location.y, style));
}

void MapPointRow::OnLayout() {
    const int32_t top = ContentTop();
    const int32_t t = index_->OneLineHeight();
    const int32_t mw = marker_->GetSize().width;
    index_->SetPos(0, top);
    place_->SetPos(3 * t, top);
    // With a line height of 16, a row 300 wide and a marker 20 wide, the place starts at 48 and
    // gets 232.
    place_->SetSize(width_ - mw - 3 * t, height_);
    marker_->SetPos(width_ - mw, top);
}
