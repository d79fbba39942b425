// Lays out a complete map set in the device namespace for tests and the demo
// device: "map.inf", "geoset.map", "layer_config.ini", a day and a night
// style set, and per area folder its "pr.inf", "labels.mdf" and one object
// container with its tree container per layer. The object containers carry
// the container header the map manager reads the map set's version from.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct CompleteMapSetOptions {
    // Device path of the map-set folder ("\SDMMC\Trovika\Demo"); the folders
    // on the way are made.
    std::string folder;
    // Area folders, each with a few point objects per layer. "eu" carries
    // the container "b1.ldf" that tells the map set's version.
    std::vector<std::string> areas = {"eu", "pol"};
    // Geoset layer names; the layer files are "b1", "b2", ... in this order.
    std::vector<std::string> layers = {"roads", "poi", "b3d"};
    int32_t zoomMax = 150000;
    // Version word of the containers' headers (the map format version is its
    // high half).
    uint32_t containerVersion = 0x30000;
    // Name of the map product in every area's "pr.inf".
    std::string productName = "Trovika test map";
    // The first object's position in map units (100000 per degree); each
    // area lies one degree east of the one before.
    int32_t originX = 742000;
    int32_t originY = 4373000;
};

// The names of the two style sets written into the map-set folder.
inline constexpr const char* kCompleteMapSetDayStyles = "day.sty";
inline constexpr const char* kCompleteMapSetNightStyles = "night.sty";

// Writes the map set; false when a file cannot be written.
bool WriteCompleteMapSet(const CompleteMapSetOptions& options);

// Writes "mm.rn", the panel styles of the program folder, into `folder`.
bool WritePanelStyleFile(const std::string& folder);

// Writes a 32-byte container header with this version word at `path` (the
// file the map manager reads the version of a map set from), making the
// folders on the way; with a wrong checksum when `damaged` is set.
bool WriteMapSetStamp(const std::string& path, uint32_t versionWord, bool damaged = false);

// Writes a file in the device namespace, making the folders on the way.
bool WriteDeviceFile(const std::string& path, const std::string& bytes);
