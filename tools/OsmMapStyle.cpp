#include "tools/OsmMapStyle.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <memory>
#include <vector>

#include "base/NumberText.h"
#include "base/Path.h"
#include "mapdata/LayerInfo.h"
#include "mapdata/LayerTable.h"
#include "mapdata/StyleTable.h"
#include "tools/DeviceFile.h"
#include "tools/GeosetWriter.h"
#include "tools/OsmMapCompilerWideViews.h"
#include "tools/PoiIconWriter.h"
#include "tools/StyleFileWriter.h"

const char* const kOsmMapLayerNames[kLayerCount] = {
    "drogi_wszystkie", "poi", "miejscowosci_punkty", "landuse",   "water",
    "b3d",             "waterways", "railways",      "boundaries"};

const char* const kOsmWideLayerNames[kWideLayerCount] = {"water_wide", "waterways_wide",
                                                        "drogi_glowne"};

std::string OsmMapLayerFile(int layer) { return "b" + IntToString(layer + 1); }

namespace {

// Drawing order, bottom first: areas under lines under points, but the
// buildings over the roads, whose footways and passages through courtyards
// would otherwise cover the old town's blocks. The geoset lists its layers
// the other way round, for the renderer draws the last layer first and
// leaves the first on top.
const OsmMapLayer kDrawOrder[kLayerCount] = {kLanduse, kWater,     kWaterways, kRailways, kBoundaries,
                                             kRoads,   kBuildings, kPlaces,    kPois};

constexpr int32_t kAlways = 1000000;  // a view scale beyond any the map is shown at
constexpr int32_t kNever = 0;         // as the last scale of a name: never named

// View scales (metres of the scale bar) that end the bands in which roads
// change their width: the street, the quarter, the district and beyond.
constexpr int32_t kBandEnds[] = {120, 250, 700, kAlways};
constexpr int kBands = static_cast<int>(std::size(kBandEnds));

enum class Shape { kLine, kArea, kPoint };

// How one kind of a layer looks: its colour, its line widths per band (0:
// not drawn in that band), the last view scale it is drawn at, and the view
// scales of its names.
struct KindLook {
    int32_t kind;
    Shape shape;
    int32_t colour;  // 0x00BBGGRR; for points: none
    int32_t widths[kBands];
    int32_t drawnTo;
    int32_t namedFrom;
    int32_t namedTo;  // kNever: never named
};

// Roads by importance: motorways and primaries from the overview on, the
// residential streets from the district, service roads and footways at the
// street only; wide enough at the street for their names and one-way
// arrows. Street names end where the names of places begin; the many
// residential and minor streets are named closer in than the main ones, so
// that in a district view the main streets' names leave the renderer room
// (it weighs at most two and a half times as many names as it places) for
// the harbours and parks.
const KindLook kRoadLooks[] = {
    {1, Shape::kLine, 0x004080E0, {20, 12, 8, 5}, kAlways, 0, 4000},
    {2, Shape::kLine, 0x003090F0, {20, 12, 8, 5}, kAlways, 0, 400},
    {3, Shape::kLine, 0x0040A0F8, {18, 11, 7, 4}, kAlways, 0, 400},
    {4, Shape::kLine, 0x0060C8FC, {18, 10, 6, 3}, 4000, 0, 250},
    {5, Shape::kLine, 0x0090E0FF, {16, 9, 5, 3}, 2000, 0, 200},
    {6, Shape::kLine, 0x00FFFFFF, {16, 8, 4, 0}, 600, 0, 120},
    {7, Shape::kLine, 0x00FFFFFF, {9, 5, 0, 0}, 250, 0, 60},
    {8, Shape::kLine, 0x007090D0, {2, 1, 0, 0}, 250, 0, 60},
};

// POIs by the importance of their category: sights, transport and health
// first, then lodging and public services, then shops, food and leisure;
// toilets and benches at the closest scales only. Their names come after
// the street names.
const KindLook kPoiLooks[] = {
    {1, Shape::kPoint, 0, {}, 60, 0, kNever},  {2, Shape::kPoint, 0, {}, 60, 0, kNever},
    {3, Shape::kPoint, 0, {}, 100, 0, kNever}, {4, Shape::kPoint, 0, {}, 160, 0, kNever},
    {5, Shape::kPoint, 0, {}, 160, 0, kNever}, {6, Shape::kPoint, 0, {}, 160, 0, kNever},
    {7, Shape::kPoint, 0, {}, 60, 0, kNever},  {8, Shape::kPoint, 0, {}, 100, 0, kNever},
    {9, Shape::kPoint, 0, {}, 100, 0, kNever}, {10, Shape::kPoint, 0, {}, 40, 0, kNever},
};
constexpr int32_t kPoiNamesTo = 60;

// Place names only, no symbol: the city at every scale, towns and villages
// around it from the district out, suburbs and quarters at the overview.
// Closer in, the renderer names only ten things besides the streets; the
// many quarters of a town would take them all from the harbours and parks.
constexpr int32_t kQuartersNamedFrom = 400;
const KindLook kPlaceLooks[] = {
    {1, Shape::kPoint, 0, {}, kAlways, 100, kAlways},
    {2, Shape::kPoint, 0, {}, kAlways, 160, 40000},
    {3, Shape::kPoint, 0, {}, kAlways, 160, 8000},
    {4, Shape::kPoint, 0, {}, kAlways, kQuartersNamedFrom, 4000},
    {5, Shape::kPoint, 0, {}, kAlways, kQuartersNamedFrom, 1000},
    {6, Shape::kPoint, 0, {}, kAlways, kQuartersNamedFrom, 1000},
};

// Parks, woods, grass, industry, residential and commercial land.
const KindLook kLanduseLooks[] = {
    {1, Shape::kArea, 0x00C0E4C8, {}, kAlways, 0, kNever},
    {2, Shape::kArea, 0x00A8D8B0, {}, kAlways, 0, kNever},
    {3, Shape::kArea, 0x00C8ECD0, {}, kAlways, 0, kNever},
    {4, Shape::kArea, 0x00D8D0E0, {}, kAlways, 0, kNever},
    {5, Shape::kArea, 0x00E2E4E8, {}, kAlways, 0, kNever},
    {6, Shape::kArea, 0x00D8DCF0, {}, kAlways, 0, kNever},
};

// The names of lakes, harbours and parks, points inside them without a
// symbol: those of large areas out to the district, the others at the
// street only.
const KindLook kAreaNameLooks[] = {
    {kWaterNameKind, Shape::kPoint, 0, {}, 700, 0, 700},
    {kSmallWaterNameKind, Shape::kPoint, 0, {}, 160, 0, 160},
    {kParkNameKind, Shape::kPoint, 0, {}, 400, 0, 400},
    {kSmallParkNameKind, Shape::kPoint, 0, {}, 120, 0, 120},
};

// The sea, lakes, river areas and basins.
const KindLook kWaterLooks[] = {
    {1, Shape::kArea, 0x00E8C8A0, {}, kAlways, 0, kNever},
    {2, Shape::kArea, 0x00E8C8A0, {}, kAlways, 0, kNever},
    {3, Shape::kArea, 0x00E8C8A0, {}, kAlways, 0, kNever},
    {4, Shape::kArea, 0x00E8C8A0, {}, kAlways, 0, kNever},
};

const KindLook kBuildingLooks[] = {
    {1, Shape::kArea, kDayBuilding, {}, 700, 0, kNever},
};

// Rivers, canals, streams and ditches.
const KindLook kWaterwayLooks[] = {
    {1, Shape::kLine, 0x00E0B080, {4, 4, 3, 2}, kAlways, 0, kNever},
    {2, Shape::kLine, 0x00E0B080, {4, 4, 3, 2}, kAlways, 0, kNever},
    {3, Shape::kLine, 0x00E0B080, {2, 2, 1, 1}, 2000, 0, kNever},
    {4, Shape::kLine, 0x00E0B080, {1, 1, 1, 0}, 600, 0, kNever},
};

// Railways thin and grey: main lines at every scale, the rest nearer, lines
// in tunnels (class + kRailTunnelKinds) pale and only near the street.
const KindLook kRailwayLooks[] = {
    {1, Shape::kLine, 0x00787878, {3, 2, 2, 1}, kAlways, 0, kNever},
    {2, Shape::kLine, 0x00888888, {2, 2, 1, 1}, 4000, 0, kNever},
    {3, Shape::kLine, 0x00888888, {2, 2, 1, 0}, 1000, 0, kNever},
    {4, Shape::kLine, 0x00888888, {2, 2, 1, 0}, 1000, 0, kNever},
    {1 + kRailTunnelKinds, Shape::kLine, 0x00C4C4C4, {2, 1, 0, 0}, 250, 0, kNever},
    {2 + kRailTunnelKinds, Shape::kLine, 0x00C4C4C4, {2, 1, 0, 0}, 250, 0, kNever},
    {3 + kRailTunnelKinds, Shape::kLine, 0x00C4C4C4, {2, 1, 0, 0}, 250, 0, kNever},
    {4 + kRailTunnelKinds, Shape::kLine, 0x00C4C4C4, {2, 1, 0, 0}, 250, 0, kNever},
};

constexpr int32_t kBoundaryColour = 0x00B890B8;

struct StyleSets {
    std::vector<MapStyle> day;
    std::vector<MapStyle> night;
};

// Each of red, green and blue times eighths / 8.
int32_t Shade(int32_t colour, int32_t eighths) {
    int32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8)
        out |= (((colour >> shift) & 0xFF) * eighths / 8) << shift;
    return out;
}

