/*
 * Keeps unpacked graph blocks in memory within a byte budget and hands them out as views that pin
 * them. GetBlock finds or loads a block, adds its second part and flags when wanted, and counts a
 * pin that the view's Release takes back; eviction passes over pinned blocks. Slots come from
 * three pools (first parts, full blocks, flags) through AllocateSlot, which evicts until the new
 * slot fits. Closed edges are written into the loaded bytes and also kept in tables, so that a
 * block loaded again gets them again. Methods call one another while holding lock_, so its holder
 * must be able to take it again.
 */
#include "routing/GraphBlockCache.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "base/ByteOrder.h"
#include "platform/clock.h"
#include "routing/GraphCodes.h"
#include "routing/GraphRecords.h"

namespace {

constexpr uint32_t kKeyMask = 0x7FFF0000;
constexpr uint32_t kTickRefreshCalls = 1024;
constexpr int kBlocksKeptOnRelease = 4;
// A graph block carries its state word in its first four bytes.
constexpr size_t kStateWordBytes = 4;

// An id holds the graph in bits 22 to 30, the block in bits 16 to 21 and the element in the low
// 16: 0x00C50007 is element 7 of block 5 in graph 3, and its key is 0x00C50000.
uint32_t GraphIdOf(uint32_t key) { return (key >> 22) & 0x1FF; }
uint32_t BlockNumberOf(uint32_t key) { return (key >> 16) & 0x3F; }
uint32_t NowMs() { return platform::CurrentClock().TickMs(); }

uint32_t StateWord(const uint8_t* block) { return ReadLe32(block); }
void SetStateBits(uint8_t* block, uint32_t bits) { StoreLe32(block, ReadLe32(block) | bits); }

// Average slot size for a pool: whole KiB per entry summed, divided by the
// entry count, at least 1 KiB.
size_t AverageSlot(uint64_t kibSum, uint64_t count) {
    // Whole numbers drop the remainder: 100 KiB over 3 blocks gives 33 * 1024 = 33792. The count
    // must not be 0. The floor of 1024 keeps callers from dividing the budget by 0 when the blocks
    // average under 1 KiB.
    const uint64_t a = kibSum / count * 1024;
    return a == 0 ? 1024 : static_cast<size_t>(a);
}

}  // namespace

BlockView& BlockView::operator=(BlockView&& other) noexcept {
    if (this != &other) {
        Release();
        // The pin moves along with the pointers and the entry's count stays as it is; with its
        // cache_ null, the other view has nothing left to unpin.
        cache_ = std::exchange(other.cache_, nullptr);
        block_ = std::exchange(other.block_, nullptr);
        flags_ = std::exchange(other.flags_, nullptr);
        blockBytes_ = std::exchange(other.blockBytes_, 0);
        flagBytes_ = std::exchange(other.flagBytes_, 0);
        key_ = other.key_;
        variant_ = other.variant_;
        code_ = other.code_;
        version_ = other.version_;
        content_ = other.content_;
    }
    return *this;
}

void BlockView::Release() {
    if (cache_ != nullptr && block_ != nullptr) {
        // The lock belongs to the cache, so the cache has to outlive its views. A view whose load
        // failed has no cache_ and skips this.
        ScopedCriticalSection hold(cache_->lock_);
        cache_->Unpin(key_, block_);
    }
    cache_ = nullptr;
    block_ = nullptr;
    flags_ = nullptr;
    blockBytes_ = flagBytes_ = 0;
}

GraphBlockCache::GraphBlockCache(int64_t budget)
    : budget_(budget < 1 ? kDefaultBudget : static_cast<size_t>(budget)) {}

GraphBlockCache::~GraphBlockCache() {
    // Unregistered first, so that the registry no longer holds the cache while it is being
    // emptied.
    LowMemoryRegistry::Instance().Unregister(this);
    Close();
}

