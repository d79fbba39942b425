/*
 * Opens an R-tree from a file or a memory image, checks its header and walks its nodes for entries
 * that meet a rectangle and a type mask. An open has to succeed first: open_ is set only at the
 * end of CheckHeader, and Search and ReadNode give up without it. Search starts Visit at the root,
 * Visit fetches nodes through ReadNode, and ReadNode asks the shared slot cache before it reads
 * the file.
 */
#include "mapdata/TreeContainer.h"

#include <algorithm>
#include <cstring>

#include "base/SlotCache.h"
#include "mapdata/ContainerHeader.h"
#include "mapdata/ObjectBlock.h"

// The masks cut the file index to 6 bits and the layer id to 26, which together exactly fill the
// upper half of a node key.
TreeContainer::TreeContainer(uint32_t fileIndex, uint32_t layerId, SlotCache* cache)
    : fileIndex_(fileIndex & 63u), layerId_(layerId & 0x3FFFFFFu), cache_(cache) {}

int TreeContainer::Open(const std::string& path) {
    open_ = false;
    if (!file_.Open(path)) return kTreeOpenFailed;
    uint8_t h[kHeaderBytes];
    if (file_.Read(h, kHeaderBytes) != kHeaderBytes) return kTreeShortHeader;
    return CheckHeader(h);
}

int TreeContainer::OpenImage(const uint8_t* bytes, size_t size) {
    open_ = false;
    file_.OpenMemory(bytes, size);
    uint8_t h[kHeaderBytes];
    if (file_.Read(h, kHeaderBytes) != kHeaderBytes) return kTreeShortHeader;
    return CheckHeader(h);
}

int TreeContainer::CheckHeader(const uint8_t* h) {
    const int rc = CheckContainerHeader(h, kHeaderBytes, kTreeContainerHeader);
    if (rc != 0) return rc;
    blockSize_ = ReadLe32(h + 24);
    rootOffset_ = ReadLe32(h + 32);
    nodesA_ = ReadLe32(h + 36);
    blocksA_ = ReadLe32(h + 40);
    nodesB_ = ReadLe32(h + 44);
    blocksB_ = ReadLe32(h + 48);
    bounds_ = Rect{static_cast<int32_t>(ReadLe32(h + 68)), static_cast<int32_t>(ReadLe32(h + 72)),
                   static_cast<int32_t>(ReadLe32(h + 76)), static_cast<int32_t>(ReadLe32(h + 80))};

    // The block size is a divisor in the next test, so its range, which excludes 0, has to be
    // checked first.
    if (blockSize_ < kMinNodeSize || blockSize_ > kMaxNodeSize) return kTreeBadLayout;
    // The root may lie on a multiple of the block size counted from the file's start or from the
    // header's end: with 512-byte blocks, both 512 and 600 pass.
    const bool rootAligned =
        rootOffset_ % blockSize_ == 0 ||
        (rootOffset_ >= kHeaderBytes && (rootOffset_ - kHeaderBytes) % blockSize_ == 0);
    const uint64_t size = file_.Size();
    const uint64_t blocks = uint64_t{blocksA_} + blocksB_;
    const uint64_t nodes = uint64_t{nodesA_} + nodesB_;
    // The header takes either a whole block or just its 88 bytes, so 3 blocks of 512 bytes need a
    // file of 2048 or 1624 bytes.
    const bool sized =
        size == blockSize_ * (blocks + 1) || size == blockSize_ * blocks + kHeaderBytes;
    if (!rootAligned || size < rootOffset_ || blocks < nodes || !sized) return kTreeBadLayout;
    open_ = true;
    return 0;
}

// The upper half holds the layer id above the six bits of the file index: file 2 of layer 3 gives
// 3 * 64 + 2 = 194 there.
uint64_t TreeContainer::NodeKey(uint32_t offset) const {
    // The whole 32-bit offset in the low half, so that every node of any
    // file the format allows has its own key.
    return uint64_t{offset} | uint64_t{fileIndex_ | layerId_ << 6} << 32;
}

