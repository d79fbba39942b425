/*
 * Answers rectangle queries and object lookups for one layer whose data is spread over area
 * folders. Construction pairs each folder's object container with its tree under the container
 * number. Query turns tree hits into block keys, has Prepare bring each block into the shared
 * block cache, and lets Enumerate test the objects of the blocks that are ready. Apply takes in
 * finished decodes and stores each usable block's object table offset as its cache value, which
 * PeekObject needs to find a record. Both Query and PeekObject therefore apply waiting results
 * before they prepare a block.
 */
#include "mapdata/LayerFiles.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "base/LogChannel.h"
#include "base/Path.h"
#include "base/SlotCache.h"
#include "mapdata/AttributeLayout.h"
#include "mapdata/MapDataLogs.h"
#include "mapdata/MapFolderSet.h"
#include "mapdata/ObjectBlock.h"
#include "mapdata/ObjectCollector.h"
#include "mapdata/ObjectContainer.h"
#include "mapdata/ObjectDecoderThread.h"
#include "mapdata/QueryFilter.h"
#include "mapdata/TreeContainer.h"

namespace {

// Copies the bytes because a packed record need not start at a 4-byte boundary, where reading
// through a cast pointer would be undefined.
int32_t I32At(const uint8_t* p) {
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// Hull of the count points that follow the record's first word.
void ExtendByPoints(Rect& r, const uint8_t* record, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        // A point takes 8 bytes behind the 4-byte word: point 2 has its x at byte 20 and its y at
        // byte 24.
        const int32_t x = I32At(record + 4 + 8 * size_t{i});
        const int32_t y = I32At(record + 8 + 8 * size_t{i});
        if (r.IsEmpty()) {
            r = Rect{x, y, x, y};
        } else {
            r.Extend(x, y);
        }
    }
}

// Collects the block numbers a tree search finds, in hit order.
void CollectBlock(uint32_t block, uint32_t, void* user) {
    static_cast<std::vector<uint32_t>*>(user)->push_back(block);
}

}  // namespace

Rect GeometryBounds(const uint8_t* record) {
    const uint32_t word = static_cast<uint32_t>(I32At(record));
    // The low byte is the type and the upper 24 bits are the count: 0x00000302 is type 2 with 3
    // points.
    const uint32_t type = word & 0xFF;
    const uint32_t count = word >> 8;
    Rect r;
    switch (type) {
        case 1:
            if (count > 0) {
                const int32_t x = I32At(record + 4), y = I32At(record + 8);
                r = Rect{x, y, x, y};
            }
            break;
        case 2:
        case 3:
            ExtendByPoints(r, record, count);
            break;
        case 66:  // a list of polylines, bounded like the list of rings
        case 67: {
            const uint8_t* part = record + 4;
            for (uint32_t i = 0; i < count; ++i) {
                // Each part starts with a word of its own. Its type byte is shifted out, as the
                // outer type has already settled how the part is read.
                const uint32_t points = static_cast<uint32_t>(I32At(part)) >> 8;
                Rect partBounds;
                ExtendByPoints(partBounds, part, points);
                // A part without points adds nothing, and the first part that has some replaces
                // the empty start value.
                if (!partBounds.IsEmpty()) {
                    if (r.IsEmpty()) {
                        r = partBounds;
                    } else {
                        r.Union(partBounds);
                    }
                }
                // Parts lie end to end without an offset list, so the next one is found by size: a
                // part of 3 points takes 4 + 24 = 28 bytes. The step is needed for empty parts
                // too.
                part += 4 + 8 * size_t{points};
            }
            break;
        }
        default:
            break;
    }
    return r;
}

// Reads just the block's first word, whose low 12 bits are the object count. The offset follows
// from the number of groups those objects fill, so groupSize must be that of the container the
// block came from.
int32_t BlockTableSize(const uint8_t* block, uint32_t groupSize) {
    const uint32_t objects = ReadLe32(block) & 0xFFFu;
    return static_cast<int32_t>(BlockTableOffset(GroupCountFor(objects, groupSize)));
}

// Defined here because the header merely declares the three pointed-to classes, and unique_ptr
// needs the complete types to delete them.
LayerFiles::Pair::Pair() = default;
LayerFiles::Pair::Pair(Pair&&) noexcept = default;
LayerFiles::Pair& LayerFiles::Pair::operator=(Pair&&) noexcept = default;
LayerFiles::Pair::~Pair() = default;