// Each of red, green and blue moved from a towards b by sixteenths / 16.
int32_t Mix(int32_t a, int32_t b, int32_t sixteenths) {
    int32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const int32_t x = (a >> shift) & 0xFF, y = (b >> shift) & 0xFF;
        out |= (x + (y - x) * sixteenths / 16) << shift;
    }
    return out;
}

constexpr int32_t kNightBackground = 0x00302828;
constexpr int32_t kNightSea = 0x00503C28;

// Night colours: areas sink close to the dark background, lines keep enough
// light to stand out from them.
int32_t NightArea(int32_t colour) { return Mix(kNightBackground, colour, 3); }
int32_t NightLine(int32_t colour) { return Shade(colour, 5); }

LabelStyle NameStyle(int32_t size, bool bold, bool night) {
    LabelStyle label;
    label.fontSize = size;
    label.bold = bold;
    label.effect = LabelStyle::kHalo;
    label.fontColour = night ? 0x00F0F0F0 : 0x00302418;
    label.haloColour = night ? 0x00181818 : 0x00FFFFFF;
    return label;
}

// A style id of the renderer's own (kMarkedRoadStyleId and the others) is
// kept for it: the next free id is taken instead.
bool Reserved(int32_t id) {
    return id == kMarkedRoadStyleId || id == kNearTrackStyleId || id == kFarTrackStyleId ||
           id == kBuildings3DStyleId;
}

