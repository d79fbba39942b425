/*
 * Loads a geoset into memory as text and parses it line by line into layers for the caller's
 * table. ReadGeosetFile reads the leading keys, then has GeosetParser build one LayerInfo per
 * record until the text ends, adding those that are complete and wanted. The parser keeps no state
 * but the stream position, so the order of reads is the file format itself: a required key must be
 * on the next key line, and an optional one is tried and rolled back.
 */
#include "mapdata/GeosetFile.h"

#include <memory>
#include <string_view>
#include <vector>

#include "base/FileStream.h"
#include "base/NumberText.h"
#include "base/StringStream.h"
#include "mapdata/EncipheredText.h"
#include "mapdata/LayerInfo.h"
#include "mapdata/LayerTable.h"

namespace {

constexpr int32_t kLineBuffer = 256;
// Stands as the table's maxZoom when the file gives no readable "ZoomMax".
constexpr int32_t kDefaultZoomMax = 200000;

class GeosetParser {
public:
    explicit GeosetParser(StringStream& text) : text_(text) {}

    // The next key line as key and value; false at the end of the text or
    // for a line without "=" (consumed either way).
    bool NextKeyLine(std::string& key, std::string& value) {
        char buffer[kLineBuffer];
        for (;;) {
            if (text_.IsAtEnd() || text_.ReadLine(buffer, kLineBuffer, false) != 1) return false;
            if (buffer[0] == '\0' || buffer[0] == '/' || buffer[0] == ';') continue;
            std::string_view line(buffer);
            // Drops a trailing comment before looking for "=", so "LayerCount=3;note" yields the
            // value "3". Neither side is trimmed, and a space before "=" becomes part of the key.
            line = line.substr(0, line.find(';'));
            const size_t equals = line.find('=');
            if (equals == std::string_view::npos) return false;
            key.assign(line.substr(0, equals));
            value.assign(line.substr(equals + 1));
            return true;
        }
    }

    // The line is consumed and value overwritten even when the key differs; callers that may go on
    // after a mismatch wrap this in Optional.
    bool Text(std::string_view key, std::string& value) {
        std::string lineKey;
        return NextKeyLine(lineKey, value) && lineKey == key;
    }

    bool Int(std::string_view key, int32_t& out) {
        std::string value;
        if (!Text(key, value)) return false;
        bool ok = false;
        const int32_t number = ParseInt(value, &ok);
        if (!ok) return false;
        // Written after a successful parse only, so a failed read leaves the caller's default in
        // place.
        out = number;
        return true;
    }

    bool Bool(std::string_view key, bool& out) {
        int32_t number = 0;
        if (!Int(key, number)) return false;
        out = number != 0;
        return true;
    }

    // An optional key: on failure the line is left for the next read.
    template <typename Read>
    bool Optional(Read read) {
        // Taken before any skipped blank or comment lines, so a rollback returns to those as well.
        // Only the position is restored, not what the read stored in its outputs.
        const int32_t position = text_.Tell();
        if (read()) return true;
        text_.Seek(position, 0);
        return false;
    }

