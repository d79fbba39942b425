#include "tools/CompleteMapSet.h"

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <utility>

#include "base/ByteOrder.h"
#include "base/File.h"
#include "base/NumberText.h"
#include "base/Path.h"
#include "mapdata/ContainerHeader.h"
#include "mapdata/LabelDatabase.h"
#include "mapdata/LayerInfo.h"
#include "mapdata/LayerTable.h"
#include "mapdata/MapFolderSet.h"
#include "mapdata/ObjectContainer.h"
#include "mapdata/PartStyleTable.h"
#include "mapdata/ProductInfo.h"
#include "mapdata/StyleTable.h"
#include "tools/DeviceFile.h"
#include "tools/GeosetWriter.h"
#include "tools/LabelFileWriter.h"
#include "tools/ProductInfoWriter.h"
#include "tools/StyleFileWriter.h"

namespace {

std::string LayerFileName(size_t index) {
    return "b" + IntToString(static_cast<int32_t>(index + 1));
}

std::string StyleSetText(const char* name, int32_t background, int32_t roadColour) {
    StyleTable header;
    header.name = name;
    header.backColour = background;
    std::vector<MapStyle> styles(2);
    styles[0].geometry.line.colour = roadColour;
    styles[0].geometry.line.penWidth = 3;
    styles[1].geometry.pointBitmapId = 7;
    return WriteStyleSetText(header, styles);
}

// Puts another version word into a written container's header, with the
// header sum that covers it.
bool SetVersionWord(const std::string& path, uint32_t versionWord) {
    File file;
    if (file.Open(path, File::kModeReadWrite) != File::kOk) return false;
    uint8_t header[24];
    if (file.Read(header, sizeof header) != static_cast<int>(sizeof header)) return false;
    StoreLe32(header + 16, versionWord);
    StoreLe32(header + 20, HeaderChecksum(header, 0, 20));
    return file.Seek(0, 0) == File::kOk &&
           file.Write(header, sizeof header) == static_cast<int>(sizeof header);
}

int32_t AreaIndexOf(const std::string& area) {
    const int32_t index = MapFolderSet::AreaCodeToIndex(area);
    return index < 0 ? 0 : index;
}

bool WriteAreaProduct(const CompleteMapSetOptions& options, const std::string& folder,
                      int32_t areaIndex) {
    ProductInfo info;
    info.fmtVersion = 1;
    info.typeIsOne = 1;
    info.codePage = 1252;
    info.countries = {areaIndex + 1};
    info.map = options.productName;
    info.mapVer = "1.0";
    info.date = "2026-01-01";
    return WriteDeviceText(JoinPath(folder, "pr.inf"), WriteProductInfoText(info));
}

bool WriteArea(const CompleteMapSetOptions& options, MapSetBuilder& builder,
               const std::string& area) {
    const std::string folder = JoinPath(options.folder, area);
    const int32_t areaIndex = AreaIndexOf(area);
    if (!WriteAreaProduct(options, folder, areaIndex)) return false;

    // Each area's label file has a key of its own.
    LabelFileWriter labels(static_cast<uint32_t>(areaIndex + 1));
    labels.AddLabel("Main Street");
    labels.AddLabel("Harbour Road");
    if (!WriteDeviceFile(JoinPath(folder, "labels.mdf"), labels.Build())) return false;

    const int32_t x0 = options.originX + areaIndex * 100000;
    for (size_t layer = 0; layer < options.layers.size(); ++layer) {
        const std::vector<WrittenObject> objects =
            GridObjects(options.objectsPerArea, x0, options.originY, options.areaSide, 8,
                        static_cast<uint32_t>(layer + 1));
        if (!builder.WriteArea(area, static_cast<int>(layer), static_cast<uint32_t>(areaIndex + 1),
                               objects)) {
            return false;
        }
        if (options.containerVersion != 0x30000 &&
            !SetVersionWord(JoinPath(folder, LayerFileName(layer) + ".ldf"),
                            options.containerVersion)) {
            return false;
        }
    }
    return true;
}

// --- The town ----------------------------------------------------------------

enum TownLayer { kTownRoads, kTownWater, kTownLanduse, kTownPoi, kTownLayerCount };

struct TownFeature {
    TownLayer layer;
    uint32_t kind;
    WrittenGeometry geometry;
    std::string name;
    uint32_t subtype = 0, direction = 0;                // roads
    uint32_t category = 0, subcategory = 0, brand = 0;  // POIs
};

WrittenGeometry Line(std::vector<std::pair<int32_t, int32_t>> points) { return {2, points, {}}; }
WrittenGeometry Area(std::vector<std::pair<int32_t, int32_t>> points) { return {3, points, {}}; }

std::vector<TownFeature> TownFeatures(int32_t x0, int32_t y0, int32_t n) {
    static const char* const kStreets[] = {"Harbour Road",  "Mill Lane",   "Church Street",
                                           "Bridge Street", "Main Street", "Market Street",
                                           "Garden Row",    "School Lane", "Hill Road"};
    static const char* const kAvenues[] = {"West Avenue", "Elm Avenue",  "Oak Avenue",
                                           "King Avenue", "Park Avenue", "Queen Avenue",
                                           "Ash Avenue",  "Lime Avenue", "East Avenue"};
    static const char* const kShops[] = {"Corner Bakery", "Town Pharmacy", "Blue Cafe",
                                         "Fuel Stop",     "Book Nook",     "Fresh Market"};
    std::vector<TownFeature> features;
    // Each street is cut at its crossings, one object per block as maps
    // store them; the pieces share the street's name.
    for (int32_t j = 0; j <= n; ++j) {
        const uint32_t kind = j % 4 == 0 ? 1 : 2;  // every fourth street a main street
        const uint32_t oneWay = j == 3 || j == 5 ? 1 : 0;
        for (int32_t i = 0; i < n; ++i) {
            const int32_t a = i * kTownBlock, b = (i + 1) * kTownBlock, c = j * kTownBlock;
            features.push_back({kTownRoads, kind, Line({{x0 + a, y0 + c}, {x0 + b, y0 + c}}),
                                kStreets[j % 9], 0, oneWay});
            features.push_back({kTownRoads, kind, Line({{x0 + c, y0 + a}, {x0 + c, y0 + b}}),
                                kAvenues[j % 9], 0, 0});
        }
    }
    constexpr int32_t inset = 40;
    int shop = 0;
    for (int32_t j = 0; j < n; ++j) {
        for (int32_t i = 0; i < n; ++i) {
            const int32_t bx = x0 + i * kTownBlock, by = y0 + j * kTownBlock;
            if (i >= 5 && i <= 6 && j >= 5 && j <= 6) continue;  // the lake
            const uint32_t kind = (i + 2 * j) % 5 == 0 ? 1 : 2;  // parks among built-up blocks
            features.push_back({kTownLanduse, kind,
                                Area({{bx + inset, by + inset},
                                      {bx + kTownBlock - inset, by + inset},
                                      {bx + kTownBlock - inset, by + kTownBlock - inset},
                                      {bx + inset, by + kTownBlock - inset}}),
                                ""});
            if ((3 * i + j) % 4 == 1) {
                TownFeature poi{kTownPoi,
                                1,
                                {1, {{bx + kTownBlock / 2, by + kTownBlock / 2}}, {}},
                                kShops[shop % 6]};
                poi.category = 1;
                poi.subcategory = 12;
                poi.brand = static_cast<uint32_t>(shop % 3 + 1);
                features.push_back(poi);
                ++shop;
            }
        }
    }
    const int32_t lx = x0 + 5 * kTownBlock + inset, ly = y0 + 5 * kTownBlock + inset;
    const int32_t side = 2 * kTownBlock - 2 * inset;
    features.push_back({kTownWater, 1,
                        Area({{lx + side / 4, ly},
                              {lx + side, ly + side / 5},
                              {lx + side - side / 8, ly + side},
                              {lx + side / 5, ly + side - side / 6},
                              {lx, ly + side / 2}}),
                        "Town Lake"});
    features.push_back({kTownWater, 2,
                        Line({{x0 - 700, y0 - 500},
                              {x0 - 450, y0 + 900},
                              {x0 - 650, y0 + 2100},
                              {x0 - 350, y0 + 3300},
                              {x0 - 500, y0 + n * kTownBlock + 500}}),
                        "River Wend"});
    return features;
}

std::vector<WrittenColumn> TownColumns(TownLayer layer) {
    std::vector<WrittenColumn> columns = {{"", 5, kColumnGamma, false, {}}};
    switch (layer) {
        case kTownRoads:
            columns.push_back({"mescal_id", 24, kColumnSignedDelta, false, {}});
            columns.push_back({"id_nazwy", 32, kColumnDelta, false, {}});
            columns.push_back({"podtyp", 3, kColumnGamma, false, {}});
            columns.push_back({"kierunek", 1, kColumnBit, false, {}});
            break;
        case kTownPoi:
            columns.push_back({"id_kategorii_POI", 5, kColumnGamma, false, {}});
            columns.push_back({"id_podkategorii_POI", 8, kColumnGamma, false, {}});
            columns.push_back({"id_brand", 4, kColumnGamma, false, {}});
            columns.push_back({"id_nazwy", 32, kColumnDelta, false, {}});
            break;
        default:
            columns.push_back({"id_nazwy", 32, kColumnDelta, false, {}});
            break;
    }
    return columns;
}

bool WriteTownArea(const CompleteMapSetOptions& options, MapSetBuilder& builder,
                   const std::string& area) {
    const std::string folder = JoinPath(options.folder, area);
    const int32_t areaIndex = AreaIndexOf(area);
    if (!WriteAreaProduct(options, folder, areaIndex)) return false;
    const std::vector<TownFeature> features = TownFeatures(
        options.originX + areaIndex * 100000, options.originY, std::max(options.townBlocks, 7));

    const uint32_t fileKey = static_cast<uint32_t>(areaIndex + 1);
    LabelFileWriter labels(fileKey);
    std::set<std::string> names;
    for (const TownFeature& f : features) {
        if (!f.name.empty()) names.insert(f.name);
    }
    std::map<std::string, int> labelIndex;
    for (const std::string& name : names) labelIndex[name] = labels.AddLabel(name);
    if (!WriteDeviceFile(JoinPath(folder, "labels.mdf"), labels.Build())) return false;
    auto oid = [&](const std::string& name) -> uint32_t {
        if (name.empty()) return 0;
        uint32_t low = 0, high = 0;
        LabelDatabase::MakeOid(fileKey, labels.LabelOffset(labelIndex.at(name)), low, high);
        return low;
    };

    for (int layer = 0; layer < kTownLayerCount; ++layer) {
        ObjectContainerOptions& container = builder.ContainerOptions();
        container.columns = TownColumns(static_cast<TownLayer>(layer));
        for (uint32_t k = 0; k < 32; ++k) {
            container.kindWords[k] = layer == kTownRoads ? 32u : 1u << (k % 8);
        }
        std::vector<WrittenObject> objects;
        uint32_t mescal = 0;
        for (const TownFeature& f : features) {
            if (f.layer != layer) continue;
            WrittenObject o;
            o.geometry = f.geometry;
            switch (f.layer) {
                case kTownRoads:
                    o.values = {f.kind, ++mescal, oid(f.name), f.subtype, f.direction};
                    break;
                case kTownPoi:
                    o.values = {f.kind, f.category, f.subcategory, f.brand, oid(f.name)};
                    break;
                default:
                    o.values = {f.kind, oid(f.name)};
                    break;
            }
            objects.push_back(std::move(o));
        }
        if (!builder.WriteArea(area, layer, fileKey, objects)) return false;
        if (options.containerVersion != 0x30000 &&
            !SetVersionWord(JoinPath(folder, LayerFileName(static_cast<size_t>(layer)) + ".ldf"),
                            options.containerVersion)) {
            return false;
        }
    }
    return true;
}

struct TownStyle {
    int32_t colour;
    int32_t width;  // 0: an area, -1: a point
    int32_t outline = 0;
};

// Style ids 1, 2, ... in this order.
const TownStyle kTownStyles[] = {
    {0x0040A0F8, 6, 0x00306090},  // 1 main street
    {0x00FFFFFF, 4, 0x00909090},  // 2 side street
    {0x00E0B080, 4},              // 3 river
    {0x00E0C8A0, 0},              // 4 lake
    {0x0090D0A0, 0},              // 5 park
    {0x00D0D0DC, 0},              // 6 built-up block
    {0x00000000, -1},             // 7 shop
};

// Style id by layer and kind (kinds 1 and 2).
const int32_t kTownStyleOf[kTownLayerCount][2] = {{1, 2}, {4, 3}, {5, 6}, {7, 7}};

std::string TownStyleSetText(const char* name, int32_t background, bool night) {
    StyleTable header;
    header.name = name;
    header.backColour = background;
    const auto dim = [night](int32_t c) { return night ? (c >> 1) & 0x007F7F7F : c; };
    std::vector<MapStyle> styles;
    for (const TownStyle& t : kTownStyles) {
        MapStyle s;
        if (t.width > 0) {
            s.geometry.line.colour = dim(t.colour);
            s.geometry.line.penWidth = t.width;
            s.geometry.line.outlineColour = dim(t.outline);
        } else if (t.width == 0) {
            s.geometry.regionColour = dim(t.colour);
            // A border a quarter darker than the fill.
            s.geometry.border.colour = dim((t.colour >> 2 & 0x003F3F3F) * 3);
        } else {
            s.geometry.pointBitmapId = 1;
        }
        s.label.fontSize = 11;
        s.label.fontColour = night ? 0x00E0E0E0 : 0x00302010;
        styles.push_back(s);
    }
    return WriteStyleSetText(header, styles);
}

bool WriteTownMapSet(const CompleteMapSetOptions& options, std::vector<BuiltObject>* objects) {
    const std::string& base = options.folder;
    MapSetBuilder builder(base);
    if (!WriteDeviceText(JoinPath(base, "map.inf"),
                         "[map]\r\nname=" + options.productName + "\r\n")) {
        return false;
    }
    LayerTable geoset;
    geoset.maxZoom = options.zoomMax;
    for (int layer = 0; layer < kTownLayerCount; ++layer) {
        auto info = std::make_unique<LayerInfo>();
        info->name = TownLayerNames()[static_cast<size_t>(layer)];
        info->fileName = LayerFileName(static_cast<size_t>(layer));
        info->fmVisible = layer != kTownPoi;
        auto zooms = std::make_unique<ZoomRangeMap>();
        (*zooms)[1] = {0, options.zoomMax};
        auto mappings = std::make_unique<StyleMappingTable>();
        for (int32_t kind = 1; kind <= 2; ++kind) {
            mappings->AddRule(kind, 1, kTownStyleOf[layer][kind - 1], true, false, true, -1);
        }
        // The renderer asks for POI labels with kind 0.
        if (layer == kTownPoi)
            mappings->AddRule(0, 1, kTownStyleOf[layer][0], true, false, true, -1);
        info->SetLabelZoomRanges(std::make_unique<ZoomRangeMap>(*zooms));
        info->SetObjectZoomRanges(std::move(zooms));
        info->SetStyleMappings(std::move(mappings));
        geoset.Add(std::move(info));
        builder.AddLayer(LayerFileName(static_cast<size_t>(layer)), layer);
    }
    if (!WriteDeviceText(JoinPath(base, "geoset.map"), WriteGeosetText(geoset)) ||
        !builder.WriteLayerConfig() ||
        !WriteDeviceText(JoinPath(base, kCompleteMapSetDayStyles),
                         TownStyleSetText("Day", 0x00E8F0F2, false)) ||
        !WriteDeviceText(JoinPath(base, kCompleteMapSetNightStyles),
                         TownStyleSetText("Night", 0x00302828, true))) {
        return false;
    }
    for (const std::string& area : options.areas) {
        if (!WriteTownArea(options, builder, area)) return false;
    }
    if (objects != nullptr) *objects = builder.Objects();
    return true;
}

}  // namespace

