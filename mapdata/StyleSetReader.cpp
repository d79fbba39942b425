/*
 * Fills a StyleTable from a style file in one forward pass: first the header with name, count and
 * four colours, then as many style records as the count says. Each record is read by a fixed chain
 * of getters that must follow the key order of the file. A left-out key makes its getter step
 * back, so the waiting line is taken by a later getter or by the next record.
 */
#include "mapdata/StyleSetReader.h"

#include "base/NumberText.h"
#include "mapdata/StyleTable.h"

namespace {

// How many entries at the front of kKeys belong to the header; it must change along with them,
// since Load cuts the table here.
constexpr std::ptrdiff_t kHeaderKeys = 6;
constexpr std::string_view kKeys[] = {
    "StyleName",
    "StylesCount",
    "StylesBackColor",
    "TrafficMaxColor",
    "TrafficUppermediumColor",
    "TrafficMediumColor",
    "Point.BitmapID",
    "Point.TransparencyColor",
    "Line.Color",
    "Line.BitmapID",
    "Line.PenWidth",
    "Line.OutlineColor",
    "Line.Pattern",
    "Region.Color",
    "Region.BitmapID",
    "Region.BorderStyle.Color",
    "Region.BorderStyle.BitmapID",
    "Region.BorderStyle.PenWidth",
    "Label.LabelField",
    "Label.Font",
    "Label.FontSize",
    "Label.Spacing",
    "Label.FontColor",
    "Label.Aliased",
    "Label.Bolded",
    "Label.Italic",
    "Label.Rotated",
    "Label.Effect",
    "Label.HorizontalAnchor",
    "Label.VerticalAnchor",
    "Label.HorizontalOffset",
    "Label.VerticalOffset",
    "Label.Effect.HaloColor",
    "Label.Effect.RectangleColor",
};

}  // namespace