int GraphBlockCache::SetGraphFiles(GraphFiles& files) {
    ScopedCriticalSection hold(lock_);
    // The caller gets the former files back in its own table.
    graphFiles_.swap(files);
    ++changes_;
    uint64_t count = 0, fullKiB = 0, firstKiB = 0;
    size_t maxFull = 0, maxFirst = 0;
    for (const auto& [id, file] : graphFiles_) {
        for (int i = 0; i < file->BlockCount(); ++i) {
            const GraphBlockEntry& e = file->Entry(i);
            // A block larger than the budget can never be cached; it must
            // not size the slots of all the others.
            if (e.unpackedTotal > budget_) continue;
            ++count;
            fullKiB += e.unpackedTotal / 1024;
            firstKiB += e.unpackedFirst / 1024;
            maxFull = std::max<size_t>(maxFull, e.unpackedTotal);
            maxFirst = std::max<size_t>(maxFirst, e.unpackedFirst);
        }
    }
    if (count > 0) {
        // Each of the two pools may take the whole budget by itself; AllocateSlot keeps their sum
        // within it. The count comes from the average size: 64 MiB at 32 KiB a block gives 2048.
        // Without a usable block the pools stay as they were.
        full_.Init(maxFull, budget_ / AverageSlot(fullKiB, count), budget_);
        firstPart_.Init(maxFirst, budget_ / AverageSlot(firstKiB, count), budget_);
    }
    return 0;
}

int GraphBlockCache::SetFlagFiles(FlagFiles& files) {
    ScopedCriticalSection hold(lock_);
    flagFiles_.swap(files);
    ++changes_;
    // Flags may take half the budget at most, so a flag block above that is left out of the sizes
    // here.
    const size_t half = budget_ / 2;
    uint64_t count = 0, kib = 0;
    size_t maxSize = 0;
    for (const auto& [id, file] : flagFiles_) {
        for (int i = 0; i < file->BlockCount(); ++i) {
            const uint32_t n = file->Entry(i).unpackedTotal;
            if (n > half) continue;
            ++count;
            kib += n / 1024;
            maxSize = std::max<size_t>(maxSize, n);
        }
    }
    if (count > 0) flagPool_.Init(maxSize, half / AverageSlot(kib, count), half);
    return 0;
}

void GraphBlockCache::UnloadFlags() {
    ScopedCriticalSection hold(lock_);
    flagFiles_.clear();
    flagPool_.FreeAll();
    // The slots went back with FreeAll, so each entry must lose its pointer, and a new version
    // tells holders of decoded copies that the flags are gone.
    for (auto& [key, entry] : blocks_) {
        entry.flags = nullptr;
        entry.flagBytes = 0;
        Changed(entry);
    }
    stats_.flagBlocksCached = 0;
    UpdateMemoryUsed();
}

void GraphBlockCache::Close() {
    ScopedCriticalSection hold(lock_);
    full_.Release();
    firstPart_.Release();
    flagPool_.Release();
    UnloadAll();
}

// Pins are not looked at here, so no view may still be reading a block. The closures stay in their
// tables and are only marked as not applied; they come back as blocks are loaded again.
void GraphBlockCache::UnloadAll() {
    ScopedCriticalSection hold(lock_);
    UnloadFlags();
    graphFiles_.clear();
    full_.FreeAll();
    firstPart_.FreeAll();
    blocks_.clear();
    last_ = nullptr;
    ++changes_;
    for (ClosureTable& table : closures_) {
        for (auto& [id, closure] : table) closure.applied = false;
    }
    // The retired slots belong to firstPart_, whose FreeAll took them back already.
    retired_.clear();
    fullDetail_.clear();
    accessCounter_ = 0;
    stats_.blocksCached = 0;
    UpdateMemoryUsed();
}

