#include "tools/PoiIconWriter.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <string>
#include <utility>

#include "base/NumberText.h"
#include "base/Path.h"
#include "tools/DeviceFile.h"
#include "tools/ImageFixtureWriters.h"
#include "tools/OsmPoiClasses.h"
#include "tools/PixelFont.h"
#include "tools/SkinKitShapes.h"

namespace {

constexpr uint32_t kRim = 0xFFFFFFFFu;
constexpr uint32_t kLetter = 0xFFFFFFFFu;
constexpr uint32_t kGrey = 0xFF808080u;

// Food, shops, transport, lodging, culture, health, money, leisure,
// public services, other (0xAABBGGRR).
constexpr uint32_t kCategoryColours[10] = {
    0xFF1E69D2u, 0xFF9C27B0u, 0xFFC06010u, 0xFF2F6F8Bu, 0xFF507F00u,
    0xFF2020D0u, 0xFF00A000u, 0xFF80A020u, 0xFF905040u, 0xFF606060u,
};

}  // namespace

uint32_t PoiIconColour(int32_t category) {
    return category >= 1 && category <= 10 ? kCategoryColours[category - 1] : kGrey;
}

namespace {

// Writes text in the pixel font at an even scale, its left edge at x (the
// middle when x is negative) and its top at y, both rounded down to even
// pixels so that each glyph pixel stays whole when the picture is halved.
void DrawEvenText(std::vector<uint32_t>& pixels, int32_t n, int32_t x, int32_t y,
                  const std::string& text, int32_t scale, uint32_t colour) {
    if (x < 0) x = (n - PixelTextWidth(text, scale)) / 2;
    DrawPixelText(pixels, n, n, x & ~1, y & ~1, text, scale, colour);
}

// A disc of side n in the fill colour with a white rim an eighth of its
// side wide and the mark, when one is given, in the middle: one letter
// twenty pixels high at 32, or a wide one (M, W) as high and narrow, or two
// letters side by side half as high, or the three dots of kPoiOtherMark.
std::vector<uint32_t> DrawDisc(int32_t n, uint32_t fill, std::string_view mark) {
    std::vector<uint32_t> pixels(static_cast<size_t>(n * n), 0);
    const int32_t inner = n - n / 4;
    // Distances measured from the middle between the centre pixels, doubled
    // to stay in integers.
    for (int32_t y = 0; y < n; ++y) {
        for (int32_t x = 0; x < n; ++x) {
            const int32_t dx = 2 * x + 1 - n, dy = 2 * y + 1 - n;
            const int32_t d2 = dx * dx + dy * dy;
            if (d2 <= inner * inner) {
                pixels[static_cast<size_t>(y * n + x)] = fill;
            } else if (d2 <= n * n) {
                pixels[static_cast<size_t>(y * n + x)] = kRim;
            }
        }
    }
    // Glyph pixels of whole even sizes: twenty pixels high at 32, ten on
    // the small screen.
    const int32_t scale = std::max(2, n / 16 * 2);
    const int32_t y = (n - PixelTextHeight(scale)) / 2;
    if (mark == kPoiOtherMark) {
        // Three dots across the middle: whole even squares an eighth of the
        // side, as far apart.
        const int32_t dot = std::max(2, n / 8) & ~1, top = (n / 2 - dot / 2) & ~1;
        for (int32_t i = -1; i <= 1; ++i) {
            const int32_t left = (n / 2 - dot / 2 + i * 2 * dot) & ~1;
            for (int32_t py = top; py < top + dot; ++py) {
                for (int32_t px = left; px < left + dot; ++px)
                    pixels[static_cast<size_t>(py * n + px)] = kLetter;
            }
        }
    } else if (mark.size() == 1 && PixelTextWidth(mark, scale) <= n / 2) {
        DrawEvenText(pixels, n, -1, y, std::string(mark), scale, kLetter);
    } else if (mark.size() == 1) {
        // A wide letter (M, W) as high, in narrow glyph pixels.
        const int32_t narrow = scale / 2 + (scale / 2) % 2;
        const int32_t x = (n - PixelTextWidth(mark, narrow)) / 2;
        DrawPixelText(pixels, n, n, (x + 1) & ~1, y & ~1, mark, narrow, scale, kLetter);
    } else if (!mark.empty()) {
        // Two letters in the narrow face half as large, so that the widest
        // marks ("MU", "MO") keep a pixel of the disc's colour all round
        // them inside the rim at the small screen's 16 pixels.
        const int32_t small = scale / 2 + (scale / 2) % 2;
        const int32_t x = (n - PixelTextWidth(mark, small, true)) / 2;
        const int32_t top = (n - PixelTextHeight(small)) / 2;
        DrawPixelText(pixels, n, n, x & ~1, top & ~1, mark, small, small, kLetter, true);
    }
    return pixels;
}

}  // namespace

