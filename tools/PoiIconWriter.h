// The demo device's POI icons: one small picture per subcategory the map
// compiler gives, drawn by code (a disc in the category's colour with a
// white rim and the subcategory's initial), written as PNG files named
// "poi_<id>.png" where id is subcategory x 1000 + 1, the number the map
// renderer asks for as a subcategory's own icon. Like every picture of the
// program's icon folders they are drawn for the large screens: the icon
// cache halves them on a small screen, so every size here is even and every
// letter lies on even pixels at an even scale, and halving keeps it sharp.
// Any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tools/OsmPoiClasses.h"

// Side of every icon in pixels (16 as a small screen shows it).
constexpr int32_t kPoiIconSize = 32;

// The letters on a subcategory's badge: its initial, or where two kinds of
// one category would share it, two letters telling them apart ("FC" for a
// food court beside "F" for fast food) or another letter of its name ("A"
// for a holiday apartment beside "H" for a hotel).
std::string PoiIconMark(const OsmPoiClass& kind);

// The mark of a category's catch-all kind (the POIs of no kind of their
// own): three white dots in a row.
constexpr std::string_view kPoiOtherMark = "...";

// The kPoiIconSize x kPoiIconSize pixels (0xAABBGGRR, rows top first) of a
// category's icon with the mark of one or two letters or kPoiOtherMark
// (none when empty);
// outside the disc the pixels are transparent. Categories outside 1 .. 10
// are drawn grey.
std::vector<uint32_t> DrawPoiIcon(int32_t category, std::string_view mark);
// The disc's colour of a category (alpha 255).
uint32_t PoiIconColour(int32_t category);

// The icons of the places a person keeps, which the rows of remembered
// places and the favourites on the map ask for by number: a favourite of
// icon kind 1 (192, a white star on amber), 2 (193, a white flag on green)
// or 3 (194, a white heart on rose) and an address (195, a white house on
// blue), on the same rimmed disc; other numbers give the grey disc alone.
constexpr int32_t kFavouriteIcon = 192, kFlagIcon = 193, kHeartIcon = 194, kAddressIcon = 195;
std::vector<uint32_t> DrawPlaceIcon(int32_t icon);

// Writes the icon of every subcategory of the compiler's catalogue and the
// place icons into the device folder (made when missing); false when a file
// cannot be written.
bool WritePoiIcons(const std::string& deviceFolder);

// The symbols the map view draws besides POIs: the route's start, via
// points and end (icons 188, 189 and 190: discs of kRouteMarkerSize in
// green, blue and red with a white rim and "S", "V" or "E"), and the traffic
// events (icon kTrafficSymbolBase + n for each event category n below
// kTrafficSymbolCount and for each code of kTrafficTypeSymbols: a red-rimmed
// warning triangle with "!"). Their sizes are the large screens' too (22 and
// 18 pixels on a small one).
constexpr int32_t kRouteMarkerSize = 44;
constexpr int32_t kRouteStartSymbol = 188, kRouteViaSymbol = 189, kRouteEndSymbol = 190;
// The place a dialog shows on the map (an address, a coordinate; a POI is
// kShownPoiSymbol, the same picture): a black disc of kRouteMarkerSize with
// a white rim and a white dot in its middle.
constexpr int32_t kShownPlaceSymbol = 191;
constexpr int32_t kShownPoiSymbol = 193;
constexpr int32_t kTrafficSymbolBase = 9999000;
constexpr int32_t kTrafficSymbolCount = 32;
constexpr int32_t kTrafficSymbolSize = 36;
// The event types past the categories, each drawn with its own code's
// symbol: first and last code of each kind (slow traffic, closures,
// accidents, lanes), the order in which the event editor lists them.
constexpr int32_t kTrafficTypeSymbols[][2] = {
    {9999051, 9999057}, {9999101, 9999105}, {9999151, 9999153}, {9999201, 9999211}};
// The disc colour of a route marker symbol (alpha 255); grey for others.
uint32_t RouteMarkerColour(int32_t symbol);
std::vector<uint32_t> DrawTrafficSymbol();
// Writes those symbols into the device folder (made when missing); false
// when a file cannot be written.
bool WriteMapSymbols(const std::string& deviceFolder);
