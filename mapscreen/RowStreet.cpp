/*
 * Prepares Street controls for list rows and converts a row's values into the calls Street takes.
 * MakeRowStreet hands over the style pointer registered at that moment, so a later registration
 * does not reach rows already made.
 */
#include "mapscreen/RowStreet.h"

#include "mapscreen/Street.h"
#include "ui/Label.h"

namespace {

const PartStyleTable* g_styles = nullptr;
constexpr int32_t kFont = 2018;

}  // namespace

void SetRowRoadSignStyles(const PartStyleTable* styles) { g_styles = styles; }

const PartStyleTable* RowRoadSignStyles() { return g_styles; }

Street* MakeRowStreet() {
    auto* street = new Street();
    street->SetId(0);
    street->SetEnabled(false);
    street->SetTextMultiline(false);
    street->SetAutoSize(false);
    street->SetAlignment(0);
    street->SetTextFontId(kFont);
    street->SetLayoutFont(kFont);
    street->SetStyleTable(g_styles);
    street->SetDrawIcons(false);
    street->SetVisible(true);
    return street;
}

int32_t RowStreetHeight(const Street& street) {
    const Label* text = street.TextLabel();
    if (!text->Text().empty()) return Street::MeasureTextPadded(street).height;
    Label line("Wy", "");
    line.SetFont(text->GetFont());
    return line.GetSize().height + 8;
}

void SetStreetObjectId(Street& street, int64_t id) {
    // Unsigned before the shift, so no sign bits move in: id 0x500000007 gives low 7 and high 5.
    const auto bits = uint64_t(id);
    street.SetRoadId(uint32_t(bits), uint32_t(bits >> 32));
}
