#include "mapdata/OpenMapSet.h"

#include "base/Path.h"
#include "mapdata/CoordinateSystem.h"
#include "mapdata/GeosetFile.h"
#include "mapdata/LayerTable.h"
#include "mapdata/MapFolder.h"
#include "mapdata/MapLayer.h"
#include "mapdata/MapLayerSet.h"
#include "mapdata/MapSetFiles.h"

namespace {

// The older layout carries its product files in the map-set folder itself.
bool HasOlderLayout(const std::string& base) {
    auto has = [&](const char* name) { return IsFile(JoinPath(base, name)); };
    if (!has("product.def")) return false;
    return (has("geoset.map") && has("pr.inf")) || has("mmcab.mcf.c00");
}

// The map over the geoset read (null when unreadable) or, without one, of
// the older layout.
std::unique_ptr<MapLayerSet> OpenRead(MapSetFiles& files, std::unique_ptr<LayerTable> geoset) {
    const std::string& base = files.Base();
    if (geoset != nullptr) {
        CoordinateSystem* cs = files.CreateCoordinateSystem();
        auto set = std::make_unique<MapLayerSet>(cs);
        LayerTable* table = geoset.release();
        set->SetLayerTable(table);
        for (int32_t i = 0; i < table->Count(); ++i) {
            const LayerInfo* info = table->At(i);
            // Exact names: "POI" is an ordinary layer. A building layer is an
            // ordinary map-data layer under its own name.
            MapLayer* layer = info->name == "poi" ? cs->CreateNamedLayer(info->fileName)
                                                  : cs->CreateLayer(info->fileName);
            if (layer == nullptr) continue;
            layer->SetCoordinateSystem(cs);
            set->AddLayer(layer, i);
        }
        for (const std::string& name : files.Folders()) {
            const int32_t index = MapFolderSet::AreaCodeToIndex(name);
            if (index < 0) continue;
            auto folder = std::make_unique<MapFolder>(JoinPath(base, name), index, set.get());
            if (folder->productInfo.fmtVersion != 0) set->AddAreaProduct(folder.release());
        }
        return set;
    }

    if (!HasOlderLayout(base)) return nullptr;
    auto set = std::make_unique<MapLayerSet>(files.CreateCoordinateSystem());
    set->AddProduct(new MapFolder(base, 1, set.get()));
    return set;
}

}  // namespace

std::unique_ptr<MapLayerSet> OpenMapSet(MapSetFiles& files, const std::set<std::string>& filter) {
    // Names on the device are not case-sensitive: this is the "map.inf" that
    // discovery found.
    if (!PathExists(JoinPath(files.Base(), "MAP.INF"))) return nullptr;
    auto geoset = std::make_unique<LayerTable>();
    if (ReadGeosetFile(JoinPath(files.Base(), "geoset.map"), filter, *geoset) != 1) geoset.reset();
    return OpenRead(files, std::move(geoset));
}

std::unique_ptr<MapLayerSet> OpenMapSetFromGeoset(MapSetFiles& files,
                                                  std::unique_ptr<LayerTable> geoset) {
    if (!PathExists(JoinPath(files.Base(), "MAP.INF"))) return nullptr;
    return OpenRead(files, std::move(geoset));
}
