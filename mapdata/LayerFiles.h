// One layer of a map set across its area folders: per folder an object
// container ("<name>.ldf") and its tree ("<name>.ldf1"), answering which
// objects lie in a rectangle and which record belongs to an object id.
//
// Ids (64-bit): a block key has the block number in bits 0-23, the container
// number in bits 24-29 and the layer id from bit 30; an object id is the
// block key shifted left by 8 plus the object's index in its block.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "mapdata/BlockReference.h"
#include "mapdata/Rect.h"

class AttributeLayout;
class MapFolderSet;
class ObjectCollector;
class ObjectContainer;
class ObjectDecoderThread;
class QueryFilter;
class SlotCache;
class TreeContainer;
struct DecodeRequest;

// Container numbers fit 6 bits of the ids.
inline constexpr uint32_t kContainerNumberMask = 0x3F;

inline uint64_t MakeBlockKey(int32_t layerId, uint32_t container, uint32_t block) {
    return static_cast<uint64_t>(static_cast<uint32_t>(layerId)) << 30 |
           uint64_t{container & kContainerNumberMask} << 24 | (block & 0xFFFFFFu);
}
inline uint32_t BlockKeyContainer(uint64_t key) {
    return static_cast<uint32_t>(key >> 24) & kContainerNumberMask;
}

// Bounds of a packed geometry record: the point of a point record; the hull
// of the points of a polyline or polygon; the union of the parts of a list of
// polylines or polygon rings; the empty rectangle for any other type.
Rect GeometryBounds(const uint8_t* record);

// Offset of the object offset table of a decoded block: what the block cache
// keeps as a usable block's value.
int32_t BlockTableSize(const uint8_t* block, uint32_t groupSize);

class LayerFiles {
public:
    // Opens name.ldf and name.ldf1 in every folder of the set; folders whose
    // pair is missing, invalid or empty are left out. The decoder and both
    // caches belong to the layer set.
    LayerFiles(const std::string& fileName, const MapFolderSet& folders, int32_t layerId,
               ObjectDecoderThread* decoder, SlotCache* blockCache, SlotCache* nodeCache);
    ~LayerFiles();
    LayerFiles(const LayerFiles&) = delete;
    LayerFiles& operator=(const LayerFiles&) = delete;

    // Offers the collector every object of the wanted kinds whose bounds meet
    // rect. 0 when all of them were offered; 1 when some blocks are not
    // decoded yet or could not be cached, so that the caller asks again
    // later. With async the missing blocks are queued for the decoder;
    // without, they are decoded (or waited for) at once. A block whose data
    // cannot be decoded (damaged or cut short) is marked failed once, logged
    // and counted, and skipped from then on: it does not keep the answer
    // from being complete.
    int Query(const Rect& rect, const QueryFilter& filter, ObjectCollector& collector, bool async);
    // The record of an object (its first byte), holding its block in the
    // cache; empty when the block cannot be had. Decodes synchronously.
    BlockReference FetchObject(uint32_t idLow, uint32_t idHigh);
    BlockReference FetchObject(int64_t id) {
        return FetchObject(static_cast<uint32_t>(id), static_cast<uint32_t>(id >> 32));
    }
    // The same record without a hold on its block, for a read made at once:
    // valid only until the block cache is next used. Null when the block
    // cannot be had. Spares a caller that only looks at a record the
    // counting of a reference.
    const uint8_t* PeekObject(uint32_t idLow, uint32_t idHigh);
    const uint8_t* PeekObject(int64_t id) {
        return PeekObject(static_cast<uint32_t>(id), static_cast<uint32_t>(id >> 32));
    }

    // The layout of the container numbered in bits 0-5 of idHigh, or null.
    const AttributeLayout* AttributeLayoutFor(uint32_t idHigh) const;
    // The numbers of the containers whose header bounds meet rect; 1.
    int ContainersInRect(const Rect& rect, std::vector<uint32_t>& out) const;
    // Bit k set for each kind k whose kind word shares a bit with word.
    uint32_t CategoryMaskFor(uint32_t word) const;
    uint32_t KindWord(int kind) const;
    // Name of column index of the first container; empty when there is none.
    void ColumnName(int index, std::string& out) const;
    // Union of the trees' bounds; out is left alone without any tree.
    void GetBounds(Rect& out) const;

    // Blocks marked failed since the files were opened.
    size_t FailedBlockCount() const { return failedBlocks_.size(); }

    int32_t LayerId() const { return layerId_; }
    const std::string& FileName() const { return fileName_; }
    // Container numbers in order.
    std::vector<uint32_t> ContainerNumbers() const;
    const ObjectContainer* Container(uint32_t number) const;

private:
    struct Pair {
        std::unique_ptr<ObjectContainer> objects;
        std::unique_ptr<TreeContainer> tree;
        std::unique_ptr<AttributeLayout> layout;
        Pair();
        Pair(Pair&&) noexcept;
        Pair& operator=(Pair&&) noexcept;
        ~Pair();
    };
    enum class BlockState { kMissing, kUnusable, kPending, kReady, kFailed };

    // Marks finished decodes usable, or frees them when they failed and marks
    // blocks whose data could not be decoded as failed.
    void Apply(const std::vector<DecodeRequest>& results);
    // Brings the block into the cache as far as the mode allows; the slot
    // through slot when it is usable.
    BlockState Prepare(uint64_t key, const Pair& pair, bool async, int& slot);
    int Enumerate(const Rect& rect, uint32_t mask, ObjectCollector& collector, const uint8_t* block,
                  uint64_t key, uint32_t groupSize);

    std::string fileName_;
    int32_t layerId_;
    ObjectDecoderThread* decoder_;
    SlotCache* blockCache_;
    std::map<uint32_t, Pair> containers_;
    std::set<uint64_t> failedBlocks_;
    std::array<uint32_t, 32> kindWords_{};
};
