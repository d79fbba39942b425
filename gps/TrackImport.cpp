#include "gps/TrackImport.h"

#include <expat.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "base/File.h"

namespace {

constexpr int kPieceBytes = 100;

struct ImportState {
    TrackFormat format = TrackFormat::Gpx;
    std::vector<int32_t>* points = nullptr;
    bool accepting = true;
    bool collecting = false;
    std::string coordinates;
};

// Decimal degrees as millionths, truncated toward zero; false for text that
// is not a whole number or lies beyond 32 bits.
bool ParseMillionths(std::string_view text, int32_t& out) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return false;
    const double scaled = std::trunc(value * 1000000.0);
    if (!(scaled >= -2147483648.0 && scaled <= 2147483647.0)) return false;
    out = int32_t(scaled);
    return true;
}

void OnStart(void* data, const XML_Char* name, const XML_Char** attributes) {
    ImportState& s = *static_cast<ImportState*>(data);
    if (std::strcmp(name, "coordinates") == 0) {
        // Texts of separate elements never run into each other.
        if (!s.coordinates.empty()) s.coordinates += ' ';
        s.collecting = true;
    } else if (std::strcmp(name, "trkpt") == 0 && s.accepting && s.format == TrackFormat::Gpx) {
        const char* lat = nullptr;
        const char* lon = nullptr;
        for (int i = 0; attributes[i] && attributes[i + 1]; i += 2) {
            if (std::strcmp(attributes[i], "lat") == 0) lat = attributes[i + 1];
            if (std::strcmp(attributes[i], "lon") == 0) lon = attributes[i + 1];
        }
        int32_t y = 0;
        int32_t x = 0;
        if (lat && lon && ParseMillionths(lat, y) && ParseMillionths(lon, x)) {
            s.points->push_back(y);
            s.points->push_back(x);
        }
    }
}

void OnEnd(void* data, const XML_Char* name) {
    ImportState& s = *static_cast<ImportState*>(data);
    if (std::strcmp(name, "trkseg") == 0) s.accepting = false;
    if (std::strcmp(name, "coordinates") == 0) s.collecting = false;
}

void OnText(void* data, const XML_Char* text, int length) {
    ImportState& s = *static_cast<ImportState*>(data);
    if (s.collecting && s.format == TrackFormat::Kml) s.coordinates.append(text, size_t(length));
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Tuples are separated by white space, their numbers by commas; the
// altitude is optional.
void SplitCoordinates(std::string_view text, std::vector<int32_t>& points) {
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && IsSpace(text[i])) ++i;
        size_t end = i;
        while (end < text.size() && !IsSpace(text[end])) ++end;
        const std::string_view tuple = text.substr(i, end - i);
        i = end;
        if (tuple.empty()) continue;
        const size_t c1 = tuple.find(',');
        if (c1 == std::string_view::npos) continue;
        const size_t c2 = tuple.find(',', c1 + 1);
        const std::string_view lonText = tuple.substr(0, c1);
        const std::string_view latText = tuple.substr(
            c1 + 1, c2 == std::string_view::npos ? std::string_view::npos : c2 - c1 - 1);
        if (c2 != std::string_view::npos && tuple.find(',', c2 + 1) != std::string_view::npos)
            continue;
        int32_t x = 0;
        int32_t y = 0;
        if (ParseMillionths(lonText, x) && ParseMillionths(latText, y)) {
            points.push_back(x);
            points.push_back(y);
        }
    }
}

}  // namespace

int ImportTrackText(const std::string& text, TrackFormat format, std::vector<int32_t>& points) {
    XML_Parser parser = XML_ParserCreate(nullptr);
    if (!parser) return -1;
    ImportState state;
    state.format = format;
    state.points = &points;
    XML_SetUserData(parser, &state);
    XML_SetElementHandler(parser, OnStart, OnEnd);
    XML_SetCharacterDataHandler(parser, OnText);
    bool ok = true;
    size_t offset = 0;
    do {
        const size_t piece = std::min<size_t>(kPieceBytes, text.size() - offset);
        const bool last = text.size() - offset <= size_t(kPieceBytes);
        if (XML_Parse(parser, text.data() + offset, int(piece), last ? 1 : 0) != XML_STATUS_OK) {
            ok = false;
            break;
        }
        offset += piece;
    } while (offset < text.size());
    XML_ParserFree(parser);
    if (format == TrackFormat::Kml) SplitCoordinates(state.coordinates, points);
    return ok ? 0 : -1;
}

int ImportTrackFile(const std::string& path, TrackFormat format, std::vector<int32_t>& points) {
    File file;
    if (file.Open(path, File::kModeRead) != File::kOk) {
        std::fputs("Failed to open file\n", stdout);
        return -1;
    }
    std::string text(file.GetSize(), '\0');
    const int got = file.Read(text.data(), int(text.size()));
    file.Close();
    if (got != int(text.size())) return -1;
    return ImportTrackText(text, format, points);
}
