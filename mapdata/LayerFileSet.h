// The layers of an opened map set, read from "layer_config.ini" over the
// area folders, with the block cache, the tree-node cache and the decoder
// thread they share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "mapdata/Rect.h"

class LayerFiles;
class MapFolderSet;
class ObjectDecoderThread;
class SlotCache;

// The block cache of the loaded layer set (null while none is loaded). One
// layer set is loaded at a time.
SlotCache* CurrentBlockCache();

class LayerFileSet {
public:
    static constexpr size_t kDefaultBlockBudget = 0x300000;
    static constexpr size_t kDefaultNodeBudget = 51200;
    static constexpr size_t kBlockSlotSize = 4096;
    static constexpr size_t kNodeSlotSize = 512;

    // The folder set is not owned and must outlive the layer set.
    explicit LayerFileSet(const MapFolderSet& folders);
    ~LayerFileSet();
    LayerFileSet(const LayerFileSet&) = delete;
    LayerFileSet& operator=(const LayerFileSet&) = delete;

    // Cache sizes for the next Load.
    void SetBudgets(size_t blockBytes, size_t nodeBytes);
    // Layer files opened by the next Load: only these file names, or every
    // layer when empty. A layer left out keeps its place (object ids carry
    // the layer's position) with no files: LayerAt gives null for it, and
    // FindLayer and the bounds pass it by.
    void SetOnlyLayers(std::set<std::string> fileNames);

    // Reads the layer list and opens every layer; starts the decoder. 0, or
    // -1 when "layer_config.ini" cannot be read (no layers then).
    int Load();
    // Stops and joins the decoder, then releases layers and caches.
    void Close();

    int LayerCount() const { return static_cast<int>(layers_.size()); }
    // index must be below LayerCount(); null for a layer left out.
    LayerFiles* LayerAt(int index) const { return layers_[static_cast<size_t>(index)].get(); }
    // The index of the layer read from this file name, or -1.
    int FindLayer(const std::string& fileName) const;
    // The union of the layers' bounds, normalised; {0, 0, -1, -1} when no
    // layer has any container.
    void GetBounds(Rect& out) const;

    SlotCache* BlockCache() const { return blockCache_.get(); }
    SlotCache* NodeCache() const { return nodeCache_.get(); }
    ObjectDecoderThread* Decoder() const { return decoder_.get(); }
    const MapFolderSet& Folders() const { return folders_; }

private:
    const MapFolderSet& folders_;
    size_t blockBudget_ = kDefaultBlockBudget;
    size_t nodeBudget_ = kDefaultNodeBudget;
    std::unique_ptr<SlotCache> blockCache_;
    std::unique_ptr<SlotCache> nodeCache_;
    std::unique_ptr<ObjectDecoderThread> decoder_;
    std::set<std::string> onlyLayers_;
    std::vector<std::unique_ptr<LayerFiles>> layers_;
    Rect bounds_;
};