int32_t Add(StyleSets& sets, const MapStyle& day, const MapStyle& night) {
    while (Reserved(static_cast<int32_t>(sets.day.size()) + 1)) {
        sets.day.emplace_back();
        sets.night.emplace_back();
    }
    sets.day.push_back(day);
    sets.night.push_back(night);
    return static_cast<int32_t>(sets.day.size());
}

MapStyle LineStyleOf(int32_t colour, int32_t width, int32_t outline) {
    MapStyle s;
    s.geometry.line.colour = colour;
    s.geometry.line.penWidth = width;
    s.geometry.line.outlineColour = outline;
    // The perspective map fills the outlines of lines: the line's colour
    // inside its casing.
    s.geometry.regionColour = colour;
    s.geometry.border.colour = outline;
    return s;
}

MapStyle AreaStyleOf(int32_t colour, int32_t border) {
    MapStyle s;
    s.geometry.regionColour = colour;
    // The roofs and walls of 3D buildings; no border is drawn on the flat map.
    s.geometry.border.colour = border;
    return s;
}

// The casing of a road: a darker edge of its colour, grey for white roads.
int32_t Casing(int32_t colour) { return colour == 0x00FFFFFF ? 0x00A8A8A8 : Shade(colour, 5); }

// A road in a tunnel: its class's width in a pale version of its colour
// inside a light dashed casing. Its style key puts it beneath the surface.
int32_t TunnelColour(int32_t colour) { return Mix(colour, 0x00F4F4F4, 10); }
constexpr int32_t kTunnelCasing = 0x00B4B4B4;