BlockView GraphBlockCache::GetBlock(uint32_t id) {
    ScopedCriticalSection hold(lock_);
    BlockView view;
    view.key_ = id & kKeyMask;
    ++accessCounter_;
    // A search asks for the same block many times in a row.
    std::pair<const uint32_t, BlockEntry>* at = last_;
    if (at == nullptr || at->first != view.key_) {
        const auto it = blocks_.find(view.key_);
        at = it != blocks_.end() ? &*it : nullptr;
    }
    if (at == nullptr) {
        const uint32_t mode = IsFullDetail(view.key_) ? kFullDetailBit : 0;
        view.code_ = mode != 0 ? LoadFull(view.key_) : LoadFirstPart(view.key_);
        if (view.code_ != 0) return view;
        // The load succeeded, so the entry is there. Standard maps keep an element's address until
        // it is erased, which lets `at` and last_ point to it across later insertions.
        at = &*blocks_.find(view.key_);
        at->second.tick = NowMs();
        // LoadBlock leaves the full-detail bit clear, so the wanted detail is noted here; later
        // calls compare it with the second-part bit.
        SetStateBits(at->second.block, mode);
        Changed(at->second);
    } else {
        const uint32_t state = StateWord(at->second.block);
        // SetFullDetailBlocks only sets the wish; the second part is read here, the next time the
        // block is asked for. This block is not evicted meanwhile, so `at` stays good.
        if ((state & kFullDetailBit) != 0 && (state & kSecondPartBit) == 0) {
            view.code_ = LoadSecondPart(view.key_);
            if (view.code_ != 0) return view;
            at->second.tick = NowMs();
        } else if (accessCounter_ >= kTickRefreshCalls) {
            // The clock is read on one hit in about a thousand calls, counted over all blocks. A
            // block's tick thus tells its last use only roughly, and eviction order with it.
            at->second.tick = NowMs();
            accessCounter_ = 0;
        }
    }
    BlockEntry& entry = at->second;
    // A failure here is not passed on: the view then has no flags, and the next call tries again.
    // It comes before the view is filled, because it changes the entry's flags and version.
    if (!flagFiles_.empty() && entry.flags == nullptr) LoadFlags(view.key_);
    view.cache_ = this;
    view.block_ = entry.block;
    view.blockBytes_ = entry.blockBytes;
    view.flags_ = entry.flags;
    view.flagBytes_ = entry.flagBytes;
    view.variant_ = entry.variant;
    view.version_ = entry.version;
    view.content_ = entry.content;
    ++entry.pins;
    last_ = at;
    return view;
}

// Answers only what is in memory: it loads nothing and leaves ticks, the access count and last_
// alone. The view still pins the block.
BlockView GraphBlockCache::GetLoadedBlock(uint32_t key) {
    ScopedCriticalSection hold(lock_);
    BlockView view;
    view.key_ = key & kKeyMask;
    // Most often the block GetBlock answered last (a search's next node).
    std::pair<const uint32_t, BlockEntry>* at = last_;
    if (at == nullptr || at->first != view.key_) {
        const auto it = blocks_.find(view.key_);
        if (it == blocks_.end()) {
            view.code_ = kGraphNoBlock;
            return view;
        }
        at = &*it;
    }
    BlockEntry& entry = at->second;
    view.cache_ = this;
    view.block_ = entry.block;
    view.blockBytes_ = entry.blockBytes;
    view.flags_ = entry.flags;
    view.flagBytes_ = entry.flagBytes;
    view.variant_ = entry.variant;
    view.version_ = entry.version;
    view.content_ = entry.content;
    ++entry.pins;
    return view;
}

int GraphBlockCache::Locate(uint32_t key, bool flags, Located& out) const {
    const uint32_t graphId = GraphIdOf(key), number = BlockNumberOf(key);
    GraphFile* file = nullptr;
    if (flags) {
        const auto it = flagFiles_.find(graphId);
        if (it != flagFiles_.end()) file = it->second.get();
    } else {
        const auto it = graphFiles_.find(graphId);
        if (it != graphFiles_.end()) file = it->second.get();
    }
    if (file == nullptr) return kGraphNoBlock;
    // A block's index in the file need not be its number, so the entries are searched; the number
    // has six bits.
    for (int i = 0; i < file->BlockCount(); ++i) {
        if (file->Entry(i).number == number) {
            out = Located{file, i};
            return 0;
        }
    }
    return kGraphNoBlock;
}

