#include "tools/CompleteMapSet.h"

#include <memory>
#include <utility>

#include "base/File.h"
#include "base/NumberText.h"
#include "base/Path.h"
#include "mapdata/ContainerHeader.h"
#include "mapdata/MapFolderSet.h"
#include "mapdata/ProductInfo.h"
#include "maprender/LayerInfo.h"
#include "maprender/LayerTable.h"
#include "maprender/PartStyleTable.h"
#include "maprender/StyleTable.h"
#include "tools/GeosetWriter.h"
#include "tools/LabelFileWriter.h"
#include "tools/ObjectContainerWriter.h"
#include "tools/ProductInfoWriter.h"
#include "tools/StyleFileWriter.h"
#include "tools/TreeContainerWriter.h"

namespace {

bool MakeFolders(const std::string& folder) {
    if (folder.empty() || folder == "\\" || IsDirectory(folder)) return true;
    if (!MakeFolders(ParentPath(folder))) return false;
    return CreateDir(folder) == 0;
}

bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    return WriteDeviceFile(path, std::string(bytes.begin(), bytes.end()));
}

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

// A few point objects of one layer of one area: one object container (its
// header has the version word) and the tree container over its blocks.
bool WriteLayerFiles(const CompleteMapSetOptions& options, const std::string& areaFolder,
                     size_t layer, int32_t areaIndex) {
    ObjectContainerOptions containers;
    containers.fileIndex = static_cast<uint32_t>(areaIndex + 1);
    containers.columns = {{"", 5, kColumnGamma, false, {}}, {"name", 16, kColumnGamma, false, {}}};
    ObjectContainerWriter writer(containers);
    std::vector<WrittenObject> objects;
    const int32_t x = options.originX + areaIndex * 100000;
    for (uint32_t i = 0; i < 4; ++i) {
        const int32_t offset = static_cast<int32_t>(i) * 250 + static_cast<int32_t>(layer) * 10;
        objects.push_back({{static_cast<uint32_t>(layer + 1), i + 1},
                           {1, {{x + offset, options.originY + offset}}, {}}});
    }
    const std::vector<uint32_t> blocks = writer.AddObjects(objects);
    if (blocks.empty()) return false;
    std::vector<uint8_t> bytes = writer.Finish();
    // The version word lies at bytes 16..19 and is covered by the header sum.
    bytes[16] = static_cast<uint8_t>(options.containerVersion);
    bytes[17] = static_cast<uint8_t>(options.containerVersion >> 8);
    bytes[18] = static_cast<uint8_t>(options.containerVersion >> 16);
    bytes[19] = static_cast<uint8_t>(options.containerVersion >> 24);
    const uint32_t sum = HeaderChecksum(bytes.data(), 0, 20);
    for (int i = 0; i < 4; ++i) bytes[20 + i] = static_cast<uint8_t>(sum >> (8 * i));

    std::vector<TreeLeafEntry> entries;
    for (uint32_t block : blocks) {
        entries.push_back({writer.BlockBounds(block), block, writer.BlockTypeMask(block), 0});
    }
    const std::string base = JoinPath(areaFolder, LayerFileName(layer));
    return WriteBytes(base + ".ldf", bytes) &&
           WriteBytes(base + ".ldf1", WriteTreeContainer(entries));
}

bool WriteArea(const CompleteMapSetOptions& options, const std::string& area) {
    const std::string folder = JoinPath(options.folder, area);
    const int32_t index = MapFolderSet::AreaCodeToIndex(area);
    const int32_t areaIndex = index < 0 ? 0 : index;

    ProductInfo info;
    info.fmtVersion = 1;
    info.typeIsOne = 1;
    info.codePage = 1252;
    info.countries = {areaIndex + 1};
    info.map = options.productName;
    info.mapVer = "1.0";
    info.date = "2026-01-01";
    if (!WriteDeviceFile(JoinPath(folder, "pr.inf"), WriteProductInfoText(info))) return false;

    LabelFileWriter labels(static_cast<uint32_t>(areaIndex + 1));
    labels.AddLabel("Main Street");
    labels.AddLabel("Harbour Road");
    if (!WriteBytes(JoinPath(folder, "labels.mdf"), labels.Build())) return false;

    for (size_t layer = 0; layer < options.layers.size(); ++layer) {
        if (!WriteLayerFiles(options, folder, layer, areaIndex)) return false;
    }
    return true;
}

}  // namespace

bool WriteDeviceFile(const std::string& path, const std::string& bytes) {
    if (!MakeFolders(ParentPath(path))) return false;
    File file;
    if (file.Open(path, File::kModeCreateAlways) != File::kOk) return false;
    const int size = static_cast<int>(bytes.size());
    return file.Write(bytes.data(), size) == size;
}

bool WriteMapSetStamp(const std::string& path, uint32_t versionWord, bool damaged) {
    std::vector<uint8_t> header(32, 0);
    WriteContainerHeader(header.data(), kObjectContainerMagic, versionWord);
    if (damaged) header[20] ^= 0x5A;
    return WriteBytes(path, header);
}

bool WritePanelStyleFile(const std::string& folder) {
    std::vector<std::pair<int32_t, PartStyle>> panels(2);
    panels[0].first = 1;
    panels[0].second.kind = PartStyle::kRectangle;
    panels[0].second.fontSize = 9;
    panels[1].first = 2;
    panels[1].second.kind = PartStyle::kDiamond;
    return WriteDeviceFile(JoinPath(folder, "mm.rn"), WritePanelStyleText(panels));
}

bool WriteCompleteMapSet(const CompleteMapSetOptions& options) {
    const std::string& base = options.folder;
    if (!WriteDeviceFile(JoinPath(base, "map.inf"),
                         "[map]\r\nname=" + options.productName + "\r\n")) {
        return false;
    }

    LayerTable geoset;
    geoset.maxZoom = options.zoomMax;
    std::string layerConfig;
    for (size_t i = 0; i < options.layers.size(); ++i) {
        auto layer = std::make_unique<LayerInfo>();
        layer->name = options.layers[i];
        layer->fileName = LayerFileName(i);
        geoset.Add(std::move(layer));
        const std::string n = IntToString(static_cast<int32_t>(i));
        layerConfig +=
            n + ".LayerId=" + n + "\r\n" + n + ".LayerFileName=" + LayerFileName(i) + "\r\n";
    }
    if (!WriteDeviceFile(JoinPath(base, "geoset.map"), WriteGeosetText(geoset))) return false;
    if (!WriteDeviceFile(JoinPath(base, "layer_config.ini"), layerConfig)) return false;

    if (!WriteDeviceFile(JoinPath(base, kCompleteMapSetDayStyles),
                         StyleSetText("Day", 0x00E0F0FF, 0x00336699)) ||
        !WriteDeviceFile(JoinPath(base, kCompleteMapSetNightStyles),
                         StyleSetText("Night", 0x00202020, 0x00A0A0A0))) {
        return false;
    }
    for (const std::string& area : options.areas) {
        if (!WriteArea(options, area)) return false;
    }
    return true;
}