const std::vector<std::string>& TownLayerNames() {
    static const std::vector<std::string> names = {"drogi_wszystkie", "water", "landuse", "poi"};
    return names;
}

bool WriteMapSetStamp(const std::string& path, uint32_t versionWord, bool damaged) {
    std::vector<uint8_t> header(32, 0);
    WriteContainerHeader(header.data(), kObjectContainerMagic, versionWord);
    if (damaged) header[20] ^= 0x5A;
    return WriteDeviceFile(path, header);
}

bool WritePanelStyleFile(const std::string& folder) {
    std::vector<std::pair<int32_t, PartStyle>> panels(2);
    // Road numbers read as plates: dark text on a light box with a dark
    // rim; the second style is a white diamond on blue.
    for (auto& [id, panel] : panels) panel.SetFont("Bitstream Vera Sans");
    panels[0].first = 1;
    panels[0].second.kind = PartStyle::kRectangle;
    panels[0].second.fontSize = 9;
    panels[0].second.boxColour = 0x40D0F8;
    panels[0].second.boxBorderColour = 0x202020;
    panels[0].second.fontColour = 0x202020;
    panels[1].first = 2;
    panels[1].second.kind = PartStyle::kDiamond;
    panels[1].second.boxColour = 0xA04010;
    panels[1].second.boxBorderColour = 0xFFFFFF;
    panels[1].second.fontColour = 0xFFFFFF;
    // The current-road display picks the group by the road's id, whose high
    // word is 1 for the roads of the demo maps: the same plates again.
    for (size_t i = 0; i < 2; ++i) panels.push_back({panels[i].first + 100, panels[i].second});
    return WriteDeviceText(JoinPath(folder, "mm.rn"), WritePanelStyleText(panels));
}