int GraphBlockCache::LoadFull(uint32_t key) { return LoadBlock(key & kKeyMask, true); }

int GraphBlockCache::LoadFirstPart(uint32_t key) { return LoadBlock(key & kKeyMask, false); }

int GraphBlockCache::LoadBlock(uint32_t key, bool full) {
    ScopedCriticalSection hold(lock_);
    // A block that is already loaded is never read again from the start; a full request only adds
    // what is missing.
    if (blocks_.count(key) != 0) return full ? LoadSecondPart(key) : 0;
    Located at;
    const int located = Locate(key, false, at);
    if (located != 0) return located;
    const GraphBlockEntry& e = at.file->Entry(at.index);
    const size_t n = full ? e.unpackedTotal : e.unpackedFirst;
    // The state word is written into the slot below, so a shorter first part has no room for it.
    // Testing before AllocateSlot avoids evicting blocks for a load that must fail.
    if (e.unpackedFirst < kStateWordBytes) return kGraphBlockUnreadable;
    SlotPool& pool = full ? full_ : firstPart_;
    uint8_t* slot = AllocateSlot(key, n, pool);
    if (slot == nullptr) return kGraphNoSlot;
    auto* file = static_cast<GraphDataFile*>(at.file);
    // The last argument picks the parts to read: 1 the first, 2 the second, 3 both.
    if (file->ReadBlock(at.index, slot, full ? 3 : 1) != 0) {
        pool.Free(slot);
        UpdateMemoryUsed();
        return kGraphBlockUnreadable;
    }
    // Only the cache may set the state bits; a stored block that has them
    // already would pass for a completed one.
    StoreLe32(slot, StateWord(slot) & ~(kSecondPartBit | kFullDetailBit));
    if (full) SetStateBits(slot, kSecondPartBit);
    ++stats_.blocksCached;
    ++stats_.blockLoads;
    BlockEntry entry;
    entry.block = slot;
    entry.blockBytes = n;
    entry.formatCode = file->FormatCode();
    entry.variant = file->FormatCode() < 0x80000 ? 1 : 0;
    entry.tick = NowMs();
    Changed(entry);
    // The entry has to be in the map before closures are reapplied, since ApplyClosure finds the
    // block through GetLoadedBlock.
    blocks_[key] = entry;
    ReapplyClosures(key);
    return 0;
}

int GraphBlockCache::LoadSecondPart(uint32_t key) {
    ScopedCriticalSection hold(lock_);
    key &= kKeyMask;
    const auto it = blocks_.find(key);
    if (it == blocks_.end()) return kGraphNoBlock;
    if ((StateWord(it->second.block) & kSecondPartBit) != 0) return 0;
    Located at;
    const int located = Locate(key, false, at);
    if (located != 0) return located;
    const GraphBlockEntry& e = at.file->Entry(at.index);
    // The block being completed is left out of the eviction candidates.
    uint8_t* slot = AllocateSlot(key, e.unpackedTotal, full_);
    if (slot == nullptr) return kGraphNoSlot;
    BlockEntry& entry = it->second;
    // The first part is copied from memory and not read again, so the state word and the class
    // codes of closed edges carry over into the new slot.
    std::memcpy(slot, entry.block, e.unpackedFirst);
    if (static_cast<GraphDataFile*>(at.file)->ReadBlock(at.index, slot, 2) != 0) {
        full_.Free(slot);
        UpdateMemoryUsed();
        return kGraphBlockUnreadable;
    }
    // Views (on this or another thread) may still read the first-part
    // slot; it is freed when the last of them goes.
    if (entry.pins > 0) {
        // A block is completed once while it is loaded, so all pins counted now are views of the
        // old slot. Views taken later get the new one and do not add to this count.
        retired_[entry.block] = RetiredSlot{&firstPart_, entry.pins};
    } else {
        firstPart_.Free(entry.block);
    }
    entry.block = slot;
    entry.blockBytes = e.unpackedTotal;
    // Set only after the read succeeded; on a failure the entry still has its first part and can
    // be tried again.
    SetStateBits(slot, kSecondPartBit);
    Changed(entry);
    // The same block, so it is not counted as cached once more.
    ++stats_.blockLoads;
    UpdateMemoryUsed();
    // Closures on edges of the second part could not be applied until now; those applied before
    // are skipped.
    ReapplyClosures(key);
    return 0;
}

