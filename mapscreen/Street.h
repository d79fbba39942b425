// The street line of the map screen and the manoeuvre screen: the road-number
// shields of the current road, its kilometre marker (icon 199 and "12km")
// and the street name, optionally after the town or area name ("Town,
// Street"), behind the street icon 198, shortened with an ellipsis when it
// does not fit. The shields are drawn by the
// composite-label renderer in the style that bits 0-5 of the road id's high
// word pick from the open map set's road-number styles; without a style
// table no shields are drawn. The frame, borders and text label are those
// of the label button. UI thread only.
#pragma once

#include <cstdint>
#include <string>

#include "graphics/BitmapHandle.h"
#include "graphics/CompositeLabelRenderer.h"
#include "graphics/Surface.h"
#include "ui/LabelButton.h"

class Label;
class PartStyleTable;
class SkinManager;

class Street : public LabelButton {
public:
    static constexpr int kStreetId = 30;
    static constexpr int32_t kStreetIcon = 198;
    static constexpr int32_t kPiquetIcon = 199;

    // Name "Street", empty text, id 30, hidden; town shown, icons drawn.
    Street();

    // Each recomposes the text.
    void SetStreetName(const std::string& name);
    void SetTownName(const std::string& name);
    void SetShowTown(bool show);
    bool IsTownShown() const { return showTown_; }
    // The current road's road-number text (a composite label) and id words.
    // The shields drawn from them are painted again only when they change.
    void SetRoadNumbers(const std::string& numbers);
    void SetRoadId(uint32_t low, uint32_t high);
    // Kilometres; below 1 the marker's text empties (its size stays) and
    // nothing of it is drawn. Else "<km>km", the label sized to its text
    // width and the control's height.
    void SetPiquet(int km);
    // The setting MapShowPiquet: shows or hides the marker.
    void SetPiquetVisible(bool visible);
    // Whether the marker and street icons are drawn (on at first).
    void SetDrawIcons(bool on) { drawIcons_ = on; }
    // The road-number styles of the open map set; borrowed, null for none.
    void SetStyleTable(const PartStyleTable* table) { styles_ = table; }
    const PartStyleTable* StyleTable() const { return styles_; }
    // The marker's font and the shields' font size from the skin font.
    void SetLayoutFont(int32_t fontId);

    std::string GetLabelText() const;
    const std::string& RoadNumbers() const { return roadNumbers_; }
    uint32_t RoadIdLow() const { return roadIdLow_; }
    uint32_t RoadIdHigh() const { return roadIdHigh_; }
    Label* PiquetLabel() const { return piquet_; }
    int32_t ShieldFontSize() const { return shieldFontSize_; }

    // A label button's text size plus 4 pixels on each side.
    static UiSize MeasureTextPadded(const LabelButton& control);

    // The label-button layout, then the font of field 15 (SetLayoutFont);
    // the text aligned left and vertically centred.
    void ApplyLayout(const LayoutNode* node) override;
    void OnLayout() override;
    void Paint(Bitmap& target, const UiRect& clip) override;

private:
    void Compose();
    // Takes the two icons from the current skin when the skin or its size
    // folder changed since they were taken: the street line is painted with
    // every map frame, and an icon given back at the end of a paint would be
    // read and decoded again at the next one.
    void RefreshIcons();

    Label* piquet_;
    std::string townName_;
    std::string streetName_;
    std::string roadNumbers_;
    uint32_t roadIdLow_ = 0;
    uint32_t roadIdHigh_ = 0;
    int piquetKm_ = 0;
    bool piquetEnabled_ = false;
    bool showTown_ = true;
    bool drawIcons_ = true;
    int32_t shieldFontSize_ = 0;
    const PartStyleTable* styles_ = nullptr;
    Surface shields_{10, 10};
    CompositeLabelRenderer renderer_;
    BitmapHandle piquetIcon_;
    BitmapHandle streetIcon_;
    // Where the icons came from.
    const SkinManager* iconSkin_ = nullptr;
    int32_t iconSkinIndex_ = -1;
    std::string iconSizeFolder_;
};