struct LayerStyles {
    std::unique_ptr<StyleMappingTable> mappings = std::make_unique<StyleMappingTable>();
    std::unique_ptr<ZoomRangeMap> objects = std::make_unique<ZoomRangeMap>();
    std::unique_ptr<ZoomRangeMap> labels = std::make_unique<ZoomRangeMap>();
    int32_t nextZoom = 1;

    // One zoom definition over view scales [from, to] for the objects and
    // [namedFrom, namedTo] for their names.
    int32_t Zoom(int32_t from, int32_t to, int32_t namedFrom, int32_t namedTo) {
        const int32_t id = nextZoom++;
        (*objects)[id] = {OsmQueryScale(from), OsmQueryScale(to)};
        (*labels)[id] = namedTo == kNever ? ZoomRange{OsmQueryScale(from), OsmQueryScale(to)}
                                          : ZoomRange{OsmQueryScale(namedFrom),
                                                      OsmQueryScale(namedTo)};
        return id;
    }
};

// The rules of one kind from view scale `drawnFrom`: a line gets one style
// per band it is drawn in, the others one style for all their scales.
// Roads have casings and are depth tested; other lines have neither.
void AddKind(StyleSets& sets, LayerStyles& layer, const KindLook& look, int32_t key,
             bool depthTest, const LabelStyle& dayLabel, const LabelStyle& nightLabel,
             int32_t drawnFrom = 0) {
    const bool cased = depthTest;
    const bool tunnel = key >= kTunnelStyleKeys;
    const bool named = look.namedTo != kNever;
    if (look.shape != Shape::kLine) {
        MapStyle day, night;
        if (look.shape == Shape::kArea) {
            day = AreaStyleOf(look.colour, Shade(look.colour, 6));
            night = AreaStyleOf(NightArea(look.colour), NightArea(Shade(look.colour, 6)));
        } else {
            // A name only: no dot where the name finds no room.
            day.geometry.line.penWidth = night.geometry.line.penWidth = 0;
            day.geometry.border.penWidth = night.geometry.border.penWidth = 0;
        }
        day.label = dayLabel;
        night.label = nightLabel;
        const int32_t zoom = layer.Zoom(drawnFrom, look.drawnTo, look.namedFrom, look.namedTo);
        layer.mappings->AddRule(key, zoom, Add(sets, day, night), named, depthTest, true, -1);
        return;
    }
    int32_t from = drawnFrom;
    for (int b = 0; b < kBands && from <= look.drawnTo; ++b) {
        if (kBandEnds[b] < from) continue;
        const int32_t to = std::min(kBandEnds[b], look.drawnTo);
        const int32_t width = look.widths[b];
        if (width > 0) {
            const int32_t colour = tunnel ? TunnelColour(look.colour) : look.colour;
            const int32_t outline = tunnel   ? kTunnelCasing
                                    : cased ? Casing(look.colour)
                                             : Shade(look.colour, 7);
            MapStyle day = LineStyleOf(colour, width, outline);
            MapStyle night = LineStyleOf(NightLine(colour), width, NightLine(Shade(outline, 6)));
            day.label = dayLabel;
            night.label = nightLabel;
            const int32_t zoom = layer.Zoom(from, to, look.namedFrom, look.namedTo);
            layer.mappings->AddRule(key, zoom, Add(sets, day, night), named, depthTest, true, -1);
        }
        from = to + 1;
    }
}

