// Lays out a small map set under a device folder for tests and benchmarks:
// area folders, "layer_config.ini", "countries.txt", and per area and layer
// an object container with its tree, written through the container writers.
// Remembers every object it wrote with the id a reader must report for it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "mapdata/Rect.h"
#include "tools/DeviceFile.h"
#include "tools/ObjectContainerWriter.h"
#include "tools/TreeContainerWriter.h"

struct BuiltObject {
    int64_t id = 0;
    int32_t kind = 0;
    Rect bounds;  // hull of the object's points
    std::string folder;
    int layer = 0;  // position in the layer list
};

class MapSetBuilder {
public:
    // base: device path of the map-set folder (created when missing).
    explicit MapSetBuilder(std::string base);

    // Appends a layer to the list; its position in the list is returned.
    int AddLayer(const std::string& fileName, int32_t layerId);
    // Objects a block takes at most (1..256).
    void SetObjectsPerBlock(uint32_t n) { objectsPerBlock_ = n; }
    // Points a block takes at most; an object with more fills a block alone
    // (0: no limit).
    void SetPointsPerBlock(size_t n) { pointsPerBlock_ = n; }
    // Options of the containers written next (fileIndex is set per area).
    ObjectContainerOptions& ContainerOptions() { return options_; }
    TreeContainerOptions& TreeOptions() { return treeOptions_; }

    // Writes layer's pair "<name>.ldf" and "<name>.ldf1" in folder, the
    // objects cut in order into blocks of at most ObjectsPerBlock objects and
    // PointsPerBlock points. False when a file
    // cannot be written or the objects do not fit the blocks.
    bool WriteArea(const std::string& folder, int layer, uint32_t containerNumber,
                   const std::vector<WrittenObject>& objects);
    // The same for a layer too large to hold whole: `next` gives the objects
    // in order (false once there are no more) and `built` hears of each
    // object once its block is made; they are not kept in Objects().
    bool WriteArea(const std::string& folder, int layer, uint32_t containerNumber,
                   const std::function<bool(WrittenObject&)>& next,
                   const std::function<void(const BuiltObject&)>& built);
    // Writes "layer_config.ini" from the layer list.
    bool WriteLayerConfig() const;
    bool WriteCountries(const std::vector<std::string>& codes) const;
    // A plain text file in the map-set folder (for hand-made configurations).
    bool WriteText(const std::string& name, const std::string& text) const;

    const std::string& Base() const { return base_; }
    const std::vector<BuiltObject>& Objects() const { return objects_; }
    // The objects whose bounds meet rect, of the kinds in kindMask.
    std::vector<BuiltObject> ObjectsIn(const Rect& rect, uint32_t kindMask = ~0u) const;

private:
    struct Layer {
        std::string fileName;
        int32_t id;
    };
    std::string base_;
    std::vector<Layer> layers_;
    uint32_t objectsPerBlock_ = 64;
    size_t pointsPerBlock_ = 0;
    ObjectContainerOptions options_;
    TreeContainerOptions treeOptions_;
    std::vector<BuiltObject> objects_;
};

// A map of n point, line and area objects spread over a square of the given
// side with its corner at (x0, y0), kinds cycling through 1..kinds; the same
// input always gives the same objects.
std::vector<WrittenObject> GridObjects(size_t n, int32_t x0, int32_t y0, int32_t side,
                                       uint32_t kinds = 8, uint32_t seed = 1);
