/*
 * Builds the layers of a map set from its layer list and owns what they share: two slot caches and
 * one decoder. Load makes the caches, then the decoder on the block cache, then one LayerFiles per
 * list entry, which keeps plain pointers to all three. Close takes everything down with the
 * decoder first. Load and the destructor both go through Close, so a set can be loaded again.
 */
#include "mapdata/LayerFileSet.h"

#include <utility>

#include "base/IniFile.h"
#include "base/LogChannel.h"
#include "base/LogManager.h"
#include "base/NumberText.h"
#include "base/Path.h"
#include "base/SlotCache.h"
#include "mapdata/LayerFiles.h"
#include "mapdata/MapFolderSet.h"
#include "mapdata/ObjectDecoderThread.h"

namespace {

SlotCache* g_currentBlockCache = nullptr;

}  // namespace

SlotCache* CurrentBlockCache() { return g_currentBlockCache; }

LayerFileSet::LayerFileSet(const MapFolderSet& folders) : folders_(folders) {}

LayerFileSet::~LayerFileSet() { Close(); }

void LayerFileSet::SetBudgets(size_t blockBytes, size_t nodeBytes) {
    blockBudget_ = blockBytes;
    nodeBudget_ = nodeBytes;
}

void LayerFileSet::SetOnlyLayers(std::set<std::string> fileNames) {
    onlyLayers_ = std::move(fileNames);
}

int LayerFileSet::Load() {
    // Layers and the decoder of an earlier Load point into the caches replaced below, so they have
    // to go first.
    Close();
    blockCache_ = std::make_unique<SlotCache>(blockBudget_, kBlockSlotSize);
    nodeCache_ = std::make_unique<SlotCache>(nodeBudget_, kNodeSlotSize);
    decoder_ = std::make_unique<ObjectDecoderThread>(blockCache_.get());
    g_currentBlockCache = blockCache_.get();

    IniFile config(true);
    const std::string path = JoinPath(folders_.Base(), "layer_config.ini");
    // On this return the caches and the decoder object already exist; the next Close releases
    // them.
    if (!IsFile(path) || config.Load(path.c_str()) != IniFile::kOk) return -1;

    // The list carries no count: "0.", "1.", "2." and so on are tried until one is incomplete, so
    // entries behind a gap are not read.
    for (int i = 0;; ++i) {
        const std::string prefix = IntToString(i);
        const IniEntry* id = config.Find(prefix + ".LayerId");
        const IniEntry* name = config.Find(prefix + ".LayerFileName");
        // A layer without a file name ends the list like a missing id.
        if (id == nullptr || name == nullptr) break;
        const int32_t layerId = ParseInt(id->value);
        if (layerId != i) {
            // Object ids carry the layer id where readers of ids expect the
            // layer's position; both agree only for ids 0, 1, 2, ...
            LogManager::Instance().GetChannel("Reader")->WriteAtLevel(
                kLogWarning, "Layer " + prefix + " has LayerId " + id->value);
        }
        if (!onlyLayers_.empty() && onlyLayers_.count(name->value) == 0) {
            layers_.push_back(nullptr);
            continue;
        }
        layers_.push_back(std::make_unique<LayerFiles>(
            name->value, folders_, layerId, decoder_.get(), blockCache_.get(), nodeCache_.get()));
    }

    // A layer without any container has no bounds to add.
    bounds_ = Rect{};
    // The first box replaces the default rectangle instead of being joined to it, so the default
    // corners do not enter the union.
    bool first = true;
    for (const auto& layer : layers_) {
        if (layer == nullptr || layer->ContainerNumbers().empty()) continue;
        Rect b;
        layer->GetBounds(b);
        b.Normalize();
        if (first) {
            bounds_ = b;
            first = false;
        } else {
            bounds_.Union(b);
        }
    }
    decoder_->StartOnFirstRequest();
    return 0;
}

void LayerFileSet::Close() {
    // Queued decodes write into block cache memory, so the thread must have ended before that
    // cache is freed.
    if (decoder_ != nullptr) {
        decoder_->RequestStop();
        decoder_->Join();
    }
    // Must come before the reset below, which would lose the address to compare. A set whose cache
    // is not the current one leaves the pointer alone.
    if (g_currentBlockCache == blockCache_.get()) g_currentBlockCache = nullptr;
    layers_.clear();
    decoder_.reset();
    blockCache_.reset();
    nodeCache_.reset();
    bounds_ = Rect{};
}

int LayerFileSet::FindLayer(const std::string& fileName) const {
    for (size_t i = 0; i < layers_.size(); ++i) {
        if (layers_[i] != nullptr && layers_[i]->FileName() == fileName) return static_cast<int>(i);
    }
    return -1;
}

void LayerFileSet::GetBounds(Rect& out) const { out = bounds_; }
