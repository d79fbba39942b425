// Lays out a complete map set in the device namespace for tests and the demo
// device: what `MapSetBuilder` writes (the layer list and per area folder an
// object container with its tree container per layer) and besides "map.inf",
// "geoset.map", a day and a night style set, and per area folder its
// "pr.inf" and "labels.mdf". The object containers carry the container
// header the map manager reads the map set's version from.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/MapSetBuilder.h"

struct CompleteMapSetOptions {
    // Device path of the map-set folder ("\SDMMC\Trovika\Demo"); the folders
    // on the way are made.
    std::string folder;
    // Area folders, each with objectsPerArea objects per layer spread over a
    // square of areaSide units. "eu" carries the container "b1.ldf" that
    // tells the map set's version.
    std::vector<std::string> areas = {"eu", "pol"};
    // Geoset layer names; the layer files are "b1", "b2", ... in this order.
    std::vector<std::string> layers = {"roads", "poi", "b3d"};
    size_t objectsPerArea = 40;
    int32_t areaSide = 20000;
    int32_t zoomMax = 150000;
    // Version word of the containers' headers (the map format version is its
    // high half).
    uint32_t containerVersion = 0x30000;
    // Name of the map product in every area's "pr.inf".
    std::string productName = "Trovika test map";
    // The corner of the first area's square in map units (100000 per
    // degree); each area lies one degree east of the area before it in the
    // table of area codes.
    int32_t originX = 742000;
    int32_t originY = 4373000;
    // Instead of the grid objects: a small town the map renderer draws, in
    // every area at its corner (origin): a street grid in the road layer
    // "drogi_wszystkie" (main streets, side streets, two one-way streets),
    // parks and built-up blocks in "landuse", a lake and a river in "water"
    // and shops in "poi", every street, the river and the shops named, with
    // zoom definitions, style mappings and a day and a night style set.
    // `layers` and `objectsPerArea` are then not used.
    bool town = false;
    // Blocks along each side of the town's square (at least 7: the lake
    // takes blocks 5 and 6).
    int32_t townBlocks = 8;
};

// The layers of the town in geoset order (file names b1, b2, ...).
const std::vector<std::string>& TownLayerNames();
// The street spacing of the town in map units.
inline constexpr int32_t kTownBlock = 500;

// The names of the two style sets written into the map-set folder.
inline constexpr const char* kCompleteMapSetDayStyles = "day.sty";
inline constexpr const char* kCompleteMapSetNightStyles = "night.sty";

// Writes the map set; false when a file cannot be written. The objects
// written, with the ids a reader reports for them, go to `objects`.
bool WriteCompleteMapSet(const CompleteMapSetOptions& options,
                         std::vector<BuiltObject>* objects = nullptr);

// Writes "mm.rn", the panel styles of the program folder, into `folder`:
// road-number plates of the codes 1 and 2 in the style groups 0 and 1.
bool WritePanelStyleFile(const std::string& folder);

// Writes a 32-byte container header with this version word at `path` (the
// file the map manager reads the version of a map set from), making the
// folders on the way; with a wrong checksum when `damaged` is set.
bool WriteMapSetStamp(const std::string& path, uint32_t versionWord, bool damaged = false);