// Returns 1 on success and 0 on failure. The table is cleared first, and a failure midway leaves
// the styles added so far in it, so callers must go by the result.
int StyleSetReader::Load(const std::string& path, StyleTable& destination, bool traffic) {
    destination.Clear();
    if (!OpenText(path, {std::begin(kKeys), std::end(kKeys)})) return 0;

    bool absent = false;
    std::string name;
    // Name and count are required: another known key in their place sets absent and ends the load.
    if (!GetText("StyleName", name, absent) || absent) return 0;
    destination.name = name;
    std::string countText;
    if (!GetText("StylesCount", countText, absent) || absent) return 0;
    // A count of zero or less reads no styles and still succeeds.
    const int32_t count = ParseInt(countText);
    // The fallbacks are in stored byte order, red lowest: 255 is full red, and 25855 is red 255
    // with green 100.
    GetHeaderColour("StylesBackColor", destination.backColour, -1);
    GetHeaderColour("TrafficMaxColor", destination.heavyTrafficColour, 100);
    GetHeaderColour("TrafficUppermediumColor", destination.upperMediumTrafficColour, 255);
    GetHeaderColour("TrafficMediumColor", destination.mediumTrafficColour, 25855);
    // A header key among the styles would otherwise stop every later getter.
    SetKnownKeys({std::begin(kKeys) + kHeaderKeys, std::end(kKeys)});

    // The font, halo and rectangle colours and the horizontal offset have no
    // default of their own: a style that leaves them out keeps the previous
    // style's values (0 before the first style).
    LabelStyle carried;
    // A record holding only Line.Color passes the Point getters as absent, gives its colour, and
    // then the next record's Point.BitmapID is refused by each remaining getter until the next
    // turn takes it.
    for (int32_t id = 1; id <= count; ++id) {
        GeometryStyle geometry;
        LabelStyle label;
        label.fontColour = carried.fontColour;
        label.haloColour = carried.haloColour;
        label.rectangleColour = carried.rectangleColour;
        label.horizontalOffset = carried.horizontalOffset;

        if (!GetInt("Point.BitmapID", geometry.pointBitmapId)) return 0;
        if (!GetColour("Point.TransparencyColor", geometry.pointTransparencyColour)) return 0;
        if (!GetColour("Line.Color", geometry.line.colour)) return 0;
        if (!GetInt("Line.BitmapID", geometry.line.bitmapId)) return 0;
        if (!GetInt("Line.PenWidth", geometry.line.penWidth)) return 0;
        // Widths of 0 and 1 stay as they are; 3 becomes 6.
        if (largeScreen && geometry.line.penWidth > 1) geometry.line.penWidth *= 2;
        if (!GetColour("Line.OutlineColor", geometry.line.outlineColour)) return 0;
        // Runs after the getters, so colours left at their defaults are adjusted as well. The
        // label colours are not changed.
        if (traffic) {
            geometry.pointTransparencyColour = AdjustForTraffic(geometry.pointTransparencyColour);
            geometry.line.colour = AdjustForTraffic(geometry.line.colour);
            geometry.line.outlineColour = AdjustForTraffic(geometry.line.outlineColour);
        }
        int32_t pattern = 0;
        if (!GetInt("Line.Pattern", pattern)) return 0;
        // Called even when the key is absent, then with pattern 0.
        geometry.line.SetPattern(pattern);
        if (!GetColour("Region.Color", geometry.regionColour)) return 0;
        if (!GetInt("Region.BitmapID", geometry.regionBitmapId)) return 0;
        if (!GetColour("Region.BorderStyle.Color", geometry.border.colour)) return 0;
        if (!GetInt("Region.BorderStyle.BitmapID", geometry.border.bitmapId)) return 0;
        if (!GetInt("Region.BorderStyle.PenWidth", geometry.border.penWidth)) return 0;
        if (traffic) {
            geometry.regionColour = AdjustForTraffic(geometry.regionColour);
            geometry.border.colour = AdjustForTraffic(geometry.border.colour);
        }

        if (!GetInt("Label.LabelField", label.labelField)) return 0;
        if (!GetFace("Label.Font", label.fontFace)) return 0;
        if (!GetInt("Label.FontSize", label.fontSize)) return 0;
        // The size comes from this record or from a fresh LabelStyle, never from carried, so the
        // enlargement can't build up from style to style.
        if (largeScreen) label.fontSize = ScaleFontSize(label.fontSize);
        if (!GetScaled("Label.Spacing", label.spacing)) return 0;
        if (!GetColour("Label.FontColor", label.fontColour)) return 0;
        if (!GetBool("Label.Aliased", label.aliased)) return 0;
        if (!GetBool("Label.Bolded", label.bold)) return 0;
        if (!GetBool("Label.Italic", label.italic)) return 0;
        if (!GetBool("Label.Rotated", label.rotated)) return 0;
        std::string word;
        if (!GetText("Label.Effect", word, absent)) return 0;
        if (!absent) label.effect = LabelStyle::EffectFromText(word);
        // An absent key leaves the former text in word, so absent must be checked before parsing;
        // otherwise the effect's word would be read as an anchor.
        if (!GetText("Label.HorizontalAnchor", word, absent)) return 0;
        if (!absent) label.horizontalAnchor = LabelStyle::HorizontalAnchorFromText(word);
        if (!GetText("Label.VerticalAnchor", word, absent)) return 0;
        if (!absent) label.verticalAnchor = LabelStyle::VerticalAnchorFromText(word);
        if (!GetInt("Label.HorizontalOffset", label.horizontalOffset)) return 0;
        if (!GetInt("Label.VerticalOffset", label.verticalOffset)) return 0;
        if (!GetColour("Label.Effect.HaloColor", label.haloColour)) return 0;
        if (!GetColour("Label.Effect.RectangleColor", label.rectangleColour)) return 0;

        // Copied only once the whole label is read, so that the next style inherits this one's
        // final colours and offset, including those it inherited itself.
        carried = label;
        destination.AddStyle(id, geometry, label);
    }
    return 1;
}
