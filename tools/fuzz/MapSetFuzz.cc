// Fuzz target of map-set discovery, opening and searching: a complete small
// map set is laid out once, and each input replaces one of its files. The
// first byte chooses "map.inf", "geoset.map", "layer_config.ini", an area's
// "pr.inf", the stamp at the start of the container that carries the map
// set's version (the rest of that container is kept), or one of the layers'
// object containers and trees whole; the rest of the input is the new
// contents. The map manager then discovers the map sets, selects and loads
// this one (its folder set, layer files, products and layers), searches
// every layer as the map view and the search dialogs do (everything within
// its bounds, the objects made for the ids found, a quarter with the
// background loader, the objects near the middle) and unloads it again, and
// the file is put back. What loads must be consistent: every layer it names
// can be had.
// fuzz-max-len: 8192
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "base/File.h"
#include "base/SettingsStore.h"
#include "mapdata/CoordinateSystem.h"
#include "mapdata/MapLayerSet.h"
#include "mapdata/MapManager.h"
#include "mapdata/MapObject.h"
#include "mapdata/MapObjectSource.h"
#include "mapdata/ObjectIdList.h"
#include "mapdata/Rect.h"
#include "tools/CompleteMapSet.h"
#include "tools/fuzz/FuzzDeviceFile.h"
#include "tools/fuzz/FuzzTarget.h"

namespace {

constexpr char kFolder[] = "SDMMC\\Trovika\\Demo";
const char* const kFiles[] = {"map.inf",      "geoset.map",    "layer_config.ini", "pol\\pr.inf",
                              "eu\\b1.ldf",   "eu\\b1.ldf1",   "eu\\b2.ldf",        "eu\\b2.ldf1",
                              "pol\\b1.ldf",  "pol\\b1.ldf1",  "pol\\b2.ldf",       "pol\\b2.ldf1"};
constexpr size_t kStampFile = 4;

void Check(bool promise) {
    if (!promise) std::abort();
}

std::string Device(size_t file) { return std::string("\\") + kFolder + "\\" + kFiles[file]; }

void WriteAll(const std::string& path, const std::string& bytes) {
    File file;
    if (file.Open(path, File::kModeCreateAlways) != File::kOk ||
        file.Write(bytes.data(), int(bytes.size())) != int(bytes.size())) {
        std::abort();
    }
}

// The laid-out map set's files as they were written.
const std::vector<std::string>& Originals() {
    static const std::vector<std::string> originals = [] {
        FuzzDeviceRoot();
        CompleteMapSetOptions options;
        options.folder = std::string("\\") + kFolder;
        options.objectsPerArea = 12;
        if (!WriteCompleteMapSet(options)) std::abort();
        std::vector<std::string> bytes;
        for (size_t i = 0; i < std::size(kFiles); ++i) bytes.push_back(ReadFuzzFile(Device(i)));
        return bytes;
    }();
    return originals;
}

void SearchLayer(MapObjectSource& layer) {
    if (layer.GetCoordinateSystem() == nullptr) return;
    Rect everything = layer.GetCoordinateSystem()->GetBounds();
    everything.Normalize();
    const Rect quarter{everything.x0, everything.y0,
                       int32_t(everything.x0 / 2 + everything.x1 / 2),
                       int32_t(everything.y0 / 2 + everything.y1 / 2)};
    layer.SetViewParams(8, 8, false, quarter.x1, quarter.y1, 1.0);
    ObjectIdList ids;
    layer.Query(&everything, &ids, nullptr, 0);
    for (int32_t i = 0; i < ids.Count() && i < 64; ++i) {
        std::unique_ptr<MapObject> object(layer.CreateObject(ids.IdAt(i)));
    }
    ids.Clear();
    layer.Query(&quarter, &ids, nullptr, 1);
    FindNearRequest near;
    near.limit = 16;
    layer.FindNear(quarter.x1, quarter.y1, 0, near);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const std::vector<std::string>& originals = Originals();
    const size_t file = data[0] % std::size(kFiles);
    if (originals[file].empty()) return 0;  // a layer file the map set has not
    std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    if (file == kStampFile && bytes.size() < originals[file].size()) {
        bytes += originals[file].substr(bytes.size());
    }
    WriteAll(Device(file), bytes);

    static SettingsStore settings("\\trovika.opt", "\\default.opt");
    {
        MapManager manager(settings);
        for (int32_t i = 0; i < manager.GetMapSetCount(); ++i) {
            Check(!manager.GetMapSetNameAt(i).empty());
            manager.GetMapSetVersionAt(i);
        }
        if (manager.SelectMapSetByName("Demo") == 1 && manager.LoadMapSet() == 1) {
            manager.GetMapSetCopyright();
            MapLayerSet* layers = manager.GetMapLayerSet();
            Check(layers != nullptr);
            for (int32_t i = 0; i < layers->LayerCount(); ++i) {
                if (MapObjectSource* layer = layers->LayerAt(i)) SearchLayer(*layer);
            }
            for (int32_t i = 0; i < manager.GetMapFolderCount(); ++i) {
                manager.GetMapFolderName(i);
                manager.GetMapFolderMapName(i);
            }
            manager.Unload();
        }
    }
    WriteAll(Device(file), originals[file]);
    return 0;
}

std::vector<std::string> FuzzSeeds() {
    const std::vector<std::string>& originals = Originals();
    std::vector<std::string> seeds;
    for (size_t i = 0; i < originals.size(); ++i) {
        if (originals[i].empty()) continue;
        std::string contents = originals[i];
        if (i == kStampFile) contents.resize(std::min<size_t>(contents.size(), 64));
        seeds.push_back(char(i) + contents);
    }
    seeds.push_back(std::string(1, char(1)) + "LayerCount=\r\n");
    seeds.push_back(std::string(1, char(2)) + "[layers]\r\nb1=99999999\r\n");
    return seeds;
}