std::string PoiIconMark(const OsmPoiClass& kind) {
    // The kinds whose initial another kind of their category has, by tag
    // value (which is unique within a category).
    static const std::map<std::string_view, const char*> kMarks = {
        {"food_court", "FC"},       {"clothes", "CL"},          {"hostel", "HS"},
        {"apartment", "A"},         {"motel", "MO"},            {"museum", "MU"},
        {"artwork", "AR"},          {"car_rental", "CR"},       {"bicycle_rental", "BR"},
        {"ferry_terminal", "FT"},   {"charging_station", "EV"}, {"parking_entrance", "PE"},
        {"motorcycle_parking", "MP"}, {"bicycle_parking", "BP"}, {"dentist", "DE"},
        {"bureau_de_change", "BC"}, {"pitch", "PI"},            {"playground", "PG"},
        {"marina", "MA"},           {"post_office", "PO"},      {"courthouse", "CT"},
        {"place_of_worship", "W"},  {"theatre", "TH"},          {"cinema", "CI"},
        {"casino", "CA"},
    };
    if (const auto it = kMarks.find(kind.value); it != kMarks.end()) return it->second;
    return kind.name != nullptr && kind.name[0] != 0 ? std::string(1, kind.name[0]) : "";
}

std::vector<uint32_t> DrawPoiIcon(int32_t category, std::string_view mark) {
    return DrawDisc(kPoiIconSize, PoiIconColour(category), mark);
}

std::vector<uint32_t> DrawPlaceIcon(int32_t icon) {
    constexpr int32_t n = kPoiIconSize;
    constexpr uint32_t kAmber = 0xFF40B0F0u, kBlue = 0xFFC07030u, kGreen = 0xFF3C9C3Cu,
                       kRose = 0xFF6048D8u;
    const double u = n / 16.0;  // a pixel of the 16-pixel drawing
    if (icon == kFavouriteIcon) {
        std::vector<uint32_t> pixels = DrawDisc(n, kAmber, "");
        FillPolygon(pixels, n, n, StarCorners(8 * u, 8.5 * u, 5 * u, 2 * u), kLetter);
        return pixels;
    }
    if (icon == kAddressIcon) {
        std::vector<uint32_t> pixels = DrawDisc(n, kBlue, "");
        FillPolygon(pixels, n, n, {{3.5 * u, 8 * u}, {8 * u, 3.5 * u}, {12.5 * u, 8 * u}}, kLetter);
        FillPolygon(pixels, n, n,
                    {{5 * u, 8 * u}, {11 * u, 8 * u}, {11 * u, 12 * u}, {5 * u, 12 * u}}, kLetter);
        FillPolygon(pixels, n, n,
                    {{7 * u, 9.5 * u}, {9 * u, 9.5 * u}, {9 * u, 12 * u}, {7 * u, 12 * u}}, kBlue);
        return pixels;
    }
    if (icon == kFlagIcon) {
        std::vector<uint32_t> pixels = DrawDisc(n, kGreen, "");
        FillPolygon(pixels, n, n,
                    {{4.5 * u, 3 * u}, {6 * u, 3 * u}, {6 * u, 13 * u}, {4.5 * u, 13 * u}}, kLetter);
        FillPolygon(pixels, n, n,
                    {{6 * u, 3.5 * u}, {12.5 * u, 3.5 * u}, {9.5 * u, 6.25 * u},
                     {12.5 * u, 9 * u}, {6 * u, 9 * u}},
                    kLetter);
        return pixels;
    }
    if (icon == kHeartIcon) {
        std::vector<uint32_t> pixels = DrawDisc(n, kRose, "");
        // The usual heart curve, its dip a little above the middle.
        ShapeCorners heart;
        for (int32_t k = 0; k < 48; ++k) {
            const double t = k * 2 * std::numbers::pi / 48, s = std::sin(t);
            const double rise = 13 * std::cos(t) - 5 * std::cos(2 * t) - 2 * std::cos(3 * t) -
                                std::cos(4 * t);
            heart.push_back({8 * u + 0.28 * u * 16 * s * s * s, 7.5 * u - 0.28 * u * rise});
        }
        FillPolygon(pixels, n, n, heart, kLetter);
        return pixels;
    }
    return DrawDisc(n, kGrey, "");
}

uint32_t RouteMarkerColour(int32_t symbol) {
    switch (symbol) {
        case kRouteStartSymbol:
            return 0xFF30A030u;
        case kRouteViaSymbol:
            return 0xFFC07020u;
        case kRouteEndSymbol:
            return 0xFF3030C8u;
        case kShownPlaceSymbol:
            return 0xFF282828u;
        default:
            return kGrey;
    }
}

