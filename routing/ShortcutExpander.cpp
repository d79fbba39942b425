/*
 * Turns an overview edge into the detailed edges it stands for, and searches the same table the
 * other way. Expand picks the file and block, LoadBlock unpacks that block into the one shared
 * buffer, ReadEntry decodes an entry into the count, block and list fields, and EdgeAt builds ids
 * from them on request. FindShortcutsContaining runs through the same buffer and fields, so the
 * edges of an expansion must be fetched before the next search or Expand.
 */
#include "routing/ShortcutExpander.h"

#include <new>

#include "base/ByteOrder.h"
#include "routing/GraphCodes.h"
#include "routing/GraphFile.h"
#include "routing/GraphManager.h"

namespace {

constexpr uint32_t kEntriesPerBlock = 512;
constexpr int kNoMemory = -4;

// Testing the offset first keeps size - offset from wrapping, and no sum of offset and count is
// formed that could overflow.
bool Inside(uint64_t offset, uint64_t count, size_t size) {
    return offset <= size && count <= size - offset;
}

bool IsOverviewEdge(uint32_t id) { return (id & 0x3F0000) == 0 && (id & 0xFFFF) != 0; }

}  // namespace

int ShortcutExpander::LoadBlock(GraphHierarchyFile* file, int i) {
    if (file == cachedFile_ && i == cachedIndex_) return 0;
    // The cache is marked empty before the buffer is touched, so a failed allocation or read
    // cannot leave a half-written block looking valid.
    cachedFile_ = nullptr;
    cachedIndex_ = -1;
    const size_t unpacked = file->Entry(i).unpackedTotal;
    if (unpacked > capacity_) {
        buffer_.reset(new (std::nothrow) uint8_t[unpacked]);
        capacity_ = buffer_ ? unpacked : 0;
        if (!buffer_) return kNoMemory;
    }
    ++blockReads_;
    const int read = file->ReadBlock(i, buffer_.get());
    if (read != 0) return read;
    size_ = unpacked;
    cachedFile_ = file;
    cachedIndex_ = i;
    return 0;
}

int ShortcutExpander::ReadEntry(uint32_t d) {
    if (size_ < 12) return kGraphDamaged;
    const uint8_t* b = buffer_.get();
    if (d >= ReadLe32(b + 4)) return kExpandNoEntry;
    // Summed in 64 bits, so a damaged table offset near 4 GiB fails the range test instead of
    // wrapping to a small position.
    const uint64_t at = ReadLe32(b) + 4 * uint64_t{d};
    if (!Inside(at, 4, size_)) return kGraphDamaged;
    const uint32_t entry = ReadLe32(b + at);
    // Entry 0x00C50010 gives count 3, block 5 and list position 16: its three u16 numbers start 32
    // bytes past the index lists' offset.
    const int count = static_cast<int>(entry >> 22);
    uint32_t listAt = 0;
    if (count >= 2) {
        const uint64_t list = ReadLe32(b + 8) + 2 * uint64_t{entry & 0xFFFF};
        if (!Inside(list, 2 * uint64_t(count), size_)) return kGraphDamaged;
        listAt = static_cast<uint32_t>(list);
    }
    count_ = count;
    block_ = (entry >> 16) & 0x3F;
    single_ = entry & 0xFFFF;
    listAt_ = listAt;
    return 0;
}

int ShortcutExpander::Expand(uint32_t a) {
    if (!IsOverviewEdge(a)) return kGraphBadElement;
    const uint32_t graphId = (a >> 22) & 0x1FF;
    count_ = 0;
    if (graphId != graphId_) {
        graphId_ = graphId;
        file_ = graph_.FindAreaFile(a);
    }
    if (file_ == nullptr) {
        lastEdge_ = 0;
        return kExpandNoFile;
    }
    const uint32_t n = (a & 0xFFFF) - 1;
    int index = -1;
    // The cached block is tried first, which spares the scan and a reload. Element 516 gives n =
    // 515, entry 3 of the block starting at 512.
    if (cachedFile_ == file_) {
        const uint32_t f = file_->Entry(cachedIndex_).number;
        if (f <= n && n < f + kEntriesPerBlock) index = cachedIndex_;
    }
    for (int i = 0; index < 0 && i < file_->BlockCount(); ++i) {
        const uint32_t f = file_->Entry(i).number;
        if (f <= n && n < f + kEntriesPerBlock) index = i;
    }
    if (index < 0) {
        lastEdge_ = 0;
        return kExpandNoEntry;
    }
    int result = LoadBlock(file_, index);
    if (result == 0) result = ReadEntry(n - file_->Entry(index).number);
    if (result != 0) {
        lastEdge_ = 0;
        count_ = 0;
        return result;
    }
    lastEdge_ = a;
    return 0;
}

uint32_t ShortcutExpander::EdgeAt(int i) const {
    if (lastEdge_ == 0 || i < 0 || (count_ >= 2 ? i >= count_ : i != 0)) return 0;
    const uint32_t element = count_ >= 2 ? ReadLe16(buffer_.get() + listAt_ + 2 * i) : single_;
    // Graph 3, block 5 and element 7 give 0x00C50007.
    return element | (block_ | graphId_ << 6) << 16;
}

int ShortcutExpander::FindShortcutsContaining(uint32_t b, std::vector<uint32_t>& out) {
    out.clear();
    // The search reuses the block buffer and the entry fields.
    lastEdge_ = 0;
    count_ = 0;
    if (((b >> 22) & 0x1FF) != 0) searchFile_ = graph_.FindAreaFile(b);
    GraphHierarchyFile* file = searchFile_;
    if (file == nullptr) return kExpandNoEntry;
    GraphEdge edge;
    // An edge whose lookup fails is treated like a one-way edge: the search stops at its first
    // match.
    const bool firstOnly = graph_.GetSearchEdge(b, edge) != 0 || (edge.flags & kEdgeOneWay) != 0;
    const uint32_t graphId = file->GraphId() & 0x1FF;
    for (int i = 0; i < file->BlockCount(); ++i) {
        int result = LoadBlock(file, i);
        if (result != 0) return result;
        const uint32_t f = file->Entry(i).number;
        const uint32_t entries = size_ >= 12 ? ReadLe32(buffer_.get() + 4) : 0;
        for (uint32_t k = 0; k < entries; ++k) {
            result = ReadEntry(k);
            if (result != 0) return result;
            const uint32_t base = (block_ | graphId << 6) << 16;
            bool match = false;
            if (count_ < 2) {
                match = (single_ | base) == b;
            } else {
                for (int j = 0; j < count_ && !match; ++j) {
                    match = (ReadLe16(buffer_.get() + listAt_ + 2 * j) | base) == b;
                }
            }
            if (!match) continue;
            // Undoes the split made in Expand: first index 512 and entry 3 give element 516.
            out.push_back(graphId << 22 | (f + k + 1));
            if (firstOnly) return 1;
        }
    }
    return static_cast<int>(out.size());
}