// The styles whose ids the renderer fixes.
void AddFixedStyles(StyleSets& sets) {
    const size_t size = static_cast<size_t>(kBuildings3DStyleId);
    if (sets.day.size() < size) {
        sets.day.resize(size);
        sets.night.resize(size);
    }
    const auto put = [&sets](int32_t id, const MapStyle& day, const MapStyle& night) {
        sets.day[static_cast<size_t>(id - 1)] = day;
        sets.night[static_cast<size_t>(id - 1)] = night;
    };
    // Roads marked by traffic: a strong red that no road class uses.
    put(kMarkedRoadStyleId, LineStyleOf(0x003020D8, 6, 0x00101070),
        LineStyleOf(0x004040F0, 6, 0x00101060));
    // Recorded tracks: magenta, wider near the street.
    put(kNearTrackStyleId, LineStyleOf(0x00C030C0, 5, 0x00600060),
        LineStyleOf(0x00F070F0, 5, 0x00600060));
    put(kFarTrackStyleId, LineStyleOf(0x00C030C0, 3, 0x00600060),
        LineStyleOf(0x00F070F0, 3, 0x00600060));
    // By night the perspective view's blocks keep about the contrast to the
    // ground that they have by day: halfway to their daylit colours, not sunk
    // into the ground like the flat map's areas.
    put(kBuildings3DStyleId, AreaStyleOf(kDayBuilding, Shade(kDayBuilding, 6)),
        AreaStyleOf(Mix(kNightBackground, kDayBuilding, 8),
                    Mix(kNightBackground, Shade(kDayBuilding, 6), 8)));
}

// The water areas' rules: filled, without a name.
void AddWaterRules(StyleSets& sets, LayerStyles& styles, int32_t from, int32_t to,
                   int32_t keyOffset) {
    for (const KindLook& look : kWaterLooks) {
        MapStyle day = AreaStyleOf(look.colour, Shade(look.colour, 6));
        MapStyle night = AreaStyleOf(kNightSea, kNightSea);
        const int32_t zoom = styles.Zoom(from, std::min(look.drawnTo, to), 0, kNever);
        styles.mappings->AddRule(look.kind + keyOffset, zoom, Add(sets, day, night), false, false,
                                 true, -1);
    }
}

std::unique_ptr<LayerInfo> TableEntry(LayerStyles& styles, std::unique_ptr<LayerInfo> info) {
    info->SetObjectZoomRanges(std::move(styles.objects));
    info->SetLabelZoomRanges(std::move(styles.labels));
    info->SetStyleMappings(std::move(styles.mappings));
    return info;
}

// The main roads' widths at each level of the wide views, by class
// (motorway, trunk, primary): thinner the farther out, so that a country's
// roads leave its land, water and town names to be seen; the primary roads
// end at the last level.
constexpr int32_t kWideRoadWidths[][kWideRoadClasses] = {
    {5, 5, 4}, {4, 4, 3}, {3, 3, 2}, {2, 2, 1}, {2, 1, 0}};