int GraphBlockCache::LoadFlags(uint32_t key) {
    ScopedCriticalSection hold(lock_);
    key &= kKeyMask;
    const auto it = blocks_.find(key);
    if (it == blocks_.end()) return kGraphNoBlock;
    Located at;
    const int located = Locate(key, true, at);
    if (located != 0) return located;
    const uint32_t n = at.file->Entry(at.index).unpackedTotal;
    if (n == 0) return kGraphBlockUnreadable;
    uint8_t* slot = AllocateSlot(key, n, flagPool_);
    if (slot == nullptr) return kGraphNoSlot;
    if (static_cast<GraphFlagFile*>(at.file)->ReadBlock(at.index, slot) != 0) {
        flagPool_.Free(slot);
        UpdateMemoryUsed();
        return kGraphBlockUnreadable;
    }
    ++stats_.flagBlocksCached;
    ++stats_.flagLoads;
    it->second.flags = slot;
    it->second.flagBytes = n;
    Changed(it->second);
    return 0;
}

// Answers a slot of n bytes, or null when the size cannot fit or nothing more can be evicted. The
// block of `key` is spared, since callers hold its entry or are completing it. Blocks evicted
// before a failure stay evicted.
uint8_t* GraphBlockCache::AllocateSlot(uint32_t key, size_t n, SlotPool& pool) {
    // A size no slot of the pool can hold would empty the cache for nothing.
    if (n == 0 || n > pool.SlotSize() || n > budget_) return nullptr;
    // memoryUsed must be current here, which is why each path that frees a slot calls
    // UpdateMemoryUsed. With a budget of 100 and 90 in use, a slot of 20 has to wait until use is
    // down to 80.
    auto fits = [&] { return n + static_cast<size_t>(stats_.memoryUsed) <= budget_; };
    uint8_t* slot = fits() ? pool.Allocate(n) : nullptr;
    if (slot == nullptr) {
        std::vector<std::pair<uint32_t, uint32_t>> heap = EvictionHeap(key);
        // The budget is checked again after each eviction, so that the three
        // pools together stay within it.
        while (slot == nullptr) {
            if (heap.empty()) return nullptr;
            EvictOldest(heap);
            if (fits()) slot = pool.Allocate(n);
        }
    }
    UpdateMemoryUsed();
    return slot;
}

std::vector<std::pair<uint32_t, uint32_t>> GraphBlockCache::EvictionHeap(uint32_t except) const {
    // (age, key): ages are taken from now, so a tick count that wrapped
    // still orders the blocks by how long ago they were used.
    const uint32_t now = NowMs();
    std::vector<std::pair<uint32_t, uint32_t>> heap;
    for (const auto& [key, entry] : blocks_) {
        if (key == except || entry.pins > 0) continue;
        // Unsigned subtraction gives the age across a wrap: a tick of 0xFFFFFFF0 seen at 0x10
        // gives 0x20, that is 32 ms.
        heap.emplace_back(now - entry.tick, key);
    }
    // The largest age is on top, so EvictOldest takes the block with the oldest tick first.
    std::make_heap(heap.begin(), heap.end());
    return heap;
}