LayerFiles::LayerFiles(const std::string& fileName, const MapFolderSet& folders, int32_t layerId,
                       ObjectDecoderThread* decoder, SlotCache* blockCache, SlotCache* nodeCache)
    : fileName_(fileName), layerId_(layerId), decoder_(decoder), blockCache_(blockCache) {
    for (const std::string& folder : folders.Folders()) {
        const std::string path = JoinPath(JoinPath(folders.Base(), folder), fileName + ".ldf");
        Pair pair;
        pair.objects = std::make_unique<ObjectContainer>();
        // Leaving the loop pass drops the pair with whatever it has opened; a folder enters the
        // map when both files are usable.
        if (pair.objects->Open(path) < 0) continue;
        // The number comes from the container file, not from the folder's position, and is cut to
        // 0 to 63 so that it fits the ids.
        const uint32_t number = pair.objects->FileIndex() & kContainerNumberMask;
        pair.tree =
            std::make_unique<TreeContainer>(number, static_cast<uint32_t>(layerId), nodeCache);
        if (pair.tree->Open(path + "1") < 0 || pair.tree->BlockTotal() == 0) continue;
        // A later folder with the same number replaces the earlier one.
        containers_[number] = std::move(pair);
    }
    for (auto& [number, pair] : containers_) {
        // Layouts wait until the map is settled, so a container that a later folder replaced does
        // not get one.
        pair.layout = std::make_unique<AttributeLayout>(pair.objects->ColumnWidths(), number);
        // Each pass overwrites the words, so those of the highest-numbered container remain.
        kindWords_ = pair.objects->KindWords();
    }
}

LayerFiles::~LayerFiles() = default;

std::vector<uint32_t> LayerFiles::ContainerNumbers() const {
    std::vector<uint32_t> numbers;
    for (const auto& entry : containers_) numbers.push_back(entry.first);
    return numbers;
}

const ObjectContainer* LayerFiles::Container(uint32_t number) const {
    auto it = containers_.find(number);
    return it == containers_.end() ? nullptr : it->second.objects.get();
}

void LayerFiles::Apply(const std::vector<DecodeRequest>& results) {
    for (const DecodeRequest& r : results) {
        if (r.result == 0 && r.container != nullptr) {
            // This value makes the block readable: it is the offset at which PeekObject starts to
            // look for the object's table entry.
            blockCache_->SetUserValue(r.output, BlockTableSize(r.output, r.container->GroupSize()));
            continue;
        }
        blockCache_->SetUserValue(r.output, -1);
        // Other failures are not remembered, so a later query may try the block again.
        if (!IsDamagedBlockCode(r.result)) continue;
        const uint64_t key = uint64_t{r.keyHi} << 32 | r.keyLo;
        // The insert reports true for a new key alone, which keeps the log to one line per block.
        if (failedBlocks_.insert(key).second) {
            LibMapLog->WriteAtLevel(
                kLogError, "Layer " + fileName_ + ": block " + std::to_string(r.keyLo & 0xFFFFFFu) +
                               " of container " + std::to_string(BlockKeyContainer(key)) +
                               " cannot be decoded (" + std::to_string(r.result) + "), skipped");
        }
    }
}

// Takes a block through its states: absent, then allocated with its decode outstanding, then in
// use once Apply has set its value. The caller may use slot when the result is kReady and not
// otherwise.
LayerFiles::BlockState LayerFiles::Prepare(uint64_t key, const Pair& pair, bool async, int& slot) {
    // The low half holds the block number, the container number and the two lowest bits of the
    // layer id. Layer 5, container 3, block 7 gives the key 0x143000007, so keyLo is 0x43000007
    // and keyHi is 1.
    const uint32_t keyLo = static_cast<uint32_t>(key);
    const uint32_t keyHi = static_cast<uint32_t>(key >> 32);
    // Asked before the cache, so that a damaged block is not allocated and decoded again on every
    // query.
    if (failedBlocks_.count(key) != 0) return BlockState::kFailed;
    slot = blockCache_->Find(key);
    if (slot < 0) {
        const int size = pair.objects->GetBlockSize(keyLo & 0xFFFFFFu);
        if (size < 0) return BlockState::kUnusable;
        void* memory = blockCache_->Allocate(keyLo, keyHi, static_cast<size_t>(size));
        if (memory == nullptr) return BlockState::kUnusable;
        DecodeRequest request;
        request.keyLo = keyLo;
        request.keyHi = keyHi;
        request.output = static_cast<uint8_t*>(memory);
        // The whole run of slots is the block's: its last page too.
        const size_t slotBytes = blockCache_->SlotSize();
        // Rounds up to whole slots: 5000 bytes with slots of 4096 become 2 slots, or 8192 bytes.
        request.size = (static_cast<size_t>(size) + slotBytes - 1) / slotBytes * slotBytes;
        request.container = pair.objects.get();
        if (async && decoder_ != nullptr) {
            // The allocated slots stay behind as a marker: the next query finds the key and does
            // not queue the block twice.
            decoder_->Enqueue(request);
            return BlockState::kPending;
        }
        Apply(ObjectDecoderThread::DecodeNow(request));
        if (failedBlocks_.count(key) != 0) return BlockState::kFailed;
        // Allocate gave an address, not a slot number, and Apply may have released the block, so
        // the key is looked up afresh.
        slot = blockCache_->Find(key);
        if (slot < 0) return BlockState::kUnusable;
    }
    if (!blockCache_->IsInUse(slot)) {
        if (async || decoder_ == nullptr) return BlockState::kPending;
        // Queued by an earlier asynchronous query: take it back or wait.
        const void* memory = blockCache_->SlotData(slot);
        // The request is known to the decoder by its output address. Its result has to be applied
        // here, since the slot counts as in use only after that.
        Apply(decoder_->WaitFor(static_cast<const uint8_t*>(memory)));
        if (failedBlocks_.count(key) != 0) return BlockState::kFailed;
        slot = blockCache_->Find(key);
        if (slot < 0 || !blockCache_->IsInUse(slot)) return BlockState::kUnusable;
    }
    return BlockState::kReady;
}