// A wide layer: each level of copies drawn over its own scales, as the
// detailed layer draws the classes it copies (the roads thinner).
std::unique_ptr<LayerInfo> WideLayerOf(OsmWideLayer layer, StyleSets& sets, int32_t groundTo) {
    auto info = std::make_unique<LayerInfo>();
    info->name = kOsmWideLayerNames[static_cast<int>(layer) - kLayerCount];
    info->fileName = OsmMapLayerFile(layer);
    info->labels = false;
    info->fmVisible = true;
    LayerStyles styles;
    const std::vector<OsmWideLevel> levels = OsmWideLevels(groundTo);
    for (size_t level = 0; level < levels.size(); ++level) {
        const OsmWideLevel& l = levels[level];
        const int32_t offset = static_cast<int32_t>(level) * kWideLevelKinds;
        const auto lines = [&](const KindLook* looks, int32_t classes, bool depthTest) {
            for (int32_t c = 0; c < classes; ++c) {
                KindLook look = looks[c];
                look.drawnTo = std::min(look.drawnTo, l.drawnTo);
                if (layer == kWideRoads) {
                    const size_t row = std::min(level, std::size(kWideRoadWidths) - 1);
                    look.widths[kBands - 1] = kWideRoadWidths[row][c];
                }
                look.namedTo = kNever;  // the copies carry no names
                AddKind(sets, styles, look, look.kind + offset, depthTest, {}, {}, l.drawnFrom);
            }
        };
        if (layer == kWideWater) AddWaterRules(sets, styles, l.drawnFrom, l.drawnTo, offset);
        if (layer == kWideWaterways) lines(kWaterwayLooks, kWideWaterwayClasses, false);
        if (layer == kWideRoads) lines(kRoadLooks, kWideRoadClasses, true);
    }
    return TableEntry(styles, std::move(info));
}

std::unique_ptr<LayerInfo> LayerOf(OsmMapLayer layer, StyleSets& sets, int32_t groundTo) {
    auto info = std::make_unique<LayerInfo>();
    info->name = kOsmMapLayerNames[layer];
    info->fileName = OsmMapLayerFile(layer);
    info->labels = layer == kRoads || layer == kPois || layer == kPlaces || layer == kLanduse;
    // What a moving map needs: its roads and the ground they run over.
    info->fmVisible = layer == kRoads || layer == kWater || layer == kLanduse ||
                      layer == kBuildings || layer == kWaterways;
    LayerStyles styles;
    // Every layer but the places' ends at `groundTo`.
    const auto each = [&](const auto& looks, bool depthTest, int32_t keyOffset,
                          const LabelStyle& day, const LabelStyle& night) {
        for (KindLook look : looks) {
            look.drawnTo = std::min(look.drawnTo, groundTo);
            AddKind(sets, styles, look, look.kind + keyOffset, depthTest, day, night);
        }
    };
    const auto ground = [&](const auto& looks) { each(looks, false, 0, {}, {}); };
    switch (layer) {
        case kRoads: {
            // Roads are depth tested: the more important road lies on top
            // where they cross, casings stay beneath every body (clean
            // joins), and the second pass draws one-way arrows.
            LabelStyle day = NameStyle(11, false, false), night = NameStyle(11, false, true);
            day.rotated = night.rotated = true;
            each(kRoadLooks, true, 0, day, night);
            each(kRoadLooks, true, kTunnelStyleKeys, day, night);
            break;
        }
        case kPois: {
            each(kPoiLooks, false, 0, {}, {});
            // The renderer draws POIs by their icons and asks whether to
            // name them with kind 0, whatever their own kind.
            // Their names stand under the icon, with the halo of the other
            // names, so that neither hides the other and the text stays
            // readable on the night ground.
            MapStyle day, night;
            day.geometry.line.penWidth = night.geometry.line.penWidth = 0;
            day.geometry.border.penWidth = night.geometry.border.penWidth = 0;
            day.label = NameStyle(10, false, false);
            night.label = NameStyle(10, false, true);
            for (LabelStyle* label : {&day.label, &night.label}) {
                label->verticalAnchor = 2;
                label->verticalOffset = -(kPoiIconSize / 2 + 3);
            }
            const int32_t zoom = styles.Zoom(0, kPoiNamesTo, 0, kPoiNamesTo);
            styles.mappings->AddRule(0, zoom, Add(sets, day, night), true, false, true, -1);
            break;
        }
        case kPlaces:
            for (KindLook look : kPlaceLooks) {
                // Names without a symbol: a country's wide views leave out
                // the kinds they do not name.
                if (groundTo < kAlways) look.drawnTo = std::max(look.namedTo, groundTo);
                const int32_t size = look.kind == 1 ? 16 : look.kind <= 4 ? 13 : 11;
                AddKind(sets, styles, look, look.kind, false, NameStyle(size, look.kind <= 4, false),
                        NameStyle(size, look.kind <= 4, true));
            }
            break;
        case kLanduse:
            ground(kLanduseLooks);
            // Area names in italics, in a deep shade of what they name by
            // day and a light one by night.
            for (KindLook look : kAreaNameLooks) {
                look.drawnTo = std::min(look.drawnTo, groundTo);
                const bool water = look.kind == kWaterNameKind || look.kind == kSmallWaterNameKind;
                LabelStyle day = NameStyle(11, false, false), night = NameStyle(11, false, true);
                day.italic = night.italic = true;
                day.fontColour = water ? 0x00A05020 : 0x00206020;
                night.fontColour = water ? 0x00F0C898 : 0x0098DCA0;
                AddKind(sets, styles, look, look.kind, false, day, night);
            }
            break;
        case kWater:
            AddWaterRules(sets, styles, 0, groundTo, 0);
            break;
        case kBuildings:
            each(kBuildingLooks, false, 0, {}, {});
            break;
        case kWaterways:
            each(kWaterwayLooks, false, 0, {}, {});
            break;
        case kRailways:
            ground(kRailwayLooks);
            break;
        case kBoundaries: {
            // Kinds are admin levels: countries and regions at every scale,
            // towns below the overview, quarters at the street.
            for (int32_t level = 1; level <= 31; ++level) {
                const int32_t width = level <= 4 ? 2 : 1;
                const KindLook look{level,
                                    Shape::kLine,
                                    kBoundaryColour,
                                    {width, width, width, width},
                                    std::min(level <= 4 ? kAlways : level <= 8 ? 2000 : 250,
                                             groundTo),
                                    0,
                                    kNever};
                AddKind(sets, styles, look, level, false, {}, {});
            }
            break;
        }
        case kLayerCount:
            break;
    }
    return TableEntry(styles, std::move(info));
}

}  // namespace