size_t GraphBlockCache::EvictOldest(std::vector<std::pair<uint32_t, uint32_t>>& heap) {
    if (heap.empty()) return 0;
    std::pop_heap(heap.begin(), heap.end());
    const uint32_t key = heap.back().second;
    heap.pop_back();
    const auto it = blocks_.find(key);
    if (it == blocks_.end()) return 0;
    const size_t before = static_cast<size_t>(stats_.memoryUsed);
    // The entry does not say which pool its block came from, so the full pool is asked whether the
    // slot is its own.
    BlockEntry& entry = it->second;
    (full_.Contains(entry.block) ? full_ : firstPart_).Free(entry.block);
    --stats_.blocksCached;
    ++stats_.blockEvictions;
    if (entry.flags != nullptr) {
        flagPool_.Free(entry.flags);
        --stats_.flagBlocksCached;
        ++stats_.flagEvictions;
    }
    // Cleared before the erase, or last_ would point to a destroyed entry.
    if (last_ == &*it) last_ = nullptr;
    blocks_.erase(it);
    ++changes_;
    // The changed bytes are gone and the next load brings the file's own codes, so the block's
    // closures must count as not applied.
    ForgetClosures(key);
    UpdateMemoryUsed();
    return before - static_cast<size_t>(stats_.memoryUsed);
}

size_t GraphBlockCache::ReleaseMemory(size_t bytes) {
    ScopedCriticalSection hold(lock_);
    std::vector<std::pair<uint32_t, uint32_t>> heap = EvictionHeap(0);
    const int loaded = static_cast<int>(blocks_.size());
    size_t freed = 0;
    // At least four blocks stay: with 10 loaded, 6 go at most. It stops once more than the wanted
    // bytes are freed, and sooner when the remaining blocks are pinned.
    for (int i = 0; i < loaded - kBlocksKeptOnRelease && !heap.empty(); ++i) {
        freed += EvictOldest(heap);
        if (freed > bytes) break;
    }
    return freed;
}

int GraphBlockCache::SetFullDetailBlocks(const uint32_t* keys, int count) {
    ScopedCriticalSection hold(lock_);
    // Tested before the list is cleared, so a refused call leaves the earlier choice in force.
    if (count > kMaxFullDetailKeys) return kGraphBadArgument;
    fullDetail_.clear();
    if (keys != nullptr) {
        for (int i = 0; i < count; ++i) fullDetail_.push_back(keys[i] & kKeyMask);
    }
    // Only a block whose detail changes gets a new version, and its content
    // stays: a calculation sets the detail at its start, for each leg and at
    // its end, and the search's copy decoded at the same detail stays good.
    for (auto& [key, entry] : blocks_) {
        const uint32_t state = StateWord(entry.block);
        const bool wanted = keys == nullptr || std::find(fullDetail_.begin(), fullDetail_.end(),
                                                         key) != fullDetail_.end();
        // Taking the bit away does not drop a second part that is already loaded; the block keeps
        // its full slot until it is evicted.
        const uint32_t now = (state & ~kFullDetailBit) | (wanted ? kFullDetailBit : 0);
        if (now == state) continue;
        StoreLe32(entry.block, now);
        entry.version = ++changes_;
    }
    return 0;
}

bool GraphBlockCache::IsFullDetail(uint32_t key) const {
    ScopedCriticalSection hold(lock_);
    // An empty list means that each block is wanted in full, as after a call with null keys.
    return fullDetail_.empty() ||
           std::find(fullDetail_.begin(), fullDetail_.end(), key & kKeyMask) != fullDetail_.end();
}

GraphCacheStatistics GraphBlockCache::GetStatistics() const {
    ScopedCriticalSection hold(lock_);
    return stats_;
}

// The pointer is borrowed: SetGraphFiles hands the file away and UnloadAll drops it, so it should
// not be kept across either.
const GraphDataFile* GraphBlockCache::FindGraph(uint32_t graphId) const {
    ScopedCriticalSection hold(lock_);
    const auto it = graphFiles_.find(graphId);
    return it == graphFiles_.end() ? nullptr : it->second.get();
}