int LayerFiles::Query(const Rect& rect, const QueryFilter& filter, ObjectCollector& collector,
                      bool async) {
    if (filter.CategoryBits() == 0) return 0;
    // Taking in finished decodes first lets blocks queued by an earlier call count as ready in
    // this one.
    if (decoder_ != nullptr) Apply(decoder_->TakeResults());

    // Pointing at the pair is sound because containers_ is filled in the constructor and not
    // changed afterwards, and map elements keep their address.
    struct Hit {
        uint64_t key;
        const Pair* pair;
    };
    std::vector<Hit> hits;
    std::vector<uint32_t> blocks;
    for (const auto& [number, pair] : containers_) {
        const uint32_t mask =
            static_cast<uint32_t>(filter.KindBitsForCategory(static_cast<int32_t>(number)));
        // The container number doubles as the filter's category; a container with no wanted kind
        // is spared the tree search.
        if (mask == 0) continue;
        blocks.clear();
        pair.tree->Search(rect, mask, CollectBlock, &blocks);
        for (uint32_t block : blocks)
            hits.push_back({MakeBlockKey(layerId_, number, block), &pair});
    }

    int result = 0;
    for (const Hit& hit : hits) {
        int slot = -1;
        // A synchronous query decodes on this thread: a block none of whose
        // objects can reach the rectangle is passed over undecoded (its
        // block's hull reaches it, but a hull spans the gaps between its
        // groups, and a long road's block covers much of a map).
        if (!async && blockCache_->Find(hit.key) < 0 && failedBlocks_.count(hit.key) == 0 &&
            !hit.pair->objects->BlockMayReach(static_cast<uint32_t>(hit.key) & 0xFFFFFFu, rect)) {
            // The result stays as it was: a block with nothing to offer does not make the answer
            // incomplete.
            continue;
        }
        const BlockState state = Prepare(hit.key, *hit.pair, async, slot);
        if (state == BlockState::kFailed) continue;  // logged and counted once
        if (state != BlockState::kReady) {
            // Pending, or not cached or decoded this time: the caller must
            // ask again rather than take the answer as complete.
            result = 1;
            continue;
        }
        // The pointer holds until the cache is next used, so the block is enumerated before the
        // next hit is prepared.
        const uint8_t* block = static_cast<const uint8_t*>(blockCache_->SlotData(slot));
        const uint32_t number = BlockKeyContainer(hit.key);
        const uint32_t mask =
            static_cast<uint32_t>(filter.KindBitsForCategory(static_cast<int32_t>(number)));
        if (Enumerate(rect, mask, collector, block, hit.key, hit.pair->objects->GroupSize()) ==
            -1) {
            // The collector has asked to stop. The result keeps its value so far, and the blocks
            // behind this one are not reported as missing.
            break;
        }
    }
    return result;
}