std::vector<uint32_t> DrawTrafficSymbol() {
    constexpr int32_t n = kTrafficSymbolSize;
    constexpr uint32_t kRed = 0xFF2828C8u, kWhite = 0xFFFFFFFFu, kInk = 0xFF202020u;
    std::vector<uint32_t> pixels(n * n, 0);
    // The triangle stands on the bottom row with its apex in the top middle;
    // a pixel is in it when its centre is, and in the white face when it
    // lies a rim's width inside all three sides.
    const double apexX = n / 2.0, top = 0.5, bottom = n - 0.5, half = n / 2.0 - 0.5;
    for (int32_t y = 0; y < n; ++y) {
        for (int32_t x = 0; x < n; ++x) {
            const double px = x + 0.5, py = y + 0.5;
            const double height = bottom - top;
            // Distance inside each slanted side and above the base.
            const double slope = half / height;
            const double reach = (py - top) * slope;
            const double side = (reach - std::abs(px - apexX)) / std::sqrt(1 + slope * slope);
            const double base = bottom - py;
            const double inside = std::min(side, base);
            if (inside < 0) continue;
            pixels[static_cast<size_t>(y * n + x)] = inside < n / 7.2 ? kRed : kWhite;
        }
    }
    const int32_t scale = 2 * (n / 36);
    DrawEvenText(pixels, n, -1, n - PixelTextHeight(scale) - n / 6, "!", scale, kInk);
    return pixels;
}

bool WriteMapSymbols(const std::string& deviceFolder) {
    if (!MakeDeviceFolders(deviceFolder)) return false;
    const std::pair<int32_t, char> markers[] = {
        {kRouteStartSymbol, 'S'}, {kRouteViaSymbol, 'V'}, {kRouteEndSymbol, 'E'}};
    for (const auto& [symbol, letter] : markers) {
        if (!WriteDeviceFile(JoinPath(deviceFolder, "route_" + IntToString(symbol) + ".png"),
                             EncodeCompactPng(DrawDisc(kRouteMarkerSize, RouteMarkerColour(symbol),
                                                       std::string(1, letter)),
                                              kRouteMarkerSize, kRouteMarkerSize))) {
            return false;
        }
    }
    std::vector<uint32_t> place =
        DrawDisc(kRouteMarkerSize, RouteMarkerColour(kShownPlaceSymbol), "");
    constexpr int32_t n = kRouteMarkerSize, dot = n / 7;
    for (int32_t y = 0; y < n; ++y) {
        for (int32_t x = 0; x < n; ++x) {
            const int32_t dx = 2 * x + 1 - n, dy = 2 * y + 1 - n;
            if (dx * dx + dy * dy <= 4 * dot * dot) place[static_cast<size_t>(y * n + x)] = 0xFFFFFFFFu;
        }
    }
    for (const int32_t symbol : {kShownPlaceSymbol, kShownPoiSymbol}) {
        if (!WriteDeviceFile(JoinPath(deviceFolder, "place_" + IntToString(symbol) + ".png"),
                             EncodeCompactPng(place, kRouteMarkerSize, kRouteMarkerSize))) {
            return false;
        }
    }
    const std::vector<uint32_t> warning = DrawTrafficSymbol();
    const auto writeWarning = [&](int32_t symbol) {
        return WriteDeviceFile(JoinPath(deviceFolder, "traffic_" + IntToString(symbol) + ".png"),
                               EncodeCompactPng(warning, kTrafficSymbolSize, kTrafficSymbolSize));
    };
    for (int32_t n = 0; n < kTrafficSymbolCount; ++n) {
        if (!writeWarning(kTrafficSymbolBase + n)) return false;
    }
    for (const auto& [first, last] : kTrafficTypeSymbols) {
        for (int32_t symbol = first; symbol <= last; ++symbol) {
            if (!writeWarning(symbol)) return false;
        }
    }
    return true;
}

bool WritePoiIcons(const std::string& deviceFolder) {
    if (!MakeDeviceFolders(deviceFolder)) return false;
    const auto write = [&](int32_t subcategory, int32_t category, const std::string& mark) {
        const std::string name = "poi_" + IntToString(PoiIconNumber(subcategory)) + ".png";
        return WriteDeviceFile(
            JoinPath(deviceFolder, name),
            EncodeCompactPng(DrawPoiIcon(category, mark), kPoiIconSize, kPoiIconSize));
    };
    for (const OsmPoiClass& c : OsmPoiClasses()) {
        if (!write(c.subcategory, c.category, PoiIconMark(c))) return false;
    }
    // The catch-all kind of each category: the disc with the dots of
    // "others".
    for (int32_t category = 1; category <= 10; ++category) {
        if (!write(100 * category, category, std::string(kPoiOtherMark))) return false;
    }
    for (const int32_t icon : {kFavouriteIcon, kFlagIcon, kHeartIcon, kAddressIcon}) {
        if (!WriteDeviceFile(JoinPath(deviceFolder, "poi_" + IntToString(icon) + ".png"),
                             EncodeCompactPng(DrawPlaceIcon(icon), kPoiIconSize, kPoiIconSize))) {
            return false;
        }
    }
    return true;
}