int GraphBlockCache::LoadedBlockCount() const {
    ScopedCriticalSection hold(lock_);
    return static_cast<int>(blocks_.size());
}

// Takes back one pin, and frees a replaced first-part slot with its last view. Say two views are
// held when the block is completed: the entry and the retired slot both count 2. A new view makes
// the entry 3; releasing the two old ones brings the entry to 1 and the retired slot to 0, which
// frees it.
void GraphBlockCache::Unpin(uint32_t key, const uint8_t* block) {
    // A viewed block is never evicted, so its entry is still there.
    std::pair<const uint32_t, BlockEntry>* at = last_;
    if (at == nullptr || at->first != key) {
        const auto it = blocks_.find(key);
        at = it != blocks_.end() ? &*it : nullptr;
    }
    if (at == nullptr || at->second.pins == 0) return;
    --at->second.pins;
    // A view of the current slot is done here; another address means the view was taken before the
    // block was completed.
    if (at->second.block == block) return;
    const auto retired = retired_.find(block);
    if (retired != retired_.end() && --retired->second.pins == 0) {
        retired->second.pool->Free(block);
        retired_.erase(retired);
        UpdateMemoryUsed();
    }
}

void GraphBlockCache::UpdateMemoryUsed() {
    stats_.memoryUsed =
        static_cast<int32_t>(full_.UsedBytes() + firstPart_.UsedBytes() + flagPool_.UsedBytes());
}

// Closes an edge by writing class code 0 into its loaded record and keeping the former code in the
// closure. A block that is not loaded counts as success with `applied` still false, and
// ReapplyClosures does the work at the load.
int GraphBlockCache::ApplyClosure(uint32_t edgeId, EdgeClosure& closure) {
    BlockView view = GetLoadedBlock(edgeId);
    if (view.Block() == nullptr) return 0;
    const GraphBlockBytes b = GraphBlockBytes::Of(view);
    RawEdgeRecord raw;
    const int read = ReadEdgeRaw(b, edgeId & 0xFFFF, raw);
    // The edge lies in the second part, which is not loaded yet; LoadSecondPart applies the
    // closure later.
    if (read == kGraphPartMissing) return 0;
    if (read != 0) return read;
    const uint8_t saved = raw.classCode;
    raw.classCode = 0;
    const int written = WriteEdgeRaw(view.Block(), b, edgeId & 0xFFFF, raw);
    // Called even when the write failed, so that no copy decoded earlier passes for the block's
    // present bytes.
    Changed(edgeId);
    if (written != 0) return written;
    closure.savedCode = saved;
    closure.applied = true;
    return 0;
}

// Writes the saved code back. The closure itself is not altered, so the caller has to erase it or
// set `applied` to false afterwards.
int GraphBlockCache::UndoClosure(uint32_t edgeId, const EdgeClosure& closure) {
    if (!closure.applied) return 0;
    BlockView view = GetLoadedBlock(edgeId);
    if (view.Block() == nullptr) return 0;
    const GraphBlockBytes b = GraphBlockBytes::Of(view);
    RawEdgeRecord raw;
    const int read = ReadEdgeRaw(b, edgeId & 0xFFFF, raw);
    if (read != 0) return read;
    raw.classCode = closure.savedCode;
    const int written = WriteEdgeRaw(view.Block(), b, edgeId & 0xFFFF, raw);
    Changed(edgeId);
    return written;
}

void GraphBlockCache::Changed(uint32_t key) {
    const auto it = blocks_.find(key & kKeyMask);
    if (it != blocks_.end()) Changed(it->second);
}