bool WriteOsmMapStyles(const std::string& base, int32_t zoomMax, std::string& error,
                       int32_t groundTo) {
    StyleSets styles;
    LayerTable geoset;
    geoset.maxZoom = zoomMax;
    // Top first; the wide layers over their detailed ones.
    const bool wide = groundTo < kAlways;
    for (auto layer = std::rbegin(kDrawOrder); layer != std::rend(kDrawOrder); ++layer) {
        const OsmWideLayer copy = *layer == kWater       ? kWideWater
                                  : *layer == kWaterways ? kWideWaterways
                                  : *layer == kRoads     ? kWideRoads
                                                         : kAllLayerCount;
        if (wide && copy != kAllLayerCount) geoset.Add(WideLayerOf(copy, styles, groundTo));
        geoset.Add(LayerOf(*layer, styles, groundTo));
    }
    AddFixedStyles(styles);
    StyleTable day;
    day.name = "Day";
    day.backColour = kDayBackground;
    StyleTable night;
    night.name = "Night";
    night.backColour = kNightBackground;
    if (!WriteDeviceText(JoinPath(base, "geoset.map"), WriteGeosetText(geoset)) ||
        !WriteDeviceText(JoinPath(base, "day.sty"), WriteStyleSetText(day, styles.day)) ||
        !WriteDeviceText(JoinPath(base, "night.sty"), WriteStyleSetText(night, styles.night))) {
        error = "cannot write the geoset and styles";
        return false;
    }
    return true;
}
