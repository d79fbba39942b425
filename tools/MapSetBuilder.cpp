#include "tools/MapSetBuilder.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <random>

#include "base/NumberText.h"
#include "base/Path.h"
#include "mapdata/LayerFiles.h"

MapSetBuilder::MapSetBuilder(std::string base) : base_(std::move(base)) {
    MakeDeviceFolders(base_);
    options_.groupSize = 8;
    options_.columns = {{"", 5, kColumnGamma, false, {}},
                        {"mescal_id", 24, kColumnSignedDelta, false, {}}};
    for (uint32_t k = 0; k < 32; ++k) options_.kindWords[k] = 1u << (k % 8);
}

int MapSetBuilder::AddLayer(const std::string& fileName, int32_t layerId) {
    layers_.push_back({fileName, layerId});
    return static_cast<int>(layers_.size()) - 1;
}

bool MapSetBuilder::WriteArea(const std::string& folder, int layer, uint32_t containerNumber,
                              const std::vector<WrittenObject>& objects) {
    size_t at = 0;
    std::vector<BuiltObject> built;
    const bool written = WriteArea(
        folder, layer, containerNumber,
        [&](WrittenObject& o) {
            if (at == objects.size()) return false;
            o = objects[at++];
            return true;
        },
        [&built](const BuiltObject& o) { built.push_back(o); });
    if (written) objects_.insert(objects_.end(), built.begin(), built.end());
    return written;
}

bool MapSetBuilder::WriteArea(const std::string& folder, int layer, uint32_t containerNumber,
                              const std::function<bool(WrittenObject&)>& next,
                              const std::function<void(const BuiltObject&)>& built) {
    if (layer < 0 || static_cast<size_t>(layer) >= layers_.size()) return false;
    if (objectsPerBlock_ == 0 || objectsPerBlock_ > 256) return false;
    const Layer& l = layers_[static_cast<size_t>(layer)];
    ObjectContainerOptions options = options_;
    options.fileIndex = containerNumber;
    ObjectContainerWriter writer(options);
    std::vector<TreeLeafEntry> leaves;
    // At most one block's worth of objects waits here, so that the points
    // limit can look ahead as far as a block reaches.
    std::vector<WrittenObject> pending;
    bool more = true;
    const auto fill = [&] {
        while (more && pending.size() < objectsPerBlock_) {
            WrittenObject o;
            more = next(o);
            if (more) pending.push_back(std::move(o));
        }
    };
    for (fill(); !pending.empty(); fill()) {
        size_t end = pending.size();
        if (pointsPerBlock_ != 0) {
            size_t points = PointCount(pending[0].geometry);
            for (size_t i = 1; i < end; ++i) {
                points += PointCount(pending[i].geometry);
                if (points > pointsPerBlock_) {
                    end = i;
                    break;
                }
            }
        }
        const auto last = pending.begin() + static_cast<long>(end);
        const std::vector<WrittenObject> chunk(std::make_move_iterator(pending.begin()),
                                               std::make_move_iterator(last));
        pending.erase(pending.begin(), last);
        const uint32_t block = writer.AddBlock(chunk);
        if (block == 0) return false;
        leaves.push_back({writer.BlockBounds(block), block, writer.BlockTypeMask(block), 0});
        const uint64_t key = MakeBlockKey(l.id, containerNumber, block);
        for (size_t j = 0; j < chunk.size(); ++j) {
            BuiltObject o;
            o.id = static_cast<int64_t>(key << 8 | j);
            o.kind = static_cast<int32_t>(chunk[j].values.empty() ? 0 : chunk[j].values[0]);
            Hull(chunk[j].geometry, o.bounds);
            o.folder = folder;
            o.layer = layer;
            built(o);
        }
    }
    const std::string path = JoinPath(JoinPath(base_, folder), l.fileName + ".ldf");
    if (!writer.WriteFile(path)) return false;
    return WriteDeviceFile(path + "1", WriteTreeContainer(leaves, treeOptions_));
}

bool MapSetBuilder::WriteText(const std::string& name, const std::string& text) const {
    return WriteDeviceText(JoinPath(base_, name), text);
}

bool MapSetBuilder::WriteLayerConfig() const {
    std::string text = "[Layers]\r\n";
    for (size_t i = 0; i < layers_.size(); ++i) {
        const std::string n = IntToString(static_cast<int32_t>(i));
        text += n + ".LayerId=" + IntToString(layers_[i].id) + "\r\n";
        text += n + ".LayerFileName=" + layers_[i].fileName + "\r\n";
    }
    return WriteText("layer_config.ini", text);
}

bool MapSetBuilder::WriteCountries(const std::vector<std::string>& codes) const {
    std::string text = "[Countries]\r\n";
    for (const std::string& c : codes) text += c + "=1\r\n";
    return WriteText("countries.txt", text);
}

std::vector<BuiltObject> MapSetBuilder::ObjectsIn(const Rect& rect, uint32_t kindMask) const {
    std::vector<BuiltObject> out;
    for (const BuiltObject& o : objects_) {
        if ((kindMask >> o.kind & 1u) != 0 && o.bounds.Intersects(rect)) out.push_back(o);
    }
    return out;
}

std::vector<WrittenObject> GridObjects(size_t n, int32_t x0, int32_t y0, int32_t side,
                                       uint32_t kinds, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<WrittenObject> objects;
    objects.reserve(n);
    // Objects follow a row-by-row walk of the square, so that neighbours in
    // the list (and so in a block) lie near each other, as in real maps.
    const size_t perRow = std::max<size_t>(1, static_cast<size_t>(std::ceil(std::sqrt(n))));
    const int32_t step = std::max<int32_t>(1, side / static_cast<int32_t>(perRow));
    for (size_t i = 0; i < n; ++i) {
        const int32_t x = x0 + static_cast<int32_t>(i % perRow) * step;
        const int32_t y = y0 + static_cast<int32_t>(i / perRow) * step;
        const uint32_t kind = 1 + static_cast<uint32_t>(i % kinds);
        WrittenObject o;
        o.values = {kind, static_cast<uint32_t>(i + 1)};
        const int32_t dx = static_cast<int32_t>(rng() % static_cast<uint32_t>(step));
        const int32_t dy = static_cast<int32_t>(rng() % static_cast<uint32_t>(step));
        switch (i % 3) {
            case 0:
                o.geometry = {1, {{x + dx, y + dy}}, {}};
                break;
            case 1:
                o.geometry = {2, {{x, y}, {x + dx, y + dy}, {x + step, y}}, {}};
                break;
            default:
                o.geometry = {3, {{x, y}, {x + dx, y}, {x + dx, y + dy}, {x, y + dy}}, {}};
                break;
        }
        objects.push_back(o);
    }
    return objects;
}