int GraphBlockCache::BlockEdge(uint32_t edgeId, int kind) {
    ScopedCriticalSection hold(lock_);
    if (kind != 0 && kind != 1) return kGraphBadArgument;
    ClosureTable& table = closures_[kind];
    if (table.count(edgeId) != 0) return 0;
    // While blockades are avoided, the edge is closed already through kind 1. Applying a second
    // closure would read the 0 written by the first and save that as the code to restore.
    if (kind == 0 && avoidBlockades_ && closures_[1].count(edgeId) != 0) return 0;
    // The closure is recorded before it is applied and stays even when its block is not loaded.
    // Kind 1 is recorded but takes effect only while avoidBlockades_ is on.
    EdgeClosure& closure = table[edgeId];
    if (kind == 0 || avoidBlockades_) return ApplyClosure(edgeId, closure);
    return 0;
}

int GraphBlockCache::UnblockEdge(uint32_t edgeId, int kind) {
    ScopedCriticalSection hold(lock_);
    if (kind != 0 && kind != 1) return kGraphBadArgument;
    ClosureTable& table = closures_[kind];
    const auto it = table.find(edgeId);
    if (it == table.end()) return kGraphBadElement;
    const int undone = UndoClosure(edgeId, it->second);
    // On a failure the closure stays in the table with its saved code, so the call can be
    // repeated.
    if (undone != 0) return undone;
    table.erase(it);
    return 0;
}

int GraphBlockCache::UnblockAll(int kind) {
    ScopedCriticalSection hold(lock_);
    if (kind != 0 && kind != 1) return kGraphBadArgument;
    int last = 0;
    // The answer is that of the last edge undone; the table is emptied whatever the results were.
    for (const auto& [id, closure] : closures_[kind]) last = UndoClosure(id, closure);
    closures_[kind].clear();
    return last;
}

std::vector<uint32_t> GraphBlockCache::ClosedEdges(int kind) const {
    ScopedCriticalSection hold(lock_);
    std::vector<uint32_t> ids;
    if (kind != 0 && kind != 1) return ids;
    for (const auto& [id, closure] : closures_[kind]) ids.push_back(id);
    return ids;
}

int GraphBlockCache::IsEdgeBlocked(uint32_t edgeId) const {
    ScopedCriticalSection hold(lock_);
    // Answered from the tables and not from the records, so it holds for blocks that are not
    // loaded too.
    if (closures_[0].count(edgeId) != 0) return 1;
    return avoidBlockades_ && closures_[1].count(edgeId) != 0 ? 1 : 0;
}

void GraphBlockCache::SetAvoidBlockades(bool on) {
    ScopedCriticalSection hold(lock_);
    if (on == avoidBlockades_) return;
    avoidBlockades_ = on;
    // Kind 1 closures stay in their table in both cases. Switching on applies them in loaded
    // blocks, and the others follow at their load; switching off restores the codes and clears
    // `applied`, so that the next switch applies them afresh.
    for (auto& [id, closure] : closures_[1]) {
        if (on) {
            ApplyClosure(id, closure);
        } else {
            UndoClosure(id, closure);
            closure.applied = false;
        }
    }
}

// Applies the closures of a block just loaded or completed. An edge in both tables gets kind 1
// first, which saves the file's code; kind 0 then reads and saves 0, so lifting kind 0 writes 0
// and the edge stays closed for kind 1.
void GraphBlockCache::ReapplyClosures(uint32_t key) {
    // An entry applied already keeps its saved code: the code the edge had
    // before it was closed, also when a first part was carried into a full
    // block.
    for (int kind : {1, 0}) {
        if (kind == 1 && !avoidBlockades_) continue;
        for (auto& [id, closure] : closures_[kind]) {
            if ((id & kKeyMask) == key && !closure.applied) ApplyClosure(id, closure);
        }
    }
}

// Touches no bytes: it clears only the marks, so that ReapplyClosures takes these closures up when
// the block is loaded again.
void GraphBlockCache::ForgetClosures(uint32_t key) {
    for (ClosureTable& table : closures_) {
        for (auto& [id, closure] : table) {
            if ((id & kKeyMask) == key) closure.applied = false;
        }
    }
}