    // One layer record into `layer`; false when it is incomplete.
    bool Record(LayerInfo& layer) {
        if (!Text("LayerName", layer.name)) return false;
        if (!Text("LayerFileName", layer.fileName)) return false;
        if (!Bool("Visible", layer.visible)) return false;
        Optional([&] { return Bool("FMVisible", layer.fmVisible); });
        std::string generalization;
        if (Optional([&] { return Text("Generalization", generalization); })) {
            const std::vector<std::string> parts = SplitString(generalization, ",");
            // Other than two parts leaves the layer ungeneralised, but the record is still
            // accepted.
            layer.generalized = parts.size() == 2;
            if (layer.generalized) {
                // Keeps the low byte as a signed value, so 255 is stored as -1.
                layer.generalizationA = static_cast<int8_t>(ParseInt(parts[0]) & 0xFF);
                layer.generalizationB = static_cast<int8_t>(ParseInt(parts[1]) & 0xFF);
            }
        }
        if (!Bool("Labels", layer.labels)) return false;
        std::string key;
        std::string value;
        if (!NextKeyLine(key, value)) return false;
        // "LabelLayer" may stand before "Info". In that case the number of "Info" must parse;
        // otherwise the presence of the key is enough.
        if (key == "LabelLayer") {
            int32_t info = 0;
            if (!Int("Info", info)) return false;
        } else if (key != "Info") {
            return false;
        }
        // The line has to be there to keep the order, but its value is not used.
        if (!Text("ObjectOrder", value)) return false;
        int32_t mappingCount = 0;
        int32_t zoomCount = 0;
        if (!Int("StyleMappings", mappingCount)) return false;
        if (!Int("ZoomDefinitions", zoomCount)) return false;

        // The zoom definitions come before the style mappings, although their count is given
        // second. A count of zero or less reads none and still hands over an empty map.
        auto objectZooms = std::make_unique<ZoomRangeMap>();
        auto labelZooms = std::make_unique<ZoomRangeMap>();
        for (int32_t i = 0; i < zoomCount; ++i) {
            int32_t visCat = 0;
            ZoomRange objects;
            ZoomRange labels;
            if (!Int("VisCat", visCat) || !Int("MinObjectZoom", objects.min) ||
                !Int("MaxObjectZoom", objects.max) || !Int("MinLabelZoom", labels.min) ||
                !Int("MaxLabelZoom", labels.max)) {
                return false;
            }
            objectZooms->emplace(visCat, objects);
            labelZooms->emplace(visCat, labels);
        }
        layer.SetObjectZoomRanges(std::move(objectZooms));
        layer.SetLabelZoomRanges(std::move(labelZooms));

        auto mappings = std::make_unique<StyleMappingTable>();
        for (int32_t i = 0; i < mappingCount; ++i) {
            if (!NextKeyLine(key, value) || !AddMapping(*mappings, key, value)) return false;
        }
        layer.SetStyleMappings(std::move(mappings));
        return true;
    }

private:
    // "type=visCat,styleId[,flagA[,flagB[,flagC[,mask]]]]"; numbers that do
    // not parse count as what the parser gives for them.
    static bool AddMapping(StyleMappingTable& table, const std::string& key,
                           const std::string& value) {
        const size_t comma = value.find(',');
        if (comma == std::string::npos) return false;
        const int32_t kind = ParseInt(key);
        const int32_t visCat = ParseInt(std::string_view(value).substr(0, comma));
        std::vector<std::string> fields =
            SplitString(std::string_view(value).substr(comma + 1), ",");
        const int32_t styleId = fields.empty() ? 0 : ParseInt(fields[0]);
        // Values for fields left out: the third flag defaults to true, and the mask has all its
        // bits set.
        bool flags[3] = {false, false, true};
        int32_t mask = -1;
        // Each further field counts only when something follows its comma.
        if (fields.size() > 1 && !(fields.size() == 2 && fields[1].empty())) {
            // Fields 1 to 3 fill the flags; field 4 is the mask and is read as hexadecimal.
            for (size_t i = 1; i < fields.size() && i <= 3; ++i)
                flags[i - 1] = ParseInt(fields[i]) != 0;
            if (fields.size() > 4) mask = static_cast<int32_t>(ParseHex(fields[4]));
        }
        table.AddRule(kind, visCat, styleId, flags[0], flags[1], flags[2], mask);
        return true;
    }

    StringStream& text_;
};

}  // namespace

int ReadGeosetFile(const std::string& path, const std::set<std::string>& filter,
                   LayerTable& geoset) {
    FileStream file(path, false);
    if (!file.IsOpen()) return 0;
    StringStream text(true);
    const int read = ReadTextStream(file, text);
    file.Close();
    if (read != 1) return 0;
    // Parsing must start at the beginning, wherever loading left the position.
    text.Seek(0, 0);

    GeosetParser parser(text);
    int32_t ignored = 0;
    // Steps over the key when it is present; its number is not kept.
    parser.Optional([&] { return parser.Int("AreaCode", ignored); });
    geoset.maxZoom = kDefaultZoomMax;
    parser.Optional([&] { return parser.Int("ZoomMax", geoset.maxZoom); });
    int32_t layerCount = 0;
    if (!parser.Int("LayerCount", layerCount)) return 0;

    int32_t appended = 0;
    // Runs to the end of the text rather than for layerCount records, so the count serves only the
    // final check. Trailing blank lines cost one failed record and add nothing.
    while (!text.IsAtEnd()) {
        const int32_t start = text.Tell();
        auto layer = std::make_unique<LayerInfo>(5);
        const bool complete = parser.Record(*layer);
        if (complete && (filter.empty() || filter.count(layer->name) != 0)) {
            geoset.Add(std::move(layer));
            ++appended;
        }
        // Every record reads at least one line, so this only guards against
        // a stream that stops moving.
        if (text.Tell() == start) break;
    }
    // With a filter of three names of which the file holds two, two layers are added but the
    // result is 0.
    const int32_t expected = filter.empty() ? layerCount : static_cast<int32_t>(filter.size());
    return appended == expected ? 1 : 0;
}