// Narrows down in steps: whole groups by kind mask and bounds, then single objects by kind, then
// by their own bounds. Returns -1 as soon as the collector does, otherwise 1.
int LayerFiles::Enumerate(const Rect& rect, uint32_t mask, ObjectCollector& collector,
                          const uint8_t* block, uint64_t key, uint32_t groupSize) {
    const ObjectBlockView view(block, groupSize);
    const uint32_t n = view.ObjectCount();
    for (uint32_t g = 0; g < view.GroupCount(); ++g) {
        const GroupEntry group = view.Group(g);
        if ((group.typeMask & mask) == 0 || !group.bounds.Intersects(rect)) continue;
        // The last group may be short: 20 objects in groups of 8 end at min(20, 24) = 20.
        const uint32_t end = std::min(n, (g + 1) * groupSize);
        for (uint32_t j = g * groupSize; j < end; ++j) {
            const uint8_t* object = view.Object(j);
            const uint32_t kind = ObjectTypeOf(object);
            if ((mask >> kind & 1u) == 0) continue;
            // The group's bounds cover several objects, so each one is measured from its own
            // points before it is offered.
            const Rect bounds = GeometryBounds(ObjectGeometryRecord(object));
            if (!bounds.Intersects(rect)) continue;
            // The index has the low 8 bits to itself. Object 2 of the block with key 0x143000007
            // gets the id 0x14300000702.
            const int64_t id = static_cast<int64_t>(key << 8 | j);
            if (collector.Add(&bounds, id, static_cast<int32_t>(kind)) == -1) return -1;
        }
    }
    return 1;
}

BlockReference LayerFiles::FetchObject(uint32_t idLow, uint32_t idHigh) {
    // The reference is made straight from the peeked pointer, with no cache use between, so the
    // pointer is still valid when the hold begins.
    return BlockReference(blockCache_, PeekObject(idLow, idHigh));
}

// Undoes the id made in Enumerate: for 0x14300000702, idHigh is 0x143, whose low 6 bits give
// container 3, and idLow is 0x702, which gives block 7 and index 2. The id must belong to this
// layer, because its layer bits go into the key unchecked.
const uint8_t* LayerFiles::PeekObject(uint32_t idLow, uint32_t idHigh) {
    const uint64_t id = uint64_t{idHigh} << 32 | idLow;
    const uint64_t key = id >> 8;
    const uint32_t j = idLow & 0xFF;
    auto it = containers_.find(idHigh & kContainerNumberMask);
    if (it == containers_.end()) return nullptr;
    if (decoder_ != nullptr) Apply(decoder_->TakeResults());
    int slot = -1;
    if (Prepare(key, it->second, false, slot) != BlockState::kReady) return nullptr;
    const uint8_t* block = static_cast<const uint8_t*>(blockCache_->SlotData(slot));
    const ObjectBlockView view(block, it->second.objects->GroupSize());
    // An index past the block's last object has no table entry to read.
    if (j >= view.ObjectCount()) return nullptr;
    // The cache value is the table's offset and entries are 2 bytes wide, so object 2 has its
    // entry 4 bytes into the table.
    const uint8_t* entry = block + blockCache_->GetUserValue(slot) + 2 * size_t{j};
    // The stored distance counts from the entry itself, not from the start of the table or block.
    return entry + ReadLe16(entry);
}

const AttributeLayout* LayerFiles::AttributeLayoutFor(uint32_t idHigh) const {
    auto it = containers_.find(idHigh & kContainerNumberMask);
    return it == containers_.end() ? nullptr : it->second.layout.get();
}

int LayerFiles::ContainersInRect(const Rect& rect, std::vector<uint32_t>& out) const {
    out.clear();
    for (const auto& [number, pair] : containers_) {
        if (pair.objects->Bounds().Intersects(rect)) out.push_back(number);
    }
    return 1;
}

uint32_t LayerFiles::CategoryMaskFor(uint32_t word) const {
    uint32_t mask = 0;
    for (uint32_t k = 0; k < 32; ++k) {
        if ((kindWords_[k] & word) != 0) mask |= 1u << k;
    }
    return mask;
}

uint32_t LayerFiles::KindWord(int kind) const {
    // Kinds outside 0 to 31 have no word and yield 0.
    return kind >= 0 && kind < 32 ? kindWords_[static_cast<size_t>(kind)] : 0;
}

void LayerFiles::ColumnName(int index, std::string& out) const {
    out.clear();
    if (containers_.empty() || index < 0) return;
    // The map is ordered by number, so the names are those of the lowest-numbered container.
    const std::vector<std::string>& names = containers_.begin()->second.objects->ColumnNames();
    if (static_cast<size_t>(index) < names.size()) out = names[static_cast<size_t>(index)];
}

void LayerFiles::GetBounds(Rect& out) const {
    bool first = true;
    for (const auto& [number, pair] : containers_) {
        Rect b = pair.tree->GetBounds();
        b.Normalize();
        // The first tree's box overwrites out, so whatever the caller had in it does not enter the
        // union.
        if (first) {
            out = b;
            first = false;
        } else {
            out.Union(b);
        }
    }
}
