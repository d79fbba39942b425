#include "navigation/RouteFile.h"

#include <expat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/File.h"
#include "base/Path.h"
#include "base/ReplacingSave.h"

namespace {

const char* const kVehicles[] = {"vtCar", "vtPedestrian"};
const char* const kRoads[] = {"rtAllRoutes", "rtMainRoutes"};
const char* const kOptimisations[] = {"stTime", "stDistance", "stOptimal", "stOffroad"};
const char* const kPointTypes[] = {"start", "via1", "via2", "end"};
const char* const kSources[] = {"gps", "map", "poi", "address", "favourite"};

template <size_t N>
int IndexOf(const char* const (&list)[N], const char* text, int missing) {
    for (size_t i = 0; i < N; ++i) {
        if (std::strcmp(list[i], text) == 0) return static_cast<int>(i);
    }
    return missing;
}

template <size_t N>
const char* TextOf(const char* const (&list)[N], int index) {
    return index >= 0 && static_cast<size_t>(index) < N ? list[index] : "";
}

std::string Escaped(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '&') {
            out += "&amp;";
        } else if (c == '<') {
            out += "&lt;";
        } else if (c == '"') {
            out += "&quot;";
        } else {
            out += c;
        }
    }
    return out;
}

std::string Degrees(double millionths) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%f", millionths * 0.000001);
    return buffer;
}

// Millionths from the degrees written with six decimals, to the nearest
// millionth: truncating could lose one on the way back.
double Millionths(const char* text) { return std::round(std::atof(text) * 1000000.0); }

void OnStart(void* user, const XML_Char* name, const XML_Char** attributes) {
    auto& data = *static_cast<RouteFileData*>(user);
    if (std::strcmp(name, "ROUTE") == 0) {
        for (const XML_Char** a = attributes; a[0] != nullptr; a += 2) {
            if (std::strcmp(a[0], "name") == 0) data.name = a[1];
            if (std::strcmp(a[0], "type") == 0) data.vehicleType = IndexOf(kVehicles, a[1], 0);
            if (std::strcmp(a[0], "rtype") == 0) data.roadChoice = IndexOf(kRoads, a[1], 1);
            if (std::strcmp(a[0], "stype") == 0) {
                data.optimisation = IndexOf(kOptimisations, a[1], 0);
            }
        }
        return;
    }
    if (std::strcmp(name, "LOC") != 0) return;
    // Every attribute is taken, whatever its place; a point needs its label.
    RouteFilePoint point;
    bool labelled = false;
    for (const XML_Char** a = attributes; a[0] != nullptr; a += 2) {
        if (std::strcmp(a[0], "x") == 0) point.x = Millionths(a[1]);
        if (std::strcmp(a[0], "y") == 0) point.y = Millionths(a[1]);
        if (std::strcmp(a[0], "n") == 0) {
            point.type = IndexOf(kPointTypes, a[1], RouteFileData::kUnknown);
        }
        if (std::strcmp(a[0], "t") == 0) {
            point.source = IndexOf(kSources, a[1], RouteFileData::kUnknown);
        }
        if (std::strcmp(a[0], "l") == 0) {
            point.label = a[1];
            labelled = true;
        }
    }
    if (labelled) data.points.push_back(std::move(point));
}

void OnEnd(void*, const XML_Char*) {}

}  // namespace

std::string FormatRouteFile(const RouteFileData& data) {
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ZXD>\n";
    out += "  <ROUTE name=\"" + Escaped(data.name) + "\" type=\"" +
           TextOf(kVehicles, data.vehicleType) + "\" rtype=\"" + TextOf(kRoads, data.roadChoice) +
           "\" stype=\"" + TextOf(kOptimisations, data.optimisation) + "\">\n";
    for (const RouteFilePoint& p : data.points) {
        out += "    <LOC x=\"" + Degrees(p.x) + "\" y=\"" + Degrees(p.y) + "\" n=\"" +
               TextOf(kPointTypes, p.type) + "\" t=\"" + TextOf(kSources, p.source) + "\" l=\"" +
               Escaped(p.label) + "\"/>\n";
    }
    out += " </ROUTE>\n</ZXD>\n";
    return out;
}

int WriteRouteFile(const RouteFileData& data, const std::string& path) {
    // Flushed before it replaces the old file, so a crash leaves one whole.
    const std::string text = FormatRouteFile(data);
    return SaveFileReplacing(path, text.data(), text.size()) ? kRouteFileRead
                                                             : kRouteFileUnopenable;
}

RouteFileData ParseRouteFile(const std::string& text, int& status) {
    RouteFileData data;
    status = kRouteFileRead;
    XML_Parser parser = XML_ParserCreate(nullptr);
    if (parser == nullptr) {
        status = kRouteFileMalformed;
        return data;
    }
    XML_SetUserData(parser, &data);
    XML_SetElementHandler(parser, OnStart, OnEnd);
    // In pieces, as a file would arrive; the last one says so.
    constexpr size_t kPiece = 100;
    size_t at = 0;
    do {
        const size_t n = std::min(kPiece, text.size() - at);
        const bool last = text.size() - at <= kPiece;
        if (XML_Parse(parser, text.data() + at, static_cast<int>(n), last ? 1 : 0) == 0) {
            status = kRouteFileMalformed;
            break;
        }
        at += n;
    } while (at < text.size());
    XML_ParserFree(parser);
    return data;
}

RouteFileData ReadRouteFile(const std::string& path, int& status) {
    if (!IsFile(path)) {
        status = kRouteFileMissing;
        return {};
    }
    std::string text;
    if (!ReadWholeFile(path, text)) {
        status = kRouteFileUnopenable;
        return {};
    }
    return ParseRouteFile(text, status);
}
