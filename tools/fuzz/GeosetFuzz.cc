// Fuzz target of the geoset ("geoset.map": the layers of a map set with their
// zoom ranges and style mappings), plain or enciphered, read whole and
// through a layer filter.
// fuzz-max-len: 16384
#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "mapdata/GeosetFile.h"
#include "mapdata/LayerInfo.h"
#include "mapdata/LayerTable.h"
#include "tools/EncipheredTextWriter.h"
#include "tools/GeosetWriter.h"
#include "tools/fuzz/FuzzDeviceFile.h"
#include "tools/fuzz/FuzzTarget.h"

// The file is written once and read twice, each time into a fresh table, so layers from the first
// reading cannot hide what the second does. The result of reading is ignored: a refused text is as
// good an outcome as a loaded one.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = WriteFuzzFile("geoset.map", data, size);
    for (const std::set<std::string>& filter :
         {std::set<std::string>{}, std::set<std::string>{"roads"}}) {
        LayerTable geoset;
        ReadGeosetFile(path, filter, geoset);
    }
    return 0;
}

std::vector<std::string> FuzzSeeds() {
    LayerTable geoset;
    // Only layer 5 bears the name "roads" that the target filters by, so the seed has one layer to
    // keep and one to drop.
    for (int id : {5, 9}) {
        auto layer = std::make_unique<LayerInfo>(id);
        layer->name = id == 5 ? "roads" : "areas";
        layer->fileName = id == 5 ? "b2" : "a1";
        // The two ranges overlap from 100 to 5000.
        auto zooms = std::make_unique<ZoomRangeMap>();
        (*zooms)[1] = {0, 5000};
        (*zooms)[2] = {100, 20000};
        layer->SetObjectZoomRanges(std::move(zooms));
        auto mappings = std::make_unique<StyleMappingTable>();
        mappings->AddRule(4, 1, 18, false, false, true, 12);
        mappings->AddRule(5, 2, 7, true, false, false, 3);
        // Hands the table over and leaves mappings null, so rules must be added before this.
        layer->SetStyleMappings(std::move(mappings));
        geoset.Add(std::move(layer));
    }
    const std::string text = WriteGeosetText(geoset, 48);
    return {text, EncipherText(text)};
}
