#include "tools/CompleteMapSet.h"

#include <memory>
#include <utility>

#include "base/ByteOrder.h"
#include "base/File.h"
#include "base/NumberText.h"
#include "base/Path.h"
#include "mapdata/ContainerHeader.h"
#include "mapdata/LayerInfo.h"
#include "mapdata/LayerTable.h"
#include "mapdata/MapFolderSet.h"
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

bool WriteArea(const CompleteMapSetOptions& options, MapSetBuilder& builder,
               const std::string& area) {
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
    if (!WriteDeviceText(JoinPath(folder, "pr.inf"), WriteProductInfoText(info))) return false;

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

}  // namespace

bool WriteMapSetStamp(const std::string& path, uint32_t versionWord, bool damaged) {
    std::vector<uint8_t> header(32, 0);
    WriteContainerHeader(header.data(), kObjectContainerMagic, versionWord);
    if (damaged) header[20] ^= 0x5A;
    return WriteDeviceFile(path, header);
}

bool WritePanelStyleFile(const std::string& folder) {
    std::vector<std::pair<int32_t, PartStyle>> panels(2);
    panels[0].first = 1;
    panels[0].second.kind = PartStyle::kRectangle;
    panels[0].second.fontSize = 9;
    panels[1].first = 2;
    panels[1].second.kind = PartStyle::kDiamond;
    return WriteDeviceText(JoinPath(folder, "mm.rn"), WritePanelStyleText(panels));
}

bool WriteCompleteMapSet(const CompleteMapSetOptions& options, std::vector<BuiltObject>* objects) {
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
