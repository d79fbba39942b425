/*
 * Builds and empties the state that the graph queries read: opened files go to the block cache or
 * to hierarchy_, and whatever was derived from them is dropped with them. LoadGraphs begins with
 * Unload, so a reload keeps no point index, twin or decoded copy of the former set. SelectFlagSet
 * comes after LoadGraphs, because unloading resets the flag set to -1. MergeFlags follows the map
 * that AddFlagMerges turned round, moving one block view from edge to edge.
 */
#include "routing/GraphManager.h"

#include <string>

#include "base/Path.h"
#include "mapdata/MapFolderSet.h"
#include "routing/GraphCodes.h"

namespace {

// Bits 16 to 30 of an id name its block: the graph id from bit 22 up, the block number in the six
// bits below. Id 0x01430007 is element 7 of block 3 in graph 5, and its key is 0x01430000.
constexpr uint32_t kManagerKeyMask = 0x7FFF0000;
constexpr const char* kGraphExtension = ".g";
constexpr const char* kHierarchyExtension = ".m";

// The names a pattern picks in one folder, in the listing's order.
std::vector<std::string> ListNames(const std::string& folder, const std::string& pattern) {
    std::vector<FolderEntry> entries;
    std::vector<std::string> names;
    if (ListFolder(folder, pattern, entries) != 0) return names;
    for (const FolderEntry& e : entries) {
        if ((e.kind & kKindDirectory) == 0) names.push_back(e.name);
    }
    return names;
}

}  // namespace

GraphManager::GraphManager(const MapFolderSet* folders, int64_t budget)
    : folders_(folders), cache_(std::make_unique<GraphBlockCache>(budget)) {
    LowMemoryRegistry::Instance().Register(&decodedRelease_);
}

GraphManager::~GraphManager() {
    // Unregistered first, so that no low-memory request reaches the decoded copies while they are
    // torn down.
    LowMemoryRegistry::Instance().Unregister(&decodedRelease_);
    cache_->Close();
    Unload();
}

int GraphManager::LoadGraphs() {
    Unload();
    GraphBlockCache::GraphFiles graphs;
    if (folders_ != nullptr) {
        const std::string root = MakePath(folders_->Base());
        const std::string pattern = std::string("d*") + kGraphExtension;
        for (const std::string& area : folders_->Folders()) {
            // The area code "eu" names the whole continent, which has no
            // graph of its own.
            if (area == "eu") continue;
            const std::string folder = JoinPath(root, area);
            for (const std::string& name : ListNames(folder, pattern)) {
                const std::string path = JoinPath(folder, name);
                auto file = std::make_unique<GraphDataFile>();
                // A damaged file is skipped: the valid graphs listed after
                // it in the same folder still load.
                if (file->Open(path) != 0) continue;
                const uint32_t id = file->GraphId();
                // Dropping a duplicate here also leaves the hierarchy file beside it unopened.
                if (graphs.count(id) != 0) continue;
                graphs.emplace(id, std::move(file));
                auto hierarchy = std::make_unique<GraphHierarchyFile>();
                if (hierarchy->Open(ChangeExtension(path, kHierarchyExtension)) == 0) {
                    hierarchy_.push_back(std::move(hierarchy));
                }
            }
        }
    }
    // Asked before the hand-over, so the answer does not depend on what SetGraphFiles leaves in
    // the map.
    const bool none = graphs.empty();
    cache_->SetGraphFiles(graphs);
    return none ? kGraphNoGraph : 0;
}

int GraphManager::Unload() {
    cache_->UnloadFlags();
    // Without this reset, asking SelectFlagSet for the same set after a reload would return early
    // and load no flags.
    flagSet_ = -1;
    cache_->UnloadAll();
    hierarchy_.clear();
    {
        ScopedCriticalSection decoding(cache_->Lock());
        decoded_.Clear();
        twins_.clear();
    }
    std::lock_guard<std::mutex> hold(pointsLock_);
    points_.clear();
    return 0;
}

int GraphManager::SelectFlagSet(int n) {
    if (n == flagSet_) return 0;
    cache_->UnloadFlags();
    flagSet_ = -1;
    if (n >= 0 && folders_ != nullptr) {
        GraphBlockCache::FlagFiles flags;
        const std::string root = MakePath(folders_->Base());
        const std::string pattern = std::string("d*") + kGraphExtension + "f" + std::to_string(n);
        for (const std::string& area : folders_->Folders()) {
            const std::string folder = JoinPath(root, area);
            for (const std::string& name : ListNames(folder, pattern)) {
                auto file = std::make_unique<GraphFlagFile>();
                if (file->Open(JoinPath(folder, name)) != 0) continue;
                const uint32_t id = file->GraphId();
                if (flags.count(id) == 0) flags.emplace(id, std::move(file));
            }
        }
        cache_->SetFlagFiles(flags);
    }
    // Recorded even when no file was found, so the same request does not scan the folders again.
    // An n below 0 is kept as -1.
    flagSet_ = n < 0 ? -1 : n;
    return 0;
}

GraphHierarchyFile* GraphManager::FindAreaFile(uint32_t id) const {
    const uint32_t graphId = (id >> 22) & 0x1FF;
    for (const auto& file : hierarchy_) {
        if (file->GraphId() == graphId) return file.get();
    }
    return nullptr;
}

uint64_t GraphManager::NodeCapacity() const {
    uint64_t capacity = 0;
    for (const auto& [id, file] : cache_->Graphs())
        capacity += uint64_t{0xFFFF} * file->BlockCount();
    return capacity;
}

uint32_t GraphManager::GetFormatCode() const {
    const auto& graphs = cache_->Graphs();
    return graphs.empty() ? 0 : graphs.begin()->second->FormatCode();
}

// Turns the source round: {100: {7: 3}} becomes the pair (100, 3) in the list of edge 7. Lists
// grow from call to call, and a pair given twice stands twice.
void GraphManager::AddFlagMerges(const FlagMergeSource& source) {
    for (const auto& [target, listed] : source) {
        for (const auto& [edge, selector] : listed) merges_[edge].emplace_back(target, selector);
    }
}

// The depth limit is what ends a cycle in the merge map. Calls at depth 0 to 9 expand their lists
// and depth 10 returns 0, so a chain cut short counts as success.
int GraphManager::MergeFlags(BlockView& view, uint32_t edgeId, ArcFlagMasks& masks, int depth) {
    const auto it = merges_.find(edgeId);
    if (it == merges_.end() || depth >= kMaxMergeDepth) return 0;
    for (const auto& [other, selector] : it->second) {
        // The recursion below shares this view and may leave it on another block, so the key is
        // compared again for each listed edge.
        if ((other & kManagerKeyMask) != view.Key() || view.Block() == nullptr) {
            view = cache_->GetBlock(other);
            if (view.Block() == nullptr) return kGraphNoBlock;
        }
        ArcFlagMasks listed;
        if (view.Flags() != nullptr &&
            ReadEdgeFlags(view.Flags(), view.FlagBytes(), other & 0xFFFF, listed)) {
            MergeMasks(listed, selector, masks);
        }
        const int result = MergeFlags(view, other, masks, depth + 1);
        if (result != 0) return result;
    }
    return 0;
}
