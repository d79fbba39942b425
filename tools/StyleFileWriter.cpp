/*
 * Turns style structures in memory into "key=value" lines ended by CR LF. Both writers collect
 * their lines in a local KeyWriter and hand back its text at the end, so calls share no state.
 * Numeric codes become words or small numbers on the way out, and colours have their red and blue
 * bytes swapped. The lines carry no section marks: a count comes ahead of the entries, and each
 * entry repeats the same keys in the same order, so the order of the calls is the file format.
 */
#include "tools/StyleFileWriter.h"

#include <cstdio>
#include <stdexcept>

#include "base/NumberText.h"

namespace {

class KeyWriter {
public:
    void Text(const char* key, const std::string& value) {
        out_ += key;
        out_ += '=';
        out_ += value;
        out_ += "\r\n";
    }
    void Int(const char* key, int32_t value) { Text(key, IntToString(value)); }
    void Colour(const char* key, int32_t value) { Text(key, ColourText(value)); }
    // Refuses a face of 64 bytes or more instead of cutting it; 63 bytes is the longest that
    // passes. The exception leaves the whole writer, so no partial text is returned.
    void Face(const char* key, const char* face) {
        const std::string text(face);
        if (text.size() >= 64) throw std::invalid_argument("face of 64 bytes or more");
        Text(key, text);
    }
    // Moves the text out, so this is the last call on a writer.
    std::string Take() { return std::move(out_); }

private:
    std::string out_;
};

// Numbers the patterns 1 to 5 in the order of the array, 0 meaning no flag is set. Where several
// are set the earliest wins: squares and dashes together give 2. Reordering the array changes the
// numbers written.
int32_t PatternOf(const LineStyle& line) {
    const uint8_t flags[] = {line.dots, line.squares, line.dashes, line.arrowheads, line.stripes};
    for (int i = 0; i < 5; ++i) {
        if (flags[i] != 0) return i + 1;
    }
    return 0;
}

// The value in memory counts 64ths, so 96 is written as "1.500000". Six decimals hold any multiple
// of 1/64 exactly, since 1/64 is 0.015625.
std::string Spacing(int32_t spacing) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.6f", spacing / 64.0);
    return buffer;
}

// A code other than 1 or 2 is written as "None" and not refused; the anchor words below likewise
// fall back to the middle choice.
const char* EffectWord(int32_t effect) {
    return effect == 1 ? "Halo" : effect == 2 ? "Rectangle" : "None";
}

const char* HorizontalWord(int32_t anchor) {
    return anchor == 0 ? "Left" : anchor == 2 ? "Right" : "Centre";
}

const char* VerticalWord(int32_t anchor) {
    return anchor == 0 ? "Top" : anchor == 2 ? "Bottom" : "Middle";
}

const char* KindWord(int32_t kind) {
    switch (kind) {
        case PartStyle::kBitmap:
            return "Bitmap";
        case PartStyle::kRectangle:
            return "Rectangle";
        case PartStyle::kDiamond:
            return "Diamond";
        default:
            return "None";
    }
}

}  // namespace

// Swaps the lowest and third bytes and leaves green and the top byte in place: 0x00112233 becomes
// "#332211", and 0x80112233 becomes "#80332211".
std::string ColourText(int32_t colour) {
    const uint32_t bits = static_cast<uint32_t>(colour);
    const uint32_t number =
        (bits & 0xFF) << 16 | (bits & 0xFF00) | ((bits >> 16) & 0xFF) | (bits & 0xFF000000u);
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, (number >> 24) != 0 ? "#%08X" : "#%06X", number);
    return buffer;
}

std::string WriteStyleSetText(const StyleTable& header, const std::vector<MapStyle>& styles) {
    KeyWriter w;
    w.Text("StyleName", header.name);
    // The count is taken from the vector itself, so it agrees with the number of blocks the loop
    // writes.
    w.Int("StylesCount", static_cast<int32_t>(styles.size()));
    w.Colour("StylesBackColor", header.backColour);
    w.Colour("TrafficMaxColor", header.heavyTrafficColour);
    w.Colour("TrafficUppermediumColor", header.upperMediumTrafficColour);
    w.Colour("TrafficMediumColor", header.mediumTrafficColour);
    for (const MapStyle& style : styles) {
        const GeometryStyle& g = style.geometry;
        const LabelStyle& l = style.label;
        w.Int("Point.BitmapID", g.pointBitmapId);
        w.Colour("Point.TransparencyColor", g.pointTransparencyColour);
        w.Colour("Line.Color", g.line.colour);
        w.Int("Line.BitmapID", g.line.bitmapId);
        w.Int("Line.PenWidth", g.line.penWidth);
        w.Colour("Line.OutlineColor", g.line.outlineColour);
        w.Int("Line.Pattern", PatternOf(g.line));
        w.Colour("Region.Color", g.regionColour);
        w.Int("Region.BitmapID", g.regionBitmapId);
        w.Colour("Region.BorderStyle.Color", g.border.colour);
        w.Int("Region.BorderStyle.BitmapID", g.border.bitmapId);
        w.Int("Region.BorderStyle.PenWidth", g.border.penWidth);
        w.Int("Label.LabelField", l.labelField);
        w.Face("Label.Font", l.fontFace);
        w.Int("Label.FontSize", l.fontSize);
        w.Text("Label.Spacing", Spacing(l.spacing));
        w.Colour("Label.FontColor", l.fontColour);
        w.Int("Label.Aliased", l.aliased ? 1 : 0);
        w.Int("Label.Bolded", l.bold ? 1 : 0);
        w.Int("Label.Italic", l.italic ? 1 : 0);
        w.Int("Label.Rotated", l.rotated ? 1 : 0);
        w.Text("Label.Effect", EffectWord(l.effect));
        w.Text("Label.HorizontalAnchor", HorizontalWord(l.horizontalAnchor));
        w.Text("Label.VerticalAnchor", VerticalWord(l.verticalAnchor));
        w.Int("Label.HorizontalOffset", l.horizontalOffset);
        w.Int("Label.VerticalOffset", l.verticalOffset);
        w.Colour("Label.Effect.HaloColor", l.haloColour);
        w.Colour("Label.Effect.RectangleColor", l.rectangleColour);
    }
    return w.Take();
}

// Ids are written as given, without sorting or a check for duplicates; unlike the style sets, each
// block names its id.
std::string WritePanelStyleText(const std::vector<std::pair<int32_t, PartStyle>>& panels) {
    KeyWriter w;
    w.Int("StylesCount", static_cast<int32_t>(panels.size()));
    for (const auto& [id, p] : panels) {
        w.Int("ID", id);
        w.Face("Font", p.font);
        w.Int("FontSize", p.fontSize);
        w.Colour("FontColor", p.fontColour);
        w.Int("Bolded", p.bold != 0 ? 1 : 0);
        w.Colour("RectangleColorIn", p.boxColour);
        w.Colour("RectangleColorBorder", p.boxBorderColour);
        w.Text("DrawingTnType", KindWord(p.kind));
        w.Int("BitmapID", p.iconId);
        // iconMargins is held in the order left, right, top, bottom, not clockwise.
        w.Int("BitmapMarginRectLeft", p.iconMargins[0]);
        w.Int("BitmapMarginRectRight", p.iconMargins[1]);
        w.Int("BitmapMarginRectTop", p.iconMargins[2]);
        w.Int("BitmapMarginRectBottom", p.iconMargins[3]);
        w.Int("CutFirstCharsCnt", p.cutFirstChars);
    }
    return w.Take();
}
