/*
 * Fills a PartStyleTable from a style text file. Load empties the table, opens the file through
 * the base reader, takes the panel count and then reads one PartStyle per round, field by field in
 * the order of panelKeys, handing each finished record to the table. A failure part-way returns 0
 * but leaves the panels already added in place, so a 0 does not mean an empty table.
 */
#include "mapdata/PanelStyleReader.h"

#include "base/NumberText.h"
#include "mapdata/PartStyleTable.h"

int PanelStyleReader::Load(const std::string& path, PartStyleTable& destination) {
    // Cleared before the file is opened, so a failed load cannot leave the styles of an earlier
    // file behind.
    destination.Clear();
    const std::vector<std::string_view> panelKeys = {"ID",
                                                     "Font",
                                                     "FontSize",
                                                     "FontColor",
                                                     "Bolded",
                                                     "RectangleColorIn",
                                                     "RectangleColorBorder",
                                                     "DrawingTnType",
                                                     "BitmapID",
                                                     "BitmapMarginRectLeft",
                                                     "BitmapMarginRectRight",
                                                     "BitmapMarginRectTop",
                                                     "BitmapMarginRectBottom",
                                                     "CutFirstCharsCnt"};
    std::vector<std::string_view> allKeys = panelKeys;
    allKeys.push_back("StylesCount");
    if (!OpenText(path, allKeys)) return 0;
    bool absent = false;
    std::string countText;
    if (!GetText("StylesCount", countText, absent) || absent) return 0;
    const int32_t count = ParseInt(countText);
    // The count has been read, so from here on only the panel keys count as known.
    SetKnownKeys(panelKeys);
    // A count of zero or less skips the loop and still returns 1, with an empty table.
    for (int32_t i = 0; i < count; ++i) {
        PartStyle panel;
        int32_t id = 0;
        if (!GetInt("ID", id)) return 0;
        if (!GetFace("Font", panel.font)) return 0;
        if (!GetInt("FontSize", panel.fontSize)) return 0;
        // Scaling happens while loading, so the stored size depends on largeScreen at that moment.
        if (largeScreen) panel.fontSize = ScaleFontSize(panel.fontSize);
        if (!GetColour("FontColor", panel.fontColour)) return 0;
        if (!GetByte("Bolded", panel.bold)) return 0;
        if (!GetColour("RectangleColorIn", panel.boxColour)) return 0;
        if (!GetColour("RectangleColorBorder", panel.boxBorderColour)) return 0;
        std::string word;
        if (!GetText("DrawingTnType", word, absent)) return 0;
        // A panel without this key keeps the default kNone.
        if (!absent) panel.kind = PartStyle::KindFromText(word);
        if (!GetInt("BitmapID", panel.iconId)) return 0;
        if (!GetInt("BitmapMarginRectLeft", panel.iconMargins[0])) return 0;
        if (!GetInt("BitmapMarginRectRight", panel.iconMargins[1])) return 0;
        if (!GetInt("BitmapMarginRectTop", panel.iconMargins[2])) return 0;
        if (!GetInt("BitmapMarginRectBottom", panel.iconMargins[3])) return 0;
        if (!GetInt("CutFirstCharsCnt", panel.cutFirstChars)) return 0;
        destination.Add(id, panel);
    }
    return 1;
}