const uint8_t* TreeContainer::ReadNode(uint32_t offset, int* error) {
    auto fail = [&](int code) -> const uint8_t* {
        if (error != nullptr) *error = code;
        return nullptr;
    };
    if (!open_ || cache_ == nullptr) return fail(kTreeOpenFailed);
    const uint64_t key = NodeKey(offset);
    const int slot = cache_->Find(key);
    if (slot >= 0) return static_cast<const uint8_t*>(cache_->SlotData(slot));

    auto* run = static_cast<uint8_t*>(cache_->Allocate(
        static_cast<uint32_t>(key), static_cast<uint32_t>(key >> 32), kMaxNodeSize));
    if (run == nullptr) return fail(kTreeOpenFailed);
    if (!file_.Seek(offset)) {
        cache_->SetUserValue(run, -1);
        return fail(kTreeSeekFailed);
    }
    if (file_.Read(run, blockSize_) != blockSize_) {
        cache_->SetUserValue(run, -1);
        return fail(kTreeShortRead);
    }
    cache_->SetUserValue(run, 0);
    return run;
}

int TreeContainer::Search(const Rect& query, uint32_t kindMask, Callback callback, void* user) {
    if (!open_ || BlockTotal() == 0 || !query.Intersects(bounds_)) return 0;
    std::vector<uint32_t> visited;
    Visit(rootOffset_, query, kindMask, callback, user, visited);
    return 0;
}

void TreeContainer::Visit(uint32_t offset, const Rect& query, uint32_t kindMask, Callback callback,
                          void* user, std::vector<uint32_t>& visited) {
    // In a tree every node has one parent; a node reached twice belongs to a
    // damaged file whose cycles or shared children would never end the walk.
    const auto seen = std::lower_bound(visited.begin(), visited.end(), offset);
    if (seen != visited.end() && *seen == offset) return;
    // Inserting at the position just found keeps the list sorted, which the binary search relies
    // on.
    visited.insert(seen, offset);

    const uint8_t* node = ReadNode(offset);
    if (node == nullptr) return;
    const uint32_t count = ReadLe16(node + 2);
    // A 512-byte node has room for (512 - 8) / 24 = 21 entries; a larger count would lead the loop
    // past the node's end.
    if (count > (blockSize_ - kNodeHeaderBytes) / kEntryBytes) return;
    // The node is held because the recursion below reads further nodes into the same cache while
    // this one is still in use. A return from inside the loop would skip the matching Release.
    cache_->AddRef(node);
    const uint32_t kind = node[0] & 7u;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* e = node + kNodeHeaderBytes + size_t{kEntryBytes} * i;
        const Rect r{static_cast<int32_t>(ReadLe32(e)), static_cast<int32_t>(ReadLe32(e + 4)),
                     static_cast<int32_t>(ReadLe32(e + 8)), static_cast<int32_t>(ReadLe32(e + 12))};
        const uint32_t target = ReadLe32(e + 16);
        uint32_t mask = ReadLe32(e + 20);
        // This leaf kind stores a type number in the low byte, turned here into a one-bit mask:
        // type 5 becomes 32. Types from 32 up have no bit and get 0, which never matches.
        if (kind == kTreeLeafOneType) {
            const uint32_t type = mask & 0xFFu;
            mask = type < 32 ? 1u << type : 0;
        }
        // For a leaf entry this test decides the hit; for an inner entry it skips the whole
        // subtree below.
        if ((mask & kindMask) == 0 || !r.Intersects(query)) continue;
        if (kind == kTreeLeafOneType || kind == kTreeLeafTypeMask) {
            callback(target, mask, user);
        } else {
            Visit(target, query, kindMask, callback, user, visited);
        }
    }
    cache_->Release(node);
}