bool WriteCompleteMapSet(const CompleteMapSetOptions& options, std::vector<BuiltObject>* objects) {
    if (options.town) return WriteTownMapSet(options, objects);
    const std::string& base = options.folder;
    MapSetBuilder builder(base);
    if (!WriteDeviceText(JoinPath(base, "map.inf"),
                         "[map]\r\nname=" + options.productName + "\r\n")) {
        return false;
    }

    LayerTable geoset;
    geoset.maxZoom = options.zoomMax;
    for (size_t i = 0; i < options.layers.size(); ++i) {
        auto layer = std::make_unique<LayerInfo>();
        layer->name = options.layers[i];
        layer->fileName = LayerFileName(i);
        geoset.Add(std::move(layer));
        builder.AddLayer(LayerFileName(i), static_cast<int32_t>(i));
    }
    if (!WriteDeviceText(JoinPath(base, "geoset.map"), WriteGeosetText(geoset))) return false;
    if (!builder.WriteLayerConfig()) return false;

    if (!WriteDeviceText(JoinPath(base, kCompleteMapSetDayStyles),
                         StyleSetText("Day", 0x00E0F0FF, 0x00336699)) ||
        !WriteDeviceText(JoinPath(base, kCompleteMapSetNightStyles),
                         StyleSetText("Night", 0x00202020, 0x00A0A0A0))) {
        return false;
    }
    for (const std::string& area : options.areas) {
        if (!WriteArea(options, builder, area)) return false;
    }
    if (objects != nullptr) *objects = builder.Objects();
    return true;
}
